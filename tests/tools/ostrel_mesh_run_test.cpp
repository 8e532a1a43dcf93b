// ostrel-mesh running the meshers: results, summaries, recordings, every
// kind of failure with its exit status, and Ctrl-C.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "tool_process.h"

namespace {

using ostrel_test::run_tool;
using ostrel_test::temp_dir;

const std::string data_dir = OSTREL_EXAMPLE_DATA_DIR;
const std::string part = data_dir + "/part_with_hole.mesh";

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// Checks with EXPECT because gtest's ASSERT macros return without a value and so cannot be used in
// a function that returns one. After a failed run it returns an empty object instead of parsing,
// since parse throws on text that is not JSON.
nlohmann::json info_of(const std::string& path) {
  const auto result = run_tool({"info", "--json", path});
  EXPECT_EQ(result.status, 0) << result.err;
  if (result.status != 0) return nlohmann::json::object();
  return nlohmann::json::parse(result.out);
}

TEST(ostrel_mesh_tetra, meshes_each_bundled_surface_with_defaults) {
  // The expected subdomain count is checked twice for each surface: against the distinct
  // tetrahedron tags in the written file and against the summary the run prints.
  const struct {
    const char* file;
    int subdomains;
  } cases[] = {{"part_with_hole.mesh", 1}, {"two_shells.mesh", 2}, {"sphere.stl", 1}};
  const temp_dir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Appending to the full file name keeps the source extension, as in sphere.stl.meshb, so each
    // case has its own output in the shared directory.
    const std::string out = dir.file(std::string(c.file) + ".meshb");
    const auto result = run_tool({"tetra", data_dir + "/" + c.file, "-o", out});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("tetrahedra"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("aspect ratio: worst"), std::string::npos) << result.out;
    const nlohmann::json report = info_of(out);
    EXPECT_GT(report["counts"]["tetrahedra"].get<int>(), 0);
    // One tetrahedron tag per region the surface encloses.
    EXPECT_EQ(report["tags"]["tetrahedra"].size(), static_cast<std::size_t>(c.subdomains));
    // Searching for the singular form serves both cases, as it is also the start of the plural: "2
    // subdomain" is found in "2 subdomains".
    EXPECT_NE(result.out.find(std::to_string(c.subdomains) + " subdomain"), std::string::npos)
        << result.out;
    // Non-quiet runs without a terminal print progress as plain lines.
    EXPECT_NE(result.err.find("progress "), std::string::npos) << result.err;
  }
}

TEST(ostrel_mesh_tetra, quiet_prints_nothing_and_parameters_reach_the_engine) {
  const temp_dir dir;
  const std::string coarse = dir.file("coarse.mesh");
  const std::string fine = dir.file("fine.mesh");
  // The run with default parameters is the baseline that the finer mesh is compared with at the
  // end.
  ASSERT_EQ(run_tool({"tetra", part, "-o", coarse, "-q"}).status, 0);
  const auto result = run_tool({"tetra", part, "-o", fine, "-p", "max_size=2", "--quiet"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  // Quiet keeps the warnings: here the kept surface is coarse for max_size=2,
  // which leaves tetrahedra far from the quality asked.
  EXPECT_NE(result.err.find("far from the quality asked"), std::string::npos) << result.err;
  // Each line left on the error stream has to be a warning. rfind with position 0 can only match
  // at the start of the line, so a progress line or any other message fails here.
  std::istringstream lines(result.err);
  for (std::string line; std::getline(lines, line);)
    EXPECT_EQ(line.rfind("warning: ", 0), 0u) << line;
  // A higher count than the default run gives is the evidence that max_size=2 reached the engine
  // and was not merely accepted on the command line.
  EXPECT_GT(info_of(fine)["counts"]["tetrahedra"].get<int>(),
            info_of(coarse)["counts"]["tetrahedra"].get<int>());
}

TEST(ostrel_mesh_tetra, writes_vtu_with_tetrahedra) {
  const temp_dir dir;
  const std::string vtu = dir.file("part.vtu");
  ASSERT_EQ(run_tool({"tetra", part, "-o", vtu, "-q"}).status, 0);
  std::string output;
  // The Python code quotes its strings with single quotes only, because the command below wraps
  // the whole script in double quotes for the shell.
  const std::string script =
      "import meshio,sys; m=meshio.read(sys.argv[1]); "
      "print(sum(len(c.data) for c in m.cells if c.type=='tetra') > 0)";
  ASSERT_EQ(ostrel_test::run_command(std::string(OSTREL_PYTHON3) + " -c \"" + script + "\" " + vtu,
                                     &output),
            0)
      << output;
  // An exact match: meshio has to read the file and find at least one cell of type tetra, and
  // nothing else may be printed.
  EXPECT_EQ(output, "True\n");
}

// Closedness is not measured directly. It follows from the second step, since tetra refuses a
// surface with a missing face, as the open_surface case below shows.
TEST(ostrel_mesh_surface, surfopt_and_adapt_give_closed_surfaces) {
  const temp_dir dir;
  for (const char* command : {"surfopt", "adapt"}) {
    SCOPED_TRACE(command);
    const std::string out = dir.file(std::string(command) + ".mesh");
    const auto result = run_tool({command, part, "-o", out});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_GT(info_of(out)["counts"]["triangles"].get<int>(), 0);
    // The improved surface can be meshed in turn.
    EXPECT_EQ(
        run_tool({"tetra", out, "-o", dir.file(std::string(command) + ".meshb"), "-q"}).status, 0);
  }
}

TEST(ostrel_mesh_record, writes_a_complete_replay_program) {
  const temp_dir dir;
  const std::string program = dir.file("run.cpp");
  const auto result =
      run_tool({"tetra", part, "-o", dir.file("part.meshb"), "-q", "--record", program});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string text = ostrel_test::read_file(program);
  // Together with the last check this brackets the recording: the include has to be at offset 0,
  // and the session end followed by the closing of main has to be present. A recording cut off
  // halfway would lack the latter.
  EXPECT_EQ(text.rfind("#include \"ostrel_session.h\"", 0), 0u) << text.substr(0, 200);
  EXPECT_NE(text.find("tetra_compute_mesh("), std::string::npos) << text;
  EXPECT_NE(text.find("\tostrel_session_end();\n\treturn 0;\n}\n"), std::string::npos);
}

TEST(ostrel_mesh_params, lists_the_engine_parameter_table) {
  const auto result = run_tool({"params", "tetra"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("max_size"), std::string::npos);
  EXPECT_NE(result.out.find("real"), std::string::npos);
  const auto json = run_tool({"params", "tetra-hpc", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_FALSE(nlohmann::json::parse(json.out)["parameters"].empty());
}

TEST(ostrel_mesh_help, every_command_has_help) {
  for (const char* command :
       {"info", "convert", "params", "tetra", "tetra-hpc", "surfopt", "adapt", "hexa", "hybrid"}) {
    SCOPED_TRACE(command);
    const auto result = run_tool({command, "--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("Usage"), std::string::npos) << result.out;
  }
}

// A bad invocation: its exit status, a text its message must contain, and
// whether the output file of the run is left absent.
struct failure_case {
  // Becomes the last part of the gtest name, so it has to be unique among the cases and use only
  // letters, digits and underscores.
  const char* name;
  std::vector<std::string>
      args;  // "OUT" stands for the output path, "DIR/" for the test's directory
  // The cases below follow one scheme: 1 when the mesher itself fails, 2 for a bad command line, 3
  // when the input cannot be read.
  int status;
  // Each text has to occur somewhere in the error output, in any order. An empty list checks the
  // status alone.
  std::vector<std::string> message;
};

class ostrel_mesh_failure : public ::testing::TestWithParam<failure_case> {};

// Each case gets a fresh directory holding all the broken inputs, though it uses one of them at
// most. A new kind of bad input is added here and then named in a case as DIR/ plus its file name.
TEST_P(ostrel_mesh_failure, exits_with_its_status_names_the_cause_and_leaves_no_output) {
  const failure_case& c = GetParam();
  const temp_dir dir;
  // Broken inputs made for the cases.
  const std::string whole = ostrel_test::read_file(part);
  // Half the text keeps the valid beginning, so the reader recognises the format and fails only
  // later, when the data runs out.
  std::ofstream(dir.file("truncated.mesh")) << whole.substr(0, whole.size() / 2);
  const std::string sphere = ostrel_test::read_file(data_dir + "/sphere.stl");
  // Opened in binary mode so that no platform translates line endings inside the STL bytes,
  // leaving the truncation as the only damage.
  std::ofstream(dir.file("truncated.stl"), std::ios::binary) << sphere.substr(0, sphere.size() / 3);
  std::ofstream(dir.file("surface.xyz")) << "1 2 3\n";
  // Files whose content does not match their extension.
  std::ofstream(dir.file("sphere.obj"), std::ios::binary) << sphere;
  // The content is the intact bundled mesh, so only the mismatch with the .msh extension can make
  // the run fail.
  std::ofstream(dir.file("part.msh")) << whole;
  // A tetrahedron's surface without one of its faces.
  std::ofstream(dir.file("open.mesh"))
      << "MeshVersionFormatted 2\nDimension 3\nVertices\n4\n0 0 0 0\n1 0 0 0\n0 1 0 0\n0 0 1 0\n"
         "Triangles\n3\n1 3 2 1\n1 2 4 1\n1 4 3 1\nEnd\n";
  // Only the path is made here. Nothing in the test creates the file, so its presence at the end
  // could only come from the tool.
  const std::string out = dir.file("out.meshb");
  std::vector<std::string> args;
  // Taken by value because the placeholders are replaced in the copy, while the case itself is
  // const.
  for (std::string a : c.args) {
    if (a == "OUT") a = out;
    // Only a leading DIR/ counts, and substr(4) drops those four characters: DIR/open.mesh becomes
    // open.mesh inside the test's directory.
    if (a.rfind("DIR/", 0) == 0) a = dir.file(a.substr(4));
    args.push_back(a);
  }
  const auto result = run_tool(args);
  EXPECT_EQ(result.status, c.status) << result.err;
  for (const std::string& text : c.message) {
    EXPECT_NE(result.err.find(text), std::string::npos) << "missing '" << text << "' in:\n"
                                                        << result.err;
  }
  EXPECT_EQ(result.err.find("Error 0"), std::string::npos) << result.err;
  EXPECT_FALSE(exists(out));
}

// Cases that pass part give the tool a sound surface, so the fault lies in the other arguments.
// For example, hexa with size=1000 has a readable input and a valid parameter, and fails with
// status 1 only because no cube that large fits. The message shows the size as 1e+03. The lambda
// at the end names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    cases, ostrel_mesh_failure,
    ::testing::Values(
        failure_case{"missing_file",
                     {"tetra", "DIR/missing.mesh", "-o", "OUT"},
                     3,
                     {"missing.mesh", "No such file"}},
        failure_case{
            "truncated_mesh", {"tetra", "DIR/truncated.mesh", "-o", "OUT"}, 3, {"truncated.mesh"}},
        failure_case{
            "truncated_stl", {"convert", "DIR/truncated.stl", "OUT"}, 3, {"truncated.stl"}},
        failure_case{"unknown_input_format",
                     {"info", "DIR/surface.xyz"},
                     3,
                     {"surface.xyz", "unknown format"}},
        failure_case{"binary_stl_named_obj",
                     {"tetra", "DIR/sphere.obj", "-o", "OUT"},
                     3,
                     {"sphere.obj", "not a valid obj file"}},
        failure_case{"medit_named_msh",
                     {"convert", "DIR/part.msh", "OUT"},
                     3,
                     {"part.msh", "not a Gmsh mesh file"}},
        failure_case{"unknown_output_format",
                     {"convert", part, "DIR/out.xyz"},
                     2,
                     {"out.xyz", "unknown format"}},
        failure_case{
            "unknown_parameter", {"tetra", part, "-o", "OUT", "-p", "no_such=1"}, 2, {"no_such"}},
        failure_case{"bad_value",
                     {"tetra", part, "-o", "OUT", "-p", "max_size=big"},
                     2,
                     {"max_size", "big"}},
        failure_case{"parameter_without_value",
                     {"tetra", part, "-o", "OUT", "-p", "max_size"},
                     2,
                     {"NAME=VALUE"}},
        failure_case{"open_surface",
                     {"tetra", "DIR/open.mesh", "-o", "OUT"},
                     1,
                     {"tetra failed on", "open.mesh"}},
        failure_case{"hexa_too_coarse",
                     {"hexa", part, "-o", "OUT", "-p", "size=1000"},
                     1,
                     {"hexa failed on", "no cube of size 1e+03 fits"}},
        failure_case{"no_command", {}, 2, {}},
        failure_case{"unknown_command", {"mesh-it", part}, 2, {}},
        failure_case{"missing_output_option", {"tetra", part}, 2, {"--output"}},
        failure_case{"unknown_mesher_params", {"params", "quads"}, 2, {"quads"}}),
    [](const ::testing::TestParamInfo<failure_case>& info) { return info.param.name; });

TEST(ostrel_mesh_interrupt, ctrl_c_stops_the_run_and_removes_the_output) {
  const temp_dir dir;
  const std::string out = dir.file("sphere.meshb");
  // A size this fine on a sphere of radius 10 asks for millions of
  // tetrahedra: the run is still going when the signal arrives.
  ostrel_test::running_tool tool(
      {"tetra", data_dir + "/sphere.stl", "-o", out, "-p", "max_size=0.15"});
  // Without this wait the signal could arrive before the tool has begun meshing. An assertion is
  // used because the checks below mean nothing if the run never started.
  ASSERT_TRUE(tool.wait_for_line("progress ")) << tool.err();
  tool.send_signal(SIGINT);
  EXPECT_EQ(tool.wait(), 130) << tool.err();
  EXPECT_NE(tool.err().find("interrupted"), std::string::npos) << tool.err();
  // No file was at this path before the run, so an interrupted run has to leave it absent, with no
  // partial mesh behind.
  EXPECT_FALSE(exists(out));
}

}  // namespace
