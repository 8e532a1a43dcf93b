// The cleaner's check through the engine's C functions: each defect kind on
// a small crafted surface, with the exact entries of every list.
#include <meshgems/cleaner.h>
#include <meshgems/engine_control.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/cleaner_surfaces.h"

namespace {

using cleaner_test::lists;
using cleaner_test::surface;

constexpr int bad_index = -1003;
constexpr int bad_argument = -1002;
constexpr int bad_parameter = -1006;
constexpr int bad_input = -1007;
constexpr int interrupted = -1008;
constexpr int info = 1001;

struct defect_case {
  const char* name;
  surface input;
  lists expected;
};

// Free edges are listed once per free side, by the triangle holding it.
const std::vector<int> two_open_triangles{1, 1, 1, 2, 2, 2};

// Six triangles around vertex 1, in the plane x + 2y + 3z = 0, whose
// coordinates are not exact: the pairs sharing only the centre are coplanar
// up to rounding and meet only there.
surface slanted_fan() {
  surface s{{0, 0, 0}, {}, {}, {}};
  const double u[3] = {2 / std::sqrt(5.0), -1 / std::sqrt(5.0), 0};
  const double v[3] = {3 / std::sqrt(70.0), 6 / std::sqrt(70.0), -5 / std::sqrt(70.0)};
  for (int k = 0; k < 6; ++k) {
    const double a = k * M_PI / 3;
    for (int c = 0; c < 3; ++c) s.xyz.push_back(std::cos(a) * u[c] + std::sin(a) * v[c]);
    s.triangles.insert(s.triangles.end(), {1, 2 + k, 2 + (k + 1) % 6});
  }
  return s;
}

const defect_case defect_cases[] = {
    {"closed tetrahedron", cleaner_test::tetrahedron(), {}},
    {"tetrahedron missing a face",
     {{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 3, 2, 1, 2, 4, 1, 4, 3}, {}, {}},
     {{{}, {}, {}, {1, 2, 3}, {}, {}, {}, {}}}},
    // A sound triangle, a needle (badly shaped, not small) and a flat one
    // (small and badly shaped), far apart.
    {"small and badly shaped",
     {{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 1, 0, 2, 0.5, 0.001, 2, 0, 0, 4, 1, 0, 4, 0.5, 0, 4},
      {1, 2, 3, 4, 5, 6, 7, 8, 9},
      {},
      {}},
     {{{3}, {2, 3}, {}, {1, 1, 1, 2, 2, 2, 3, 3, 3}, {}, {}, {}, {}}}},
    {"coplanar overlap",
     {{0, 0, 0, 2, 0, 0, 0, 2, 0, 0.5, 0.5, 0, 3, 0.5, 0, 0.5, 3, 0}, {1, 2, 3, 4, 5, 6}, {}, {}},
     {{{}, {}, {1, 2}, two_open_triangles, {}, {}, {}, {}}}},
    {"crossing triangles",
     {{0, 0, 0, 2, 0, 0, 0, 2, 0, 0.5, 0.5, -1, 0.5, 0.5, 1, 3, 3, 0.5},
      {1, 2, 3, 4, 5, 6},
      {},
      {}},
     {{{}, {}, {}, two_open_triangles, {1, 2}, {}, {}, {}}}},
    {"near parallel triangles",
     {{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1e-4, 1, 0, 1e-4, 0, 1, 1e-4}, {1, 2, 3, 4, 5, 6}, {}, {}},
     {{{}, {}, {}, two_open_triangles, {}, {1, 2}, {}, {}}}},
    // Two triangles meeting along an edge whose ends are repeated vertices.
    {"duplicated vertices",
     {{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {1, 2, 3, 4, 6, 5}, {}, {}},
     {{{}, {}, {}, two_open_triangles, {}, {}, {4, 5}, {}}}},
    // Pairs that share a corner or a side meet elsewhere only as the
    // volume meshers' pre-check says: overlapping, crossing or touching.
    {"sharing a corner, overlapping in their plane",
     {{0, 0, 0, 2, 0, 0, 0, 2, 0, 2, 1, 0, 1, 2, 0}, {1, 2, 3, 1, 4, 5}, {}, {}},
     {{{}, {}, {1, 2}, two_open_triangles, {}, {}, {}, {}}}},
    {"sharing a corner, the far side of one through the other",
     {{0, 0, 0, 2, 0, 0, 0, 2, 0, 1, 0.5, -1, 0.5, 1, 1}, {1, 2, 3, 1, 4, 5}, {}, {}},
     {{{}, {}, {}, two_open_triangles, {1, 2}, {}, {}, {}}}},
    {"folded along a shared side",
     {{0, 0, 0, 2, 0, 0, 0, 2, 0, 1, 1, 0}, {1, 2, 3, 1, 2, 4}, {}, {}},
     {{{}, {}, {1, 2}, {1, 1, 2, 2}, {}, {}, {}, {}}}},
    {"touching along a side in their plane",
     {{0, 0, 0, 2, 0, 0, 0, 2, 0, 0.5, 0, 0, 1.5, 0, 0, 1, -1, 0}, {1, 2, 3, 4, 6, 5}, {}, {}},
     {{{}, {}, {}, two_open_triangles, {1, 2}, {}, {}, {}}}},
    {"flat fan in a slanted plane",
     slanted_fan(),
     {{{}, {}, {}, {1, 2, 3, 4, 5, 6}, {}, {}, {}, {}}}},
    // Edges 1 and 2 cross at (0.5, 0.5, 0); edge 3 shares a vertex with 1.
    {"crossing edges",
     {{0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, {}, {1, 2, 3, 4, 1, 5}, {}},
     {{{}, {}, {}, {}, {}, {}, {}, {1, 2}}}},
};

TEST(cleaner_check, finds_each_defect_kind_with_its_entries) {
  const char* kinds[8] = {"SmallTri", "BadShape", "Overlap",      "FreeEdge",
                          "Inter",    "NearTri",  "PointFixable", "Inter_1d"};
  for (const defect_case& c : defect_cases) {
    SCOPED_TRACE(c.name);
    cleaner_test::session s;
    ASSERT_EQ(s.load(c.input), 0) << s.context.last_description();
    ASSERT_EQ(meshgems_cleaner_check(s.handle), 0) << s.context.last_description();
    const lists found = s.read_lists();
    for (int k = 0; k < 8; ++k) EXPECT_EQ(found[k], c.expected[k]) << kinds[k];
  }
}

TEST(cleaner_check, reports_a_summary_and_progress) {
  cleaner_test::session s;
  ASSERT_EQ(s.load(cleaner_test::tetrahedron()), 0);
  ASSERT_EQ(meshgems_cleaner_check(s.handle), 0);
  ASSERT_FALSE(s.context.messages().empty());
  EXPECT_EQ(s.context.last_code(), info);
  EXPECT_EQ(s.context.last_description(),
            "meshgems_cleaner_check: no defects found (SmallTri 0, BadShape 0, Overlap 0, "
            "FreeEdge 0, Inter 0, NearTri 0, PointFixable 0, Inter_1d 0)");
  int progress = 0;
  for (const auto& m : s.context.messages()) progress += m.code == 9001;
  EXPECT_GE(progress, 2);
  EXPECT_GT(s.context.polls, 0);
}

// Lists are the session's: a threshold changed between two checks changes them.
TEST(cleaner_check, thresholds_come_from_the_parameters) {
  cleaner_test::session s;
  ASSERT_EQ(s.load(cleaner_test::tetrahedron()), 0);
  ASSERT_EQ(meshgems_cleaner_set_param(s.handle, "min_shape_quality", "0.9"), 0);
  ASSERT_EQ(meshgems_cleaner_check(s.handle), 0);
  // The three right-angled faces have quality sqrt(3)/2; the slanted one is equilateral.
  EXPECT_EQ(s.read_lists()[1], (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(meshgems_cleaner_set_param(s.handle, "small_triangle_area", "0.5"), 0);
  ASSERT_EQ(meshgems_cleaner_check(s.handle), 0);
  EXPECT_EQ(s.read_lists()[0], (std::vector<int>{1, 2, 3, 4}));
}

// Without near_distance, nearness is relative to the triangles' sides; a
// distance given replaces it.
TEST(cleaner_check, near_distance_replaces_the_relative_limit) {
  const surface parallel{
      {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0.2, 1, 0, 0.2, 0, 1, 0.2}, {1, 2, 3, 4, 5, 6}, {}, {}};
  cleaner_test::session s;
  ASSERT_EQ(s.load(parallel), 0);
  ASSERT_EQ(meshgems_cleaner_check(s.handle), 0);
  EXPECT_TRUE(s.read_lists()[5].empty()) << "0.2 apart, sides of 1";
  ASSERT_EQ(meshgems_cleaner_set_param(s.handle, "near_distance", "0.25"), 0);
  ASSERT_EQ(meshgems_cleaner_check(s.handle), 0);
  EXPECT_EQ(s.read_lists()[5], (std::vector<int>{1, 2}));
}

TEST(cleaner_check, bad_parameter_values_are_refused) {
  struct param_case {
    const char* name;
    const char* value;
  };
  const param_case cases[] = {{"small_triangle_area", "2"},
                              {"min_shape_quality", "-0.1"},
                              {"near_distance", "close"},
                              {"resolution_length", "-1"},
                              {"no_such_parameter", "1"}};
  cleaner_test::session s;
  for (const param_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(meshgems_cleaner_set_param(s.handle, c.name, c.value), bad_parameter);
    EXPECT_NE(s.context.last_description().find(c.name), std::string::npos)
        << s.context.last_description();
  }
  EXPECT_EQ(meshgems_cleaner_set_param(s.handle, "near_distance", "0.5"), 0);
  EXPECT_EQ(meshgems_cleaner_set_param(s.handle, nullptr, "1"), bad_argument);
}

TEST(cleaner_check, list_queries_refuse_what_is_not_there) {
  cleaner_test::session s;
  int n = -1, entry = -1, points[4] = {0, 0, 0, 0};
  // Before any check every list is empty.
  EXPECT_EQ(meshgems_cleaner_mesh_get_FreeEdge_count(s.handle, &n), 0);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(s.load({{0, 0, 0, 1, 0, 0, 0, 1, 0}, {1, 2, 3}, {}, {}}), 0);
  ASSERT_EQ(meshgems_cleaner_check(s.handle), 0);
  EXPECT_EQ(meshgems_cleaner_mesh_get_FreeEdge(s.handle, 0, &entry), bad_index);
  EXPECT_EQ(meshgems_cleaner_mesh_get_FreeEdge(s.handle, 4, &entry), bad_index);
  EXPECT_EQ(meshgems_cleaner_mesh_get_FreeEdge(s.handle, 3, &entry), 0);
  EXPECT_EQ(entry, 1);
  EXPECT_EQ(meshgems_cleaner_mesh_get_FreeEdge(s.handle, 1, nullptr), bad_argument);
  EXPECT_EQ(meshgems_cleaner_mesh_get_FreeEdge_count(s.handle, nullptr), bad_argument);
  EXPECT_EQ(meshgems_cleaner_mesh_get_PointFixable_array(s.handle, 1, points), bad_index);
  EXPECT_EQ(meshgems_cleaner_mesh_get_PointFixable_array(s.handle, 0, points), 0);
  EXPECT_EQ(meshgems_cleaner_mesh_get_Inter_1d(s.handle, 1, points), bad_index);
  EXPECT_EQ(meshgems_cleaner_mesh_get_Inter_1d(s.handle, -5, points), bad_index);
}

TEST(cleaner_check, surface_that_cannot_be_checked_is_refused) {
  cleaner_test::session s;
  EXPECT_EQ(meshgems_cleaner_check(s.handle), bad_input);
  EXPECT_EQ(s.context.last_description(),
            "meshgems_cleaner_check: no surface mesh was given (call "
            "meshgems_cleaner_set_surface_mesh first)");
  ASSERT_EQ(s.load({{0, 0, 0, 1, 0, 0}, {1, 2, 3}, {}, {}}), 0);
  EXPECT_EQ(meshgems_cleaner_check(s.handle), bad_input);
  EXPECT_EQ(s.context.last_description(),
            "meshgems_cleaner_check: triangle 1 refers to vertex 3, outside 1..2");
  EXPECT_EQ(meshgems_cleaner_fix(s.handle), bad_input);
}

TEST(cleaner_check, stop_requested_by_the_application_keeps_the_lists) {
  cleaner_test::session s;
  ASSERT_EQ(s.load({{0, 0, 0, 1, 0, 0, 0, 1, 0}, {1, 2, 3}, {}, {}}), 0);
  ASSERT_EQ(meshgems_cleaner_check(s.handle), 0);
  s.context.interrupt_answer = 1;
  EXPECT_EQ(meshgems_cleaner_check(s.handle), interrupted);
  EXPECT_EQ(s.context.last_description(), "meshgems_cleaner_check: interrupted by the application");
  EXPECT_EQ(s.read_lists()[3], (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(meshgems_cleaner_fix(s.handle), interrupted);
  meshgems_mesh_t* result = nullptr;
  EXPECT_LT(meshgems_cleaner_get_mesh(s.handle, &result), 0) << "nothing was repaired";
}

TEST(cleaner_check, nothing_outlives_the_context) {
  const long meshes = ostrel_engine_live_count("mesh");
  const long sessions = ostrel_engine_live_count("session");
  {
    cleaner_test::session s;
    ASSERT_EQ(s.load(cleaner_test::tetrahedron()), 0);
    ASSERT_EQ(meshgems_cleaner_fix(s.handle), 0);
    meshgems_mesh_t* result = nullptr;
    ASSERT_EQ(meshgems_cleaner_get_mesh(s.handle, &result), 0);
    ASSERT_EQ(meshgems_cleaner_fix(s.handle), 0);
    EXPECT_GT(ostrel_engine_live_count("mesh"), meshes);
  }
  EXPECT_EQ(ostrel_engine_live_count("mesh"), meshes);
  EXPECT_EQ(ostrel_engine_live_count("session"), sessions);
}

}  // namespace
