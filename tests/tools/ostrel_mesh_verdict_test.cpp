// ostrel-mesh check, clean and tetra --repair on surfaces that are ready,
// that a clean makes ready and that stay unready: the verdict line, the exit
// status, the JSON form and the surface formats clean writes.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/test_paths.h"
#include "support/tetra_shapes.h"
#include "tool_process.h"

namespace {

using ostrel_test::run_tool;
using ostrel_test::surface;
using ostrel_test::temp_dir;

std::string write_medit(const temp_dir& dir, const std::string& name, const surface& s) {
  const std::string path = dir.file(name);
  std::ofstream out(path);
  out.precision(17);
  out << "MeshVersionFormatted 2\nDimension 3\nVertices\n" << s.vertex_count() << "\n";
  for (int v = 0; v < s.vertex_count(); ++v)
    out << s.xyz[3 * v] << " " << s.xyz[3 * v + 1] << " " << s.xyz[3 * v + 2] << " 0\n";
  out << "Triangles\n" << s.triangle_count() << "\n";
  for (int t = 0; t < s.triangle_count(); ++t)
    out << s.triangles[3 * t] << " " << s.triangles[3 * t + 1] << " " << s.triangles[3 * t + 2]
        << " " << s.tags[t] << "\n";
  out << "End\n";
  return path;
}

surface unit_box(int n, double shift = 0) {
  const double lo[3] = {shift, 0, 0}, hi[3] = {shift + 1, 1, 1};
  return ostrel_test::box_surface(lo, hi, n, 1);
}

// A sphere with one vertex pushed in through the far side: its surface crosses itself.
surface pushed_in_sphere() {
  surface s = ostrel_test::sphere_surface(1, 2, 5);
  for (int k = 0; k < 3; ++k) s.xyz[k] *= -1.3;
  return s;
}

// Two boxes a hundredth of a side apart: too near, yet meshable.
surface near_boxes() {
  surface s = unit_box(2);
  ostrel_test::append_surface(s, unit_box(2, 1.01));
  return s;
}

// A lone square of two triangles: open, and no hole a clean would fill.
surface open_square() { return {{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {1, 2, 3, 1, 3, 4}, {1, 1}}; }

// The six-vertex projective plane: ten triangles, every edge used by exactly
// two, closed and edge-manifold, yet no way to turn them all alike. A cap of
// five triangles around the top vertex, and a band of five closing it.
surface projective_plane() {
  surface s{
      {0, 0, 1},
      {1, 2, 3, 1, 3, 4, 1, 4, 5, 1, 5, 6, 1, 6, 2, 2, 3, 5, 3, 4, 6, 4, 5, 2, 5, 6, 3, 6, 2, 4},
      std::vector<int>(10, 1)};
  for (int i = 0; i < 5; ++i) {
    const double a = 2 * 3.14159265358979 * i / 5;
    s.xyz.insert(s.xyz.end(), {std::cos(a), std::sin(a), 0.4 * std::sin(2 * a)});
  }
  return s;
}

// A box with one triangle turned against the others: orientable, so a clean's
// turning it back is all it needs.
surface box_with_a_turned_triangle() {
  surface s = unit_box(2);
  std::swap(s.triangles[1], s.triangles[2]);
  return s;
}

struct verdict_case {
  const char* name;
  surface input;
  int check_status;
  const char* check_line;  // the verdict line of check, after two spaces
  int clean_status;
  const char* clean_line;
};

TEST(ostrel_mesh_verdict, check_and_clean_say_whether_the_surface_is_ready) {
  const verdict_case cases[] = {
      {"sound box", unit_box(2), 0, "ready for volume meshing", 0, "ready for volume meshing"},
      {"box with a turned triangle", box_with_a_turned_triangle(), 0, "ready for volume meshing", 0,
       "ready for volume meshing"},
      {"too near boxes, a warning only", near_boxes(), 0, "ready for volume meshing", 0,
       "ready for volume meshing"},
      {"self-crossing sphere", pushed_in_sphere(), 1,
       "not ready: 10 crossing pairs (run `ostrel-mesh clean`)", 0, "ready for volume meshing"},
      {"open square", open_square(), 1, "not ready even after clean: 4 free edges", 1,
       "not ready even after clean: 4 free edges"},
      {"projective plane, closed but not orientable", projective_plane(), 1,
       "not ready even after clean: 2 crossing pairs, 1 component cannot be oriented consistently",
       1,
       "not ready even after clean: 2 crossing pairs, 1 component cannot be oriented "
       "consistently"},
  };
  for (const verdict_case& c : cases) {
    SCOPED_TRACE(c.name);
    const temp_dir dir;
    const std::string in = write_medit(dir, "in.mesh", c.input);
    const auto check = run_tool({"check", in, "-q"});
    EXPECT_EQ(check.status, c.check_status) << check.err;
    EXPECT_NE(check.out.find(std::string("  ") + c.check_line + "\n"), std::string::npos)
        << check.out;
    const auto clean = run_tool({"clean", in, "-o", dir.file("out.mesh"), "-q"});
    EXPECT_EQ(clean.status, c.clean_status) << clean.err;
    EXPECT_EQ(clean.out, c.clean_status == 0 ? "" : std::string("  ") + c.clean_line + "\n");
  }
}

TEST(ostrel_mesh_verdict, warnings_are_said_apart_and_json_carries_the_verdict) {
  const temp_dir dir;
  const std::string in = write_medit(dir, "near.mesh", near_boxes());
  const auto text = run_tool({"check", in, "-q"});
  EXPECT_NE(text.out.find("  warning: "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("too near pairs (volume meshing accepts these)"), std::string::npos)
      << text.out;
  const auto json =
      run_tool({"check", write_medit(dir, "sphere.mesh", pushed_in_sphere()), "--json", "-q"});
  EXPECT_EQ(json.status, 1);
  const auto report = nlohmann::json::parse(json.out);
  EXPECT_FALSE(report["ready"].get<bool>());
  EXPECT_EQ(report["lists"]["Inter"]["count"].get<int>(), 20);
  EXPECT_EQ(report["after_clean"]["Inter"]["count"].get<int>(), 0);
  EXPECT_EQ(report["verdict"].get<std::string>(),
            "not ready: 10 crossing pairs (run `ostrel-mesh clean`)");
  EXPECT_EQ(report["non_orientable_components"].get<int>(), 0);
  // A surface that cannot be oriented is counted in both summaries.
  const std::string plane = write_medit(dir, "plane.mesh", projective_plane());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check", plane, "--json", "-q"},
        std::vector<std::string>{"clean", plane, "-o", dir.file("plane_out.mesh"), "--json",
                                 "-q"}}) {
    SCOPED_TRACE(args[0]);
    const auto run = run_tool(args);
    EXPECT_EQ(run.status, 1) << run.err;
    const auto summary = nlohmann::json::parse(run.out);
    EXPECT_FALSE(summary["ready"].get<bool>());
    EXPECT_EQ(summary["non_orientable_components"].get<int>(), 1);
    EXPECT_NE(
        summary["verdict"].get<std::string>().find("1 component cannot be oriented consistently"),
        std::string::npos);
  }
}

TEST(ostrel_mesh_verdict, clean_writes_every_surface_format_the_tool_reads) {
  const temp_dir dir;
  const std::string in = write_medit(dir, "sphere.mesh", pushed_in_sphere());
  const std::vector<std::vector<std::string>> outputs = {
      {"out.stl"}, {"out.stl", "--ascii"}, {"out.obj"}, {"out.off"}, {"out.ply"}, {"out.meshb"}};
  for (const auto& o : outputs) {
    SCOPED_TRACE(o.size() > 1 ? o[0] + " " + o[1] : o[0]);
    const std::string path = dir.file(o[0]);
    std::vector<std::string> args = {"clean", in, "-o", path, "-q"};
    args.insert(args.end(), o.begin() + 1, o.end());
    ASSERT_EQ(run_tool(args).status, 0);
    if (o.size() > 1) {
      std::ifstream text(path);
      std::string first;
      text >> first;
      EXPECT_EQ(first, "solid");
    }
    // What clean wrote reads back as a surface ready for volume meshing.
    const auto check = run_tool({"check", path, "-q"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
  }
}

TEST(ostrel_mesh_verdict, tetra_repair_cleans_first_and_says_what_changed) {
  const temp_dir dir;
  const std::string in = write_medit(dir, "sphere.mesh", pushed_in_sphere());
  EXPECT_EQ(run_tool({"tetra", in, "-o", dir.file("refused.mesh"), "-q"}).status, 1);
  const auto repaired = run_tool({"tetra", in, "-o", dir.file("volume.mesh"), "--repair"});
  EXPECT_EQ(repaired.status, 0) << repaired.err;
  EXPECT_NE(repaired.err.find("resolved 10 of 10 crossing pairs"), std::string::npos)
      << repaired.err;
  EXPECT_NE(repaired.out.find("repair: ready for volume meshing"), std::string::npos)
      << repaired.out;
}

}  // namespace

// One planar OBJ polygon of many sides, which the reader turns into a fan of
// needles around its first corner: check and clean finish (they used to take
// the square of the side count) and say it stays open.
#if defined(__SANITIZE_ADDRESS__)
constexpr int polygon_sides = 20000;
#else
constexpr int polygon_sides = 100000;
#endif

TEST(ostrel_mesh_verdict, a_polygon_of_many_sides_is_checked_and_cleaned) {
  const temp_dir dir;
  const std::string in = dir.file("polygon.obj");
  {
    std::ofstream out(in);
    out.precision(17);
    for (int i = 0; i < polygon_sides; ++i) {
      const double a = 2 * 3.14159265358979 * i / polygon_sides;
      out << "v " << std::cos(a) << " " << std::sin(a) << " 0\n";
    }
    out << "f";
    for (int i = 1; i <= polygon_sides; ++i) out << " " << i;
    out << "\n";
  }
  const std::string open =
      "  not ready even after clean: " + std::to_string(polygon_sides) + " free edges";
  const auto check = run_tool({"check", in, "-q"});
  EXPECT_EQ(check.status, 1) << check.err;
  EXPECT_NE(check.out.find(open), std::string::npos) << check.out;
  const auto clean = run_tool({"clean", in, "-o", dir.file("out.obj"), "-q"});
  EXPECT_EQ(clean.status, 1) << clean.err;
  EXPECT_NE(clean.out.find(open), std::string::npos) << clean.out;
  const auto kept = run_tool({"info", dir.file("out.obj"), "--json"});
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(nlohmann::json::parse(kept.out)["counts"]["triangles"], polygon_sides - 2) << kept.out;
}
