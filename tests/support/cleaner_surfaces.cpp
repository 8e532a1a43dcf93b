/*
 * Puts small hand-written surfaces through the MeshGems cleaner and reads its findings back as
 * plain vectors. A surface starts as flat arrays, session::load turns it into an in-memory engine
 * mesh for the cleaner, and read_lists then queries the same session handle. The mesh readers at
 * the end work on whatever mesh they are given and do not touch the handle. Null objects and
 * failed list queries become std::runtime_error, while the outcome of load is returned to the test
 * as a status.
 */
#include "support/cleaner_surfaces.h"

#include <meshgems/mesh.h>

#include <stdexcept>

namespace cleaner_test {

// Corners are ordered so that normals point out: face 1 3 2 lies in z = 0 and its normal is (0, 0,
// -1). Reversing one face would spoil the sign of signed_volume.
surface tetrahedron() {
  return {{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 3, 2, 1, 2, 4, 1, 4, 3, 2, 3, 4}, {}, {}};
}

// The context is declared before the handle in the struct, so it is already constructed when its
// pointer is passed here. Swapping the two members would break this.
session::session() : handle(meshgems_cleaner_session_new(context.get())) {
  if (handle == nullptr) throw std::runtime_error("meshgems_cleaner_session_new failed");
}

int session::load(const surface& s) {
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context.get());
  if (mesh == nullptr) throw std::runtime_error("meshgems_mesh_new_in_memory failed");
  // Counts come from the flat array lengths: the tetrahedron has 12 coordinates and 12 corner
  // numbers, giving 4 vertices and 4 triangles. Integer division drops an incomplete last item.
  const int vertices = static_cast<int>(s.xyz.size() / 3);
  const int triangles = static_cast<int>(s.triangles.size() / 3);
  const int edges = static_cast<int>(s.edges.size() / 2);
  (void)meshgems_mesh_set_vertex_count(mesh, vertices);
  (void)meshgems_mesh_set_triangle_count(mesh, triangles);
  (void)meshgems_mesh_set_edge_count(mesh, edges);
  // The engine numbers entities from 1 while the arrays start at 0, so vertex 2 is read from
  // xyz[3] to xyz[5].
  for (int i = 0; i < vertices; ++i)
    (void)meshgems_mesh_set_vertex_coordinates(mesh, i + 1, &s.xyz[3 * i]);
  for (int i = 0; i < triangles; ++i)
    (void)meshgems_mesh_set_triangle_vertices(mesh, i + 1, &s.triangles[3 * i]);
  for (int i = 0; i < edges; ++i)
    (void)meshgems_mesh_set_edge_vertices(mesh, i + 1, &s.edges[2 * i]);
  // Bounded by the tags rather than the triangles, so an empty tag vector sets none.
  for (std::size_t i = 0; i < s.triangle_tags.size(); ++i)
    (void)meshgems_mesh_set_triangle_tag(mesh, static_cast<int>(i) + 1, &s.triangle_tags[i]);
  // The status is kept first so that the temporary mesh is deleted whether or not the cleaner
  // accepted it.
  const int status = meshgems_cleaner_set_surface_mesh(handle, mesh);
  meshgems_mesh_delete(mesh);
  return status;
}

lists session::read_lists() {
  using count_fn = int (*)(meshgems_cleaner_session_t*, int*);
  using entry_fn = int (*)(meshgems_cleaner_session_t*, int, int*);
  // Both tables are indexed by the same k, which is also the slot in the result, so their order
  // must match the one documented for lists.
  const count_fn counts[6] = {
      meshgems_cleaner_mesh_get_SmallTri_count, meshgems_cleaner_mesh_get_BadShape_count,
      meshgems_cleaner_mesh_get_Overlap_count,  meshgems_cleaner_mesh_get_FreeEdge_count,
      meshgems_cleaner_mesh_get_Inter_count,    meshgems_cleaner_mesh_get_NearTri_count};
  const entry_fn entries[6] = {
      meshgems_cleaner_mesh_get_SmallTri, meshgems_cleaner_mesh_get_BadShape,
      meshgems_cleaner_mesh_get_Overlap,  meshgems_cleaner_mesh_get_FreeEdge,
      meshgems_cleaner_mesh_get_Inter,    meshgems_cleaner_mesh_get_NearTri};
  lists out;
  for (int k = 0; k < 6; ++k) {
    int n = -1;
    if (counts[k](handle, &n) != 0) throw std::runtime_error("count query failed");
    for (int i = 1; i <= n; ++i) {
      int e = 0;
      if (entries[k](handle, i, &e) != 0) throw std::runtime_error("entry query failed");
      out[k].push_back(e);
    }
  }
  int n = -1;
  if (meshgems_cleaner_mesh_get_PointFixable_count(handle, &n) != 0)
    throw std::runtime_error("PointFixable count failed");
  // The vector gets its full size before the engine writes into it, and the array call is skipped
  // when there is nothing to fetch.
  out[6].resize(static_cast<std::size_t>(n));
  if (n > 0 && meshgems_cleaner_mesh_get_PointFixable_array(handle, n, out[6].data()) != 0)
    throw std::runtime_error("PointFixable array failed");
  if (meshgems_cleaner_mesh_get_Inter_1d_count(handle, &n) != 0)
    throw std::runtime_error("Inter_1d count failed");
  for (int i = 1; i <= n; ++i) {
    int pair[2] = {0, 0};
    if (meshgems_cleaner_mesh_get_Inter_1d(handle, i, pair) != 0)
      throw std::runtime_error("Inter_1d entry failed");
    // Pairs are flattened: pair i occupies positions 2(i - 1) and 2(i - 1) + 1 of the last list.
    out[7].push_back(pair[0]);
    out[7].push_back(pair[1]);
  }
  return out;
}

std::vector<int> session::result_triangles(meshgems_mesh_t* mesh, int* vertex_count) {
  int n = 0;
  (void)meshgems_mesh_get_triangle_count(mesh, &n);
  std::vector<int> out(3 * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) (void)meshgems_mesh_get_triangle_vertices(mesh, i + 1, &out[3 * i]);
  if (vertex_count != nullptr) (void)meshgems_mesh_get_vertex_count(mesh, vertex_count);
  return out;
}

// Adds the determinant of the three corners of a triangle, six times the volume of the tetrahedron
// it spans with the origin. For tetrahedron() the three faces through the origin give 0 and face 2
// 3 4 gives 1, so the result is 1/6.
double signed_volume(meshgems_mesh_t* mesh) {
  int n = 0;
  (void)meshgems_mesh_get_triangle_count(mesh, &n);
  double volume = 0;
  for (int i = 1; i <= n; ++i) {
    int v[3] = {0, 0, 0};
    (void)meshgems_mesh_get_triangle_vertices(mesh, i, v);
    double p[3][3] = {};
    for (int k = 0; k < 3; ++k) (void)meshgems_mesh_get_vertex_coordinates(mesh, v[k], p[k]);
    volume += p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) -
              p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
              p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0]);
  }
  return volume / 6;
}

}  // namespace cleaner_test
