// Meshes a session lends stay the session's: they cannot be deleted on their
// own, only given back, and they are freed with the session.
#include <meshgems/engine_control.h>
#include <meshgems/meshgems.h>
#include <meshgems/tetra.h>

#include <gtest/gtest.h>

#include "support/core_engine_fixture.h"

namespace {

using ostrel_test::capturing_context;
using ostrel_test::mesh_with_vertices;

// The unit cube's surface: 8 vertices, 12 triangles facing outwards.
meshgems_mesh_t* cube_surface(meshgems_context_t* context) {
  // Three coordinates per vertex: 1 to 4 go round the square at z = 0, and 5 to 8 lie above them
  // in the same order.
  meshgems_mesh_t* mesh = mesh_with_vertices(
      context, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1});
  // The winding decides which way a face looks. For {1, 3, 2} the edges from vertex 1 are (1, 1,
  // 0) and (1, 0, 0), whose cross product is (0, 0, -1): down, out of the cube.
  const int triangles[12][3] = {{1, 3, 2}, {1, 4, 3}, {5, 6, 7}, {5, 7, 8}, {1, 2, 6}, {1, 6, 5},
                                {2, 3, 7}, {2, 7, 6}, {3, 4, 8}, {3, 8, 7}, {4, 1, 5}, {4, 5, 8}};
  (void)meshgems_mesh_set_triangle_count(mesh, 12);
  const int tag = 1;
  for (int i = 1; i <= 12; ++i) {
    (void)meshgems_mesh_set_triangle_vertices(mesh, i, triangles[i - 1]);
    (void)meshgems_mesh_set_triangle_tag(mesh, i, &tag);
  }
  // The mesh belongs to the given context; the callers do not delete it themselves.
  return mesh;
}

TEST(mesh_lending, a_lent_mesh_goes_back_only_through_regain) {
  capturing_context context;
  meshgems_tetra_session_t* tetra = meshgems_tetra_session_new(context.get());
  ASSERT_NE(tetra, nullptr);
  ASSERT_EQ(meshgems_tetra_set_surface_mesh(tetra, cube_surface(context.get())), 0);
  ASSERT_EQ(meshgems_tetra_compute_mesh(tetra), 0) << context.last_description();
  meshgems_mesh_t* result = nullptr;
  ASSERT_EQ(meshgems_tetra_get_mesh(tetra, &result), 0);
  ASSERT_NE(result, nullptr);
  // Counted after the loan, so the lent mesh is included and giving it back must lower the count
  // by one.
  const long meshes = ostrel_engine_live_count("mesh");

  context.clear();
  // The delete call returns nothing, so its refusal shows only in the unchanged live count and the
  // posted message.
  meshgems_mesh_delete(result);
  EXPECT_EQ(ostrel_engine_live_count("mesh"), meshes);
  EXPECT_EQ(context.last_description(),
            "meshgems_mesh_delete: the mesh is lent by a session and stays alive: give it back "
            "with the session's regain function");
  int count = 0;
  EXPECT_EQ(meshgems_mesh_get_tetrahedron_count(result, &count), 0);
  EXPECT_GT(count, 0);
  double q = 0;
  // Reading an element as well as the count shows that the contents survived the refused delete.
  EXPECT_EQ(meshgems_mesh_get_tetrahedron_shape_factor(result, 1, &q), 0);
  EXPECT_GT(q, 0);
  EXPECT_LE(q, 1);

  EXPECT_EQ(meshgems_tetra_regain_mesh(tetra, result), 0);
  EXPECT_EQ(ostrel_engine_live_count("mesh"), meshes - 1);
}

TEST(mesh_lending, a_mesh_still_lent_is_freed_with_its_context) {
  // Both baselines are taken before the context exists, so whatever the test creates must be gone
  // for the counts to match again.
  const long meshes = ostrel_engine_live_count("mesh");
  const long sessions = ostrel_engine_live_count("session");
  // The context is made by hand because the test has to delete it while the mesh is still lent.
  // Neither the session, the surface nor the result is released separately.
  meshgems_context_t* context = meshgems_context_new();
  meshgems_tetra_session_t* tetra = meshgems_tetra_session_new(context);
  ASSERT_EQ(meshgems_tetra_set_surface_mesh(tetra, cube_surface(context)), 0);
  ASSERT_EQ(meshgems_tetra_compute_mesh(tetra), 0);
  meshgems_mesh_t* result = nullptr;
  ASSERT_EQ(meshgems_tetra_get_mesh(tetra, &result), 0);
  meshgems_context_delete(context);
  EXPECT_EQ(ostrel_engine_live_count("mesh"), meshes);
  EXPECT_EQ(ostrel_engine_live_count("session"), sessions);
}

}  // namespace
