/*
 * Installs the build tree into a temporary prefix and checks that recordings can be replayed from
 * there, both with the installed command line tool and with the package's CMake function. The
 * prefix and the install result are shared by the suite, while the recording and the work folder
 * are made anew for each test. Commands go through a helper that first changes into the work
 * folder, so what the tool builds lands there and can be started from there.
 */
#include <gtest/gtest.h>
#include <ostrel/codegen.h>
#include <ostrel/mesh.h>

#include <fstream>
#include <string>

#include "replay/replay_program.h"
#include "replay_build_config.h"
#include "support/test_paths.h"

namespace {

// Compared for equality with the whole output, so a single extra line from a replay fails the
// test.
const char* const clean_end =
    "ostrel replay: 0 failed engine calls, 0 engine objects still alive\n";

// A small session: a mesh with one triangle, counted and released.
void record_small_session(const std::string& program) {
  ActivateCodeGeneration(true, program.c_str());
  {
    auto mesh = Ostrel::mesh::create_empty_mesh();
    mesh->set_vertex_count(3);
    const double xyz[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i) mesh->set_vertex_coordinates(i + 1, xyz[i]);
    mesh->set_triangle_count(1);
    const int v[3] = {1, 2, 3};
    mesh->set_triangle_vertices(1, v);
    EXPECT_EQ(mesh->get_triangle_count(), 1);
  }
  ActivateCodeGeneration(false, nullptr);
}

// The temporary stream is closed at the end of the statement, so the text is on disk before a
// later command reads it.
void write_text(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Keeps spaces and special characters from the shell. The text must not hold a single quote
// itself, as that would end the quoting.
std::string shell_quoted(const std::string& text) { return "'" + text + "'"; }

// Installs this build tree into a fresh prefix once for the suite.
class installed_package : public ::testing::Test {
 protected:
  // Only stores the status and output of the install; SetUp checks them, so a failed install is
  // reported by each test along with its output.
  static void SetUpTestSuite() {
    directory_ = new ostrel_test::temp_dir;
    prefix_ = directory_->file("prefix");
    install_status_ = ostrel_test::run_command(std::string(OSTREL_CMAKE_COMMAND) + " --install " +
                                                   shell_quoted(OSTREL_BINARY_DIR) + " --prefix " +
                                                   shell_quoted(prefix_),
                                               &install_output_);
  }
  // The folder is owned through a raw static pointer because prefix_ lies inside it and must last
  // until the final test is done.
  static void TearDownTestSuite() {
    delete directory_;
    directory_ = nullptr;
  }
  void SetUp() override {
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs against a
    // broken prefix.
    ASSERT_EQ(install_status_, 0) << install_output_;
    record_small_session(program_path());
    work_ = dir_.file("work");
    ASSERT_EQ(ostrel_test::run_command("mkdir " + shell_quoted(work_)), 0);
  }
  std::string program_path() const { return dir_.file("replay.cpp"); }
  std::string tool() const { return prefix_ + "/bin/ostrel-replay"; }
  // The command is shell text, not a path, so callers quote its parts themselves. It does not run
  // if the cd fails, and the status is then that of the cd.
  replay_test::command_result in_work(const std::string& command) const {
    replay_test::command_result result;
    result.status =
        ostrel_test::run_command("cd " + shell_quoted(work_) + " && " + command, &result.output);
    return result;
  }

  static inline ostrel_test::temp_dir* directory_ = nullptr;
  static inline std::string prefix_, install_output_;
  // Starts non-zero so that it cannot pass for a successful install before one has run.
  static inline int install_status_ = -1;
  ostrel_test::temp_dir dir_;
  std::string work_;
};

}  // namespace

TEST_F(installed_package, tool_runs_a_recording_in_the_current_directory) {
  const auto run = in_work(shell_quoted(tool()) + " run " + shell_quoted(program_path()));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, clean_end);

  // Unlike run, build leaves an executable called replay in the current directory, which the next
  // command starts directly.
  const auto built = in_work(shell_quoted(tool()) + " build " + shell_quoted(program_path()));
  EXPECT_EQ(built.status, 0) << built.output;
  EXPECT_EQ(built.output, "") << "the program compiles without a warning";
  const auto rerun = in_work("./replay");
  EXPECT_EQ(rerun.status, 0);
  EXPECT_EQ(rerun.output, clean_end);
}

TEST_F(installed_package, tool_reports_what_failed_with_its_exit_status) {
  struct tool_case {
    std::string arguments;
    int status;
    std::string message;
  };
  const std::string broken = dir_.file("broken.cpp");
  write_text(broken, "int main() { return undeclared; }\n");
  // Status 2 stands for a missing or unknown command, 3 for a recording that cannot be read and 4
  // for one that does not compile. The last message must also name the file.
  const tool_case cases[] = {
      {"", 2, "usage: ostrel-replay"},
      {"compile " + shell_quoted(program_path()), 2, "usage: ostrel-replay"},
      {"run " + shell_quoted(dir_.file("missing.cpp")), 3, "cannot read"},
      {"build " + shell_quoted(broken), 4, "compiling " + broken + " failed"},
  };
  for (const tool_case& c : cases) {
    // Adds the arguments to a failure message, since the cases share the same checks.
    SCOPED_TRACE(c.arguments);
    const auto result = in_work(shell_quoted(tool()) + " " + c.arguments);
    EXPECT_EQ(result.status, c.status) << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
  }
}

TEST_F(installed_package, cmake_function_builds_a_recording) {
  const std::string project = dir_.file("consumer");
  ASSERT_EQ(ostrel_test::run_command("mkdir " + shell_quoted(project)), 0);
  write_text(project + "/CMakeLists.txt",
             "cmake_minimum_required(VERSION 3.25)\n"
             "project(replay_consumer CXX)\n"
             "find_package(Ostrel REQUIRED)\n"
             "ostrel_add_replay(replay \"" +
                 program_path() + "\")\n");
  // Goes to both the compile and the link flags of the consumer project; if it is empty, the
  // quotes still leave a valid empty setting.
  const std::string sanitize = OSTREL_REPLAY_SANITIZE_FLAGS;
  std::string output;
  const int configured = ostrel_test::run_command(
      std::string(OSTREL_CMAKE_COMMAND) + " -S " + shell_quoted(project) + " -B " +
          shell_quoted(project + "/build") + " -DCMAKE_PREFIX_PATH=" + shell_quoted(prefix_) +
          " -DCMAKE_CXX_FLAGS=" + shell_quoted(sanitize) +
          " -DCMAKE_EXE_LINKER_FLAGS=" + shell_quoted(sanitize),
      &output);
  ASSERT_EQ(configured, 0) << output;
  // Drops the configure output, so the search for a warning below concerns the build step.
  output.clear();
  const int built = ostrel_test::run_command(
      std::string(OSTREL_CMAKE_COMMAND) + " --build " + shell_quoted(project + "/build"), &output);
  ASSERT_EQ(built, 0) << output;
  // A search rather than a test for empty output, because a CMake build also prints its progress.
  EXPECT_EQ(output.find("warning"), std::string::npos) << output;
  const auto run = in_work(shell_quoted(project + "/build/replay"));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, clean_end);
}
