// Raising the quality of a face's triangles once the refinement has made
// them: smoothing, a search for each vertex's place that lifts the smallest
// angle of its ring in space, flips, and merges of vertices crowded together
// or next to the boundary. Every move keeps its vertex on the face (it is
// evaluated through the face's callback) and no triangle turned over in
// (u, v) or in space. Vertices are local to the face: `plane` holds their
// scaled parameters, `xyz` their points, `fixed` marks the boundary's, and
// `point` numbers them by point in space (the copies of a pole share one).
#ifndef MGS_CADSURF_FACE_IMPROVEMENT_H
#define MGS_CADSURF_FACE_IMPROVEMENT_H

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "cad/cad_description.h"

namespace mgs {
namespace cadsurf {

using cad::point2;
using cad::point3;

inline point3 minus(const point3& a, const point3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline point3 cross(const point3& a, const point3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double dot(const point3& a, const point3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline double norm(const point3& a) { return std::sqrt(dot(a, a)); }
inline double distance(const point3& a, const point3& b) { return norm(minus(a, b)); }

// The face's parameters scaled so that one unit of either goes about as far
// in space: Delaunay triangles and circumcentres in these coordinates are
// then close to those of the mapped triangles, however stretched the CAD
// parameterisation is.
struct scaled_domain {
  double u0 = 0, v0 = 0, su = 1, sv = 1;
  point2 to_uv(double x, double y) const { return {u0 + x / su, v0 + y / sv}; }
};

// True when the mapped triangle (local vertices a, b, c) faces the way the
// surface does at its centre: near a pole a triangle counter-clockwise in
// (u, v) may still be turned over in space.
using upright_test = std::function<bool(int, int, int)>;

// 4 sqrt(3) area / (sum of the squared sides) of a triangle in space: 1 for
// an equilateral one, 0 for a degenerate one.
double shape(const point3& a, const point3& b, const point3& c);

// Moves each interior vertex towards the centre of its neighbours in the
// scaled parameters while no triangle around it turns over in (u, v) and the
// worst mapped shape around it does not get worse.
void smooth(const cad::description& d, int id, const scaled_domain& domain, int rounds,
            const upright_test& upright, std::vector<point2>& plane, std::vector<point3>& xyz,
            const std::vector<char>& fixed, const std::vector<int>& point,
            const std::vector<std::array<int, 3>>& triangles);

// How hard raise_angles() searches: the compass directions, the halvings
// of the step before a vertex is left where it is, the moves per vertex and
// round, and the smallest angle's sine at which a vertex is wide enough to
// be left alone (sin 45 degrees: past it the gain is not worth the
// evaluations).
struct compass_effort {
  int directions = 8;
  int halvings = 4;
  int moves = 8;
  double wide_enough = 0.7071067812;
};

// Moves each interior vertex whose triangles have a small angle in space to
// where the smallest angle around it is largest: a compass search over
// directions of the tangent plane, each trial point taken back onto the face
// through its evaluator, kept only where no triangle around it turns over in
// (u, v) or in space and the smallest angle around it rises, searched as
// hard as `effort` says. Vertices whose angles are all wide enough are left
// as they are. Only the vertices marked in `pending` are looked at: a vertex
// looked at in vain stays where it is until its ring changes. On return
// `pending` marks the vertices whose ring changed since they were last
// looked at.
void raise_angles(const cad::description& d, int id, const scaled_domain& domain, int rounds,
                  const upright_test& upright, std::vector<point2>& plane, std::vector<point3>& xyz,
                  const std::vector<char>& fixed, const std::vector<int>& point,
                  const std::vector<std::array<int, 3>>& triangles, std::vector<char>& pending,
                  const compass_effort& effort = {});

// Marks in `marked` the corners of the triangles whose smallest angle in
// space has a sine below `sine`, triangles at a pole aside; returns the
// lowest such sine of the face (1 when it has none).
double mark_below(double sine, const std::vector<point3>& xyz, const std::vector<int>& point,
                  const std::vector<std::array<int, 3>>& triangles, std::vector<char>& marked);

// Flips the diagonal shared by two triangles of the face where the other
// diagonal makes the worse of the two mapped triangles better shaped and
// both stay counter-clockwise in (u, v). Sides with one triangle are the
// face's boundary and stay. A round stops when nothing improves. The
// corners of flipped triangles are marked in `touched`, if given. With
// `point` (see above), no flip makes a side between a point of a seam and
// another point that a side across the seam already joins it to.
void flip_edges(int rounds, const upright_test& upright, const std::vector<point2>& plane,
                const std::vector<point3>& xyz, std::vector<std::array<int, 3>>& triangles,
                std::vector<char>* touched = nullptr, const std::vector<int>* point = nullptr);

// Flips sides at the vertices marked in `marked` where the flip brings the
// four vertices involved closer to their natural count of triangles (six
// around an interior vertex, one per 60 degrees of the face's corner at a
// boundary vertex): too many triangles at a vertex cap the angles there
// (nine around an interior vertex leave at most 40 degrees each), and no
// move can mend that. A flip is kept only where both new triangles stay
// counter-clockwise in (u, v) and upright, neither is flatter than `floor`
// (a sine), and its new side joins two points in space not yet joined
// (across a seam, by their other copies); the moves that follow open their
// angles. The corners
// of flipped triangles are marked in `touched`. Returns the flips made.
int flip_to_valence(const upright_test& upright, const std::vector<point2>& plane,
                    const std::vector<point3>& xyz, const std::vector<char>& fixed,
                    const std::vector<int>& point, const std::vector<char>& marked, double floor,
                    std::vector<std::array<int, 3>>& triangles, std::vector<char>& touched);

// Removes interior vertices that the refinement left close to a boundary
// vertex (nearer than 0.7 of the mean length of their sides), where no
// smoothing can open the thin triangles between them (the boundary vertex
// is fixed): the interior vertex merges into the boundary one when the mesh
// around stays a surface, counter-clockwise in (u, v) and upright in space,
// and the worst angle there gets better.
void merge_near_boundary(const upright_test& upright, const std::vector<point2>& plane,
                         const std::vector<point3>& xyz, const std::vector<char>& fixed,
                         const std::vector<int>& point, std::vector<std::array<int, 3>>& triangles,
                         std::vector<char>& removed);

// Removes interior vertices crowded among their neighbours, where moves
// alone cannot open a small angle (too many triangles meet at a pole or at
// a fixed vertex, or too few around the vertex itself): a vertex whose
// worst angle in space has a sine below `crowded` (30 degrees unless
// given) merges into the neighbour that makes the new triangles' worst
// angle best, when that is better than now and every new triangle meets
// what the refinement asks of it in size, normal and chordal deviation
// (`within_bounds`). The vertices whose ring a merge changes are marked in
// `touched`.
void merge_crowded(const upright_test& upright, const std::vector<point2>& plane,
                   const std::vector<point3>& xyz, const std::vector<char>& fixed,
                   const std::vector<int>& point,
                   const std::function<bool(const std::array<int, 3>&)>& within_bounds,
                   std::vector<std::array<int, 3>>& triangles, std::vector<char>& removed,
                   std::vector<char>& touched, double crowded = 0.5);

}  // namespace cadsurf
}  // namespace mgs

#endif
