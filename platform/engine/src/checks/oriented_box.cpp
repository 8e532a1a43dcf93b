#include "checks/oriented_box.h"

#include <algorithm>
#include <cmath>

namespace mgs {
namespace checks {
namespace {

using geometry::vec3;

// Relative slack on every projection: far above the rounding of a dot
// product of three terms, far below any gap worth seeing.
constexpr double slack = 1e-9;

bool unit(vec3& v) {
  const double length = geometry::norm(v);
  if (!(length > 0) || !std::isfinite(length)) return false;
  v = geometry::scaled(v, 1 / length);
  return true;
}

// Some unit vector at right angles to the unit vector n.
vec3 across(const vec3& n) {
  const vec3 helper = std::fabs(n[0]) < 0.6 ? vec3{1, 0, 0} : vec3{0, 1, 0};
  vec3 u = geometry::cross(n, helper);
  (void)unit(u);
  return u;
}

// Adds n to sum turned the way that lengthens it.
void add_turned(vec3& sum, const vec3& n) {
  sum = geometry::dot(sum, n) < 0 ? geometry::sub(sum, n) : geometry::add(sum, n);
}

}  // namespace

void shape_sums::add(const geometry::triangle& t) {
  add_turned(normal, geometry::cross(geometry::sub(t[1], t[0]), geometry::sub(t[2], t[0])));
  for (const vec3& p : t) {
    first = geometry::add(first, p);
    second[0] += p[0] * p[0];
    second[1] += p[0] * p[1];
    second[2] += p[0] * p[2];
    second[3] += p[1] * p[1];
    second[4] += p[1] * p[2];
    second[5] += p[2] * p[2];
  }
  points += 3;
}

void shape_sums::add(const shape_sums& other) {
  add_turned(normal, other.normal);
  first = geometry::add(first, other.first);
  for (int k = 0; k < 6; ++k) second[k] += other.second[k];
  points += other.points;
}

oriented_box oriented_box::along(const shape_sums& sums) {
  oriented_box b{};
  vec3 n = sums.normal;
  if (!unit(n)) n = {0, 0, 1};
  const vec3 u = across(n), v = geometry::cross(n, u);
  // The covariance of the corners, read in the plane at right angles to n:
  // its larger principal direction there is the widest spread.
  const double count = std::max(1.0, sums.points);
  const vec3 mean = geometry::scaled(sums.first, 1 / count);
  const double* s = sums.second;
  const double c[3][3] = {{s[0] / count - mean[0] * mean[0], s[1] / count - mean[0] * mean[1],
                           s[2] / count - mean[0] * mean[2]},
                          {0, s[3] / count - mean[1] * mean[1], s[4] / count - mean[1] * mean[2]},
                          {0, 0, s[5] / count - mean[2] * mean[2]}};
  const auto form = [&](const vec3& a, const vec3& d) {
    double total = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) total += a[i] * (i <= j ? c[i][j] : c[j][i]) * d[j];
    return total;
  };
  const double uu = form(u, u), uv = form(u, v), vv = form(v, v);
  const double angle = 0.5 * std::atan2(2 * uv, uu - vv);
  vec3 wide =
      geometry::add(geometry::scaled(u, std::cos(angle)), geometry::scaled(v, std::sin(angle)));
  if (!std::isfinite(angle) || !unit(wide)) wide = u;
  vec3 third = geometry::cross(n, wide);
  if (!unit(third)) third = v;
  b.axis[0] = n;
  b.axis[1] = wide;
  b.axis[2] = third;
  for (int k = 0; k < 3; ++k) {
    b.lo[k] = HUGE_VAL;
    b.hi[k] = -HUGE_VAL;
  }
  return b;
}

void oriented_box::extend(const vec3& p) {
  for (int k = 0; k < 3; ++k) {
    const double x = geometry::dot(p, axis[k]);
    lo[k] = std::min(lo[k], x);
    hi[k] = std::max(hi[k], x);
  }
}

void oriented_box::extend(const oriented_box& inner) {
  for (int corner = 0; corner < 8; ++corner) {
    vec3 p{0, 0, 0};
    for (int k = 0; k < 3; ++k)
      p = geometry::add_scaled(p, inner.axis[k], (corner >> k & 1) ? inner.hi[k] : inner.lo[k]);
    extend(p);
  }
}

void oriented_box::grow(double margin) {
  double size = 0;
  for (int k = 0; k < 3; ++k) size = std::max({size, std::fabs(lo[k]), std::fabs(hi[k])});
  // Axes computed in double precision are not exactly at right angles, and
  // dot products round: what the box held stays inside by this much.
  const double by = margin * (1 + slack) + slack * size;
  for (int k = 0; k < 3; ++k) {
    lo[k] -= by;
    hi[k] += by;
  }
}

bool oriented_box::plainly_apart(const oriented_box& other) const {
  const auto centre = [](const oriented_box& b) {
    vec3 c{0, 0, 0};
    for (int k = 0; k < 3; ++k) c = geometry::add_scaled(c, b.axis[k], 0.5 * (b.lo[k] + b.hi[k]));
    return c;
  };
  const auto radius = [](const oriented_box& b, const vec3& l) {
    double r = 0;
    for (int k = 0; k < 3; ++k)
      r += 0.5 * (b.hi[k] - b.lo[k]) * std::fabs(geometry::dot(b.axis[k], l));
    return r;
  };
  const vec3 a = centre(*this), b = centre(other);
  const double scale = std::max({std::fabs(a[0]), std::fabs(a[1]), std::fabs(a[2]), std::fabs(b[0]),
                                 std::fabs(b[1]), std::fabs(b[2])}) +
                       radius(*this, axis[0]) + radius(*this, axis[1]) + radius(*this, axis[2]) +
                       radius(other, other.axis[0]) + radius(other, other.axis[1]) +
                       radius(other, other.axis[2]);
  const vec3 between = geometry::sub(b, a);
  const auto separates = [&](const vec3& l) {
    const double gap = std::fabs(geometry::dot(between, l)) - radius(*this, l) - radius(other, l);
    return gap > slack * scale;
  };
  for (int k = 0; k < 3; ++k)
    if (separates(axis[k]) || separates(other.axis[k])) return true;
  // Then the directions at right angles to a side of each: what parts a
  // slanted needle from a flat one.
  for (int k = 0; k < 3; ++k)
    for (int m = 0; m < 3; ++m) {
      vec3 l = geometry::cross(axis[k], other.axis[m]);
      // Nearly parallel axes give a direction that rounding points
      // anywhere; their own axes have been tried.
      if (geometry::norm(l) < 1e-6 || !unit(l)) continue;
      if (separates(l)) return true;
    }
  return false;
}

}  // namespace checks
}  // namespace mgs
