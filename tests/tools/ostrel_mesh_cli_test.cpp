// ostrel-mesh's command line: what it says to a mistake, before any run,
// and the --json summary scripts read.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "tool_process.h"

namespace {

using ostrel_test::read_file;
using ostrel_test::run_tool;
using ostrel_test::temp_dir;

// Drives ostrel-mesh and ostrel-replay as child processes and checks what a caller sees: exit
// status, standard output, standard error and files left on disk. Mistakes are kept in a table of
// command lines, run one after another against a volume mesh made at the start of the test. The
// JSON summary is parsed with its key order kept, for a meshing run and for a refused one. The
// last test records a run as a C++ program and hands that program to the replay tool.
const std::string data_dir = OSTREL_EXAMPLE_DATA_DIR;
// Built from data_dir during static initialisation, so it must stay below it: objects in one
// source file are initialised in the order they are defined.
const std::string part = data_dir + "/part_with_hole.mesh";

// One command line and what it must give. The texts are searched for as substrings, so the rest of
// a message can change without breaking a case. "@" is replaced in args and err but not in out,
// and only its first occurrence in each string.
struct message_case {
  std::vector<std::string> args;  // "@" stands for the test's directory
  int status;
  const char* err;  // a part of standard error
  const char* out;  // a part of standard output, or ""
};

TEST(ostrel_mesh_cli, says_what_is_wrong_before_any_run) {
  const temp_dir dir;
  const std::string volume = dir.file("vol.mesh");
  // Several cases below name @/vol.mesh as an input that holds volume elements, so it has to exist
  // before the loop; the ASSERT stops the test if it could not be made.
  ASSERT_EQ(run_tool({"tetra", part, "-o", volume, "-q"}).status, 0);
  const message_case cases[] = {
      {{"tetr", part}, 2, "unknown command 'tetr'; did you mean 'tetra'?", ""},
      {{"convrt", part, "@/x.mesh"}, 2, "did you mean 'convert'?", ""},
      {{"frobnicate"}, 2, "unknown command 'frobnicate'\n", ""},
      {{"params", "tetrx"},
       2,
       "known: tetra, tetra-hpc, surfopt, adapt, hexa, hybrid, cadsurf, cleaner",
       ""},
      {{"convert", part, "@/x.xyz"}, 2, "unknown format '.xyz' (known: .mesh .meshb .msh", ""},
      {{"tetra", part, "-o", "@/missing/x.mesh"}, 2, "directory '@/missing' does not exist", ""},
      {{"tetra", part, "-o", "@/x.stl"}, 2, "tetra makes volume elements, which stl files", ""},
      {{"convert", "@/vol.mesh", "@/x.off"}, 2, "volume elements, which off files cannot hold", ""},
      {{"surfopt", "@/vol.mesh", "-o", "@/vol.mesh", "--force"},
       2,
       "surfopt improves surfaces: '@/vol.mesh' holds",
       ""},
      {{"adapt", "@/vol.mesh", "-o", "@/out.mesh"}, 2, "adapt improves surfaces", ""},
      {{"--version"}, 0, "", "Gmsh      4."},
      {{"params", "tetra"}, 0, "", "range \u2265 0"},
      {{"params", "surfopt"}, 0, "", "range 0 to 180"},
      {{"params", "--help"}, 0, "", "hybrid, cadsurf, cleaner"},
  };
  // Taken before the loop because the surfopt case names this same file as its output and adds
  // --force; the comparison afterwards shows that the refusal came before any write.
  const std::string volume_text = read_file(volume);
  for (const message_case& c : cases) {
    std::vector<std::string> args;
    // Taken by value because the replacement below changes it, while the table is const.
    for (std::string a : c.args) {
      if (const std::size_t at = a.find('@'); at != std::string::npos) {
        a.replace(at, 1, dir.path());
      }
      args.push_back(a);
    }
    SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
    const auto result = run_tool(args);
    EXPECT_EQ(result.status, c.status) << result.err;
    std::string err = c.err;
    if (const std::size_t at = err.find('@'); at != std::string::npos) {
      // Messages quote the path as it was given, so the expected text needs the same directory put
      // in as the arguments.
      err.replace(at, 1, dir.path());
    }
    EXPECT_NE(result.err.find(err), std::string::npos) << result.err;
    EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
  }
  // Nothing was written, and the volume mesh is as it was.
  EXPECT_EQ(read_file(volume), volume_text);
  // These are the outputs named by the refused convrt, tetra, convert and adapt cases.
  for (const char* name : {"x.mesh", "x.stl", "x.off", "out.mesh"}) {
    EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
  }
}

// The keys of ostrel-mesh(1), on a run that went through and on a failure.
TEST(ostrel_mesh_cli, json_summary_has_the_same_keys_for_every_outcome) {
  const temp_dir dir;
  // The order counts as well as the names, since keys_of returns a vector and vectors compare
  // element by element.
  const std::vector<std::string> keys = {"command",      "exit_status", "input",   "output",
                                         "input_counts", "counts",      "quality", "timings",
                                         "messages",     "error"};
  const auto keys_of = [](const nlohmann::ordered_json& json) {
    std::vector<std::string> found;
    for (const auto& [key, value] : json.items()) found.push_back(key);
    return found;
  };

  const auto meshed = run_tool({"tetra", part, "-o", dir.file("v.mesh"), "--json"});
  ASSERT_EQ(meshed.status, 0) << meshed.err;
  // ordered_json keeps the keys in the order the tool printed them; plain nlohmann::json would
  // sort them and hide a change of order.
  const nlohmann::ordered_json run = nlohmann::ordered_json::parse(meshed.out);
  EXPECT_EQ(keys_of(run), keys);
  EXPECT_EQ(run["command"], "tetra");
  EXPECT_EQ(run["exit_status"], 0);
  EXPECT_EQ(run["input_counts"]["triangles"], 784);
  EXPECT_GT(run["counts"]["tetrahedra"].get<int>(), 0);
  EXPECT_EQ(run["quality"][0]["kind"], "triangle");
  EXPECT_GE(run["timings"]["run"].get<double>(), 0.0);
  EXPECT_TRUE(run["error"].is_null());
  const auto info = run_tool({"info", "--json", dir.file("v.mesh")});
  // The counts in the summary must agree with those info finds when it reads the written mesh
  // back.
  EXPECT_EQ(run["counts"], nlohmann::ordered_json::parse(info.out)["counts"]);

  const auto refused = run_tool({"convert", part, dir.file("x.xyz"), "--json"});
  EXPECT_EQ(refused.status, 2);
  // The summary goes to standard output even though the command was refused, so a script can parse
  // it without looking at the status first.
  const nlohmann::ordered_json failure = nlohmann::ordered_json::parse(refused.out);
  EXPECT_EQ(keys_of(failure), keys);
  EXPECT_EQ(failure["command"], "convert");
  EXPECT_EQ(failure["exit_status"], 2);
  EXPECT_NE(failure["error"].get<std::string>().find("unknown format"), std::string::npos);

  const auto checked = run_tool({"check", part, "--json"});
  const nlohmann::ordered_json check = nlohmann::ordered_json::parse(checked.out);
  EXPECT_EQ(check["exit_status"], checked.status);
  // Both sides are booleans: the total must be zero exactly when the status is 0, whichever of the
  // two holds for this part.
  EXPECT_EQ(check["defect_total"].get<int>() == 0, checked.status == 0);
  // The defect name is a key even when its count is zero, as it is for this surface in the check
  // test.
  EXPECT_TRUE(check["defects"].contains("FreeEdge"));
}

}  // namespace

namespace {

// The copy of ostrel-replay in the build tree: its help, and a recording of
// an ostrel-mesh run built and run before anything is installed.
TEST(ostrel_replay_build_tree, helps_and_replays_a_recorded_run) {
  const std::string replay = OSTREL_REPLAY_BUILD_TREE_PROGRAM;
  std::string help;
  EXPECT_EQ(ostrel_test::run_command(replay + " --help", &help), 0);
  EXPECT_NE(help.find("usage: ostrel-replay build FILE"), std::string::npos) << help;

  const temp_dir dir;
  const std::string program = dir.file("run.cpp");
  // The recorded program is the input of the replay below, so nothing after this makes sense if
  // the run fails.
  ASSERT_EQ(run_tool({"tetra", part, "-o", dir.file("v.mesh"), "-q", "--record", program}).status,
            0);
  std::string output;
  EXPECT_EQ(
      ostrel_test::run_command("cd " + dir.path() + " && " + replay + " run " + program, &output),
      0)
      << output;
  EXPECT_NE(output.find("0 failed engine calls"), std::string::npos) << output;
}

}  // namespace
