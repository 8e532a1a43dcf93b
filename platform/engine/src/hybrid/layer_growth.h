// The prism layers: directions and thicknesses per surface vertex, shrunk
// where the layers would be invalid, until every prism is positive and the
// layers' inner surface crosses neither itself nor the input surface.
#ifndef MGS_HYBRID_LAYER_GROWTH_H
#define MGS_HYBRID_LAYER_GROWTH_H

#include <functional>
#include <string>
#include <vector>

namespace mgs {
namespace hybrid {

struct layer_request {
  // Share of the total thickness reached at the top of layer k, for
  // k = 1..layers (entry k - 1), increasing, the last one 1.
  std::vector<double> fractions;
  double total = 0;             // the thickness asked, in the mesh's length unit
  double collision_factor = 0;  // largest share of the reach (ray_reach.h) the layers may fill
};

// The layers over a surface whose triangles (3 1-based vertex indices each)
// are oriented with their normals out of the volume the layers grow into.
// A column is a vertex used by a triangle; its layer-k vertex lies at
// p + offset * fractions[k - 1].
struct layer_stack {
  std::vector<int> column_vertex;  // 1-based surface vertex of each column, in vertex order
  std::vector<int> column_of;      // column (1-based) of each vertex (entry v - 1), 0 when none
  std::vector<double> offset;      // 3 per column: from the surface vertex to its top vertex
  std::vector<double> thickness;   // per column: the thickness reached
  // Where a triangle with layers meets one without across an edge, the
  // layers' side faces that edge: a wall of one quadrangle per layer, each
  // the base of a pyramid, the pyramids of a wall sharing one apex in the
  // core. wall_columns holds the two columns (0-based) of each wall, in the
  // order the edge runs in its triangle with layers, wall_triangle that
  // triangle (0-based among those with layers), and apex the apex of wall w
  // at entry 3 * w.
  std::vector<int> wall_columns;
  std::vector<int> wall_triangle;
  std::vector<double> apex;
  int shrink_rounds = 0;  // rounds of the validity loop that shrank some column
  std::string failure;    // why no valid layers were found; "" on success
};

// Grows the layers on `triangles`; `fixed` are the surface's other
// triangles, which get none but which the layers must not reach (same
// orientation rule). Where the two kinds share a vertex the column there
// leaves the surface into the volume on both kinds, and where they share an
// edge the layers end in a wall of pyramids. `poll` is called between rounds
// and may throw to stop. Throws std::bad_alloc.
layer_stack grow_layers(const std::vector<double>& xyz, const std::vector<int>& triangles,
                        const std::vector<int>& fixed, const layer_request& request,
                        const std::function<void()>& poll);

// The position of column c's (0-based) layer-k vertex (k = 0 is the surface).
void layer_point(const std::vector<double>& xyz, const layer_stack& stack,
                 const layer_request& request, int c, int k, double out[3]);

// A prism's vertices 0..5 are its lower triangle 0 1 2, turned so that its
// normal points at the upper triangle, then the upper triangle 3 4 5 (3
// above 0, 4 above 1, 5 above 2). Each corner with its three neighbours
// makes a tetrahedron (these rows), positive in a valid prism.
constexpr int prism_corner_tets[6][4] = {{0, 1, 2, 3}, {1, 2, 0, 4}, {2, 0, 1, 5},
                                         {3, 5, 4, 0}, {4, 3, 5, 1}, {5, 4, 3, 2}};

// The layer-k pyramid of a wall whose columns are a and b: its base a_k,
// a_(k+1), b_(k+1), b_k turns counter-clockwise seen from its apex (vertex
// 4), in the core. Each base corner with its two base neighbours and the
// apex makes a tetrahedron (these rows), positive in a valid pyramid.
constexpr int pyramid_corner_tets[4][4] = {{0, 1, 3, 4}, {1, 2, 0, 4}, {2, 3, 1, 4}, {3, 0, 2, 4}};
// The base vertices of wall w's layer-k pyramid as (column, layer) pairs.
void pyramid_nodes(const layer_stack& stack, int w, int k, int column[4], int layer[4]);

// The triangles of wall w's pyramids on the core's side, turned out of the
// core: 2 * layers + 2 of them, appended as (column, layer) pairs, 3 per
// triangle, the apex given as layer -1.
void wall_core_faces(const layer_stack& stack, int w, int layers, std::vector<int>& column,
                     std::vector<int>& layer);

}  // namespace hybrid
}  // namespace mgs

#endif
