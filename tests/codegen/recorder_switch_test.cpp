/*
 * Checks when code generation starts, stops, pauses and finishes its output, by switching it on
 * and off and comparing the written program text with a fixed preamble and epilogue. The state
 * under test is one process-wide observer slot, reached through Ostrel::observer::get and set,
 * which ActivateCodeGeneration fills or empties. Tests therefore have to leave the slot empty for
 * the next one, through codegen_recording, observer_reset or an explicit switch-off. Notifications
 * go straight to the recorder with made-up objects, so the expected text depends only on the
 * recorder. The exit test does its recording in a child process, so the parent's slot stays
 * untouched.
 */
#include <gtest/gtest.h>
#include <meshgems/context.h>
#include <meshgems/mesh.h>
#include <ostrel/codegen.h>
#include <ostrel/observer.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <string>

#include "codegen/codegen_test_helpers.h"
#include "support/codegen_recording.h"

using codegen_test::address_of;
using codegen_test::recorder;

namespace {

// An application observer that reports its own deletion.
struct deletion_flag_observer : Ostrel::observer {
  // The flag is borrowed: it must outlive the observer, because the destructor writes through the
  // pointer.
  explicit deletion_flag_observer(bool* deleted) : deleted_(deleted) {}
  ~deletion_flag_observer() override { *deleted_ = true; }
  bool* deleted_;
};

// Removes whatever observer a test leaves installed.
struct observer_reset {
  // Runs even when an ASSERT leaves the test early, so a failed test does not pass its recorder on
  // to the next one. With nothing installed the call has no effect.
  ~observer_reset() { ActivateCodeGeneration(false, nullptr); }
};

// Reports a successful context creation. The address of a local stands for the new context, so two
// calls may well report the same address; each is still expected to declare a fresh variable, ctx0
// and then ctx1.
void record_context_new() {
  int context = 0;
  recorder().observe(static_cast<void*>(&context), {address_of(meshgems_context_new)});
}

// The text of a recording that received no notification: the preamble followed directly by the
// epilogue.
const std::string complete_empty_program =
    std::string(ostrel_test::replay_preamble) + ostrel_test::replay_epilogue;

}  // namespace

TEST(code_generation_switch, fresh_recorder_writes_preamble_at_once_and_epilogue_at_end) {
  ostrel_test::codegen_recording recording;
  // The recorder is already installed here, before the first notification arrives.
  ASSERT_NE(Ostrel::observer::get(), nullptr);
  EXPECT_EQ(recording.finish(), complete_empty_program);
  EXPECT_EQ(Ostrel::observer::get(), nullptr);
}

TEST(code_generation_switch, switching_off_without_recorder_does_nothing) {
  observer_reset reset;
  // The test means nothing if an earlier one left an observer behind, so the empty slot is
  // asserted first.
  ASSERT_EQ(Ostrel::observer::get(), nullptr);
  ActivateCodeGeneration(false, nullptr);
  // A file name given together with false must not start a recording.
  ActivateCodeGeneration(false, "ignored");
  EXPECT_EQ(Ostrel::observer::get(), nullptr);
}

TEST(code_generation_switch, replaces_and_deletes_an_application_observer) {
  observer_reset reset;
  ostrel_test::temp_dir dir;
  bool deleted = false;
  Ostrel::observer::set(new deletion_flag_observer(&deleted));
  ActivateCodeGeneration(true, dir.file("a.cpp").c_str());
  EXPECT_TRUE(deleted);
  ASSERT_NE(Ostrel::observer::get(), nullptr);

  // Switching off deletes an application observer just the same.
  deleted = false;
  // Takes out the recorder installed above, so that the second application observer is the one the
  // next switch-off finds and deletes.
  ActivateCodeGeneration(false, nullptr);
  Ostrel::observer::set(new deletion_flag_observer(&deleted));
  ActivateCodeGeneration(false, nullptr);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(Ostrel::observer::get(), nullptr);
}

TEST(code_generation_switch, second_file_completes_the_first_and_restarts_names) {
  observer_reset reset;
  ostrel_test::temp_dir dir;
  const std::string first = dir.file("first.cpp"), second = dir.file("second.cpp");
  ActivateCodeGeneration(true, first.c_str());
  record_context_new();
  record_context_new();
  // Switching on while a recorder is active ends the first recording, which is why first.cpp can
  // be read in full before anything is switched off.
  ActivateCodeGeneration(true, second.c_str());
  const std::string preamble = ostrel_test::replay_preamble;
  EXPECT_EQ(ostrel_test::read_file(first), preamble +
                                               "\tauto ctx0 = context_new();\n"
                                               "\tauto ctx1 = context_new();\n" +
                                               ostrel_test::replay_epilogue);
  // Numbering belongs to a recording, not to the process: after ctx0 and ctx1 in the first file,
  // this context is ctx0 again.
  record_context_new();
  ActivateCodeGeneration(false, nullptr);
  EXPECT_EQ(ostrel_test::read_file(second),
            preamble + "\tauto ctx0 = context_new();\n" + ostrel_test::replay_epilogue);
}

TEST(code_generation_switch, same_path_again_replaces_the_earlier_recording) {
  observer_reset reset;
  ostrel_test::temp_dir dir;
  const std::string path = dir.file("replay.cpp");
  ActivateCodeGeneration(true, path.c_str());
  record_context_new();
  // The second activation completes the file and then starts it afresh. No context is reported
  // afterwards, so the ctx0 line must be gone and only the empty program remains.
  ActivateCodeGeneration(true, path.c_str());
  ActivateCodeGeneration(false, nullptr);
  EXPECT_EQ(ostrel_test::read_file(path), complete_empty_program);
}

TEST(code_generation_switch, pause_writes_nothing_and_names_nothing) {
  ostrel_test::codegen_recording recording;
  codegen_test::fake_objects objects;
  Ostrel::observer& o = recorder();
  o.observation_on(false);
  // A mesh made while paused stays unnamed; so does the count, tag and
  // vertex data of every kind of notification.
  o.observe(static_cast<void*>(objects.mesh_ptr()), {address_of(meshgems_context_new)});
  o.observe(0, {address_of(meshgems_context_new)});
  o.observe_mgi(3, address_of(meshgems_mesh_get_vertex_count), objects.mesh_ptr());
  o.observe_set_count(address_of(meshgems_mesh_set_vertex_count), objects.mesh_ptr(), 3);
  o.observe_set_tag(address_of(meshgems_mesh_set_edge_tag), objects.mesh_ptr(), 1, 2);
  const int v[2] = {1, 2};
  o.observe_set_data(address_of(meshgems_mesh_set_edge_vertices), objects.mesh_ptr(), 1,
                     const_cast<int*>(v));
  o.observe_modeler_specific("\thost_code();\n", {{objects.mesh_ptr(), "host_mesh"}});
  o.observation_on(true);
  // The first call after the pause is written with unknown_mesh0. Number 0 proves that the paused
  // calls spent no number, and the default name proves that neither the paused creation nor the
  // paused "host_mesh" registration was kept.
  o.observe_set_count(address_of(meshgems_mesh_set_vertex_count), objects.mesh_ptr(), 4);
  EXPECT_EQ(recording.finish_body(), "\tmesh_set_vertex_count(unknown_mesh0,4);\n");
}

TEST(code_generation_switch, process_exit_completes_the_recording) {
  ostrel_test::temp_dir dir;
  const std::string path = dir.file("replay.cpp");
  // The recording has to end by process exit, which the test process itself cannot do and still
  // check the result, so a child does it.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // Left recording on purpose: the library's exit code must finish the file.
    ActivateCodeGeneration(true, path.c_str());
    record_context_new();
    // std::exit runs exit handlers and static destructors, which _exit would skip. It does not
    // destroy locals, so the child's copy of dir does not remove the directory before the parent
    // has read the file.
    std::exit(0);
  }
  int status = 0;
  // The file is complete only once the child has ended, so the parent waits before it reads.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(ostrel_test::read_file(path), std::string(ostrel_test::replay_preamble) +
                                              "\tauto ctx0 = context_new();\n" +
                                              ostrel_test::replay_epilogue);
}
