// Read-only access to a mesh's triangles and edges for the cleaner, and the
// tolerance-based questions it asks of them (which vertices merge, which
// edge elements cross). Vertex numbers are 1-based, as stored; triangle and
// edge numbers given to these functions are 0-based positions in their
// blocks. Every vertex number must have been checked to lie in 1..vertex
// count before a view is used. How triangles meet is judged by the checks
// every mesher shares (checks/triangle_pairs.h).
#ifndef MGS_CLEANER_SURFACE_VIEW_H
#define MGS_CLEANER_SURFACE_VIEW_H

#include <utility>
#include <vector>

#include "core/geometry.h"

struct meshgems_mesh_t_;

namespace mgs {
namespace cleaner {

using geometry::vec3;

struct surface_view {
  const meshgems_mesh_t_& mesh;

  int triangle_count() const;
  int edge_count() const;
  int corner(int t, int k) const;  // vertex number of corner k (0..2) of triangle t
  vec3 point(int v) const;         // v is 1-based
  geometry::triangle corners(int t) const;
  geometry::box edge_box(int e) const;
  // Length of the bounding box's diagonal over all vertices; 0 for none.
  double bounding_diagonal() const;
  // The side k of triangle t as (lower vertex, higher vertex).
  std::pair<int, int> edge_key(int t, int k) const;

  // Edge elements e and f (with no vertex in common) pass within `tolerance`
  // of each other at points inside both.
  bool edges_cross(int e, int f, double tolerance) const;

  // For each vertex (0-based), the lowest-numbered vertex (0-based) within
  // `tolerance` of it, following chains: the vertex a merge keeps.
  std::vector<int> merge_targets(double tolerance) const;
  // The vertices (1-based, ascending) whose merge target is another vertex.
  std::vector<int> duplicate_vertices(double tolerance) const;
};

// The sides of all triangles grouped by the edge they lie on: the sides of
// group g are side[start[g]] .. side[start[g+1]-1], each numbered 3t+k for
// side k (from corner k to corner k+1) of triangle t, ascending within a
// group. Built in time linear in the number of triangles.
struct side_groups {
  std::vector<int> side;
  std::vector<int> start;
  int groups() const { return static_cast<int>(start.size()) - 1; }
  int size(int g) const { return start[g + 1] - start[g]; }
};
side_groups group_sides(const surface_view& s);

}  // namespace cleaner
}  // namespace mgs

#endif
