// The cleaner's fix through the engine's C functions: what it repairs, what
// it keeps, and the repaired surface it lends.
#include <meshgems/cleaner.h>
#include <meshgems/mesh.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/cleaner_surfaces.h"
#include "support/tetra_shapes.h"

namespace {

using cleaner_test::surface;

constexpr int no_result = -1013;

std::vector<int> triangle_tags(meshgems_mesh_t* mesh) {
  int n = 0;
  (void)meshgems_mesh_get_triangle_count(mesh, &n);
  std::vector<int> tags(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) (void)meshgems_mesh_get_triangle_tag(mesh, i + 1, &tags[i]);
  return tags;
}

// The tetrahedron with vertex 2 repeated as 5, an unused vertex 6, face 4
// repeated and a face that collapses once 5 is merged into 2.
surface damaged_tetrahedron() {
  return {{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 2, 2, 2},
          {1, 3, 2, 1, 5, 4, 1, 4, 3, 2, 3, 4, 2, 3, 4, 1, 2, 5},
          {},
          {10, 11, 12, 13, 14, 15}};
}

TEST(cleaner_fix, merges_duplicates_and_removes_what_carries_nothing) {
  cleaner_test::session s;
  ASSERT_EQ(s.load(damaged_tetrahedron()), 0);
  ASSERT_EQ(meshgems_cleaner_check(s.handle), 0);
  EXPECT_EQ(s.read_lists()[6], (std::vector<int>{5}));
  ASSERT_EQ(meshgems_cleaner_fix(s.handle), 0) << s.context.last_description();
  EXPECT_EQ(s.context.last_description(),
            "meshgems_cleaner_fix: merged 1 duplicate vertices, removed 1 degenerate and 1 "
            "duplicated triangles and 1 unused vertices, reoriented 0 triangles; left: no "
            "defects found (SmallTri 0, BadShape 0, Overlap 0, FreeEdge 0, Inter 0, NearTri 0, "
            "PointFixable 0, Inter_1d 0)");
  for (const auto& list : s.read_lists()) EXPECT_TRUE(list.empty());
  meshgems_mesh_t* result = nullptr;
  ASSERT_EQ(meshgems_cleaner_get_mesh(s.handle, &result), 0);
  int vertices = 0;
  EXPECT_EQ(s.result_triangles(result, &vertices),
            (std::vector<int>{1, 3, 2, 1, 2, 4, 1, 4, 3, 2, 3, 4}));
  EXPECT_EQ(vertices, 4);
  EXPECT_EQ(triangle_tags(result), (std::vector<int>{10, 11, 12, 13}));
  EXPECT_EQ(meshgems_cleaner_regain_mesh(s.handle, result), 0);
}

TEST(cleaner_fix, keeps_duplicated_triangles_when_told_to) {
  cleaner_test::session s;
  ASSERT_EQ(s.load(damaged_tetrahedron()), 0);
  ASSERT_EQ(meshgems_cleaner_set_param(s.handle, "remove_duplicate_triangles", "no"), 0);
  ASSERT_EQ(meshgems_cleaner_fix(s.handle), 0);
  meshgems_mesh_t* result = nullptr;
  ASSERT_EQ(meshgems_cleaner_get_mesh(s.handle, &result), 0);
  EXPECT_EQ(triangle_tags(result), (std::vector<int>{10, 11, 12, 13, 14}));
  // The repeated face overlaps its twin.
  EXPECT_EQ(s.read_lists()[2], (std::vector<int>{4, 5}));
}

TEST(cleaner_fix, orients_each_component_and_closed_ones_outward) {
  struct orientation_case {
    const char* name;
    std::vector<int> triangles;
    std::vector<int> expected;
  };
  const orientation_case cases[] = {
      {"all faces inward",
       {1, 2, 3, 1, 4, 2, 1, 3, 4, 2, 4, 3},
       {1, 3, 2, 1, 2, 4, 1, 4, 3, 2, 3, 4}},
      {"one face inward",
       {1, 3, 2, 1, 2, 4, 1, 4, 3, 2, 4, 3},
       {1, 3, 2, 1, 2, 4, 1, 4, 3, 2, 3, 4}},
      // Open: follows its first triangle, whichever way that faces.
      {"open, second face disagrees", {1, 2, 3, 1, 2, 4}, {1, 2, 3, 1, 4, 2}},
  };
  for (const orientation_case& c : cases) {
    SCOPED_TRACE(c.name);
    cleaner_test::session s;
    ASSERT_EQ(s.load({{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, c.triangles, {}, {}}), 0);
    ASSERT_EQ(meshgems_cleaner_fix(s.handle), 0);
    meshgems_mesh_t* result = nullptr;
    ASSERT_EQ(meshgems_cleaner_get_mesh(s.handle, &result), 0);
    EXPECT_EQ(s.result_triangles(result), c.expected);
    if (c.triangles.size() == 12) {
      EXPECT_GT(cleaner_test::signed_volume(result), 0);
    }
  }
}

// A larger closed surface with every third face flipped: faces reached
// after a flipped neighbour are judged by their own sides as they then
// stand, so every edge ends up run both ways once and the surface faces out.
TEST(cleaner_fix, orients_a_sphere_with_scattered_flipped_faces) {
  ostrel_test::surface sphere = ostrel_test::sphere_surface(1, 2, 1);
  for (int t = 0; t < sphere.triangle_count(); t += 3)
    std::swap(sphere.triangles[3 * t + 1], sphere.triangles[3 * t + 2]);
  cleaner_test::session s;
  ASSERT_EQ(s.load({sphere.xyz, sphere.triangles, {}, {}}), 0);
  ASSERT_EQ(meshgems_cleaner_fix(s.handle), 0);
  EXPECT_EQ(s.context.last_description().find("cannot be oriented"), std::string::npos)
      << s.context.last_description();
  meshgems_mesh_t* result = nullptr;
  ASSERT_EQ(meshgems_cleaner_get_mesh(s.handle, &result), 0);
  const std::vector<int> triangles = s.result_triangles(result);
  std::set<std::pair<int, int>> runs;
  for (std::size_t t = 0; t < triangles.size(); t += 3)
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_TRUE(runs.insert({triangles[t + k], triangles[t + (k + 1) % 3]}).second)
          << "edge run twice the same way";
  EXPECT_GT(cleaner_test::signed_volume(result), 0);
}

// A second fix works on the surface the first one left; each lent result
// stays valid until it is given back.
TEST(cleaner_fix, second_fix_starts_from_the_repaired_surface) {
  cleaner_test::session s;
  meshgems_mesh_t* result = nullptr;
  EXPECT_EQ(meshgems_cleaner_get_mesh(s.handle, &result), no_result);
  ASSERT_EQ(s.load(damaged_tetrahedron()), 0);
  ASSERT_EQ(meshgems_cleaner_fix(s.handle), 0);
  meshgems_mesh_t* first = nullptr;
  ASSERT_EQ(meshgems_cleaner_get_mesh(s.handle, &first), 0);
  ASSERT_EQ(meshgems_cleaner_fix(s.handle), 0);
  EXPECT_NE(s.context.last_description().find("merged 0 duplicate vertices, removed 0 "
                                              "degenerate and 0 duplicated triangles and 0 "
                                              "unused vertices, reoriented 0 triangles"),
            std::string::npos)
      << s.context.last_description();
  meshgems_mesh_t* second = nullptr;
  ASSERT_EQ(meshgems_cleaner_get_mesh(s.handle, &second), 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(s.result_triangles(first), s.result_triangles(second));
  EXPECT_EQ(meshgems_cleaner_regain_mesh(s.handle, first), 0);
  EXPECT_EQ(meshgems_cleaner_regain_mesh(s.handle, second), 0);
  EXPECT_EQ(meshgems_cleaner_get_mesh(s.handle, &result), no_result);
}

}  // namespace
