// The engine's files against outside readers and writers: gmsh and meshio
// read what the engine writes with the same elements, coordinates and
// tags, and the engine reads the medit files they write.
#include "support/files_meshes.h"
#include "support/test_paths.h"

#include <meshgems/meshgems.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Prints a file as meshio reads it, in the line form of
// ostrel_test::summary_lines, each line marked "= " (meshio prints its
// warnings on the same streams). Arguments: path, digits, tag key of the cell
// data, 1 to list points.
const char* const meshio_summary = R"(
import sys, warnings
warnings.simplefilter("ignore")
import meshio
path, digits, key, with_points = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4] == "1"
m = meshio.read(path)
def xyz(p):
    p = [float(c) for c in p] + [0.0, 0.0, 0.0]
    return " ".join("%.*g" % (digits, c) for c in p[:3])
lines = []
if with_points:
    tags = m.point_data["medit:ref"]
    for i, p in enumerate(m.points):
        lines.append("point %d %s" % (int(tags[i]), xyz(p)))
for block, tags in zip(m.cells, m.cell_data[key]):
    for cell, tag in zip(block.data, tags):
        lines.append("%s %d %s" % (block.type, int(tag), " | ".join(xyz(m.points[v]) for v in cell)))
lines.sort()
print("\n".join("= " + line for line in lines))
)";

// Compares listings of one mesh made by two programs: one line per element, and per point where
// asked, with tag and coordinates. In one direction the engine writes a sample mesh and meshio
// lists it, directly or after gmsh has converted it; in the other, gmsh or meshio writes a medit
// file that both the engine and meshio read. The outside programs run as commands in a temporary
// directory, and their output passes through this filter, which keeps the marked lines. Both
// listings must use the same number of digits, or equal coordinates would print differently.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("= ", 0) == 0) lines.push_back(line.substr(2));
  }
  return lines;
}

// meshio's listing of a file; fails the test when the script fails.
std::vector<std::string> meshio_lines(const ostrel_test::temp_dir& dir, const std::string& path,
                                      int digits, const char* key, bool points) {
  const std::string script = dir.file("summary.py");
  // The unnamed stream closes at the end of the statement, so the script is complete before Python
  // starts. Each call writes it again under the same name.
  std::ofstream(script) << meshio_summary;
  std::string output;
  // The arguments are positional and must keep the order in which the script reads sys.argv: path,
  // digits, key, then the points flag.
  const int status =
      ostrel_test::run_command(std::string(OSTREL_PYTHON3) + " " + script + " '" + path + "' " +
                                   std::to_string(digits) + " " + key + " " + (points ? "1" : "0"),
                               &output);
  // ASSERT cannot be used in a function that returns a value. The failure is recorded, and the
  // output goes into the message because it holds the Python error.
  EXPECT_EQ(status, 0) << output;
  return split_lines(output);
}

// gmsh reads `path` and saves what it read as MSH 2.2, which meshio lists.
std::vector<std::string> gmsh_lines(const ostrel_test::temp_dir& dir, const std::string& path,
                                    const char* key) {
  // The suffix is added to the full name, so s.msh is converted to s.msh.gmsh.msh and the engine's
  // own file is not overwritten.
  const std::string converted = path + ".gmsh.msh";
  std::string output;
  // With -0 gmsh generates no mesh of its own, and -save writes out what it has just read.
  const int status = ostrel_test::run_command(std::string(OSTREL_GMSH_PROGRAM) + " '" + path +
                                                  "' -0 -save -format msh22 -o '" + converted + "'",
                                              &output);
  EXPECT_EQ(status, 0) << output;
  // gmsh keeps 16 significant digits in what it saves.
  return meshio_lines(dir, converted, 15, key, false);
}

using writer = int (*)(meshgems_mesh_t*, const char*);

// One route from the engine to an outside reader: which writer makes the file, who reads it, and
// how much of the mesh is expected to survive. The expected listing is narrowed by these fields,
// so something a reader drops has to be excluded here, not in the test body.
struct reader_case {
  const char* name;
  const char* file;
  // A plain function pointer, which works because the engine's writers share one signature.
  writer write;
  bool through_gmsh;
  // Must match the name under which meshio files the tags for this format, because the script
  // looks the key up directly and fails if it is absent.
  const char* key;  // where the reader puts element tags
  bool points;      // the reader keeps vertex tags as point data
  bool vertex_cells;
  std::vector<std::string> types;  // element types the reader knows; empty: all
  bool full_sample;                // properties and normals too (readers that skip them)
};

// Lets GoogleTest show the case name when a row fails.
void PrintTo(const reader_case& c, std::ostream* os) { *os << c.name; }

class outside_reader : public ::testing::TestWithParam<reader_case> {};

TEST_P(outside_reader, sees_the_same_elements_and_tags) {
  const reader_case& c = GetParam();
  ostrel_test::temp_dir dir;
  ostrel_test::recording_context context;
  ostrel_test::sample_options options;
  // Both switches follow one flag, so a reader that refuses either feature gets the sample without
  // both.
  options.properties = c.full_sample;
  options.normals = c.full_sample;
  meshgems_mesh_t* m = ostrel_test::build_sample_mesh(context.get(), options);
  const std::string path = dir.file(c.file);
  ASSERT_EQ(c.write(m, path.c_str()), 0);

  ostrel_test::summary_options expected;
  // Has to agree with the digits used for the listing: 15 after gmsh, 17 for a direct read.
  // Seventeen significant digits tell any two different doubles apart, so the direct comparison is
  // exact.
  expected.digits = c.through_gmsh ? 15 : 17;
  expected.points = c.points;
  expected.vertex_cells = c.vertex_cells;
  expected.types = c.types;
  const auto seen =
      c.through_gmsh ? gmsh_lines(dir, path, c.key) : meshio_lines(dir, path, 17, c.key, c.points);
  // The script sorts its lines, so a reader may regroup the elements. Repeated lines still count,
  // since whole vectors are compared.
  EXPECT_EQ(seen, ostrel_test::summary_lines(m, expected));
}

// Names as meshio prints them. Elements of other types are left out of the expected listing for
// the gmsh medit case.
const std::vector<std::string> gmsh_medit_types = {"line", "triangle", "quad", "tetra",
                                                   "hexahedron"};

// The msh2 file is read directly twice, with the physical and then the geometrical key, so the
// engine's tag has to appear in both places. The bdf and msh rows leave out points, since their
// vertex tags do not come back as point data.
INSTANTIATE_TEST_SUITE_P(files, outside_reader,
                         ::testing::Values(
                             // meshio 5 refuses RequiredEdges and the element normals in ASCII.
                             reader_case{"meshio_mesh",
                                         "s.mesh",
                                         meshgems_mesh_write_mesh,
                                         false,
                                         "medit:ref",
                                         true,
                                         false,
                                         {},
                                         false},
                             reader_case{"meshio_meshb",
                                         "s.meshb",
                                         meshgems_mesh_write_mesh,
                                         false,
                                         "medit:ref",
                                         true,
                                         false,
                                         {},
                                         true},
                             reader_case{"meshio_bdf",
                                         "s.bdf",
                                         meshgems_mesh_write_bdf,
                                         false,
                                         "nastran:ref",
                                         false,
                                         false,
                                         {},
                                         true},
                             reader_case{"meshio_msh",
                                         "s.msh",
                                         meshgems_mesh_write_msh2,
                                         false,
                                         "gmsh:physical",
                                         false,
                                         true,
                                         {},
                                         true},
                             reader_case{"meshio_msh_elementary",
                                         "s.msh",
                                         meshgems_mesh_write_msh2,
                                         false,
                                         "gmsh:geometrical",
                                         false,
                                         true,
                                         {},
                                         true},
                             // gmsh 4.8 reads no pyramids or prisms from medit files.
                             reader_case{"gmsh_mesh", "s.mesh", meshgems_mesh_write_mesh, true,
                                         "gmsh:geometrical", false, false, gmsh_medit_types, true},
                             reader_case{"gmsh_bdf",
                                         "s.bdf",
                                         meshgems_mesh_write_bdf,
                                         true,
                                         "gmsh:geometrical",
                                         false,
                                         false,
                                         {},
                                         true},
                             reader_case{"gmsh_msh",
                                         "s.msh",
                                         meshgems_mesh_write_msh2,
                                         true,
                                         "gmsh:physical",
                                         false,
                                         true,
                                         {},
                                         true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads `path` with the engine and with meshio and compares the listings.
void expect_same_as_meshio(const ostrel_test::temp_dir& dir, const std::string& path) {
  // The context belongs to this call, so the errors printed below come from this read and not from
  // an earlier file.
  ostrel_test::recording_context context;
  meshgems_mesh_t* m = meshgems_mesh_new_read_mesh(context.get(), path.c_str());
  // A failed ASSERT leaves just this function; the calling test goes on. The message checks for an
  // empty error list before indexing it.
  ASSERT_NE(m, nullptr) << (context.errors().empty() ? "" : context.errors()[0].description);
  ostrel_test::summary_options all;
  // Vertex tags are compared too, which matches the final true passed to meshio_lines.
  all.points = true;
  const auto ours = ostrel_test::summary_lines(m, all);
  // Keeps two empty or nearly empty listings from passing as equal. The file written by meshio
  // gives 18 lines: 10 points and 8 cells.
  EXPECT_GT(ours.size(), 10u);
  EXPECT_EQ(ours, meshio_lines(dir, path, 17, "medit:ref", true));
}

TEST(outside_writer, gmsh_medit_file_reads) {
  ostrel_test::temp_dir dir;
  const std::string geo = dir.file("box.geo");
  // The physical groups put 7 on the volume and 3 on all six faces, and the size limit of 0.5
  // splits the unit box into enough elements for the line check.
  std::ofstream(geo) << "SetFactory(\"OpenCASCADE\");\n"
                        "Box(1) = {0, 0, 0, 1, 1, 1};\n"
                        "Physical Volume(7) = {1};\n"
                        "Physical Surface(3) = {1, 2, 3, 4, 5, 6};\n"
                        "Mesh.MeshSizeMax = 0.5;\n";
  const std::string mesh = dir.file("box.mesh");
  std::string output;
  // -3 meshes up to volumes, and -format mesh selects the medit form. The output is added to the
  // failure message.
  ASSERT_EQ(ostrel_test::run_command(std::string(OSTREL_GMSH_PROGRAM) + " -3 '" + geo +
                                         "' -format mesh -o '" + mesh + "'",
                                     &output),
            0)
      << output;
  expect_same_as_meshio(dir, mesh);
}

TEST(outside_writer, meshio_medit_files_read) {
  ostrel_test::temp_dir dir;
  const std::string script = dir.file("write.py");
  // Each cell type gets its own tag, from 10 for the line to 16 for the wedge, so mixed-up blocks
  // would show. Point tags are 0, 3, 6 up to 27. The coordinates 1/3 and 1e-300 test a value with
  // no finite binary form and a very small one. Cell indices here start at 0, while the engine
  // counts from 1.
  std::ofstream(script) << R"(
import sys, numpy, meshio
points = numpy.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0], [0, 0, 1], [1, 0, 1],
                      [1, 1, 1], [0, 1, 1], [0.5, 0.5, 2], [1 / 3, 0.1, 1e-300]])
cells = [("line", [[0, 1]]), ("triangle", [[0, 1, 2], [0, 2, 3]]), ("quad", [[0, 1, 5, 4]]),
         ("tetra", [[0, 1, 3, 4]]), ("hexahedron", [[0, 1, 2, 3, 4, 5, 6, 7]]),
         ("pyramid", [[4, 5, 6, 7, 8]]), ("wedge", [[0, 1, 2, 4, 5, 6]])]
refs = [numpy.array([10 + i] * len(c[1])) for i, c in enumerate(cells)]
m = meshio.Mesh(points, cells, point_data={"medit:ref": numpy.arange(10) * 3},
                cell_data={"medit:ref": refs})
meshio.write(sys.argv[1] + "/meshio.mesh", m, file_format="medit")
meshio.write(sys.argv[1] + "/meshio.meshb", m, file_format="medit")
)";
  std::string output;
  // The script receives the directory and builds both file names itself, so the names in the loop
  // below must match those in the script.
  ASSERT_EQ(ostrel_test::run_command(
                std::string(OSTREL_PYTHON3) + " " + script + " '" + dir.path() + "'", &output),
            0)
      << output;
  for (const char* name : {"meshio.mesh", "meshio.meshb"}) {
    SCOPED_TRACE(name);
    expect_same_as_meshio(dir, dir.file(name));
  }
}

}  // namespace
