/*
 * Checks the text the recorder writes for strings and floating-point values, and what happens when
 * a recording cannot be started. The literal tests send a notification to a fresh recording and
 * compare the whole body, so names and numbers count as well as escapes. The file tests call
 * ActivateCodeGeneration with an unusable path, then look at the exception, the text given to the
 * throw hook and the installed observer.
 */
#include <gtest/gtest.h>
#include <meshgems/adapt.h>
#include <meshgems/context.h>
#include <meshgems/mesh.h>
#include <ostrel/callbacks.h>
#include <ostrel/codegen.h>
#include <ostrel/observer.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "codegen/codegen_test_helpers.h"
#include "support/codegen_recording.h"

using codegen_test::address_of;
using codegen_test::exception_text;
using codegen_test::fake_objects;
using codegen_test::recorder;

namespace {

// literal_body is the escaped form without its surrounding quotes, which the test adds.
struct literal_case {
  const char* text;
  const char* literal_body;
};

// Keeps the text the throw hook was given; removes the hook at the end.
struct text_keeping_throw_hook {
  // The hook is installed as a plain function pointer, which cannot carry an object, so its state
  // is static. The constructor clears it before installing the hook, so nothing is left over from
  // an earlier test.
  static inline std::string text;
  static inline int calls = 0;
  static void keep(int, char* t) {
    ++calls;
    // Copied into a string, so it can be checked after the call has returned.
    text = t;
  }
  text_keeping_throw_hook() {
    text.clear();
    calls = 0;
    Ostrel::callbacks::set_throw_function(&keep);
  }
  ~text_keeping_throw_hook() { Ostrel::callbacks::set_throw_function(nullptr); }
};

// Reports its own destruction through a flag, which must outlive it.
struct deletion_flag_observer : Ostrel::observer {
  explicit deletion_flag_observer(bool* deleted) : deleted_(deleted) {}
  ~deletion_flag_observer() override { *deleted_ = true; }
  bool* deleted_;
};

}  // namespace

TEST(recorded_literals, parameter_texts_are_escaped_as_c_literals) {
  const literal_case cases[] = {
      {"verbose", "verbose"},
      {"0.25 mm, 10%", "0.25 mm, 10%"},
      {"", ""},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"C:\\dir\\", "C:\\\\dir\\\\"},
      {"a\nb\tc", "a\\nb\\tc"},
      {"\x01"
       "7\x7f",
       "\\0017\\177"},
      {"what?"
       "?=",
       "what?\\?="},
      {"\"); system(\"rm -rf /\"); (\"", "\\\"); system(\\\"rm -rf /\\\"); (\\\""},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const literal_case& c : cases) {
    SCOPED_TRACE(c.text);
    ostrel_test::codegen_recording recording;
    fake_objects objects;
    // The parameter name contains a quote too, so each case also checks that names are escaped.
    recorder().observe(0, {address_of(meshgems_adapt_set_param), objects.session_ptr(),
                           const_cast<char*>("name\""), const_cast<char*>(c.text)});
    EXPECT_EQ(recording.finish_body(),
              std::string("\tadapt_set_param(s0,\"name\\\"\", \"") + c.literal_body + "\");\n");
  }
}

TEST(recorded_literals, a_read_mesh_path_is_written_as_a_literal) {
  ostrel_test::codegen_recording recording;
  fake_objects objects;
  Ostrel::observer& o = recorder();
  o.observe(objects.context_ptr(), {address_of(meshgems_context_new)});
  char path[] = "/data/my \"part\"\\1.mesh";
  // A pointer result is named p1 here; the null result below still takes a number of its own, p2.
  o.observe(objects.mesh_ptr(),
            {address_of(meshgems_mesh_new_read_mesh), objects.context_ptr(), path});
  // A failed read gives a null mesh; the path is still the text.
  o.observe(nullptr, {address_of(meshgems_mesh_new_read_mesh), objects.context_ptr(), path});
  EXPECT_EQ(recording.finish_body(),
            "\tauto ctx0 = context_new();\n"
            "\tauto p1 = mesh_new_read_mesh(ctx0,\"/data/my \\\"part\\\"\\\\1.mesh\");\n"
            "\tauto p2 = mesh_new_read_mesh(ctx0,\"/data/my \\\"part\\\"\\\\1.mesh\");\n");
}

TEST(recorded_literals, coordinates_read_back_as_the_same_doubles) {
  ostrel_test::codegen_recording recording;
  fake_objects objects;
  double xyz[3] = {1.0 / 3.0, 123456789.0, -2.5e-7};
  // This mesh was never announced, so it is written as unknown_mesh0. That uses number 0 and
  // leaves 1 for pos1.
  recorder().observe_set_data(address_of(meshgems_mesh_set_vertex_coordinates), objects.mesh_ptr(),
                              1, xyz);
  const std::string body = recording.finish_body();
  // Short values keep their six-digit form; the others get every digit they need.
  EXPECT_EQ(body,
            "\tdouble pos1[3]={0.3333333333333333,123456789,-2.5e-07};\n"
            "\tmesh_set_vertex_coordinates(unknown_mesh0,1,pos1);\n");
  const std::size_t open = body.find('{');
  const char* p = body.c_str() + open + 1;
  for (double expected : xyz) {
    char* end = nullptr;
    // Compared exactly, not within a tolerance: six digits would turn 123456789 into 1.23457e+08,
    // a different number.
    EXPECT_EQ(std::strtod(p, &end), expected);
    // Steps over the comma, or over the closing brace after the last value.
    p = end + 1;
  }
}

// The engine refuses such a coordinate, but the recording keeps the call:
// written as nan or inf it would not compile.
TEST(recorded_literals, coordinates_that_are_not_finite_are_written_as_c_expressions) {
  ostrel_test::codegen_recording recording;
  fake_objects objects;
  // Only the text is compared here, since a NaN never equals itself.
  double xyz[3] = {std::nan(""), HUGE_VAL, -HUGE_VAL};
  recorder().observe_set_data(address_of(meshgems_mesh_set_vertex_coordinates), objects.mesh_ptr(),
                              1, xyz);
  EXPECT_EQ(recording.finish_body(),
            "\tdouble pos1[3]={(0.0/0.0),(1.0/0.0),(-1.0/0.0)};\n"
            "\tmesh_set_vertex_coordinates(unknown_mesh0,1,pos1);\n");
}

TEST(recording_file, unopenable_path_raises_and_leaves_no_observer) {
  text_keeping_throw_hook hook;
  ostrel_test::temp_dir dir;
  bool deleted = false;
  // An observer is already in place, so the test can see that a failed start removes and deletes
  // it.
  Ostrel::observer::set(new deletion_flag_observer(&deleted));
  // The temporary directory exists but "missing/dir" inside it is not created, so the open fails.
  const std::string path = dir.file("missing/dir/replay.cpp");
  // The exception says only "Error 0"; the readable reason goes to the throw hook.
  EXPECT_EQ(exception_text<std::logic_error>([&] { ActivateCodeGeneration(true, path.c_str()); }),
            "Error 0");
  EXPECT_TRUE(deleted);
  EXPECT_EQ(Ostrel::observer::get(), nullptr);
  EXPECT_EQ(hook.calls, 1);
  EXPECT_EQ(hook.text,
            "cannot open the replay program file \"" + path + "\": No such file or directory");
}

// A null path has its own message, and no observer is installed beforehand.
TEST(recording_file, null_path_raises_and_leaves_no_observer) {
  text_keeping_throw_hook hook;
  EXPECT_EQ(exception_text<std::logic_error>([&] { ActivateCodeGeneration(true, nullptr); }),
            "Error 0");
  EXPECT_EQ(Ostrel::observer::get(), nullptr);
  EXPECT_EQ(hook.calls, 1);
  EXPECT_EQ(hook.text, "no path given for the replay program");
}

// Null becomes a bare NULL without quotes, which keeps it distinct from an empty text, written as
// "".
TEST(recorded_literals, a_null_text_is_written_as_null) {
  ostrel_test::codegen_recording recording;
  fake_objects objects;
  recorder().observe(
      -1, {address_of(meshgems_adapt_set_param), objects.session_ptr(), nullptr, nullptr});
  EXPECT_EQ(recording.finish_body(), "\tadapt_set_param(s0,NULL, NULL);\n");
}
