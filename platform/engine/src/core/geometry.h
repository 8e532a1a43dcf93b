// The engine's one geometry module: vectors and boxes in double precision,
// the predicates every check and mesher takes its decisions with, and the
// distances that tolerance-based questions are answered with.
//
// The predicates are exact on the coordinates as given (filtered exact
// arithmetic behind them): no tolerance decides whether four points are
// coplanar or two triangles meet, so the surface cleaner and every mesher's
// pre-check judge the same triangles the same way, and touching counts as
// meeting. Distances, areas and shapes are computed in double precision; they
// serve questions that come with a tolerance of their own (how near, how
// small, how badly shaped).
#ifndef MGS_CORE_GEOMETRY_H
#define MGS_CORE_GEOMETRY_H

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace mgs {
namespace geometry {

using vec3 = std::array<double, 3>;
using triangle = std::array<vec3, 3>;

inline vec3 sub(const vec3& a, const vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline vec3 add(const vec3& a, const vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline vec3 scaled(const vec3& a, double s) { return {s * a[0], s * a[1], s * a[2]}; }
// a + s * d
inline vec3 add_scaled(const vec3& a, const vec3& d, double s) {
  return {a[0] + s * d[0], a[1] + s * d[1], a[2] + s * d[2]};
}
inline vec3 cross(const vec3& a, const vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double dot(const vec3& a, const vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double squared_norm(const vec3& a) { return dot(a, a); }
inline double norm(const vec3& a) { return std::sqrt(dot(a, a)); }

// An axis-aligned box, closed: boxes that only touch meet.
struct box {
  vec3 lo{0, 0, 0}, hi{0, 0, 0};

  static box around(const vec3& p) { return {p, p}; }
  static box around(const triangle& t);
  void extend(const vec3& p);
  box grown(double margin) const;
  bool meets(const box& other) const;
  double diagonal() const { return norm(sub(hi, lo)); }
};

// ---- Exact predicates ----------------------------------------------------

// Sign of det(b - a, c - a, d - a): +1 when d lies on the side of the plane
// abc that (b - a) x (c - a) points to, -1 on the other side, 0 when the four
// points are coplanar.
int orientation(const vec3& a, const vec3& b, const vec3& c, const vec3& d);
bool collinear(const vec3& a, const vec3& b, const vec3& c);
// A triangle whose corners lie on one line (two equal corners included): it
// has no plane, no normal and no interior.
inline bool degenerate(const triangle& t) { return collinear(t[0], t[1], t[2]); }
// For coplanar a, b, c, d with a, b, c not collinear: +1 when c and d lie on
// the same side of the line ab, -1 on opposite sides, 0 when d is on the line.
int coplanar_orientation(const vec3& a, const vec3& b, const vec3& c, const vec3& d);

// The closed triangles have a point in common. \pre neither is degenerate.
bool triangles_meet(const triangle& t, const triangle& u);
// The closed segment pq and the closed triangle have a point in common.
// \pre p != q and t is not degenerate.
bool segment_meets_triangle(const vec3& p, const vec3& q, const triangle& t);
// Triangles (s0, s1, c) and (s0, s1, d), which share the side s0 s1, lie on
// each other: c and d are in one plane with the side, on the same side of it.
bool folded_over_side(const vec3& s0, const vec3& s1, const vec3& c, const vec3& d);
// A quick and certain answer for most triangles that do not meet: true when
// a plane through `pivot` leaves every corner of t strictly on one side and
// every corner of u strictly on the other, corners at `pivot` excepted, by
// a margin that rounding cannot close. The triangles then have no point in
// common but, at most, `pivot` itself. False says nothing.
bool plainly_apart(const triangle& t, const triangle& u, const vec3& pivot);
// For triangles in one plane: their interiors share a region of positive
// area (touching along a side or at a corner does not count).
// \pre all six corners are coplanar and neither triangle is degenerate.
bool coplanar_interiors_overlap(const triangle& t, const triangle& u);

// How a segment passes a triangle, for counting crossings along a ray.
enum class passage {
  misses,   // no point in common
  through,  // crosses the interior, with both ends off the triangle's plane
  grazes,   // any other contact: along a side, at a corner, at an end, in the plane
};
passage segment_passage(const vec3& p, const vec3& q, const triangle& t);

// ---- Constructions and distances (double precision) ----------------------

// A point that both triangles contain, rounded to double precision; for
// messages that say where triangles meet. \pre triangles_meet(t, u).
vec3 meeting_point(const triangle& t, const triangle& u);

double area(const triangle& t);
// 4*sqrt(3)*area / (sum of the squared side lengths): 1 for an equilateral
// triangle, 0 for a degenerate one. Unitless.
double shape_quality(const triangle& t);
double shortest_side(const triangle& t);
// Distance between the segments p1q1 and p2q2; *s and *t receive the
// parameters (in [0, 1]) of the closest points along each.
double segment_distance(const vec3& p1, const vec3& q1, const vec3& p2, const vec3& q2, double* s,
                        double* t);
double point_triangle_distance(const vec3& p, const triangle& t);
// Smallest distance between two triangles that do not meet.
double triangle_distance(const triangle& t, const triangle& u);

// ---- Pairs ----------------------------------------------------------------

// Calls found(i, j) with i < j (0-based) once for every pair of boxes that
// meet, in no particular order, by a box-intersection sweep (far fewer box
// tests than pairs). Whatever found() throws ends the sweep and propagates.
void for_each_meeting_pair(const std::vector<box>& boxes,
                           const std::function<void(int, int)>& found);

}  // namespace geometry
}  // namespace mgs

#endif
