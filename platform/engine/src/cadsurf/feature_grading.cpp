#include "cadsurf/feature_grading.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace mgs {
namespace cadsurf {
namespace {

double distance(const point3& a, const point3& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// The points of an edge whose segments are shorter than `target`, each with
// the mean length of the segments beside it.
void small_points(const edge_points& p, const vertex_table& vertices, double target,
                  std::vector<graded_point>& out) {
  const std::size_t n = p.vertex.size();
  const auto at = [&](std::size_t k) {
    return vertices.xyz[static_cast<std::size_t>(p.vertex[k] - 1)];
  };
  for (std::size_t k = 0; k < n; ++k) {
    double sum = 0;
    int count = 0;
    if (k > 0) {
      sum += distance(at(k - 1), at(k));
      ++count;
    }
    if (k + 1 < n) {
      sum += distance(at(k), at(k + 1));
      ++count;
    }
    // The nodes of a pole are all on one point and have no length.
    if (count > 0 && sum > 0 && sum / count < target) out.push_back({at(k), sum / count});
  }
}

}  // namespace

std::map<int, std::vector<graded_point>> feature_limits(
    const cad::description& d, const std::map<int, std::vector<int>>& faces_of_edges,
    const std::map<int, edge_points>& points, const vertex_table& vertices, double target,
    double gradation) {
  const double grow = gradation - 1;
  // The small points of each edge, then the edges of each face.
  std::map<int, std::vector<graded_point>> small;
  for (const auto& [id, p] : points) small_points(p, vertices, target, small[id]);
  std::map<int, std::set<int>> edges_of_face;
  for (const auto& [edge, faces] : faces_of_edges)
    for (const int f : faces) edges_of_face[f].insert(edge);
  std::map<int, std::vector<graded_point>> limits;
  for (const auto& entry : points) {
    const int id = entry.first;
    const edge_points& p = entry.second;
    if (d.edges.at(id).degenerate) continue;
    const auto users = faces_of_edges.find(id);
    if (users == faces_of_edges.end()) continue;
    // The edge's longest segment: a point asking for no less than it is
    // no limit.
    const std::size_t n = p.vertex.size();
    const auto at = [&](std::size_t k) {
      return vertices.xyz[static_cast<std::size_t>(p.vertex[k] - 1)];
    };
    double longest = 0;
    point3 lo = at(0), hi = at(0);
    for (std::size_t k = 0; k + 1 < n; ++k) {
      longest = std::max(longest, distance(at(k), at(k + 1)));
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], at(k + 1)[c]);
        hi[c] = std::max(hi[c], at(k + 1)[c]);
      }
    }
    // A point farther from the box around the edge's points than its size
    // can grow to the longest segment asks for nothing.
    const auto box_gap = [&](const point3& x) {
      double sum = 0;
      for (int c = 0; c < 3; ++c) {
        const double out = std::max({lo[c] - x[c], 0.0, x[c] - hi[c]});
        sum += out * out;
      }
      return std::sqrt(sum);
    };
    std::set<int> others;
    for (const int f : users->second)
      for (const int e : edges_of_face[f])
        if (e != id) others.insert(e);
    std::vector<graded_point> near;
    for (const int e : others)
      for (const graded_point& g : small[e]) {
        if (g.size + grow * box_gap(g.xyz) >= 0.9 * longest) continue;
        // The size asked at the edge's nearest point, measured to its
        // points and the middles of its segments: a feature shows in the
        // sizes only where it asks for less than the segments there.
        bool asks = false;
        for (std::size_t k = 0; k + 1 < n && !asks; ++k) {
          const point3 a = at(k), b = at(k + 1);
          const point3 mid{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
          const double here = distance(a, b);
          const double gap =
              std::min({distance(g.xyz, a), distance(g.xyz, b), distance(g.xyz, mid)});
          asks = g.size + grow * gap < 0.9 * here;
        }
        if (asks) near.push_back(g);
      }
    if (!near.empty()) limits[id] = std::move(near);
  }
  return limits;
}

}  // namespace cadsurf
}  // namespace mgs
