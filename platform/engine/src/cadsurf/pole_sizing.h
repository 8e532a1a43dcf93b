// The points where a face collapses along one side of its parameter box (its
// degenerate edges: a sphere's pole, a cone's apex, a revolved profile that
// touches its axis): how many points the ring around such a point takes, and
// how the sizes bend next to it.
//
// Where the face's normal settles as the point is neared (a sphere's pole),
// the curvature there is like anywhere else. Where it does not (a cone's
// apex), the normal turns around the point by the same angle at every
// distance: no edge length keeps the turn across an edge within the angle,
// and the curvature alone would split edges and triangles ever finer towards
// the point. There the curvature may ask for no less than the size wanted at
// the point, out to where it asks for more anyway, with the gradation.
// Around every such point, triangles and edges stay short enough that at
// least three of them go around it (one per face that shares the point),
// else they would cut across the surface.
#ifndef MGS_CADSURF_POLE_SIZING_H
#define MGS_CADSURF_POLE_SIZING_H

#include <vector>

#include "cadsurf/cadsurf_run.h"

namespace mgs {
namespace cadsurf {

// The point of a degenerate edge, seen from one face that uses it.
struct pole {
  int face = 0;
  int vertex = 0;  // the CAD vertex of the point
  point3 xyz{};
  double size = 0;       // the edge length wanted there, curvature aside
  double tolerance = 0;  // how near a mesh vertex is to be on it
  double side = 0;       // the longest side a triangle `size` away may have
  bool conical = false;  // the face's normal does not settle at the point
  double slope = 0.3;    // how fast the curvature's floor falls off per `size`
};

// The point of every degenerate edge of `d`, for each face using it, for the
// sizes asked (the target, size callbacks and maps, the angle and the
// relative chordal error).
std::vector<pole> find_poles(const cad::description& d, const sizing& sizes);

// The longest side, between two points off the poles, a triangle of face
// `face` may have at `xyz`: around a pole it grows with the distance so that
// at least three go around the point (where the face shares the point with
// others, its share of the way around); infinite elsewhere and when `poles`
// is null. With `along_edge`, for the segments of an edge, nearer the pole
// than the size wanted there is infinite too: the segment that ends at the
// pole is a side of its fan of triangles, of that size.
double pole_side_cap(const std::vector<pole>* poles, int face, const point3& xyz,
                     bool along_edge = false);

// The least edge length the curvature criteria may ask for at `xyz` on face
// `face`: next to a conical point of the face the size wanted there, falling
// off with the gradation beyond, and no more than pole_side_cap (with
// `along_edge` as there); 0 elsewhere and when `poles` is null.
double curvature_floor(const std::vector<pole>* poles, int face, const point3& xyz,
                       bool along_edge = false);

// The pole of face `face` that `xyz` lies on, or null.
const pole* pole_at(const std::vector<pole>* poles, int face, const point3& xyz);
// The pole of face `face` on CAD vertex `vertex`, or null.
const pole* pole_of(const std::vector<pole>& poles, int face, int vertex);

// The point `uv`, `at` of face `face` that is `h` from the point of degenerate
// edge `use.edge`, across its pcurve at t, towards the middle of the face's
// parameter box: with `exact`, within a few thousandths of h; else the first
// of steps growing by half that is at least h away. False where the pcurve
// does not move in (u, v).
bool beside_pole(const cad::description& d, int face, const cad::edge_use& use, double t, double h,
                 point2& uv, cad::surface_point& at, bool exact = true);

// How many pieces degenerate edge `use.edge` takes on face `face` so that the
// ring of points `h` away from its point (as beside_pole finds them) has
// sides about `h` long; at least 3 where the face closes around the point by
// itself (through a seam), so that its triangles around the point close up
// without folding.
int ring_pieces(const cad::description& d, int face, const cad::edge_use& use, double h,
                bool exact);

}  // namespace cadsurf
}  // namespace mgs

#endif
