#include "hexa/grid_sizing.h"

#include "core/engine.h"
#include "hexa/surface_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace mgs {
namespace hexa {
namespace {

// The angle, in radians, by which the surface may turn across one cell.
constexpr double turn_per_cell = 0.25;
// Cells that must fit across a thin part of the solid or a narrow gap.
constexpr double cells_across = 3;
// A crossing asks for small cells along the axes it runs along by at least
// this share of its length; cells are boxes, so the others are free.
constexpr double least_share = 0.3;

vec3 minus(const vec3& a, const vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
vec3 cross(const vec3& a, const vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const vec3& a, const vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double length(const vec3& a) { return std::sqrt(dot(a, a)); }

}  // namespace

std::vector<size_target> surface_size_targets(const input_view& in, const surface_index& surface,
                                              double feature_angle, run_monitor& monitor) {
  const auto n = static_cast<std::size_t>(in.vertex_count);
  auto point = [&](int v) {
    const double* p = in.xyz + 3 * static_cast<std::size_t>(v - 1);
    return vec3{p[0], p[1], p[2]};
  };
  std::vector<vec3> triangle_normal(static_cast<std::size_t>(in.triangle_count));
  std::vector<vec3> vertex_normal(n, vec3{0, 0, 0});
  std::map<std::pair<int, int>, std::vector<int>> edge_triangles;
  vec3 lo = point(1), hi = lo;
  for (int v = 1; v <= in.vertex_count; ++v)
    for (int d = 0; d < 3; ++d) {
      lo[d] = std::min(lo[d], point(v)[d]);
      hi[d] = std::max(hi[d], point(v)[d]);
    }
  const double diagonal = length(minus(hi, lo));
  for (int t = 0; t < in.triangle_count; ++t) {
    const int* v = in.triangles + 3 * static_cast<std::size_t>(t);
    // Area-weighted: the unnormalised cross product feeds the vertices.
    const vec3 a = cross(minus(point(v[1]), point(v[0])), minus(point(v[2]), point(v[0])));
    const double l = length(a);
    triangle_normal[t] = l > 0 ? vec3{a[0] / l, a[1] / l, a[2] / l} : a;
    for (int k = 0; k < 3; ++k) {
      for (int d = 0; d < 3; ++d) vertex_normal[v[k] - 1][d] += a[d];
      const int x = std::min(v[k], v[(k + 1) % 3]), y = std::max(v[k], v[(k + 1) % 3]);
      edge_triangles[{x, y}].push_back(t);
    }
  }
  const double infinite = std::numeric_limits<double>::infinity();
  std::vector<vec3> size(n, vec3{infinite, infinite, infinite});
  const double sharp = feature_angle * M_PI / 180.0;
  for (const auto& [edge, faces] : edge_triangles) {
    if (faces.size() != 2) continue;
    const double c =
        std::clamp(dot(triangle_normal[faces[0]], triangle_normal[faces[1]]), -1.0, 1.0);
    const double turn = std::acos(c);
    const double l = length(minus(point(edge.first), point(edge.second)));
    if (!(turn > 0) || turn > sharp || !(l > 0)) continue;
    const double s = turn_per_cell * l / turn;
    for (const int v : {edge.first, edge.second})
      for (double& along : size[v - 1]) along = std::min(along, s);
  }
  // Rays start a hair off the vertex so that its own triangles are not
  // met at once.
  const double hair = 1e-6 * diagonal;
  for (int v = 1; v <= in.vertex_count; ++v) {
    // Two ray queries per vertex: a large surface takes a while.
    if (v % 4096 == 0 && !monitor.poll()) throw run_interrupted{};
    const vec3 m = vertex_normal[v - 1];
    const double l = length(m);
    if (!(l > 0)) continue;
    const vec3 p = point(v);
    for (const double side : {-1.0, 1.0}) {
      const vec3 dir{side * m[0] / l, side * m[1] / l, side * m[2] / l};
      const vec3 start{p[0] + hair * dir[0], p[1] + hair * dir[1], p[2] + hair * dir[2]};
      const surface_point hit = surface.first_hit(start, dir, 2 * diagonal);
      if (hit.triangle == 0) continue;
      const double across = length(minus(hit.at, p));
      if (!(across > 2 * hair)) continue;
      for (int d = 0; d < 3; ++d) {
        const double share = std::fabs(dir[d]);
        if (share >= least_share)
          size[v - 1][d] = std::min(size[v - 1][d], share * across / cells_across);
      }
    }
  }
  std::vector<size_target> targets;
  for (int v = 1; v <= in.vertex_count; ++v)
    if (*std::min_element(size[v - 1].begin(), size[v - 1].end()) < infinite)
      targets.push_back({point(v), size[v - 1]});
  return targets;
}

std::vector<double> graded_planes(const std::vector<size_target>& targets, int axis, double lo,
                                  double hi, double base, double finest, double growth,
                                  double shift, std::size_t most) {
  const double slope = growth - 1;
  // Only targets finer than the base size matter, and only within the
  // distance over which the growth climbs back to the base size.
  std::vector<std::pair<double, double>> near;  // coordinate, size
  for (const size_target& t : targets) {
    const double s = std::clamp(t.size[axis], finest, base);
    if (s < base) near.emplace_back(t.at[axis], s);
  }
  std::sort(near.begin(), near.end());
  const double reach = slope > 0 ? base / slope : std::numeric_limits<double>::infinity();
  auto size_at = [&](double x) {
    double s = base;
    const auto first = std::lower_bound(near.begin(), near.end(), std::make_pair(x - reach, 0.0));
    for (auto it = first; it != near.end() && it->first <= x + reach; ++it)
      s = std::min(s, it->second + slope * std::fabs(x - it->first));
    return s;
  };
  std::vector<double> planes;
  double x = lo - (1.5 - shift) * size_at(lo);
  planes.push_back(x);
  while (x < hi + 1.5 * size_at(hi) && planes.size() < most) {
    // No bigger than the size asked for at the cell's far end either.
    double step = size_at(x);
    for (int k = 0; k < 2; ++k) step = std::min(step, size_at(x + step));
    x += std::max(step, finest);
    planes.push_back(x);
  }
  return planes;
}

}  // namespace hexa
}  // namespace mgs
