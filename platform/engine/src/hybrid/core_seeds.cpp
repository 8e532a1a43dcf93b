// Seed points under the inner surface's nearly flat, non-Delaunay pairs.
#include "hybrid/core_seeds.h"

#include "core/geometry.h"
#include "hybrid/ray_reach.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace mgs {
namespace hybrid {
namespace {

using geometry::cross;
using geometry::dot;
using geometry::norm;
using geometry::sub;
using geometry::vec3;

// A pair counts as flat below this ratio of its corners' tetrahedron's
// volume to the cube of its mean side.
constexpr double flat_ratio = 1e-2;
// And as nearly cocircular or worse when its two angles facing the shared
// edge add up to more than pi less this.
constexpr double angle_margin = 0.05;
// The seed's depth, as a share of the pair's mean side, and the share of
// the room under the pair it may use.
constexpr double depth_share = 0.5;
constexpr double room_share = 0.4;  // of the room below the seed

double angle(const vec3& at, const vec3& a, const vec3& b) {
  const vec3 u = sub(a, at), v = sub(b, at);
  const double c = dot(u, v) / (norm(u) * norm(v));
  return std::acos(std::max(-1.0, std::min(1.0, c)));
}

}  // namespace

std::vector<double> lid_seeds(const std::vector<double>& points, const std::vector<int>& triangles,
                              std::size_t inner) {
  const auto p = [&](int v) {
    const double* q = &points[3 * static_cast<std::size_t>(v - 1)];
    return vec3{q[0], q[1], q[2]};
  };
  // Each directed edge of the inner triangles with the vertex facing it.
  struct edge_use {
    int a, b, facing;
    bool operator<(const edge_use& o) const { return a != o.a ? a < o.a : b < o.b; }
  };
  std::vector<edge_use> uses;
  uses.reserve(3 * inner);
  for (std::size_t t = 0; t < inner; ++t)
    for (int k = 0; k < 3; ++k)
      uses.push_back(
          {triangles[3 * t + k], triangles[3 * t + (k + 1) % 3], triangles[3 * t + (k + 2) % 3]});
  std::sort(uses.begin(), uses.end());
  std::vector<double> seeds, down, depth;
  for (const edge_use& e : uses) {
    if (e.a > e.b) continue;  // each pair once, from its edge running up
    const auto twin = std::lower_bound(uses.begin(), uses.end(), edge_use{e.b, e.a, 0});
    if (twin == uses.end() || twin->a != e.b || twin->b != e.a) continue;
    const vec3 a = p(e.a), b = p(e.b), c = p(e.facing), d = p(twin->facing);
    const double side =
        (norm(sub(b, a)) + norm(sub(c, a)) + norm(sub(c, b)) + norm(sub(d, a)) + norm(sub(d, b))) /
        5;
    // abc turns out of the core: d below it bends the pair into the core,
    // and the flat tetrahedron of its corners would lie in the core.
    const vec3 n = cross(sub(b, a), sub(c, a));
    const double ln = norm(n);
    if (ln == 0) continue;
    const double lift = dot(n, sub(d, a)) / ln;
    if (!(lift < 0) || -lift > flat_ratio * side) continue;
    if (angle(c, a, b) + angle(d, a, b) < M_PI - angle_margin) continue;
    const vec3 mid{(a[0] + b[0] + c[0] + d[0]) / 4, (a[1] + b[1] + c[1] + d[1]) / 4,
                   (a[2] + b[2] + c[2] + d[2]) / 4};
    depth.push_back(depth_share * side);
    for (int k = 0; k < 3; ++k) {
      seeds.push_back(mid[k] - n[k] / ln * depth.back());
      down.push_back(-n[k] / ln);
    }
  }
  if (seeds.empty()) return seeds;
  // Keep the seeds with room around them along the pair's normal: the pair
  // itself the nearest surface above, and room enough below.
  std::vector<double> up(down.size());
  for (std::size_t i = 0; i < down.size(); ++i) up[i] = -down[i];
  const std::vector<double> above = ray_reach_from(seeds, up, points, triangles);
  const std::vector<double> below = ray_reach_from(seeds, down, points, triangles);
  std::vector<double> kept;
  for (std::size_t i = 0; i < depth.size(); ++i)
    if (above[i] >= 0.9 * depth[i] && room_share * below[i] >= depth[i])
      kept.insert(kept.end(), seeds.begin() + 3 * static_cast<std::ptrdiff_t>(i),
                  seeds.begin() + 3 * static_cast<std::ptrdiff_t>(i) + 3);
  return kept;
}

}  // namespace hybrid
}  // namespace mgs
