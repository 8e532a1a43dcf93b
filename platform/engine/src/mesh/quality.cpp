// Element quality measures. Each function carries its formula; the symbols
// are those of docs/quality.md.
#include "mesh/quality.h"

#include <algorithm>
#include <cmath>

namespace mgs {
namespace quality {
namespace {

struct vec3 {
  double x, y, z;
};

vec3 at(point p) noexcept { return {p[0], p[1], p[2]}; }
vec3 operator-(const vec3& a, const vec3& b) noexcept { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3 operator+(const vec3& a, const vec3& b) noexcept { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3 operator*(double s, const vec3& a) noexcept { return {s * a.x, s * a.y, s * a.z}; }
double dot(const vec3& a, const vec3& b) noexcept { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec3 cross(const vec3& a, const vec3& b) noexcept {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm(const vec3& a) noexcept { return std::sqrt(dot(a, a)); }

// A volume or area below this fraction of the element's size (longest edge
// cubed or squared) is treated as zero: rounding leaves flat elements with
// tiny non-zero volumes, which would otherwise score finite nonsense.
constexpr double flat_tolerance = 1e-12;

// Finite, and capped at the degenerate value.
double capped(double aspect_ratio) noexcept {
  if (!std::isfinite(aspect_ratio) || aspect_ratio >= degenerate_aspect_ratio) {
    return degenerate_aspect_ratio;
  }
  return aspect_ratio;
}

// A corner of a volume element: the three edges leaving one vertex, as the
// columns of a 3x3 matrix, ordered so that the ideal element has a positive
// determinant at every corner.
struct corner {
  vec3 c[3];
};

double det(const corner& a) noexcept { return dot(a.c[0], cross(a.c[1], a.c[2])); }
double frobenius2(const corner& a) noexcept {
  return dot(a.c[0], a.c[0]) + dot(a.c[1], a.c[1]) + dot(a.c[2], a.c[2]);
}
double longest_column(const corner& a) noexcept {
  return std::max({norm(a.c[0]), norm(a.c[1]), norm(a.c[2])});
}

// T = A W^-1: the corner mapped through the inverse of the ideal corner W, so
// that the ideal element gives the identity (up to a rotation).
corner relative_to(const corner& a, const double w_inverse[3][3]) noexcept {
  corner t{};
  for (int j = 0; j < 3; ++j) {
    t.c[j] = w_inverse[0][j] * a.c[0] + w_inverse[1][j] * a.c[1] + w_inverse[2][j] * a.c[2];
  }
  return t;
}

// Inverse of the matrix whose columns are w0, w1, w2.
void invert(const vec3& w0, const vec3& w1, const vec3& w2, double out[3][3]) noexcept {
  const double d = dot(w0, cross(w1, w2));
  // Rows of the inverse are the cross products of the other two columns.
  const vec3 r0 = cross(w1, w2), r1 = cross(w2, w0), r2 = cross(w0, w1);
  const vec3 rows[3] = {r0, r1, r2};
  for (int i = 0; i < 3; ++i) {
    out[i][0] = rows[i].x / d;
    out[i][1] = rows[i].y / d;
    out[i][2] = rows[i].z / d;
  }
}

// Mean ratio of one corner: eta = 3 det(T)^(2/3) / |T|_F^2, with
// |det(T)| used (see oriented()). eta is 1 exactly when T is a scaled
// rotation, and lies in (0, 1] otherwise.
double mean_ratio(const corner& t) noexcept {
  const double f = frobenius2(t);
  if (f <= 0) return 0;
  return std::min(1.0, 3.0 * std::cbrt(det(t) * det(t)) / f);
}

// Condition number of one corner: kappa = |T|_F |T^-1|_F / 3, with
// |T^-1|_F = |adj T|_F / |det T|. kappa is 1 exactly when T is a scaled
// rotation and grows without bound as the corner flattens.
double condition_number(const corner& t) noexcept {
  const double adjugate2 = dot(cross(t.c[1], t.c[2]), cross(t.c[1], t.c[2])) +
                           dot(cross(t.c[2], t.c[0]), cross(t.c[2], t.c[0])) +
                           dot(cross(t.c[0], t.c[1]), cross(t.c[0], t.c[1]));
  return std::sqrt(frobenius2(t) * adjugate2) / (3.0 * std::fabs(det(t)));
}

// True when every corner has a determinant of the same sign, clear of zero
// by the flat tolerance. An element whose corners all turn the other way is
// a mirror image of a valid one and is measured as such; mixed signs mean
// the element folds over itself.
template <int n>
bool oriented(const corner (&corners)[n]) noexcept {
  double size = 0;
  for (const corner& a : corners) size = std::max(size, longest_column(a));
  if (!(size > 0) || !std::isfinite(size)) return false;
  const double tolerance = flat_tolerance * size * size * size;
  bool all_positive = true, all_negative = true;
  for (const corner& a : corners) {
    const double d = det(a);
    all_positive = all_positive && d > tolerance;
    all_negative = all_negative && d < -tolerance;
  }
  return all_positive || all_negative;
}

// Hexahedron vertices 0..3 are the bottom face, 4..7 the top face, vertex
// i+4 above vertex i. Each corner lists its two neighbours in its own face,
// then the neighbour across.
void hexahedron_corners(const point p[8], corner (&out)[8]) noexcept {
  for (int i = 0; i < 4; ++i) {
    const vec3 b = at(p[i]), t = at(p[i + 4]);
    out[i] = {{at(p[(i + 1) % 4]) - b, at(p[(i + 3) % 4]) - b, t - b}};
    out[i + 4] = {{at(p[(i + 3) % 4 + 4]) - t, at(p[(i + 1) % 4 + 4]) - t, b - t}};
  }
}

}  // namespace

// AR = h_max / (2 sqrt(3) r), r = A / s the inradius (A area, s half the
// perimeter), h_max the longest edge. Equilateral: r = h / (2 sqrt 3), AR = 1.
double triangle_aspect_ratio(const point p[3]) noexcept {
  const vec3 a = at(p[0]), b = at(p[1]), c = at(p[2]);
  const double l0 = norm(b - a), l1 = norm(c - b), l2 = norm(a - c);
  const double h_max = std::max({l0, l1, l2});
  const double area = 0.5 * norm(cross(b - a, c - a));
  if (!(h_max > 0) || area <= flat_tolerance * h_max * h_max) return degenerate_aspect_ratio;
  const double inradius = area / (0.5 * (l0 + l1 + l2));
  return capped(h_max / (2.0 * std::sqrt(3.0) * inradius));
}

// AR = h_max (l0 + l1 + l2 + l3) / (4 A), with A = |d1 x d2| / 2 the area
// spanned by the diagonals d1, d2 (the area of a planar convex quadrangle).
// Unit square: 1 * 4 / 4 = 1. A crossed quadrangle has A = 0.
double quadrangle_aspect_ratio(const point p[4]) noexcept {
  double perimeter = 0, h_max = 0;
  for (int i = 0; i < 4; ++i) {
    const double l = norm(at(p[(i + 1) % 4]) - at(p[i]));
    perimeter += l;
    h_max = std::max(h_max, l);
  }
  const double area = 0.5 * norm(cross(at(p[2]) - at(p[0]), at(p[3]) - at(p[1])));
  if (!(h_max > 0) || area <= flat_tolerance * h_max * h_max) return degenerate_aspect_ratio;
  return capped(h_max * perimeter / (4.0 * area));
}

// AR = h_max / (2 sqrt(6) r), r = 3 V / S the inradius (V volume, S the sum
// of the face areas). Regular tetrahedron: r = h / (2 sqrt 6), AR = 1.
double tetrahedron_aspect_ratio(const point p[4]) noexcept {
  const vec3 a = at(p[0]), b = at(p[1]), c = at(p[2]), d = at(p[3]);
  const double h_max =
      std::max({norm(b - a), norm(c - a), norm(d - a), norm(c - b), norm(d - b), norm(d - c)});
  const double volume = std::fabs(dot(b - a, cross(c - a, d - a))) / 6.0;
  if (!(h_max > 0) || volume <= flat_tolerance * h_max * h_max * h_max) {
    return degenerate_aspect_ratio;
  }
  const double faces = 0.5 * (norm(cross(b - a, c - a)) + norm(cross(b - a, d - a)) +
                              norm(cross(c - a, d - a)) + norm(cross(c - b, d - b)));
  const double inradius = 3.0 * volume / faces;
  return capped(h_max / (2.0 * std::sqrt(6.0) * inradius));
}

// AR = the largest corner condition number kappa over the eight corners
// (ideal corner: the cube's). Unit cube: 1; a 2x1x1 box: 1.22.
double hexahedron_aspect_ratio(const point p[8]) noexcept {
  corner corners[8];
  hexahedron_corners(p, corners);
  if (!oriented(corners)) return degenerate_aspect_ratio;
  double worst = 1;
  for (const corner& a : corners) worst = std::max(worst, condition_number(a));
  return capped(worst);
}

// Mean ratio: Q = 12 (3 V)^(2/3) / (sum of the six squared edge lengths).
// Regular tetrahedron of edge h: V = h^3 / (6 sqrt 2), Q = 1; flat: Q = 0.
double tetrahedron_shape_factor(const point p[4]) noexcept {
  const vec3 a = at(p[0]), b = at(p[1]), c = at(p[2]), d = at(p[3]);
  const vec3 edges[6] = {b - a, c - a, d - a, c - b, d - b, d - c};
  double squares = 0, h_max = 0;
  for (const vec3& e : edges) {
    squares += dot(e, e);
    h_max = std::max(h_max, norm(e));
  }
  const double volume = std::fabs(dot(b - a, cross(c - a, d - a))) / 6.0;
  if (!(h_max > 0) || volume <= flat_tolerance * h_max * h_max * h_max) return 0;
  return std::min(1.0, 12.0 * std::cbrt(9.0 * volume * volume) / squares);
}

// Q = the smallest corner mean ratio eta over the eight corners, the ideal
// corner being the cube's (W = identity). Unit cube: 1.
double hexahedron_shape_factor(const point p[8]) noexcept {
  corner corners[8];
  hexahedron_corners(p, corners);
  if (!oriented(corners)) return 0;
  double worst = 1;
  for (const corner& a : corners) worst = std::min(worst, mean_ratio(a));
  return worst;
}

// Pyramid vertices 0..3 are the base, 4 the apex. Q = the smallest corner
// mean ratio over the four base corners, relative to the corner of the
// pyramid whose eight edges are all equal (apex at height h / sqrt 2 above
// the centre of a square of side h).
double pyramid_shape_factor(const point p[5]) noexcept {
  double w_inverse[3][3];
  invert({1, 0, 0}, {0, 1, 0}, {0.5, 0.5, 1.0 / std::sqrt(2.0)}, w_inverse);
  corner corners[4];
  const vec3 apex = at(p[4]);
  for (int i = 0; i < 4; ++i) {
    const vec3 b = at(p[i]);
    corners[i] = {{at(p[(i + 1) % 4]) - b, at(p[(i + 3) % 4]) - b, apex - b}};
  }
  if (!oriented(corners)) return 0;
  double worst = 1;
  for (const corner& a : corners) worst = std::min(worst, mean_ratio(relative_to(a, w_inverse)));
  return worst;
}

// Prism vertices 0..2 are the bottom triangle, 3..5 the top, vertex i+3
// above vertex i. Q = the smallest corner mean ratio over the six corners,
// relative to the corner of the right prism on an equilateral triangle of
// side h with height h.
double prism_shape_factor(const point p[6]) noexcept {
  double w_inverse[3][3];
  invert({1, 0, 0}, {0.5, std::sqrt(3.0) / 2.0, 0}, {0, 0, 1}, w_inverse);
  corner corners[6];
  for (int i = 0; i < 3; ++i) {
    const vec3 b = at(p[i]), t = at(p[i + 3]);
    corners[i] = {{at(p[(i + 1) % 3]) - b, at(p[(i + 2) % 3]) - b, t - b}};
    corners[i + 3] = {{at(p[(i + 2) % 3 + 3]) - t, at(p[(i + 1) % 3 + 3]) - t, b - t}};
  }
  if (!oriented(corners)) return 0;
  double worst = 1;
  for (const corner& a : corners) worst = std::min(worst, mean_ratio(relative_to(a, w_inverse)));
  return worst;
}

}  // namespace quality
}  // namespace mgs
