// ostrel-mesh check and clean: the defect lists and their exit status, the
// repaired surface written to a file, and refused parameters.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

#include "support/test_paths.h"
#include "tool_process.h"

namespace {

using ostrel_test::run_tool;
using ostrel_test::temp_dir;

// Runs ostrel-mesh through run_tool and compares its exit status and printed text with defects
// known to be in the input. The input is either this bundled part, which has none, or a small
// damaged tetrahedron written into the test's own temp_dir. Status 0 goes with a surface ready for
// volume meshing, 1 with one that is not, and 2 with a refused parameter. Files written by clean
// go back through check, so the file is tested as well as the message.
const std::string part = std::string(OSTREL_EXAMPLE_DATA_DIR) + "/part_with_hole.mesh";

// The closed tetrahedron with vertex 2 repeated as 5 (used by face 2) and
// face 4 given twice.
std::string write_damaged_tetrahedron(const temp_dir& dir) {
  const std::string path = dir.file("damaged.mesh");
  std::ofstream out(path);
  // The last number on each line is a tag, not an index: "1 5 4 2" is triangle 1-5-4 with tag 2.
  // That face uses vertex 5 where its neighbours use 2, so edges 1-2, 1-5 and 4-5 have one
  // triangle each. The numbers expected in the tests rest on this exact list.
  out << "MeshVersionFormatted 2\nDimension 3\nVertices\n5\n"
         "0 0 0 0\n1 0 0 0\n0 1 0 0\n0 0 1 0\n1 0 0 0\n"
         "Triangles\n5\n1 3 2 1\n1 5 4 2\n1 4 3 3\n2 3 4 4\n2 3 4 4\nEnd\n";
  return path;
}

TEST(ostrel_mesh_check, clean_surface_exits_zero) {
  const auto result = run_tool({"check", part, "-q"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("FreeEdge           0"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("  ready for volume meshing\n"), std::string::npos) << result.out;
}

TEST(ostrel_mesh_check, defects_are_listed_and_exit_one) {
  const temp_dir dir;
  const auto result = run_tool({"check", write_damaged_tetrahedron(dir), "-q"});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_NE(result.out.find("PointFixable       1  duplicate vertices: 5\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("Overlap            2  overlapping triangles, in pairs: 4 5\n"),
            std::string::npos)
      << result.out;
  // Free edges 1-2, 1-5 and 4-5 give one entry each, and edges 2-3 and 3-4, with three triangles
  // each, give three: 3 + 2 x 3 = 9.
  EXPECT_NE(
      result.out.find(
          "FreeEdge           9  triangles with a free or non-manifold edge, once per edge and "
          "triangle: 1 1 2 2 3 4 4 5 5\n"),
      std::string::npos)
      << result.out;
  // The repeated triangle's edges are used by three triangles.
  EXPECT_NE(result.out.find("not ready: 3 free edges, 2 non-manifold edges, 1 overlapping pair"),
            std::string::npos)
      << result.out;
}

TEST(ostrel_mesh_clean, writes_the_repaired_surface) {
  const temp_dir dir;
  const std::string out = dir.file("repaired.mesh");
  const auto result = run_tool({"clean", write_damaged_tetrahedron(dir), "-o", out});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("result   4 vertices, 4 triangles"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("  ready for volume meshing\n"), std::string::npos) << result.out;
  EXPECT_NE(result.err.find("merged 1 duplicate vertices"), std::string::npos) << result.err;
  EXPECT_EQ(run_tool({"check", out, "-q"}).status, 0);
  const auto info = run_tool({"info", "--json", out});
  ASSERT_EQ(info.status, 0) << info.err;
  const auto report = nlohmann::json::parse(info.out);
  EXPECT_EQ(report["counts"]["vertices"].get<int>(), 4);
  EXPECT_EQ(report["counts"]["triangles"].get<int>(), 4);
}

TEST(ostrel_mesh_clean, parameters_reach_the_cleaner_and_bad_ones_are_refused) {
  const temp_dir dir;
  const std::string in = write_damaged_tetrahedron(dir);
  const std::string out = dir.file("kept.mesh");
  // Vertex 5 is still merged into 2, which closes the free edges. Edges 2-3, 2-4 and 3-4 then each
  // belong to triangles 4 and 5 and one other face, hence three non-manifold edges instead of two.
  const auto kept = run_tool({"clean", in, "-o", out, "-p", "remove_duplicate_triangles=no", "-q"});
  // The repeated face is still there, its edges used by three triangles, and
  // the result is said not to be ready.
  EXPECT_EQ(kept.status, 1) << kept.err;
  EXPECT_NE(kept.out.find("not ready even after clean: 3 non-manifold edges, 1 overlapping pair"),
            std::string::npos)
      << kept.out;
  EXPECT_EQ(run_tool({"check", out, "-q"}).status, 1);
  // Here the name is known and the value is refused; the last check sends an unknown name instead.
  const auto refused =
      run_tool({"clean", in, "-o", dir.file("x.mesh"), "-p", "min_shape_quality=2"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("min_shape_quality"), std::string::npos) << refused.err;
  EXPECT_EQ(run_tool({"check", in, "-p", "no_such_parameter=1"}).status, 2);
}

TEST(ostrel_mesh_check, help_documents_the_exit_status) {
  const auto result = run_tool({"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("check, clean: not ready"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("clean"), std::string::npos) << result.out;
}

}  // namespace
