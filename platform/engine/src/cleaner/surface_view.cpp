#include "cleaner/geometry.h"

#include "core/mesh_store.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <tuple>

namespace mgs {
namespace cleaner {
namespace {

vec3 sub(const vec3& a, const vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
vec3 add_scaled(const vec3& a, const vec3& d, double s) {
  return {a[0] + s * d[0], a[1] + s * d[1], a[2] + s * d[2]};
}
vec3 cross(const vec3& a, const vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const vec3& a, const vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const vec3& a) { return std::sqrt(dot(a, a)); }
double clamp01(double x) { return std::min(1.0, std::max(0.0, x)); }

// Relative tolerance of the orientation and planarity tests.
constexpr double relative_tolerance = 1e-9;

// Sign of the volume of (a, b, c, d), 0 within a tolerance relative to the
// size of the four points, so that touching elements are not crossings.
int orient(const vec3& a, const vec3& b, const vec3& c, const vec3& d) {
  const vec3 ab = sub(b, a), ac = sub(c, a), ad = sub(d, a);
  const double v = dot(cross(ab, ac), ad);
  const double scale = norm(ab) * norm(ac) * norm(ad);
  if (std::fabs(v) <= relative_tolerance * scale) return 0;
  return v > 0 ? 1 : -1;
}

// Segment pq passes through the interior of triangle abc.
bool segment_crosses(const vec3& p, const vec3& q, const vec3& a, const vec3& b, const vec3& c) {
  const int sp = orient(a, b, c, p), sq = orient(a, b, c, q);
  if (sp == 0 || sq == 0 || sp == sq) return false;
  const int s1 = orient(p, q, a, b), s2 = orient(p, q, b, c), s3 = orient(p, q, c, a);
  return s1 != 0 && s1 == s2 && s2 == s3;
}

// Closest points of segments p1q1 and p2q2, as parameters s and t in [0, 1].
double segment_distance(const vec3& p1, const vec3& q1, const vec3& p2, const vec3& q2, double& s,
                        double& t) {
  const vec3 d1 = sub(q1, p1), d2 = sub(q2, p2), r = sub(p1, p2);
  const double a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r);
  s = t = 0;
  if (a <= 0 && e <= 0) return norm(r);
  if (a <= 0) {
    t = clamp01(f / e);
  } else {
    const double c = dot(d1, r);
    if (e <= 0) {
      s = clamp01(-c / a);
    } else {
      const double b = dot(d1, d2), denom = a * e - b * b;
      s = denom > 0 ? clamp01((b * f - c * e) / denom) : 0;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = clamp01(-c / a);
      } else if (t > 1) {
        t = 1;
        s = clamp01((b - c) / a);
      }
    }
  }
  return norm(sub(add_scaled(p1, d1, s), add_scaled(p2, d2, t)));
}

// Distance from p to triangle abc (closest-point regions of the triangle).
double point_triangle_distance(const vec3& p, const vec3& a, const vec3& b, const vec3& c) {
  const vec3 n = cross(sub(b, a), sub(c, a));
  const double nn = dot(n, n);
  if (nn > 0) {
    // Inside the prism over the triangle: the distance to its plane.
    const vec3 ap = sub(p, a);
    const bool inside = dot(cross(sub(b, a), sub(p, a)), n) >= 0 &&
                        dot(cross(sub(c, b), sub(p, b)), n) >= 0 &&
                        dot(cross(sub(a, c), sub(p, c)), n) >= 0;
    if (inside) return std::fabs(dot(ap, n)) / std::sqrt(nn);
  }
  double s = 0, t = 0;
  return std::min({segment_distance(p, p, a, b, s, t), segment_distance(p, p, b, c, s, t),
                   segment_distance(p, p, c, a, s, t)});
}

int dominant_axis(const vec3& n) {
  const double x = std::fabs(n[0]), y = std::fabs(n[1]), z = std::fabs(n[2]);
  if (x >= y && x >= z) return 0;
  return y >= z ? 1 : 2;
}

long long cell_of(double x, double cell) {
  const double c = std::floor(x / cell);
  if (!std::isfinite(c) || std::fabs(c) > 1e15) return 0;
  return static_cast<long long>(c);
}

}  // namespace

box box::grown(double margin) const {
  box b = *this;
  for (int k = 0; k < 3; ++k) {
    b.lo[k] -= margin;
    b.hi[k] += margin;
  }
  return b;
}

bool box::meets(const box& other) const {
  for (int k = 0; k < 3; ++k)
    if (lo[k] > other.hi[k] || other.lo[k] > hi[k]) return false;
  return true;
}

int surface_view::triangle_count() const { return mesh.triangles.count; }
int surface_view::edge_count() const { return mesh.edges.count; }

int surface_view::corner(int t, int k) const {
  return mesh.triangles.vertices[3 * static_cast<std::size_t>(t) + static_cast<std::size_t>(k)];
}

vec3 surface_view::point(int v) const {
  const double* p = &mesh.vertices.xyz[3 * static_cast<std::size_t>(v - 1)];
  return {p[0], p[1], p[2]};
}

box surface_view::triangle_box(int t) const {
  box b;
  b.lo = b.hi = point(corner(t, 0));
  for (int k = 1; k < 3; ++k) {
    const vec3 p = point(corner(t, k));
    for (int a = 0; a < 3; ++a) {
      b.lo[a] = std::min(b.lo[a], p[a]);
      b.hi[a] = std::max(b.hi[a], p[a]);
    }
  }
  return b;
}

box surface_view::edge_box(int e) const {
  const int* v = &mesh.edges.vertices[2 * static_cast<std::size_t>(e)];
  const vec3 p = point(v[0]), q = point(v[1]);
  box b;
  for (int a = 0; a < 3; ++a) {
    b.lo[a] = std::min(p[a], q[a]);
    b.hi[a] = std::max(p[a], q[a]);
  }
  return b;
}

double surface_view::bounding_diagonal() const {
  if (mesh.vertices.count == 0) return 0;
  box b;
  b.lo = b.hi = point(1);
  for (int v = 2; v <= mesh.vertices.count; ++v) {
    const vec3 p = point(v);
    for (int a = 0; a < 3; ++a) {
      b.lo[a] = std::min(b.lo[a], p[a]);
      b.hi[a] = std::max(b.hi[a], p[a]);
    }
  }
  const double d = norm(sub(b.hi, b.lo));
  return std::isfinite(d) ? d : 0;
}

std::pair<int, int> surface_view::edge_key(int t, int k) const {
  const int a = corner(t, k), b = corner(t, (k + 1) % 3);
  return {std::min(a, b), std::max(a, b)};
}

double surface_view::area(int t) const {
  const vec3 a = point(corner(t, 0));
  return 0.5 * norm(cross(sub(point(corner(t, 1)), a), sub(point(corner(t, 2)), a)));
}

double surface_view::shortest_side(int t) const {
  const vec3 a = point(corner(t, 0)), b = point(corner(t, 1)), c = point(corner(t, 2));
  return std::min({norm(sub(b, a)), norm(sub(c, b)), norm(sub(a, c))});
}

double surface_view::shape_quality(int t) const {
  const vec3 a = point(corner(t, 0)), b = point(corner(t, 1)), c = point(corner(t, 2));
  const double squares =
      dot(sub(b, a), sub(b, a)) + dot(sub(c, b), sub(c, b)) + dot(sub(a, c), sub(a, c));
  if (squares <= 0) return 0;
  return 4 * std::sqrt(3.0) * area(t) / squares;
}

bool surface_view::degenerate(int t, double small_area) const {
  const int a = corner(t, 0), b = corner(t, 1), c = corner(t, 2);
  return a == b || b == c || c == a || area(t) < small_area || area(t) <= 0;
}

bool surface_view::coplanar(int t, int u) const {
  const vec3 a = point(corner(t, 0)), b = point(corner(t, 1)), c = point(corner(t, 2));
  const vec3 n = cross(sub(b, a), sub(c, a));
  const double nn = norm(n);
  if (nn <= 0) return false;
  const box bt = triangle_box(t), bu = triangle_box(u);
  const double limit =
      relative_tolerance * std::max(norm(sub(bt.hi, bt.lo)), norm(sub(bu.hi, bu.lo)));
  for (int k = 0; k < 3; ++k)
    if (std::fabs(dot(sub(point(corner(u, k)), a), n)) / nn > limit) return false;
  return true;
}

bool surface_view::coplanar_interiors_overlap(int t, int u) const {
  const vec3 a = point(corner(t, 0));
  const int drop = dominant_axis(cross(sub(point(corner(t, 1)), a), sub(point(corner(t, 2)), a)));
  const int x = (drop + 1) % 3, y = (drop + 2) % 3;
  std::array<std::array<double, 2>, 3> p{}, q{};
  double scale = 0;
  for (int k = 0; k < 3; ++k) {
    const vec3 pt = point(corner(t, k)), qt = point(corner(u, k));
    p[k] = {pt[x], pt[y]};
    q[k] = {qt[x], qt[y]};
    scale =
        std::max({scale, std::fabs(pt[x]), std::fabs(pt[y]), std::fabs(qt[x]), std::fabs(qt[y])});
  }
  const double eps = relative_tolerance * std::max(scale, 1e-300);
  // Convex shapes are apart exactly when some side's normal separates them;
  // a gap or a mere touch (within eps) on one axis means no overlap.
  for (const auto* tri : {&p, &q}) {
    for (int k = 0; k < 3; ++k) {
      const auto& s0 = (*tri)[k];
      const auto& s1 = (*tri)[(k + 1) % 3];
      double nx = s0[1] - s1[1], ny = s1[0] - s0[0];
      const double len = std::hypot(nx, ny);
      if (len <= 0) continue;
      nx /= len;
      ny /= len;
      double pmin = 1e300, pmax = -1e300, qmin = 1e300, qmax = -1e300;
      for (int m = 0; m < 3; ++m) {
        const double pv = p[m][0] * nx + p[m][1] * ny, qv = q[m][0] * nx + q[m][1] * ny;
        pmin = std::min(pmin, pv);
        pmax = std::max(pmax, pv);
        qmin = std::min(qmin, qv);
        qmax = std::max(qmax, qv);
      }
      if (pmax <= qmin + eps || qmax <= pmin + eps) return false;
    }
  }
  return true;
}

bool surface_view::triangles_cross(int t, int u) const {
  const std::array<vec3, 3> a{point(corner(t, 0)), point(corner(t, 1)), point(corner(t, 2))};
  const std::array<vec3, 3> b{point(corner(u, 0)), point(corner(u, 1)), point(corner(u, 2))};
  for (int k = 0; k < 3; ++k) {
    if (segment_crosses(a[k], a[(k + 1) % 3], b[0], b[1], b[2])) return true;
    if (segment_crosses(b[k], b[(k + 1) % 3], a[0], a[1], a[2])) return true;
  }
  return false;
}

double surface_view::triangle_distance(int t, int u) const {
  const std::array<vec3, 3> a{point(corner(t, 0)), point(corner(t, 1)), point(corner(t, 2))};
  const std::array<vec3, 3> b{point(corner(u, 0)), point(corner(u, 1)), point(corner(u, 2))};
  double best = 1e300;
  for (int k = 0; k < 3; ++k) {
    best = std::min(best, point_triangle_distance(a[k], b[0], b[1], b[2]));
    best = std::min(best, point_triangle_distance(b[k], a[0], a[1], a[2]));
    for (int m = 0; m < 3; ++m) {
      double s = 0, r = 0;
      best = std::min(best, segment_distance(a[k], a[(k + 1) % 3], b[m], b[(m + 1) % 3], s, r));
    }
  }
  return best;
}

bool surface_view::edges_cross(int e, int f, double tolerance) const {
  const int* ev = &mesh.edges.vertices[2 * static_cast<std::size_t>(e)];
  const int* fv = &mesh.edges.vertices[2 * static_cast<std::size_t>(f)];
  if (ev[0] == fv[0] || ev[0] == fv[1] || ev[1] == fv[0] || ev[1] == fv[1]) return false;
  double s = 0, t = 0;
  const double d = segment_distance(point(ev[0]), point(ev[1]), point(fv[0]), point(fv[1]), s, t);
  constexpr double end = 1e-9;
  return d <= tolerance && s > end && s < 1 - end && t > end && t < 1 - end;
}

std::vector<int> surface_view::merge_targets(double tolerance) const {
  const int n = mesh.vertices.count;
  std::vector<int> parent(static_cast<std::size_t>(n));
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&](int v) {
    while (parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
  };
  const double cell = tolerance > 0 ? tolerance : 1.0;
  std::map<std::tuple<long long, long long, long long>, std::vector<int>> grid;
  for (int v = 0; v < n; ++v) {
    const vec3 p = point(v + 1);
    const long long cx = cell_of(p[0], cell), cy = cell_of(p[1], cell), cz = cell_of(p[2], cell);
    for (long long dx = -1; dx <= 1; ++dx)
      for (long long dy = -1; dy <= 1; ++dy)
        for (long long dz = -1; dz <= 1; ++dz) {
          const auto found = grid.find({cx + dx, cy + dy, cz + dz});
          if (found == grid.end()) continue;
          for (int w : found->second) {
            if (norm(sub(point(w + 1), p)) > tolerance) continue;
            const int rw = find(w), rv = find(v);
            if (rw != rv) parent[std::max(rw, rv)] = std::min(rw, rv);
          }
        }
    grid[{cx, cy, cz}].push_back(v);
  }
  for (int v = 0; v < n; ++v) parent[v] = find(v);
  return parent;
}

std::vector<int> surface_view::duplicate_vertices(double tolerance) const {
  const std::vector<int> target = merge_targets(tolerance);
  std::vector<int> out;
  for (int v = 0; v < static_cast<int>(target.size()); ++v)
    if (target[v] != v) out.push_back(v + 1);
  return out;
}

}  // namespace cleaner
}  // namespace mgs
