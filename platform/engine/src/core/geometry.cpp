// The geometry module on CGAL's kernel with exact predicates and inexact
// constructions: every predicate below is decided exactly on the doubles it
// is given, with interval filters making the common case as cheap as plain
// floating point. CGAL stays inside this file.
#include "core/geometry.h"

#include <algorithm>
#include <cstddef>
#include <exception>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/box_intersection_d.h>
#include <CGAL/intersections.h>

namespace mgs {
namespace geometry {
namespace {

using kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using point = kernel::Point_3;
using point_2 = kernel::Point_2;

point to_point(const vec3& p) { return point(p[0], p[1], p[2]); }
vec3 to_vec(const point& p) { return {p.x(), p.y(), p.z()}; }
kernel::Triangle_3 to_triangle(const triangle& t) {
  return kernel::Triangle_3(to_point(t[0]), to_point(t[1]), to_point(t[2]));
}

double clamp01(double x) { return std::min(1.0, std::max(0.0, x)); }

// Corners of coplanar triangles in the coordinate plane that drops `axis`:
// the projection keeps every orientation of points of the common plane (all
// flipped alike when the plane faces the negative axis).
point_2 projected(const vec3& p, int axis) { return point_2(p[(axis + 1) % 3], p[(axis + 2) % 3]); }

// One side k of a triangle (counterclockwise in the projection) has every
// corner of the other triangle on its outer side or on its line.
bool separated_by_side(const std::array<point_2, 3>& p, const std::array<point_2, 3>& q, int k) {
  const point_2& a = p[static_cast<std::size_t>(k)];
  const point_2& b = p[static_cast<std::size_t>((k + 1) % 3)];
  for (const point_2& c : q)
    if (CGAL::orientation(a, b, c) == CGAL::LEFT_TURN) return false;
  return true;
}

// Share of the magnitudes summed in a dot product beyond which its computed
// sign is certain: rounding errs by a few units of 1e-16 of them.
constexpr double certain_share = 1e-12;

// The sign of (x - o) . n when rounding cannot have changed it, else 0.
int certain_side(const vec3& x, const vec3& o, const vec3& n) {
  double value = 0, magnitude = 0;
  for (std::size_t a = 0; a < 3; ++a) {
    const double term = (x[a] - o[a]) * n[a];
    value += term;
    magnitude += std::fabs(term);
  }
  if (value > certain_share * magnitude) return 1;
  if (value < -certain_share * magnitude) return -1;
  return 0;
}

vec3 unit_or_zero(const vec3& v) {
  const double length = norm(v);
  return length > 0 ? scaled(v, 1 / length) : vec3{0, 0, 0};
}

// A box in the form the box-intersection sweep takes, identified by its
// position in the caller's list.
struct indexed_box {
  using NT = double;
  using ID = std::size_t;
  const box* b;
  std::size_t index;
  static int dimension() { return 3; }
  double min_coord(int d) const { return b->lo[static_cast<std::size_t>(d)]; }
  double max_coord(int d) const { return b->hi[static_cast<std::size_t>(d)]; }
  std::size_t id() const { return index; }
};

}  // namespace

box box::around(const triangle& t) {
  box b = around(t[0]);
  b.extend(t[1]);
  b.extend(t[2]);
  return b;
}

void box::extend(const vec3& p) {
  for (std::size_t a = 0; a < 3; ++a) {
    lo[a] = std::min(lo[a], p[a]);
    hi[a] = std::max(hi[a], p[a]);
  }
}

box box::grown(double margin) const {
  box b = *this;
  for (std::size_t a = 0; a < 3; ++a) {
    b.lo[a] -= margin;
    b.hi[a] += margin;
  }
  return b;
}

bool box::meets(const box& other) const {
  for (std::size_t a = 0; a < 3; ++a)
    if (lo[a] > other.hi[a] || other.lo[a] > hi[a]) return false;
  return true;
}

int orientation(const vec3& a, const vec3& b, const vec3& c, const vec3& d) {
  return static_cast<int>(CGAL::orientation(to_point(a), to_point(b), to_point(c), to_point(d)));
}

bool collinear(const vec3& a, const vec3& b, const vec3& c) {
  return CGAL::collinear(to_point(a), to_point(b), to_point(c));
}

int coplanar_orientation(const vec3& a, const vec3& b, const vec3& c, const vec3& d) {
  return static_cast<int>(
      CGAL::coplanar_orientation(to_point(a), to_point(b), to_point(c), to_point(d)));
}

bool triangles_meet(const triangle& t, const triangle& u) {
  return CGAL::do_intersect(to_triangle(t), to_triangle(u));
}

bool segment_meets_triangle(const vec3& p, const vec3& q, const triangle& t) {
  return CGAL::do_intersect(kernel::Segment_3(to_point(p), to_point(q)), to_triangle(t));
}

bool folded_over_side(const vec3& s0, const vec3& s1, const vec3& c, const vec3& d) {
  // Mostly d lies plainly beyond the side, seen in the plane of the first
  // triangle: w lies in that plane, square to the side and pointing away
  // from c, and d comes out ahead along it; the exact tests are then not
  // needed.
  const vec3 side = sub(s1, s0);
  const vec3 w = cross(side, cross(side, sub(c, s0)));
  if (certain_side(d, s0, w) > 0) return false;
  return orientation(s0, s1, c, d) == 0 && coplanar_orientation(s0, s1, c, d) > 0;
}

bool plainly_apart(const triangle& t, const triangle& u, const vec3& pivot) {
  // The plane's normal points from u's centroid towards t's, as seen from
  // the pivot.
  const auto direction = [&](const triangle& x) {
    return unit_or_zero(sub(scaled(add(add(x[0], x[1]), x[2]), 1.0 / 3.0), pivot));
  };
  const vec3 n = sub(direction(t), direction(u));
  for (const vec3& x : t)
    if (x != pivot && certain_side(x, pivot, n) <= 0) return false;
  for (const vec3& x : u)
    if (x != pivot && certain_side(x, pivot, n) >= 0) return false;
  return true;
}

bool coplanar_interiors_overlap(const triangle& t, const triangle& u) {
  // Any coordinate plane onto which t does not flatten will do.
  for (int axis = 0; axis < 3; ++axis) {
    std::array<point_2, 3> p{projected(t[0], axis), projected(t[1], axis), projected(t[2], axis)};
    std::array<point_2, 3> q{projected(u[0], axis), projected(u[1], axis), projected(u[2], axis)};
    const auto turn_p = CGAL::orientation(p[0], p[1], p[2]);
    const auto turn_q = CGAL::orientation(q[0], q[1], q[2]);
    if (turn_p == CGAL::COLLINEAR || turn_q == CGAL::COLLINEAR) continue;
    if (turn_p == CGAL::RIGHT_TURN) std::swap(p[1], p[2]);
    if (turn_q == CGAL::RIGHT_TURN) std::swap(q[1], q[2]);
    // Convex shapes have disjoint interiors exactly when the line of one of
    // their sides leaves the other shape wholly on its outer side.
    for (int k = 0; k < 3; ++k)
      if (separated_by_side(p, q, k) || separated_by_side(q, p, k)) return false;
    return true;
  }
  return false;
}

passage segment_passage(const vec3& p, const vec3& q, const triangle& t) {
  const int sp = orientation(t[0], t[1], t[2], p);
  const int sq = orientation(t[0], t[1], t[2], q);
  if (sp != 0 && sp == sq) return passage::misses;
  if (sp == 0 || sq == 0)
    return segment_meets_triangle(p, q, t) ? passage::grazes : passage::misses;
  // The ends are strictly on either side: the segment meets the plane at one
  // point, inside the triangle when it turns the same way around all sides.
  const int s1 = orientation(p, q, t[0], t[1]);
  const int s2 = orientation(p, q, t[1], t[2]);
  const int s3 = orientation(p, q, t[2], t[0]);
  if (s1 * s2 < 0 || s2 * s3 < 0 || s3 * s1 < 0) return passage::misses;
  if (s1 == 0 || s2 == 0 || s3 == 0) return passage::grazes;
  return passage::through;
}

vec3 meeting_point(const triangle& t, const triangle& u) {
  const vec3 centroid = scaled(add(add(t[0], t[1]), t[2]), 1.0 / 3.0);
  try {
    const auto common = CGAL::intersection(to_triangle(t), to_triangle(u));
    if (!common) return centroid;
    if (const auto* p = boost::get<point>(&*common)) return to_vec(*p);
    if (const auto* s = boost::get<kernel::Segment_3>(&*common))
      return to_vec(CGAL::midpoint(s->source(), s->target()));
    if (const auto* c = boost::get<kernel::Triangle_3>(&*common))
      return to_vec(CGAL::centroid(c->vertex(0), c->vertex(1), c->vertex(2)));
    if (const auto* polygon = boost::get<std::vector<point>>(&*common)) {
      vec3 sum{0, 0, 0};
      for (const point& p : *polygon) sum = add(sum, to_vec(p));
      if (!polygon->empty()) return scaled(sum, 1.0 / static_cast<double>(polygon->size()));
    }
  } catch (const std::exception&) {
    // Rounded constructions on nearly degenerate contacts may trip one of
    // CGAL's checks; the point is only for a message.
  }
  return centroid;
}

double area(const triangle& t) { return 0.5 * norm(cross(sub(t[1], t[0]), sub(t[2], t[0]))); }

double shape_quality(const triangle& t) {
  const double squares =
      squared_norm(sub(t[1], t[0])) + squared_norm(sub(t[2], t[1])) + squared_norm(sub(t[0], t[2]));
  if (squares <= 0) return 0;
  return 4 * std::sqrt(3.0) * area(t) / squares;
}

double shortest_side(const triangle& t) {
  return std::min({norm(sub(t[1], t[0])), norm(sub(t[2], t[1])), norm(sub(t[0], t[2]))});
}

double segment_distance(const vec3& p1, const vec3& q1, const vec3& p2, const vec3& q2, double* s,
                        double* t) {
  const vec3 d1 = sub(q1, p1), d2 = sub(q2, p2), r = sub(p1, p2);
  const double a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r);
  double sc = 0, tc = 0;
  if (a > 0 || e > 0) {
    if (a <= 0) {
      tc = clamp01(f / e);
    } else {
      const double c = dot(d1, r);
      if (e <= 0) {
        sc = clamp01(-c / a);
      } else {
        const double b = dot(d1, d2), denom = a * e - b * b;
        sc = denom > 0 ? clamp01((b * f - c * e) / denom) : 0;
        tc = (b * sc + f) / e;
        if (tc < 0) {
          tc = 0;
          sc = clamp01(-c / a);
        } else if (tc > 1) {
          tc = 1;
          sc = clamp01((b - c) / a);
        }
      }
    }
  }
  *s = sc;
  *t = tc;
  return norm(sub(add_scaled(p1, d1, sc), add_scaled(p2, d2, tc)));
}

double point_triangle_distance(const vec3& p, const triangle& t) {
  const vec3 &a = t[0], &b = t[1], &c = t[2];
  const vec3 n = cross(sub(b, a), sub(c, a));
  const double nn = dot(n, n);
  if (nn > 0) {
    // Inside the prism over the triangle: the distance to its plane.
    const bool inside = dot(cross(sub(b, a), sub(p, a)), n) >= 0 &&
                        dot(cross(sub(c, b), sub(p, b)), n) >= 0 &&
                        dot(cross(sub(a, c), sub(p, c)), n) >= 0;
    if (inside) return std::fabs(dot(sub(p, a), n)) / std::sqrt(nn);
  }
  double s = 0, r = 0;
  return std::min({segment_distance(p, p, a, b, &s, &r), segment_distance(p, p, b, c, &s, &r),
                   segment_distance(p, p, c, a, &s, &r)});
}

double triangle_distance(const triangle& t, const triangle& u) {
  double best = point_triangle_distance(t[0], u);
  for (std::size_t k = 0; k < 3; ++k) {
    best = std::min(best, point_triangle_distance(t[k], u));
    best = std::min(best, point_triangle_distance(u[k], t));
    for (std::size_t m = 0; m < 3; ++m) {
      double s = 0, r = 0;
      best = std::min(best, segment_distance(t[k], t[(k + 1) % 3], u[m], u[(m + 1) % 3], &s, &r));
    }
  }
  return best;
}

void for_each_meeting_pair(const std::vector<box>& boxes,
                           const std::function<void(int, int)>& found) {
  if (boxes.size() < 2) return;
  std::vector<indexed_box> sweep;
  sweep.reserve(boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) sweep.push_back({&boxes[i], i});
  // Below this many boxes a range is scanned pairwise rather than split
  // further: for a surface's boxes, splitting down to CGAL's default of 10
  // costs more than it saves.
  const auto cutoff = std::max<std::ptrdiff_t>(
      2000, static_cast<std::ptrdiff_t>(std::sqrt(static_cast<double>(boxes.size()))));
  CGAL::box_self_intersection_d(
      sweep.begin(), sweep.end(),
      [&](const indexed_box& x, const indexed_box& y) {
        const int i = static_cast<int>(x.index);
        const int j = static_cast<int>(y.index);
        found(std::min(i, j), std::max(i, j));
      },
      cutoff);
}

}  // namespace geometry
}  // namespace mgs
