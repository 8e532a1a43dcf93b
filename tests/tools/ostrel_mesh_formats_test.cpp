// ostrel-mesh reading every input format and writing every output format.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "tool_process.h"

namespace {

using ostrel_test::run_tool;
using ostrel_test::temp_dir;

// Passes meshes through ostrel-mesh in each direction and checks that vertices, triangles and tags
// survive. Most checks go through info_of, which turns the report of the info command into JSON,
// so a converted file is judged by reading it back. Inputs are bundled surfaces, short texts
// written by write_text, and files made by Gmsh when it is installed. Output that should not be
// judged by the tool's own readers is searched as text or read with meshio.
const std::string data_dir = OSTREL_EXAMPLE_DATA_DIR;

// The --json report of `info` on path; fails the test when info fails.
nlohmann::json info_of(const std::string& path) {
  const auto result = run_tool({"info", "--json", path});
  // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void. The
  // empty object returned below avoids parsing the output of a failed run.
  EXPECT_EQ(result.status, 0) << result.err;
  if (result.status != 0) return nlohmann::json::object();
  return nlohmann::json::parse(result.out);
}

void write_text(const std::string& path, const std::string& text) {
  // Binary mode keeps every newline as given. The stream is a temporary that closes at the end of
  // this statement, so the file is complete before a tool is started on it.
  std::ofstream(path, std::ios::binary) << text;
}

struct bundled_case {
  const char* file;
  int vertices;
  int triangles;
  std::vector<std::string> tags;  // triangle tags present
};

TEST(ostrel_mesh_info, reports_the_bundled_surfaces) {
  // The counts fit closed surfaces, where vertices minus half the triangles is 2 for each shell
  // without a through hole: 642 - 640 = 2 for the sphere, 260 - 256 = 4 for two shells, and 392 -
  // 392 = 0 for the part with one hole.
  const bundled_case cases[] = {
      {"part_with_hole.mesh", 392, 784, {"1", "2", "3", "4", "5", "6", "7"}},
      {"two_shells.mesh", 260, 512, {"1", "2", "3", "4", "5", "6", "7"}},
      // STL repeats each corner in every facet: 3840 corners merge to 642 vertices.
      {"sphere.stl", 642, 1280, {"1"}},
  };
  for (const bundled_case& c : cases) {
    SCOPED_TRACE(c.file);
    const nlohmann::json report = info_of(data_dir + "/" + c.file);
    EXPECT_EQ(report["counts"]["vertices"], c.vertices);
    EXPECT_EQ(report["counts"]["triangles"], c.triangles);
    EXPECT_EQ(report["counts"]["tetrahedra"], 0);
    std::vector<std::string> tags;
    // nlohmann::json keeps object keys sorted as strings, so c.tags must be in string order too; a
    // tag "10" would come before "2".
    for (const auto& [tag, count] : report["tags"]["triangles"].items()) tags.push_back(tag);
    EXPECT_EQ(tags, c.tags);
    // Every triangle is counted in one bin of its aspect-ratio histogram.
    ASSERT_FALSE(report["quality"].empty());
    EXPECT_EQ(report["quality"][0]["measure"], "aspect ratio");
    // A triangle missing from the bins, or counted in two of them, would make this sum differ from
    // the triangle count.
    long binned = 0;
    for (const auto& bin : report["quality"][0]["bins"]) binned += bin["count"].get<long>();
    EXPECT_EQ(binned, c.triangles);
  }
}

TEST(ostrel_mesh_info, text_report_draws_histograms_and_the_box) {
  const auto result = run_tool({"info", data_dir + "/part_with_hole.mesh"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The spaces between label and number are part of the match, so a change of column width in the
  // report breaks this line.
  EXPECT_NE(result.out.find("triangles           784"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("triangle aspect ratio"), std::string::npos);
  EXPECT_NE(result.out.find("|#"), std::string::npos);   // at least one bar
  EXPECT_NE(result.out.find("-20"), std::string::npos);  // the box's lower x
}

// A unit tetrahedron's surface in each text format, and a cube of quads in
// OBJ (split into two triangles each).
struct format_case {
  const char* name;
  const char* text;
  int vertices;
  int triangles;
};

TEST(ostrel_mesh_input, reads_every_surface_format) {
  // The tetrahedron has the same four faces throughout, but OBJ counts vertices from 1 and OFF and
  // PLY from 0: "f 1 3 2" and "3 0 2 1" are one face, the leading 3 being its corner count. STL
  // has no indices, so its 4 x 3 = 12 corners must merge to 4 vertices. The cube's 6 quads give 12
  // triangles.
  const format_case cases[] = {
      {"tet.stl",
       "solid t\n"
       "facet normal 0 0 -1\n outer loop\n vertex 0 0 0\n vertex 0 1 0\n vertex 1 0 0\n "
       "endloop\nendfacet\n"
       "facet normal 0 -1 0\n outer loop\n vertex 0 0 0\n vertex 1 0 0\n vertex 0 0 1\n "
       "endloop\nendfacet\n"
       "facet normal -1 0 0\n outer loop\n vertex 0 0 0\n vertex 0 0 1\n vertex 0 1 0\n "
       "endloop\nendfacet\n"
       "facet normal 1 1 1\n outer loop\n vertex 1 0 0\n vertex 0 1 0\n vertex 0 0 1\n "
       "endloop\nendfacet\n"
       "endsolid t\n",
       4, 4},
      {"tet.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n", 4, 4},
      {"tet.off", "OFF\n4 4 0\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n", 4,
       4},
      {"tet.ply",
       "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
       "property float z\nelement face 4\nproperty list uchar int vertex_indices\nend_header\n"
       "0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n",
       4, 4},
      {"cube.obj",
       "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
       "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n",
       8, 12},
  };
  const temp_dir dir;
  for (const format_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    write_text(path, c.text);
    const nlohmann::json report = info_of(path);
    EXPECT_EQ(report["counts"]["vertices"], c.vertices);
    EXPECT_EQ(report["counts"]["triangles"], c.triangles);
  }
}

TEST(ostrel_mesh_input, reads_gmsh_22_and_41_surfaces_and_volumes) {
  const std::string gmsh = OSTREL_GMSH_PROGRAM;
  if (gmsh.empty()) GTEST_SKIP() << "gmsh is not installed";
  const temp_dir dir;
  // Binary files pass the same check before Gmsh reads them: it must let
  // Gmsh's own files through.
  for (const char* format : {"msh22", "msh41", "msh22 -bin", "msh41 -bin"}) {
    SCOPED_TRACE(format);
    std::string name = std::string("part_") + format + ".msh";
    // The format string doubles as Gmsh options, so it may hold a space. The path goes unquoted
    // into a shell command, where a space would split it: "part_msh22 -bin.msh" becomes
    // "part_msh22_-bin.msh".
    std::replace(name.begin(), name.end(), ' ', '_');
    const std::string out = dir.file(name);
    ASSERT_EQ(
        ostrel_test::run_command(gmsh + " " + data_dir + "/part_with_hole.mesh -save -format " +
                                 format + " -o " + out + " > /dev/null"),
        0);
    // The same counts as when the .mesh file is read directly, so neither the trip through Gmsh
    // nor the choice of text or binary may lose or duplicate anything.
    const nlohmann::json report = info_of(out);
    EXPECT_EQ(report["counts"]["vertices"], 392);
    EXPECT_EQ(report["counts"]["triangles"], 784);
    EXPECT_EQ(report["tags"]["triangles"].size(), 7u);
  }
  // A volume mesh made by gmsh: its tetrahedra come through as well.
  const std::string geo = dir.file("box.geo");
  // A unit square with a target element size of 0.5, extruded by 1 into a cube, which gives gmsh
  // -3 a volume to fill.
  write_text(geo,
             "Point(1)={0,0,0,0.5};Point(2)={1,0,0,0.5};Point(3)={1,1,0,0.5};"
             "Point(4)={0,1,0,0.5};Line(1)={1,2};Line(2)={2,3};Line(3)={3,4};Line(4)={4,1};"
             "Curve Loop(1)={1,2,3,4};Plane Surface(1)={1};"
             "Extrude{0,0,1}{Surface{1};}\n");
  for (const char* binary : {"", " -bin"}) {
    SCOPED_TRACE(std::string("volume") + binary);
    // Both passes write the same file, so each must read its own result before the next one
    // overwrites it.
    const std::string volume = dir.file("box.msh");
    ASSERT_EQ(ostrel_test::run_command(gmsh + " -3 " + geo + " -format msh41" + binary + " -o " +
                                       volume + " > /dev/null"),
              0);
    const nlohmann::json report = info_of(volume);
    // Only a lower bound, because the exact numbers depend on Gmsh's mesher.
    EXPECT_GT(report["counts"]["tetrahedra"].get<int>(), 0);
    EXPECT_GT(report["counts"]["triangles"].get<int>(), 0);
  }
}

// Gmsh runs whatever is not a mesh file as a script of its own language,
// shell commands included: such a file must be refused before Gmsh sees it.
TEST(ostrel_mesh_input, never_runs_a_gmsh_script_named_msh) {
  const temp_dir dir;
  // The script's only effect is to create this file, so its absence after info returns shows that
  // the command did not run.
  const std::string marker = dir.file("script_ran");
  const std::string command = "System \"touch " + marker + "\";\n";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {{"script.msh", command},
               // Gmsh recognises a mesh file only by its very first bytes.
               {"blank_first.msh", "\n$MeshFormat\n2.2 0 8\n$EndMeshFormat\n" + command}};
  // The second case holds a well-formed header, but after a newline. A check that skipped leading
  // blanks would accept it, and Gmsh would then run the System line as a script.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_text(dir.file(c.name), c.text);
    const auto result = run_tool({"info", dir.file(c.name)});
    // Status 3 is for an input that cannot be read, apart from the 2 given for a mistake on the
    // command line.
    EXPECT_EQ(result.status, 3);
    EXPECT_NE(result.err.find("not a Gmsh mesh file"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(marker));
  }
  // A truncated mesh file is reported as Gmsh explains it.
  const std::string truncated = dir.file("truncated.msh");
  // The file starts with $MeshFormat, so it passes the check on the first bytes and fails later:
  // it announces 3 nodes but ends within the second.
  write_text(truncated, "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n3\n1 0 0 0\n2 1 0");
  const auto result = run_tool({"info", truncated});
  EXPECT_EQ(result.status, 3);
  EXPECT_NE(result.err.find("truncated.msh"), std::string::npos) << result.err;
}

TEST(ostrel_mesh_convert, writes_every_output_format) {
  const temp_dir dir;
  const std::string input = data_dir + "/part_with_hole.mesh";
  for (const char* name : {"part.mesh", "part.meshb", "part.msh"}) {
    SCOPED_TRACE(name);
    const std::string out = dir.file(name);
    const auto result = run_tool({"convert", input, out});
    ASSERT_EQ(result.status, 0) << result.err;
    const nlohmann::json report = info_of(out);  // read back through our own readers
    EXPECT_EQ(report["counts"]["vertices"], 392);
    EXPECT_EQ(report["counts"]["triangles"], 784);
    EXPECT_EQ(report["tags"]["triangles"].size(), 7u);
  }
  // For this format the file is only searched for CTRIA3, the Nastran name of a three-node
  // triangle element, instead of being read back.
  const std::string bdf = dir.file("part.bdf");
  ASSERT_EQ(run_tool({"convert", input, bdf}).status, 0);
  EXPECT_NE(ostrel_test::read_file(bdf).find("CTRIA3"), std::string::npos);
}

TEST(ostrel_mesh_convert, vtu_is_read_by_meshio_with_its_cells_and_tags) {
  const temp_dir dir;
  const std::string vtu = dir.file("part.vtu");
  ASSERT_EQ(run_tool({"convert", data_dir + "/part_with_hole.mesh", vtu}).status, 0);
  std::string output;
  // The script sits in double quotes on the shell command line, so its Python strings use single
  // quotes. It prints the points, the triangles summed over the cell blocks, and the number of
  // distinct tags in the first block.
  const std::string script =
      "import meshio,sys; m=meshio.read(sys.argv[1]); "
      "print(len(m.points), sum(len(c.data) for c in m.cells if c.type=='triangle'), "
      "len(set(m.cell_data['tag'][0].tolist())))";
  ASSERT_EQ(ostrel_test::run_command(std::string(OSTREL_PYTHON3) + " -c \"" + script + "\" " + vtu,
                                     &output),
            0)
      << output;
  // The whole output is compared, so even a warning printed among the captured text would fail the
  // test.
  EXPECT_EQ(output, "392 784 7\n");
}

}  // namespace
