#include "cleaner/defect_lists.h"

#include "checks/candidate_pairs.h"
#include "checks/triangle_pairs.h"
#include "cleaner/surface_view.h"
#include "core/geometry.h"
#include "core/mesh_store.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace mgs {
namespace cleaner {
namespace {

// Share of the shortest side below which disjoint triangles are too near,
// when no distance is given.
constexpr double near_ratio = 0.1;

// Box pairs between two polls of the monitor.
constexpr int poll_interval = 4096;

// How near another triangle may come to t before the pair is NearTri.
double near_limit(const surface_view& s, const thresholds& limits, int t) {
  return limits.near_distance > 0 ? limits.near_distance
                                  : near_ratio * geometry::shortest_side(s.corners(t));
}

// Calls f(a, b) with a < b (0-based) for every pair of boxes that meet,
// polling the monitor as it goes.
template <class F>
void for_meeting_boxes(const std::vector<geometry::box>& boxes, run_monitor& monitor, F&& f) {
  int pairs = 0;
  geometry::for_each_meeting_pair(boxes, [&](int a, int b) {
    if (++pairs % poll_interval == 0 && !monitor.poll()) throw run_interrupted{};
    f(a, b);
  });
}

// Corners the two triangles have at one point.
int shared_points(const checks::triangle_soup& s, int t, int u) {
  int shared = 0;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      if (s.same_point(s.corner(t, a)) == s.same_point(s.corner(u, b))) ++shared;
  return shared;
}

// Whether a plane through a side of t, upright on t, or t's own plane has
// all of u farther than `limit` beyond it: then the triangles are farther
// apart than `limit` (a separating direction bounds their distance from
// below). Cheap, and it settles most pairs of nearby triangles of a surface
// without the full distance. The margin keeps rounding from ever ruling out
// a near pair.
bool beyond_a_side(const geometry::triangle& t, const geometry::triangle& u, double limit) {
  const vec3 normal = geometry::cross(geometry::sub(t[1], t[0]), geometry::sub(t[2], t[0]));
  const double margin = limit * (1 + 1e-9) + 1e-12 * geometry::norm(geometry::sub(t[1], t[0]));
  const auto apart_along = [&](vec3 d, const vec3& from) {
    const double length = geometry::norm(d);
    if (!(length > 0)) return false;
    d = geometry::scaled(d, 1 / length);
    double lo = HUGE_VAL;
    for (const vec3& p : u) lo = std::min(lo, geometry::dot(d, geometry::sub(p, from)));
    return lo > margin;
  };
  if (apart_along(normal, t[0]) || apart_along(geometry::scaled(normal, -1), t[0])) return true;
  for (int k = 0; k < 3; ++k) {
    const vec3& a = t[k];
    const vec3& b = t[(k + 1) % 3];
    const vec3& c = t[(k + 2) % 3];
    vec3 out = geometry::cross(geometry::sub(b, a), normal);
    if (geometry::dot(out, geometry::sub(c, a)) > 0) out = geometry::scaled(out, -1);
    if (apart_along(out, a)) return true;
  }
  return false;
}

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

// A triangle with its corners on one line is small whatever the threshold:
// it has no area at all.
void find_shape_defects(const surface_view& s, const thresholds& limits, defects& d) {
  for (int t = 0; t < s.triangle_count(); ++t) {
    const geometry::triangle corners = s.corners(t);
    if (geometry::area(corners) < limits.small_area || geometry::degenerate(corners))
      d.small_tri.push_back(t + 1);
    if (geometry::shape_quality(corners) < limits.min_quality) d.bad_shape.push_back(t + 1);
  }
}

// A side used by one triangle is free; a side used by three or more is
// non-manifold (bodies touching along an edge, or sheets meeting there), and
// each triangle using it is listed. Entries follow the sides' order.
void find_free_edges(const surface_view& s, defects& d) {
  const side_groups g = group_sides(s);
  std::vector<int> listed;
  for (int e = 0; e < g.groups(); ++e) {
    const int size = g.size(e);
    if (size == 2) continue;
    const int first = g.side[static_cast<std::size_t>(g.start[e])];
    const auto key = s.edge_key(first / 3, first % 3);
    if (key.first == key.second) continue;
    for (int i = g.start[e]; i < g.start[e + 1]; ++i) listed.push_back(g.side[i]);
  }
  std::sort(listed.begin(), listed.end());
  d.free_edge.reserve(listed.size());
  for (int side : listed) d.free_edge.push_back(side / 3 + 1);
}

// Overlap and Inter hold exactly the pairs a volume mesher's pre-check
// refuses; NearTri the pairs that do not meet but come within the near
// limit, with no corner at a common point. Boxes grown by the near limit
// find both kinds in one search.
void find_pair_defects(const surface_view& s, const thresholds& limits, run_monitor& monitor,
                       defects& d) {
  const checks::triangle_soup soup(s.mesh);
  const int n = soup.count();
  std::vector<double> near(static_cast<std::size_t>(n));
  std::vector<char> usable(static_cast<std::size_t>(n));
  // A ball around each triangle (centred at its centroid): two triangles
  // whose balls are farther apart than the near limit cannot be near, which
  // spares the distance computation for most neighbours of neighbours.
  std::vector<vec3> centre(static_cast<std::size_t>(n));
  std::vector<double> radius(static_cast<std::size_t>(n));
  for (int t = 0; t < n; ++t) {
    usable[t] = !soup.degenerate(t);
    near[t] = near_limit(s, limits, t);
    const geometry::triangle c = soup.corners(t);
    centre[t] = geometry::scaled(geometry::add(geometry::add(c[0], c[1]), c[2]), 1.0 / 3);
    double r = 0;
    for (const vec3& p : c) r = std::max(r, geometry::norm(geometry::sub(p, centre[t])));
    radius[t] = r;
  }
  std::vector<std::pair<int, int>> overlap, inter, near_tri;
  const auto poll = [&] {
    if (!monitor.poll()) throw run_interrupted{};
  };
  checks::for_each_candidate_pair(soup, usable, near, poll, [&](int t, int u) {
    switch (checks::judge(soup, t, u)) {
      case checks::contact::overlap:
        overlap.emplace_back(t, u);
        return;
      case checks::contact::crossing:
        inter.emplace_back(t, u);
        return;
      case checks::contact::none:
        break;
    }
    const double limit = std::min(near[t], near[u]);
    // The balls' gap is a lower bound of the triangles' distance; the
    // factor keeps rounding from ever ruling out a near pair.
    const double gap = geometry::norm(geometry::sub(centre[t], centre[u])) - radius[t] - radius[u];
    if (gap > limit * (1 + 1e-9) + 1e-12 * (radius[t] + radius[u])) return;
    if (shared_points(soup, t, u) != 0) return;
    const geometry::triangle ct = soup.corners(t), cu = soup.corners(u);
    if (beyond_a_side(ct, cu, limit) || beyond_a_side(cu, ct, limit)) return;
    if (geometry::triangle_distance(ct, cu) < limit) near_tri.emplace_back(t, u);
  });
  d.overlap = flatten(std::move(overlap));
  d.inter = flatten(std::move(inter));
  d.near_tri = flatten(std::move(near_tri));
}

void find_crossing_edges(const surface_view& s, const thresholds& limits, run_monitor& monitor,
                         defects& d) {
  std::vector<geometry::box> boxes(static_cast<std::size_t>(s.edge_count()));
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
