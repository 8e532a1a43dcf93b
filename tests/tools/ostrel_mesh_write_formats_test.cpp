// ostrel-mesh's outputs read back by outside readers (meshio, gmsh): element
// counts, tags and tag names equal what was written.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "tool_process.h"

namespace {

using ostrel_test::read_file;
using ostrel_test::run_command;
using ostrel_test::run_tool;
using ostrel_test::temp_dir;

const std::string data_dir = OSTREL_EXAMPLE_DATA_DIR;
const std::string part = data_dir + "/part_with_hole.mesh";

// What meshio reads from path: the point count, the cells per type, the
// set of tags per cell type (from the first tag array the format has) and
// the field data (name -> [tag, dimension]).
nlohmann::json meshio_read(const std::string& path) {
  const std::string script =
      "import json, sys, meshio\n"
      "m = meshio.read(sys.argv[1])\n"
      "cells, tags = {}, {}\n"
      "key = next((k for k in ('gmsh:physical', 'tag', 'CellEntityIds', 'nastran:ref')"
      " if k in m.cell_data), None)\n"
      "for i, c in enumerate(m.cells):\n"
      "    cells[c.type] = cells.get(c.type, 0) + len(c.data)\n"
      "    if key:\n"
      "        tags.setdefault(c.type, set()).update(int(t) for t in m.cell_data[key][i])\n"
      "print('meshio:' + json.dumps({'points': len(m.points), 'cells': cells,"
      " 'tags': {k: sorted(v) for k, v in tags.items()},"
      " 'fields': {k: [int(x) for x in v] for k, v in m.field_data.items()}}))\n";
  const temp_dir dir;
  const std::string script_file = dir.file("read.py");
  std::ofstream(script_file) << script;
  std::string output;
  const int status =
      run_command(std::string(OSTREL_PYTHON3) + " " + script_file + " " + path + " 2>&1", &output);
  EXPECT_EQ(status, 0) << output;
  if (status != 0) return nlohmann::json::object();
  // meshio may warn first; the result is the line after the marker.
  const std::size_t marker = output.rfind("meshio:{");
  EXPECT_NE(marker, std::string::npos) << output;
  if (marker == std::string::npos) return nlohmann::json::object();
  return nlohmann::json::parse(output.substr(marker + 7));
}

nlohmann::json info_of(const std::string& path) {
  const auto result = run_tool({"info", "--json", path});
  EXPECT_EQ(result.status, 0) << result.err;
  return result.status == 0 ? nlohmann::json::parse(result.out) : nlohmann::json::object();
}

// A unit cube meshed by gmsh with named physical groups: two face groups,
// one volume group.
std::string named_cube(const temp_dir& dir) {
  const std::string geo = dir.file("cube.geo");
  std::ofstream(geo) << "Point(1)={0,0,0,0.5};Point(2)={1,0,0,0.5};Point(3)={1,1,0,0.5};"
                        "Point(4)={0,1,0,0.5};Line(1)={1,2};Line(2)={2,3};Line(3)={3,4};"
                        "Line(4)={4,1};Curve Loop(1)={1,2,3,4};Plane Surface(1)={1};"
                        "out[]=Extrude{0,0,1}{Surface{1};};\n"
                        "Physical Surface(\"bottom\", 11) = {1};\n"
                        "Physical Surface(\"top & sides\", 12) = {out[0], out[2], out[3], "
                        "out[4], out[5]};\n"
                        "Physical Volume(\"solid\", 21) = {out[1]};\n";
  const std::string msh = dir.file("cube.msh");
  EXPECT_EQ(run_command(std::string(OSTREL_GMSH_PROGRAM) + " -3 " + geo + " -format msh41 -o " +
                        msh + " > /dev/null"),
            0);
  return msh;
}

TEST(ostrel_mesh_write, volume_formats_keep_counts_and_tags_for_meshio) {
  if (std::string(OSTREL_GMSH_PROGRAM).empty()) GTEST_SKIP() << "gmsh is not installed";
  const temp_dir dir;
  const std::string cube = named_cube(dir);
  const nlohmann::json source = info_of(cube);
  const int triangles = source["counts"]["triangles"];
  const int tetrahedra = source["counts"]["tetrahedra"];
  ASSERT_GT(tetrahedra, 0);
  struct format_case {
    const char* file;
    std::vector<std::string> options;
    bool tags;  // the format carries element tags meshio reads
  };
  const format_case cases[] = {
      {"out.msh", {}, true},  {"out2.msh", {"--msh2"}, true},  {"outb.msh", {"--binary"}, true},
      {"out.vtu", {}, true},  {"outa.vtu", {"--ascii"}, true}, {"out.vtk", {}, true},
      {"out.inp", {}, false}, {"out.bdf", {}, false},
  };
  for (const format_case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> args = {"convert", cube, dir.file(c.file), "-q"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto result = run_tool(args);
    ASSERT_EQ(result.status, 0) << result.err;
    const nlohmann::json read = meshio_read(dir.file(c.file));
    EXPECT_EQ(read["cells"]["triangle"], triangles);
    EXPECT_EQ(read["cells"]["tetra"], tetrahedra);
    if (c.tags) {
      EXPECT_EQ(read["tags"]["triangle"], (std::vector<int>{11, 12}));
      EXPECT_EQ(read["tags"]["tetra"], (std::vector<int>{21}));
    }
  }
  // The versions and encodings asked for.
  EXPECT_EQ(read_file(dir.file("out.msh")).substr(0, 20), "$MeshFormat\n4.1 0 8\n");
  EXPECT_EQ(read_file(dir.file("out2.msh")).substr(0, 20), "$MeshFormat\n2.2 0 8\n");
  EXPECT_EQ(read_file(dir.file("outb.msh")).substr(0, 20), "$MeshFormat\n4.1 1 8\n");
  EXPECT_NE(read_file(dir.file("out.vtu")).find("compressor=\"vtkZLibDataCompressor\""),
            std::string::npos);
  EXPECT_EQ(read_file(dir.file("outa.vtu")).find("format=\"appended\""), std::string::npos);
  // Nothing names the temporary the result was written to before its rename.
  EXPECT_EQ(read_file(dir.file("out.inp")).find(".ostrel-"), std::string::npos);
}

// A hybrid mesh whose layers end in pyramids at the faces left without
// them, and a hexahedral mesh: meshio reads every element kind back, and
// info gives each kind's scaled Jacobian, all of them positive.
TEST(ostrel_mesh_write, hybrid_and_hexa_results_carry_every_kind_and_its_scaled_jacobian) {
  const temp_dir dir;
  const std::string hybrid = dir.file("hybrid.msh"), hexa = dir.file("hexa.msh");
  auto result = run_tool({"hybrid", part, "-o", hybrid, "-q", "-p", "layers=3", "-p",
                          "first_height=0.2", "-p", "excluded_tags=1"});
  ASSERT_EQ(result.status, 0) << result.err;
  result = run_tool({"hexa", data_dir + "/sphere.stl", "-o", hexa, "-q"});
  ASSERT_EQ(result.status, 0) << result.err;
  for (const auto& [file, kinds] :
       {std::pair<std::string, std::vector<std::pair<const char*, const char*>>>{
            hybrid, {{"prism", "wedge"}, {"pyramid", "pyramid"}}},
        {hexa, {{"hexahedron", "hexahedron"}}}}) {
    SCOPED_TRACE(file);
    const nlohmann::json report = info_of(file);
    const nlohmann::json read = meshio_read(file);
    for (const auto& [kind, cell] : kinds) {
      SCOPED_TRACE(kind);
      bool found = false;
      for (const auto& h : report["quality"]) {
        if (h["kind"] != kind || h["measure"] != "scaled Jacobian") continue;
        found = true;
        EXPECT_GT(h["count"].get<long>(), 0);
        EXPECT_EQ(read["cells"][cell], h["count"]);
        EXPECT_GT(h["min"].get<double>(), 0.0);
        EXPECT_LE(h["min"].get<double>(), h["mean"].get<double>());
      }
      EXPECT_TRUE(found) << report["quality"].dump();
    }
  }
}

// Compressed .vtu arrays span several zlib blocks once they pass a
// megabyte: a grid surface large enough for that reads back in meshio as
// the same arrays, bit for bit, as the text file.
TEST(ostrel_mesh_write, compressed_vtu_equals_the_text_one_across_blocks) {
  const temp_dir dir;
  constexpr int side = 230;  // 52,900 points, 104,882 triangles
  std::ofstream off(dir.file("grid.off"));
  off << "OFF\n" << side * side << ' ' << 2 * (side - 1) * (side - 1) << " 0\n";
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) off << i / 3.0 << ' ' << j * 0.7 << ' ' << (i * j) % 5 << '\n';
  }
  for (int i = 0; i + 1 < side; ++i) {
    for (int j = 0; j + 1 < side; ++j) {
      const int a = i * side + j;
      off << "3 " << a << ' ' << a + side << ' ' << a + 1 << "\n3 " << a + 1 << ' ' << a + side
          << ' ' << a + side + 1 << '\n';
    }
  }
  off.close();
  ASSERT_EQ(run_tool({"convert", dir.file("grid.off"), dir.file("c.vtu"), "-q"}).status, 0);
  ASSERT_EQ(run_tool({"convert", dir.file("grid.off"), dir.file("a.vtu"), "--ascii", "-q"}).status,
            0);
  const std::string script =
      "import sys, numpy, meshio\n"
      "c, a = meshio.read(sys.argv[1]), meshio.read(sys.argv[2])\n"
      "same = numpy.array_equal(c.points, a.points) and len(c.cells) == len(a.cells) and all("
      "x.type == y.type and numpy.array_equal(x.data, y.data) for x, y in zip(c.cells, a.cells))"
      " and numpy.array_equal(c.cell_data['tag'][0], a.cell_data['tag'][0])\n"
      "print(len(c.points), sum(len(x.data) for x in c.cells), same)\n";
  const std::string script_file = dir.file("compare.py");
  std::ofstream(script_file) << script;
  std::string output;
  ASSERT_EQ(run_command(std::string(OSTREL_PYTHON3) + " " + script_file + " " + dir.file("c.vtu") +
                            " " + dir.file("a.vtu") + " 2>&1",
                        &output),
            0)
      << output;
  EXPECT_EQ(output, "52900 104882 True\n");
}

// Gmsh reads the I-DEAS file (meshio does not); our reader then counts.
TEST(ostrel_mesh_write, unv_is_read_back_by_gmsh) {
  if (std::string(OSTREL_GMSH_PROGRAM).empty()) GTEST_SKIP() << "gmsh is not installed";
  const temp_dir dir;
  const std::string cube = named_cube(dir);
  ASSERT_EQ(run_tool({"convert", cube, dir.file("out.unv"), "-q"}).status, 0);
  ASSERT_EQ(run_command(std::string(OSTREL_GMSH_PROGRAM) + " " + dir.file("out.unv") +
                        " -0 -format msh41 -o " + dir.file("back.msh") + " > /dev/null"),
            0);
  const nlohmann::json source = info_of(cube), back = info_of(dir.file("back.msh"));
  EXPECT_EQ(back["counts"], source["counts"]);
  EXPECT_EQ(back["tags"], source["tags"]);
}

TEST(ostrel_mesh_write, physical_names_reach_info_msh_and_vtu) {
  if (std::string(OSTREL_GMSH_PROGRAM).empty()) GTEST_SKIP() << "gmsh is not installed";
  const temp_dir dir;
  const std::string cube = named_cube(dir);
  const nlohmann::json names = {{"faces", {{"11", "bottom"}, {"12", "top & sides"}}},
                                {"volumes", {{"21", "solid"}}}};
  EXPECT_EQ(info_of(cube)["tag_names"], names);
  const auto text = run_tool({"info", cube});
  EXPECT_NE(text.out.find("faces            12  top & sides"), std::string::npos) << text.out;

  const nlohmann::json fields = {{"bottom", {11, 2}}, {"top & sides", {12, 2}}, {"solid", {21, 3}}};
  for (const char* file : {"named.msh", "named.vtu"}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(run_tool({"convert", cube, dir.file(file), "-q"}).status, 0);
    EXPECT_EQ(meshio_read(dir.file(file))["fields"], fields);
  }
  // Through a mesher: tetra keeps the input's face tags, so their names.
  const auto result = run_tool({"tetra", cube, "-o", dir.file("meshed.msh"), "-q"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(info_of(dir.file("meshed.msh"))["tag_names"]["faces"], names["faces"]);
}

TEST(ostrel_mesh_write, surface_formats_keep_the_triangles) {
  const temp_dir dir;
  for (const char* file : {"s.stl", "s.obj", "s.off", "s.ply"}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(run_tool({"convert", part, dir.file(file), "-q"}).status, 0);
    const nlohmann::json read = meshio_read(dir.file(file));
    EXPECT_EQ(read["points"], 392);
    EXPECT_EQ(read["cells"]["triangle"], 784);
    EXPECT_EQ(info_of(dir.file(file))["counts"]["triangles"], 784);  // and by our readers
  }
  // Binary is the default for STL; --ascii writes text.
  ASSERT_EQ(run_tool({"convert", part, dir.file("a.stl"), "--ascii", "-q"}).status, 0);
  EXPECT_EQ(read_file(dir.file("a.stl")).substr(0, 5), "solid");
  EXPECT_NE(read_file(dir.file("s.stl")).substr(0, 5), "solid");
  EXPECT_EQ(meshio_read(dir.file("a.stl"))["cells"]["triangle"], 784);
}

// Every element refers to a property of its kind, and a face tag equal to
// a volume tag does not share its property.
TEST(ostrel_mesh_write, nastran_cards_give_each_element_a_property_of_its_kind) {
  const temp_dir dir;
  const std::string bdf = dir.file("part.bdf");
  const auto run = run_tool({"tetra", part, "-o", bdf, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const int tetrahedra = nlohmann::json::parse(run.out)["counts"]["tetrahedra"];
  std::map<int, std::string> property_kind;  // pid -> PSHELL or PSOLID
  std::map<std::string, std::vector<int>> pids_of_card;
  std::ifstream in(bdf);
  bool material = false;
  for (std::string line; std::getline(in, line);) {
    const std::string card = line.substr(0, line.find(','));
    const std::size_t first = line.find(',');
    if (card == "MAT1") material = true;
    if (card == "PSHELL" || card == "PSOLID") {
      property_kind[std::stoi(line.substr(first + 1))] = card;
    }
    if (card == "CTRIA3" || card == "CTETRA") {
      const std::size_t second = line.find(',', first + 1);
      pids_of_card[card].push_back(std::stoi(line.substr(second + 1)));
    }
  }
  EXPECT_TRUE(material);
  ASSERT_FALSE(pids_of_card["CTETRA"].empty());
  const std::map<std::string, std::string> wanted = {{"CTRIA3", "PSHELL"}, {"CTETRA", "PSOLID"}};
  for (const auto& [card, pids] : pids_of_card) {
    SCOPED_TRACE(card);
    for (const int pid : pids) ASSERT_EQ(property_kind[pid], wanted.at(card)) << "pid " << pid;
  }
  EXPECT_EQ(meshio_read(bdf)["cells"]["tetra"], tetrahedra);
}

}  // namespace

namespace {

// order=2 is ostrel-mesh's own: the engine meshes in first order, Gmsh's
// writers add the mid-edge nodes. Element counts stay those of the run.
TEST(ostrel_mesh_write, second_order_results_go_to_gmsh_formats) {
  const temp_dir dir;
  const auto first = run_tool({"tetra", part, "-o", dir.file("p1.msh"), "--json"});
  ASSERT_EQ(first.status, 0) << first.err;
  const nlohmann::json counts = nlohmann::json::parse(first.out)["counts"];
  for (const char* file : {"p2.msh", "p2.vtk"}) {
    SCOPED_TRACE(file);
    const auto result = run_tool({"tetra", part, "-o", dir.file(file), "-p", "order=2", "-q"});
    ASSERT_EQ(result.status, 0) << result.err;
    const nlohmann::json read = meshio_read(dir.file(file));
    EXPECT_EQ(read["cells"]["tetra10"], counts["tetrahedra"]);
    EXPECT_EQ(read["cells"]["triangle6"], counts["triangles"]);
    EXPECT_FALSE(read["cells"].contains("tetra"));
  }
  const struct {
    std::vector<std::string> args;
    const char* err;
  } refused[] = {
      {{"tetra", part, "-o", dir.file("p2.mesh"), "-p", "order=2"},
       "second-order elements are written to .msh, .vtk, .inp and .unv only"},
      {{"tetra", part, "-o", dir.file("p3.msh"), "-p", "order=3"}, "expected 1 or 2"},
      {{"surfopt", part, "-o", dir.file("s.msh"), "-p", "order=2"}, "not surfopt"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.err);
    const auto result = run_tool(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  }
}

}  // namespace
