// What ostrel-mesh does to the file or directory already at its output when
// a run fails, is interrupted, or names its own input as the output.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "tool_process.h"

namespace {

using ostrel_test::read_file;
using ostrel_test::run_tool;
using ostrel_test::temp_dir;

const std::string data_dir = OSTREL_EXAMPLE_DATA_DIR;
// Built from data_dir, so it must stay below it: objects at namespace scope in one file are
// constructed in the order they are declared.
const std::string part = data_dir + "/part_with_hole.mesh";

// Names in dir other than those listed: temporaries a run left behind.
std::vector<std::string> other_entries(const temp_dir& dir, const std::vector<std::string>& known) {
  std::vector<std::string> left;
  // The iterator visits only the top level of dir, and in no fixed order. Callers compare the
  // result with an empty list, so the order does not matter and a failure prints the names of the
  // stray entries.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    bool listed = false;
    for (const std::string& k : known) listed = listed || k == name;
    if (!listed) left.push_back(name);
  }
  return left;
}

TEST(ostrel_mesh_output, refuses_to_write_over_its_input_under_any_name) {
  const temp_dir dir;
  const std::string input = dir.file("part.mesh");
  std::filesystem::copy_file(part, input);
  // A hard link is a second name for the same file, so comparing path text, even normalised,
  // cannot tell that it is the input.
  std::filesystem::create_hard_link(input, dir.file("linked.mesh"));
  const std::string original = read_file(input);
  for (const std::string& output : {input, dir.path() + "/./part.mesh", dir.file("linked.mesh")}) {
    SCOPED_TRACE(output);
    const auto result = run_tool({"convert", input, output});
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("is the input file"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("--force"), std::string::npos) << result.err;
    // Read through the input's own name, this also covers the linked case, because both names
    // share one content.
    EXPECT_EQ(read_file(input), original);
  }
  // The same refusal for a command that takes its output through -o instead of as a second
  // positional argument.
  const auto cleaned = run_tool({"clean", input, "-o", input, "-q"});
  EXPECT_EQ(cleaned.status, 2) << cleaned.err;
  EXPECT_EQ(read_file(input), original);
  EXPECT_EQ(other_entries(dir, {"part.mesh", "linked.mesh"}), std::vector<std::string>{});
}

TEST(ostrel_mesh_output, force_replaces_the_input_with_the_result) {
  const temp_dir dir;
  const std::string input = dir.file("part.meshb");
  // The input has to be a private copy, since the forced run below replaces it. The assertion
  // stops the test here if there is nothing to replace.
  ASSERT_EQ(run_tool({"convert", part, input, "-q"}).status, 0);
  const auto result = run_tool({"tetra", input, "-o", input, "--force", "-q"});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto info = run_tool({"info", input});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("tetrahedra"), std::string::npos) << info.out;
  EXPECT_EQ(other_entries(dir, {"part.meshb"}), std::vector<std::string>{});
}

TEST(ostrel_mesh_output, a_failed_run_leaves_what_was_at_the_output_untouched) {
  const temp_dir dir;
  // A tetrahedron's surface without one of its faces: tetra refuses it.
  std::ofstream(dir.file("open.mesh"))
      << "MeshVersionFormatted 2\nDimension 3\nVertices\n4\n0 0 0 0\n1 0 0 0\n0 1 0 0\n0 0 1 0\n"
         "Triangles\n3\n1 3 2 1\n1 2 4 1\n1 4 3 1\nEnd\n";
  // This text is not a mesh, so even a partial write by the failed run would show in the
  // comparison below.
  std::ofstream(dir.file("old.mesh")) << "yesterday's result\n";
  const auto failed = run_tool({"tetra", dir.file("open.mesh"), "-o", dir.file("old.mesh")});
  EXPECT_EQ(failed.status, 1) << failed.err;
  EXPECT_EQ(read_file(dir.file("old.mesh")), "yesterday's result\n");

  // The directory carries a mesh extension, so the refusal has to come from its being a directory
  // and not from an unknown format.
  std::filesystem::create_directory(dir.file("empty.mesh"));
  const auto to_directory = run_tool({"convert", part, dir.file("empty.mesh")});
  EXPECT_EQ(to_directory.status, 2) << to_directory.err;
  EXPECT_NE(to_directory.err.find("is a directory"), std::string::npos) << to_directory.err;
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("empty.mesh")));
  EXPECT_EQ(other_entries(dir, {"open.mesh", "old.mesh", "empty.mesh"}),
            std::vector<std::string>{});
}

TEST(ostrel_mesh_output, ctrl_c_keeps_the_file_that_was_at_the_output) {
  const temp_dir dir;
  const std::string out = dir.file("sphere.meshb");
  std::ofstream(out) << "yesterday's result\n";
  // Fine enough that the run is still going when the signal arrives.
  ostrel_test::running_tool tool(
      {"tetra", data_dir + "/sphere.stl", "-o", out, "-p", "max_size=0.15"});
  // A progress line shows the run is under way, so the signal interrupts real work and not process
  // start-up.
  ASSERT_TRUE(tool.wait_for_line("progress ")) << tool.err();
  tool.send_signal(SIGINT);
  // 130 is the shell convention for a run ended by Ctrl-C: 128 plus SIGINT's number, 2.
  EXPECT_EQ(tool.wait(), 130) << tool.err();
  EXPECT_EQ(read_file(out), "yesterday's result\n");
  EXPECT_EQ(other_entries(dir, {"sphere.meshb"}), std::vector<std::string>{});
}

}  // namespace
