/*
 * Checks what the library does when it raises an error, reports progress or polls for an
 * interrupt, with and without an application hook installed. A client_hooks object installs
 * recording hooks through its record and answer methods; the tests then call the library and read
 * what the hooks logged in static members. Because those members are static, tests read them
 * through the class, and expected counts build up within one test. logic_error_text turns the
 * outcome of a call into a string, so throwing and returning are compared in the same way.
 */
#include "ostrel/callbacks.h"
#include "support/library_fixtures.h"

#include <climits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace {

using ostrel_test::library::application_error;
using ostrel_test::library::client_hooks;
using ostrel_test::library::logic_error_text;

// A writable array, because the throw hook takes a char* and a string literal does not convert to
// one.
char some_text[] = "engine detail";

struct status_case {
  int status;
  bool with_hook;
  const char* text;  // expected what(), or "(no throw)"
  // Expected size of throw_calls. It is 0 without a hook even when an exception is thrown, since
  // nothing records it.
  int hook_calls;
};

class throw_on_error_test : public ::testing::TestWithParam<status_case> {
 protected:
  client_hooks hooks_;
};

// Only the sign of the status matters: 7 passes like 0, while -1, -5 and INT_MIN all give "Error
// 0". The number in the text is the generic reason, not the status.
TEST_P(throw_on_error_test, raises_generic_failure_for_negative_status_only) {
  const status_case& c = GetParam();
  if (c.with_hook) hooks_.record_throws();
  EXPECT_EQ(logic_error_text([&] { Ostrel::throw_on_error(c.status); }), c.text);
  // The loop below checks nothing when the list is empty, so this count is what proves the hook
  // stayed silent.
  ASSERT_EQ(static_cast<int>(client_hooks::throw_calls.size()), c.hook_calls);
  for (const auto& [reason, text] : client_hooks::throw_calls) {
    // The engine's status never reaches the hook: always reason 0, empty text.
    // Copied to a local: the constant has no out-of-line definition to bind
    // EXPECT_EQ's reference to.
    const int generic_failure = Ostrel::callbacks::generic_failure;
    EXPECT_EQ(reason, generic_failure);
    EXPECT_EQ(text, "");
  }
}

INSTANTIATE_TEST_SUITE_P(statuses, throw_on_error_test,
                         ::testing::Values(status_case{0, false, "(no throw)", 0},
                                           status_case{7, false, "(no throw)", 0},
                                           status_case{-1, false, "Error 0", 0},
                                           status_case{INT_MIN, false, "Error 0", 0},
                                           status_case{0, true, "(no throw)", 0},
                                           status_case{-5, true, "Error 0", 1}));

struct reason_case {
  int reason;
  const char* text;
};

// The reason is printed with its sign, down to INT_MIN. The text is passed in each case but must
// not show up in the message.
TEST(throw_for_reason, message_is_the_decimal_reason_without_the_text) {
  client_hooks hooks;
  const reason_case cases[] = {{0, "Error 0"},
                               {1, "Error 1"},
                               {-3, "Error -3"},
                               {123456, "Error 123456"},
                               {INT_MIN, "Error -2147483648"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(logic_error_text([&] { Ostrel::callbacks::throw_for_reason(c.reason, some_text); }),
              c.text);
  }
}

// The recording hook returns normally here, so control comes back to the library, which still
// throws its own "Error 1".
TEST(throw_for_reason, hook_sees_reason_and_text_unchanged_then_library_throws) {
  client_hooks hooks;
  hooks.record_throws();
  EXPECT_EQ(logic_error_text([] {
              Ostrel::callbacks::throw_for_reason(Ostrel::callbacks::index_out_of_bounds,
                                                  some_text);
            }),
            "Error 1");
  ASSERT_EQ(client_hooks::throw_calls.size(), 1u);
  EXPECT_EQ(client_hooks::throw_calls[0].first, 1);
  EXPECT_EQ(client_hooks::throw_calls[0].second, "engine detail");
}

// A hook that throws leaves throw_on_error at once, so the library's own throw is never reached.
TEST(throw_for_reason, exception_of_the_hook_replaces_the_library_one) {
  client_hooks hooks;
  hooks.record_throws(/*then_throw=*/true);
  try {
    Ostrel::throw_on_error(-2);
    FAIL() << "no exception";
  } catch (const application_error& e) {
    // The status was -2, but the hook was handed the generic reason 0.
    EXPECT_EQ(e.reason, 0);
  } catch (const std::logic_error&) {
    FAIL() << "the library's own exception followed the hook's";
  }
}

TEST(throw_for_null, throws_null_pointer_message_after_the_hook) {
  client_hooks hooks;
  EXPECT_EQ(logic_error_text([] { Ostrel::throw_for_null(); }), "null pointer encountered");
  EXPECT_EQ(logic_error_text([] { Ostrel::callbacks::throw_for_null(); }),
            "null pointer encountered");
  EXPECT_EQ(client_hooks::null_calls, 0);

  hooks.record_nulls();
  EXPECT_EQ(logic_error_text([] { Ostrel::throw_for_null(); }), "null pointer encountered");
  EXPECT_EQ(client_hooks::null_calls, 1);

  hooks.record_nulls(/*then_throw=*/true);
  EXPECT_THROW(Ostrel::throw_for_null(), application_error);
  // Installing the hook again does not clear the counter: one call from the returning hook plus
  // one from the throwing hook makes 2.
  EXPECT_EQ(client_hooks::null_calls, 2);
}

TEST(progress_hook, receives_values_unchanged_and_its_exception_propagates) {
  client_hooks hooks;
  Ostrel::callbacks::update_progress(3, 4);  // no hook: nothing happens
  hooks.record_progress();
  Ostrel::callbacks::update_progress(-1, 100);
  Ostrel::callbacks::update_progress(INT_MAX, 0);
  // No clamping takes place: a negative step and a total of 0 arrive as given. The call made
  // before the hook was installed leaves no entry.
  const std::vector<std::pair<int, int>> expected = {{-1, 100}, {INT_MAX, 0}};
  EXPECT_EQ(client_hooks::progress_calls, expected);
  hooks.record_progress(/*then_throw=*/true);
  EXPECT_THROW(Ostrel::callbacks::update_progress(5, 100), application_error);
}

// 200 and 255 are the telling cases: passed through a signed 8-bit type they would come back as
// -56 and -1.
TEST(interrupt_hook, answer_is_widened_without_sign) {
  client_hooks hooks;
  EXPECT_EQ(Ostrel::callbacks::do_interupt(), 0);
  const unsigned char answers[] = {0, 1, 200, 255};
  for (const unsigned char answer : answers) {
    SCOPED_TRACE(static_cast<int>(answer));
    hooks.answer_polls(answer);
    EXPECT_EQ(Ostrel::callbacks::do_interupt(), static_cast<int>(answer));
  }
  hooks.answer_polls(1, /*then_throw=*/true);
  EXPECT_THROW(Ostrel::callbacks::do_interupt(), application_error);
}

// Each hook installed first would be noticed if it survived: three of them throw, and the poll
// would answer 9 instead of 0.
TEST(client_hooks_slots, installing_null_removes_each_hook) {
  client_hooks hooks;
  hooks.record_throws(true);
  hooks.record_nulls(true);
  hooks.record_progress(true);
  hooks.answer_polls(9);
  Ostrel::callbacks::set_throw_function(nullptr);
  Ostrel::callbacks::set_throw_for_null(nullptr);
  Ostrel::callbacks::set_progress(nullptr);
  Ostrel::callbacks::set_interupt(nullptr);

  EXPECT_EQ(logic_error_text([] { Ostrel::throw_on_error(-1); }), "Error 0");
  EXPECT_EQ(logic_error_text([] { Ostrel::throw_for_null(); }), "null pointer encountered");
  Ostrel::callbacks::update_progress(1, 2);
  EXPECT_EQ(Ostrel::callbacks::do_interupt(), 0);
  EXPECT_TRUE(client_hooks::throw_calls.empty());
  EXPECT_EQ(client_hooks::null_calls, 0);
  EXPECT_TRUE(client_hooks::progress_calls.empty());
  EXPECT_EQ(client_hooks::polls, 0);
}

// Throws a type other than std::logic_error, so if this hook were still installed the next test
// could not get "Error 0".
void throw_runtime_error(int, char*) { throw std::runtime_error("first hook"); }

TEST(client_hooks_slots, a_new_hook_replaces_the_previous_one) {
  client_hooks hooks;
  Ostrel::callbacks::set_throw_function(&throw_runtime_error);
  hooks.record_throws();
  EXPECT_EQ(logic_error_text([] { Ostrel::throw_on_error(-1); }), "Error 0");
  EXPECT_EQ(client_hooks::throw_calls.size(), 1u);
}

}  // namespace
