#include "cleaner/surface_view.h"

#include "core/mesh_store.h"
#include "core/union_find.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mgs {
namespace cleaner {

int surface_view::triangle_count() const { return mesh.triangles.count; }
int surface_view::edge_count() const { return mesh.edges.count; }

int surface_view::corner(int t, int k) const {
  return mesh.triangles.vertices[3 * static_cast<std::size_t>(t) + static_cast<std::size_t>(k)];
}

vec3 surface_view::point(int v) const {
  const double* p = &mesh.vertices.xyz[3 * static_cast<std::size_t>(v - 1)];
  return {p[0], p[1], p[2]};
}

geometry::triangle surface_view::corners(int t) const {
  return {point(corner(t, 0)), point(corner(t, 1)), point(corner(t, 2))};
}

geometry::box surface_view::edge_box(int e) const {
  const int* v = &mesh.edges.vertices[2 * static_cast<std::size_t>(e)];
  geometry::box b = geometry::box::around(point(v[0]));
  b.extend(point(v[1]));
  return b;
}

double surface_view::bounding_diagonal() const {
  if (mesh.vertices.count == 0) return 0;
  geometry::box b = geometry::box::around(point(1));
  for (int v = 2; v <= mesh.vertices.count; ++v) b.extend(point(v));
  const double d = b.diagonal();
  return std::isfinite(d) ? d : 0;
}

std::pair<int, int> surface_view::edge_key(int t, int k) const {
  const int a = corner(t, k), b = corner(t, (k + 1) % 3);
  return {std::min(a, b), std::max(a, b)};
}

bool surface_view::edges_cross(int e, int f, double tolerance) const {
  const int* ev = &mesh.edges.vertices[2 * static_cast<std::size_t>(e)];
  const int* fv = &mesh.edges.vertices[2 * static_cast<std::size_t>(f)];
  if (ev[0] == fv[0] || ev[0] == fv[1] || ev[1] == fv[0] || ev[1] == fv[1]) return false;
  double s = 0, t = 0;
  const double d =
      geometry::segment_distance(point(ev[0]), point(ev[1]), point(fv[0]), point(fv[1]), &s, &t);
  // Closest points at an end are where the edges would meet if extended, or
  // touch end to end: neither is a crossing.
  constexpr double end = 1e-9;
  return d <= tolerance && s > end && s < 1 - end && t > end && t < 1 - end;
}

std::vector<int> surface_view::merge_targets(double tolerance) const {
  const int n = mesh.vertices.count;
  union_find classes(n);
  // Vertices sorted along a slanted direction: two within the tolerance of
  // each other are within it along that direction too, so each vertex is
  // compared only with the few that follow it closely. The direction is
  // slanted so that no axis-aligned plane of vertices lines up across it.
  const vec3 direction{0.5773, 0.5774, 0.5775};
  std::vector<std::pair<double, int>> along(static_cast<std::size_t>(n));
  for (int v = 0; v < n; ++v) along[v] = {geometry::dot(point(v + 1), direction), v};
  std::sort(along.begin(), along.end());
  const double window = tolerance * geometry::norm(direction);
  for (std::size_t i = 0; i < along.size(); ++i) {
    const vec3 p = point(along[i].second + 1);
    for (std::size_t j = i + 1; j < along.size(); ++j) {
      // Rounding of the two positions along the direction is allowed for.
      const double gap = along[j].first - along[i].first;
      if (gap > window + 1e-12 * (std::fabs(along[i].first) + std::fabs(along[j].first))) break;
      if (geometry::norm(geometry::sub(point(along[j].second + 1), p)) <= tolerance)
        classes.join(along[i].second, along[j].second);
    }
  }
  std::vector<int> target(static_cast<std::size_t>(n));
  for (int v = 0; v < n; ++v) target[v] = classes.find(v);
  return target;
}

side_groups group_sides(const surface_view& s) {
  const int n = s.triangle_count();
  const auto nv = static_cast<std::size_t>(s.mesh.vertices.count);
  const auto sides = 3 * static_cast<std::size_t>(n);
  // Sides bucketed by their lower vertex (a counting sort), then each small
  // bucket ordered by the higher vertex: equal edges are then neighbours.
  std::vector<int> offset(nv + 2, 0);
  for (std::size_t i = 0; i < sides; ++i)
    ++offset[static_cast<std::size_t>(
        s.edge_key(static_cast<int>(i / 3), static_cast<int>(i % 3)).first)];
  int total = 0;
  for (int& o : offset) {
    const int here = o;
    o = total;
    total += here;
  }
  side_groups g;
  g.side.resize(sides);
  std::vector<int> high(sides);
  std::vector<int> cursor(offset.begin(), offset.end());
  for (std::size_t i = 0; i < sides; ++i) {
    const auto key = s.edge_key(static_cast<int>(i / 3), static_cast<int>(i % 3));
    const int at = cursor[static_cast<std::size_t>(key.first)]++;
    g.side[static_cast<std::size_t>(at)] = static_cast<int>(i);
    high[static_cast<std::size_t>(at)] = key.second;
  }
  std::vector<std::pair<int, int>> bucket;
  for (std::size_t v = 0; v + 1 < offset.size(); ++v) {
    const auto first = static_cast<std::size_t>(offset[v]),
               last = static_cast<std::size_t>(offset[v + 1]);
    if (last - first > 1) {
      bucket.clear();
      for (std::size_t i = first; i < last; ++i) bucket.emplace_back(high[i], g.side[i]);
      std::sort(bucket.begin(), bucket.end());
      for (std::size_t i = first; i < last; ++i) {
        high[i] = bucket[i - first].first;
        g.side[i] = bucket[i - first].second;
      }
    }
    for (std::size_t i = first; i < last; ++i)
      if (i == first || high[i] != high[i - 1]) g.start.push_back(static_cast<int>(i));
  }
  g.start.push_back(static_cast<int>(sides));
  return g;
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
