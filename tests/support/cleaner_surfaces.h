// Small crafted surfaces for the cleaner's engine tests, and a session on a
// capturing context that reads back every defect list.
#ifndef OSTREL_TESTS_SUPPORT_CLEANER_SURFACES_H
#define OSTREL_TESTS_SUPPORT_CLEANER_SURFACES_H

#include <meshgems/cleaner.h>

#include <array>
#include <vector>

#include "support/core_engine_fixture.h"

namespace cleaner_test {

// Vertices (three coordinates each), triangles and edges (1-based vertex
// numbers) and triangle tags (empty: none set).
struct surface {
  std::vector<double> xyz;
  std::vector<int> triangles;
  std::vector<int> edges;
  std::vector<int> triangle_tags;
};

// The closed tetrahedron (0,0,0), (1,0,0), (0,1,0), (0,0,1), faces outward.
surface tetrahedron();

// The eight lists in the engine's order: SmallTri, BadShape, Overlap,
// FreeEdge, Inter, NearTri, PointFixable, Inter_1d (two entries per pair).
using lists = std::array<std::vector<int>, 8>;

// A cleaner session on its own capturing context.
struct session {
  ostrel_test::capturing_context context;
  meshgems_cleaner_session_t* handle;
  session();
  // Builds the surface on the context, hands it to the session and deletes
  // it; returns the status of meshgems_cleaner_set_surface_mesh.
  int load(const surface& s);
  lists read_lists();
  // The lent result's triangles, as stored, and its vertex count.
  std::vector<int> result_triangles(meshgems_mesh_t* mesh, int* vertex_count = nullptr);
};

// Sum of the signed volumes under each triangle: positive for a closed
// surface oriented outward.
double signed_volume(meshgems_mesh_t* mesh);

}  // namespace cleaner_test

#endif
