// Parameter validation of the sessions this engine build offers no
// computation for, and the parameter tables tools list.
#include <meshgems/cadsurf.h>
#include <meshgems/cleaner.h>
#include <meshgems/engine_control.h>
#include <meshgems/hexa.h>
#include <meshgems/hybrid.h>
#include <meshgems/parameters.h>

#include <gtest/gtest.h>

#include <string>

#include "support/core_engine_fixture.h"

namespace {

using ostrel_test::capturing_context;

// The status for an unknown parameter name as well as for a value outside the accepted type or
// range. A null name or value is a different error, -1002.
constexpr int bad_parameter = -1006;

// One attempt to set a parameter and its expected outcome. The status is checked twice on failure,
// as the return value and as the code of the message.
struct parameter_case {
  const char* mesher;
  const char* name;
  const char* value;
  int status;
  const char* message;  // the description sent, or "" when none is expected
};

// Creates a fresh session on the context for each call and leaves it there. The session is not
// returned, so it stays with the context, which frees its objects when it is deleted.
int set_param(meshgems_context_t* context, const std::string& mesher, const char* name,
              const char* value) {
  if (mesher == "hexa") {
    auto* s = meshgems_hexa_session_new(context);
    return meshgems_hexa_set_param(s, name, value);
  }
  if (mesher == "hybrid") {
    auto* s = meshgems_hybrid_session_new(context);
    return meshgems_hybrid_set_param(s, name, value);
  }
  if (mesher == "cleaner") {
    auto* s = meshgems_cleaner_session_new(context);
    return meshgems_cleaner_set_param(s, name, value);
  }
  // Any name not matched above ends up here, so a misspelled mesher in the table would be tested
  // as cadsurf without notice.
  auto* s = meshgems_cadsurf_session_new(context);
  return meshgems_cadsurf_set_param(s, name, value);
}

// Adds nothing of its own; it only ties the parameter_case type to the TEST_P below.
class session_parameters : public ::testing::TestWithParam<parameter_case> {};

TEST_P(session_parameters, are_validated_against_the_mesher_table) {
  const parameter_case& c = GetParam();
  capturing_context context;
  EXPECT_EQ(set_param(context.get(), c.mesher, c.name, c.value), c.status);
  // An expected success must also be silent. If a message did arrive, its text is printed to show
  // what the engine objected to.
  if (*c.message == '\0') {
    EXPECT_TRUE(context.messages().empty()) << context.last_description();
  } else {
    EXPECT_EQ(context.last_description(), c.message);
    EXPECT_EQ(context.last_code(), c.status);
  }
}

// The bounds are inclusive: verbosity takes 0 and 10 but not 11. "3.5" is refused for an integer
// instead of being cut to 3, and an empty value is an error, not a default. "nan" needs its own
// case because it compares false with any bound, so a plain test for less than 0 would let it
// through. The messages are compared in full, so rewording one or adding a hexa parameter means
// changing this table too.
INSTANTIATE_TEST_SUITE_P(
    cases, session_parameters,
    ::testing::Values(
        parameter_case{"hexa", "verbosity", "10", 0, ""},
        parameter_case{"hexa", "verbosity", "0", 0, ""},
        parameter_case{"hexa", "max_size", "2.5", 0, ""},
        parameter_case{"hexa", "colour", "red", bad_parameter,
                       "meshgems_hexa_set_param: unknown parameter \"colour\"; accepted "
                       "parameters: mode, size, min_size, max_size, gradation, feature_angle, "
                       "smoothing_iterations, verbosity, verify_result"},
        parameter_case{"hexa", "verbosity", "abc", bad_parameter,
                       "meshgems_hexa_set_param: parameter \"verbosity\" takes an integer in "
                       "0..10, not \"abc\""},
        parameter_case{"hexa", "verbosity", "3.5", bad_parameter,
                       "meshgems_hexa_set_param: parameter \"verbosity\" takes an integer in "
                       "0..10, not \"3.5\""},
        parameter_case{"hexa", "verbosity", "11", bad_parameter,
                       "meshgems_hexa_set_param: parameter \"verbosity\" takes an integer in "
                       "0..10, not \"11\""},
        parameter_case{"hexa", "verbosity", "", bad_parameter,
                       "meshgems_hexa_set_param: parameter \"verbosity\" takes an integer in "
                       "0..10, not \"\""},
        parameter_case{"hexa", "min_size", "-1", bad_parameter,
                       "meshgems_hexa_set_param: parameter \"min_size\" takes a real number in "
                       "0..no limit, not \"-1\""},
        parameter_case{"hexa", "min_size", "nan", bad_parameter,
                       "meshgems_hexa_set_param: parameter \"min_size\" takes a real number in "
                       "0..no limit, not \"nan\""},
        parameter_case{"hybrid", "direction", "outward", 0, ""},
        parameter_case{"hybrid", "direction", "sideways", bad_parameter,
                       "meshgems_hybrid_set_param: parameter \"direction\" takes one "
                       "of inward|outward, not \"sideways\""},
        parameter_case{"cleaner", "remove_duplicate_triangles", "off", 0, ""},
        parameter_case{"cleaner", "remove_duplicate_triangles", "maybe", bad_parameter,
                       "meshgems_cleaner_set_param: parameter \"remove_duplicate_triangles\" "
                       "takes one of yes|no|true|false|1|0|on|off, not \"maybe\""},
        parameter_case{"cadsurf", "gradation", "0.5", bad_parameter,
                       "meshgems_cadsurf_set_param: parameter \"gradation\" takes a real number "
                       "in 1..no limit, not \"0.5\""},
        parameter_case{"cadsurf", nullptr, "1", -1002,
                       "meshgems_cadsurf_set_param: the parameter name and value must not be "
                       "NULL"}));

TEST(parameter_tables, list_what_each_mesher_accepts) {
  // The same nine names that the unknown parameter message for hexa lists above, so a new
  // parameter changes both places.
  ASSERT_EQ(meshgems_parameters_count("hexa"), 9);
  const char *name = nullptr, *type = nullptr, *default_value = nullptr, *range = nullptr,
             *help = nullptr;
  // Positions start at 1, which gives "mode", the first name in that list.
  ASSERT_EQ(meshgems_parameters_describe("hexa", 1, &name, &type, &default_value, &range, &help),
            0);
  EXPECT_STREQ(name, "mode");
  EXPECT_STREQ(type, "choice");
  EXPECT_STREQ(default_value, "grid");
  EXPECT_STREQ(range, "grid|subdivide");
  // Only checked for not being empty, so the help text can be reworded without touching this test.
  EXPECT_NE(std::string(help), "");
  ASSERT_EQ(meshgems_parameters_describe("hybrid", 6, &name, &type, &default_value, &range, &help),
            0);
  EXPECT_STREQ(type, "choice");
  // A choice gives its accepted words separated by bars, the same form the error message for
  // "direction" uses.
  EXPECT_STREQ(range, "inward|outward");
  ASSERT_EQ(meshgems_parameters_describe("cleaner", 3, &name, &type, &default_value, &range, &help),
            0);
  EXPECT_STREQ(type, "bool");
  // A bool has no range text here, although its error message does spell out the accepted words.
  EXPECT_STREQ(range, "");
  // With nine entries, 0 and 10 are the nearest positions outside the table on either side.
  EXPECT_LT(meshgems_parameters_describe("hexa", 0, &name, &type, &default_value, &range, &help),
            0);
  EXPECT_LT(meshgems_parameters_describe("hexa", 10, &name, &type, &default_value, &range, &help),
            0);
  // An unknown or null mesher gives a negative count, not 0, so a caller can tell it from a mesher
  // without parameters.
  EXPECT_LT(meshgems_parameters_count("no_such_mesher"), 0);
  EXPECT_LT(meshgems_parameters_count(nullptr), 0);
}

}  // namespace
