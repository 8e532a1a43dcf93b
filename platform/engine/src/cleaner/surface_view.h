// Read-only geometry of a mesh's triangles and edges for the cleaner. Vertex
// numbers are 1-based, as stored; triangle and edge numbers given to these
// functions are 0-based positions in their blocks. Every vertex number must
// have been checked to lie in 1..vertex count before a view is used.
#ifndef MGS_CLEANER_GEOMETRY_H
#define MGS_CLEANER_GEOMETRY_H

#include <array>
#include <utility>
#include <vector>

struct meshgems_mesh_t_;

namespace mgs {
namespace cleaner {

using vec3 = std::array<double, 3>;

struct box {
  vec3 lo{0, 0, 0}, hi{0, 0, 0};
  box grown(double margin) const;
  bool meets(const box& other) const;
};

struct surface_view {
  const meshgems_mesh_t_& mesh;

  int triangle_count() const;
  int edge_count() const;
  int corner(int t, int k) const;  // vertex number of corner k (0..2) of triangle t
  vec3 point(int v) const;         // v is 1-based
  box triangle_box(int t) const;
  box edge_box(int e) const;
  // Length of the bounding box's diagonal over all vertices; 0 for none.
  double bounding_diagonal() const;
  // The side k of triangle t as (lower vertex, higher vertex).
  std::pair<int, int> edge_key(int t, int k) const;

  double area(int t) const;
  double shortest_side(int t) const;
  // 4*sqrt(3)*area / (sum of the squared side lengths): 1 for an equilateral
  // triangle, 0 for a degenerate one. Unitless.
  double shape_quality(int t) const;
  // A repeated corner, or an area below small_area.
  bool degenerate(int t, double small_area) const;

  // Both triangles lie in one plane (within a tolerance relative to their size).
  bool coplanar(int t, int u) const;
  // For coplanar triangles: their interiors share a region of positive area.
  bool coplanar_interiors_overlap(int t, int u) const;
  // For triangles that are not coplanar: a side of one passes through the
  // interior of the other. Triangles that only touch do not cross.
  bool triangles_cross(int t, int u) const;
  // Smallest distance between two triangles that do not cross.
  double triangle_distance(int t, int u) const;
  // Edge elements e and f (with no vertex in common) pass within `tolerance`
  // of each other at points inside both.
  bool edges_cross(int e, int f, double tolerance) const;

  // For each vertex (0-based), the lowest-numbered vertex (0-based) within
  // `tolerance` of it, following chains: the vertex a merge keeps.
  std::vector<int> merge_targets(double tolerance) const;
  // The vertices (1-based, ascending) whose merge target is another vertex.
  std::vector<int> duplicate_vertices(double tolerance) const;
};

}  // namespace cleaner
}  // namespace mgs

#endif
