#include "cleaner/defect_lists.h"

#include "cleaner/geometry.h"
#include "core/mesh_store.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace mgs {
namespace cleaner {
namespace {

// Share of the shortest side below which disjoint triangles are too near,
// when no distance is given.
constexpr double near_ratio = 0.1;

// How near another triangle may come to t before the pair is NearTri.
double near_limit(const surface_view& s, const thresholds& limits, int t) {
  return limits.near_distance > 0 ? limits.near_distance : near_ratio * s.shortest_side(t);
}

// Calls f(a, b) with a < b (0-based) for every pair of boxes that meet,
// looking ahead in the order of the boxes' low ends along x only while boxes
// can still meet; polls the monitor as it goes.
template <class F>
void for_meeting_boxes(const std::vector<box>& boxes, run_monitor& monitor, F&& f) {
  std::vector<int> order(boxes.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return boxes[a].lo[0] < boxes[b].lo[0]; });
  const std::size_t n = order.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 256 == 0 && !monitor.poll()) throw run_interrupted{};
    const int t = order[i];
    for (std::size_t j = i + 1; j < n; ++j) {
      const int u = order[j];
      if (boxes[u].lo[0] > boxes[t].hi[0]) break;
      if (!boxes[t].meets(boxes[u])) continue;
      f(std::min(t, u), std::max(t, u));
    }
  }
}

// Every pair of triangles whose boxes, each grown by its near limit, meet.
template <class F>
void for_near_pairs(const surface_view& s, const thresholds& limits, run_monitor& monitor, F&& f) {
  std::vector<box> boxes(static_cast<std::size_t>(s.triangle_count()));
  for (int t = 0; t < s.triangle_count(); ++t)
    boxes[t] = s.triangle_box(t).grown(near_limit(s, limits, t));
  for_meeting_boxes(boxes, monitor, f);
}

int shared_corners(const surface_view& s, int t, int u) {
  int shared = 0;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      if (s.corner(t, a) == s.corner(u, b)) ++shared;
  return shared;
}

void add_pair(std::vector<std::pair<int, int>>& pairs, int t, int u) { pairs.emplace_back(t, u); }

// Pairs sorted, then flattened to 1-based entries.
std::vector<int> flatten(std::vector<std::pair<int, int>> pairs) {
  std::sort(pairs.begin(), pairs.end());
  std::vector<int> out;
  out.reserve(2 * pairs.size());
  for (const auto& p : pairs) {
    out.push_back(p.first + 1);
    out.push_back(p.second + 1);
  }
  return out;
}

void find_shape_defects(const surface_view& s, const thresholds& limits, defects& d) {
  for (int t = 0; t < s.triangle_count(); ++t) {
    if (s.area(t) < limits.small_area) d.small_tri.push_back(t + 1);
    if (s.shape_quality(t) < limits.min_quality) d.bad_shape.push_back(t + 1);
  }
}

void find_free_edges(const surface_view& s, defects& d) {
  // Edge (lower vertex, higher vertex) -> triangles using it, counted once
  // per triangle side.
  std::map<std::pair<int, int>, int> uses;
  for (int t = 0; t < s.triangle_count(); ++t)
    for (int k = 0; k < 3; ++k) ++uses[s.edge_key(t, k)];
  for (int t = 0; t < s.triangle_count(); ++t)
    for (int k = 0; k < 3; ++k) {
      const auto key = s.edge_key(t, k);
      if (key.first != key.second && uses[key] == 1) d.free_edge.push_back(t + 1);
    }
}

void find_pair_defects(const surface_view& s, const thresholds& limits, run_monitor& monitor,
                       defects& d) {
  std::vector<std::pair<int, int>> overlap, inter, near_tri;
  for_near_pairs(s, limits, monitor, [&](int t, int u) {
    if (s.degenerate(t, limits.small_area) || s.degenerate(u, limits.small_area)) return;
    const int shared = shared_corners(s, t, u);
    if (s.coplanar(t, u)) {
      if (s.coplanar_interiors_overlap(t, u)) add_pair(overlap, t, u);
      return;
    }
    if (shared >= 2) return;  // neighbours across an edge meet only there
    if (s.triangles_cross(t, u)) {
      add_pair(inter, t, u);
      return;
    }
    if (shared == 0 &&
        s.triangle_distance(t, u) < std::min(near_limit(s, limits, t), near_limit(s, limits, u)))
      add_pair(near_tri, t, u);
  });
  d.overlap = flatten(std::move(overlap));
  d.inter = flatten(std::move(inter));
  d.near_tri = flatten(std::move(near_tri));
}

void find_crossing_edges(const surface_view& s, const thresholds& limits, run_monitor& monitor,
                         defects& d) {
  std::vector<box> boxes(static_cast<std::size_t>(s.edge_count()));
  for (int e = 0; e < s.edge_count(); ++e) boxes[e] = s.edge_box(e).grown(limits.merge_distance);
  std::vector<std::pair<int, int>> pairs;
  for_meeting_boxes(boxes, monitor, [&](int e, int f) {
    if (s.edges_cross(e, f, limits.merge_distance)) pairs.emplace_back(e, f);
  });
  d.inter_1d = flatten(std::move(pairs));
}

}  // namespace

thresholds resolve(const settings& given, const meshgems_mesh_t_& mesh) {
  const double diagonal = surface_view{mesh}.bounding_diagonal();
  thresholds t;
  t.small_area = given.small_area_ratio * diagonal * diagonal;
  t.min_quality = given.min_quality;
  t.near_distance = given.near_distance;
  t.merge_distance = given.resolution > 0 ? given.resolution : 1e-6 * diagonal;
  return t;
}

std::string defects::summary() const {
  const std::pair<const char*, std::size_t> lists[] = {{"SmallTri", small_tri.size()},
                                                       {"BadShape", bad_shape.size()},
                                                       {"Overlap", overlap.size()},
                                                       {"FreeEdge", free_edge.size()},
                                                       {"Inter", inter.size()},
                                                       {"NearTri", near_tri.size()},
                                                       {"PointFixable", point_fixable.size()},
                                                       {"Inter_1d", inter_1d.size()}};
  std::size_t total = 0;
  std::string text;
  for (const auto& l : lists) {
    total += l.second;
    text += std::string(text.empty() ? "" : ", ") + l.first + " " + std::to_string(l.second);
  }
  return (total == 0 ? std::string("no defects found (")
                     : std::to_string(total) + " defect entries found (") +
         text + ")";
}

defects find_defects(const meshgems_mesh_t_& mesh, const thresholds& limits, run_monitor& monitor) {
  const surface_view s{mesh};
  defects d;
  if (!monitor.progress(0)) throw run_interrupted{};
  find_shape_defects(s, limits, d);
  find_free_edges(s, d);
  if (!monitor.progress(20)) throw run_interrupted{};
  d.point_fixable = s.duplicate_vertices(limits.merge_distance);
  if (!monitor.progress(40)) throw run_interrupted{};
  find_pair_defects(s, limits, monitor, d);
  if (!monitor.progress(90)) throw run_interrupted{};
  find_crossing_edges(s, limits, monitor, d);
  if (!monitor.progress(100)) throw run_interrupted{};
  return d;
}

}  // namespace cleaner
}  // namespace mgs
