#include "checks/surface_check.h"

#include "checks/triangle_pairs.h"
#include "core/geometry.h"
#include "core/mesh_store.h"
#include "core/union_find.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mgs {
namespace surface_check {
namespace {

using checks::triangle_soup;
using geometry::vec3;

// Pairs of crossing triangles named in a message; the rest are counted.
constexpr std::size_t pairs_named = 3;
// Edges between two polls of the caller.
constexpr std::size_t poll_interval = 16384;

std::string edge_name(int a, int b) {
  return "edge (" + std::to_string(a) + ", " + std::to_string(b) + ")";
}

std::string point_text(const vec3& p) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.6g, %.6g, %.6g)", p[0], p[1], p[2]);
  return text;
}

std::uint64_t edge_key(int a, int b) {
  if (a > b) std::swap(a, b);
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) |
         static_cast<std::uint32_t>(b);
}
int key_low(std::uint64_t key) { return static_cast<int>(key >> 32); }
int key_high(std::uint64_t key) { return static_cast<int>(key & 0xffffffffu); }

// Every triangle side as (edge key, triangle), sorted, so that the triangles
// around one edge form a run, in a fixed order on every run of the check.
std::vector<std::pair<std::uint64_t, int>> sides_by_edge(const triangle_soup& s) {
  std::vector<std::pair<std::uint64_t, int>> sides;
  sides.reserve(3 * static_cast<std::size_t>(s.count()));
  for (int t = 0; t < s.count(); ++t)
    for (int k = 0; k < 3; ++k)
      sides.emplace_back(edge_key(s.corner(t, k), s.corner(t, (k + 1) % 3)), t);
  std::sort(sides.begin(), sides.end());
  return sides;
}

// Calls f(key, first, last) for each run [first, last) of sides on one edge.
template <class F>
void for_each_edge(const std::vector<std::pair<std::uint64_t, int>>& sides, F&& f) {
  for (std::size_t i = 0; i < sides.size();) {
    std::size_t j = i + 1;
    while (j < sides.size() && sides[j].first == sides[i].first) ++j;
    f(sides[i].first, i, j);
    i = j;
  }
}

// Angles of triangles around edge (a, b), measured from a first triangle,
// turning the right-handed way about the direction from a to b, and decided
// by orientations alone: two triangles are at one angle exactly when they
// lie on each other.
struct edge_ring {
  vec3 pa, pb, first;  // the edge's ends and the first triangle's third corner

  // 0 for angles in [0, pi), 1 for [pi, 2 pi), of a triangle other than
  // the first.
  int half(const vec3& r) const {
    const int o = geometry::orientation(pa, pb, first, r);
    if (o != 0) return o > 0 ? 0 : 1;
    return geometry::coplanar_orientation(pa, pb, first, r) >= 0 ? 0 : 1;
  }
  // Within one half, r comes before w.
  bool before(const vec3& r, const vec3& w) const {
    return geometry::orientation(pa, pb, r, w) > 0;
  }
};

// Around every edge, the triangles are sorted by angle; each gap between two
// neighbours is a wedge of one region of space, joining the sides of those
// two triangles that face it. Joining all wedges gives the connected sheets
// of region boundaries. A region that reaches one edge through two different
// wedges touches itself there: the edge is non-manifold. Two triangles at the
// same angle lie on each other.
std::string check_edges(const triangle_soup& s,
                        const std::vector<std::pair<std::uint64_t, int>>& sides,
                        const std::function<void()>& poll) {
  struct wedge_side {
    int side_a, side_b;  // sides as 2*triangle + (0: normal side, 1: other side)
  };
  struct around {
    vec3 third;
    int tri;
    int toward_increasing;  // side of tri facing increasing angles
    int half;               // of its angle, see edge_ring
  };
  union_find sheets(2 * s.count());
  std::vector<std::pair<std::uint64_t, std::vector<wedge_side>>> wedges_per_edge;
  std::string fault;
  const auto on_each_other = [&](int t, int u, int a, int b) {
    fault = "triangles " + std::to_string(std::min(t, u) + 1) + " and " +
            std::to_string(std::max(t, u) + 1) + " lie on each other along " + edge_name(a, b);
  };
  std::size_t edges = 0;
  std::vector<around> ring;  // reused from edge to edge
  for_each_edge(sides, [&](std::uint64_t key, std::size_t first, std::size_t last) {
    if (!fault.empty()) return;
    if (++edges % poll_interval == 0) poll();
    const int a = key_low(key), b = key_high(key);
    if (last - first == 1) {
      fault = "the surface is not closed: " + edge_name(a, b) + " of triangle " +
              std::to_string(sides[first].second + 1) + " is a free edge";
      return;
    }
    ring.clear();
    for (std::size_t i = first; i < last; ++i) {
      const int t = sides[i].second;
      int third = 0;
      bool runs_a_to_b = false;
      for (int k = 0; k < 3; ++k) {
        if (s.corner(t, k) != a && s.corner(t, k) != b) third = s.corner(t, k);
        if (s.corner(t, k) == a && s.corner(t, (k + 1) % 3) == b) runs_a_to_b = true;
      }
      // A triangle listed a, b, c has its normal along (b - a) x (c - a):
      // the side facing increasing angles is then its normal side.
      ring.push_back({s.point(third), t, runs_a_to_b ? 0 : 1, 0});
    }
    const vec3 pa = s.point(a), pb = s.point(b);
    if (ring.size() == 2) {
      // Two triangles make two wedges in either order; only whether they
      // lie on each other is left to tell.
      if (geometry::folded_over_side(pa, pb, ring[0].third, ring[1].third))
        return on_each_other(ring[0].tri, ring[1].tri, a, b);
      sheets.join(2 * ring[0].tri + ring[0].toward_increasing,
                  2 * ring[1].tri + (1 - ring[1].toward_increasing));
      sheets.join(2 * ring[1].tri + ring[1].toward_increasing,
                  2 * ring[0].tri + (1 - ring[0].toward_increasing));
      return;
    }
    const edge_ring order{pa, pb, ring[0].third};
    for (std::size_t i = 1; i < ring.size(); ++i) ring[i].half = order.half(ring[i].third);
    std::sort(ring.begin() + 1, ring.end(), [&](const around& x, const around& y) {
      return x.half != y.half ? x.half < y.half : order.before(x.third, y.third);
    });
    std::vector<wedge_side> wedges;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const around& lo = ring[i];
      const around& hi = ring[(i + 1) % ring.size()];
      // Within a half turn, a zero orientation is a zero angle between them.
      if (i + 1 < ring.size() && lo.half == hi.half &&
          geometry::orientation(pa, pb, lo.third, hi.third) == 0)
        return on_each_other(lo.tri, hi.tri, a, b);
      // hi faces this wedge with the side facing decreasing angles.
      const wedge_side ws{2 * lo.tri + lo.toward_increasing,
                          2 * hi.tri + (1 - hi.toward_increasing)};
      sheets.join(ws.side_a, ws.side_b);
      wedges.push_back(ws);
    }
    wedges_per_edge.emplace_back(key, std::move(wedges));
  });
  if (!fault.empty()) return fault;
  for (const auto& [key, wedges] : wedges_per_edge) {
    std::vector<int> roots;
    for (const wedge_side& w : wedges) roots.push_back(sheets.find(w.side_a));
    std::sort(roots.begin(), roots.end());
    if (std::adjacent_find(roots.begin(), roots.end()) != roots.end()) {
      return "non-manifold " + edge_name(key_low(key), key_high(key)) + ": it is shared by " +
             std::to_string(wedges.size()) +
             " triangles and one region of space meets itself across it";
    }
  }
  return "";
}

// Two vertices that triangles use, at one point: the surface touches itself
// there, or copies of a vertex were never merged.
std::string check_same_points(const meshgems_mesh_t_& mesh, const triangle_soup& s) {
  const auto nv = static_cast<std::size_t>(mesh.vertices.count);
  std::vector<char> used(nv + 1, 0);
  for (int t = 0; t < s.count(); ++t)
    for (int k = 0; k < 3; ++k) used[static_cast<std::size_t>(s.corner(t, k))] = 1;
  // The first used vertex at each point; the first vertex found at a point
  // already taken names the pair, lowest numbers first.
  std::vector<int> first_at(nv + 1, 0);
  for (int v = 1; v <= static_cast<int>(nv); ++v) {
    if (!used[static_cast<std::size_t>(v)]) continue;
    int& first = first_at[static_cast<std::size_t>(s.same_point(v))];
    if (first == 0) {
      first = v;
      continue;
    }
    return "vertices " + std::to_string(first) + " and " + std::to_string(v) +
           " are at the same point " + point_text(s.point(v)) +
           ": the surface touches itself there or was not merged; run the cleaner (ostrel-mesh "
           "clean) to repair the surface";
  }
  return "";
}

std::string check_intersections(const triangle_soup& s, const std::function<void()>& poll) {
  const auto pairs = checks::meeting_pairs(s, poll);
  if (pairs.empty()) return "";
  std::string text = "the surface intersects itself: " + std::to_string(pairs.size()) +
                     (pairs.size() == 1 ? " pair of triangles crosses or overlaps ("
                                        : " pairs of triangles cross or overlap (");
  for (std::size_t i = 0; i < pairs.size() && i < pairs_named; ++i) {
    const auto& p = pairs[i];
    if (i > 0) text += "; ";
    text += std::to_string(p.t + 1) + " and " + std::to_string(p.u + 1) + " near " +
            point_text(geometry::meeting_point(s.corners(p.t), s.corners(p.u)));
  }
  if (pairs.size() > pairs_named) text += "; ...";
  return text + "); run the cleaner (ostrel-mesh clean) to repair the surface";
}

}  // namespace

std::vector<std::array<int, 2>> crossing_triangles(const meshgems_mesh_t_& mesh,
                                                   const std::function<void()>& poll) {
  const triangle_soup soup(mesh);
  std::vector<std::array<int, 2>> pairs;
  for (const auto& p : checks::meeting_pairs(
           soup, poll ? poll : [] {}))
    pairs.push_back({p.t, p.u});
  return pairs;
}

namespace {

std::string first_fault(const meshgems_mesh_t_& mesh, const std::function<void()>& given_poll,
                        bool crossings) {
  const std::function<void()> poll = given_poll ? given_poll : [] {};
  const int n = mesh.triangles.count;
  if (n <= 0) return "the surface mesh is empty: it has no triangles";
  const int nv = mesh.vertices.count;
  for (int t = 0; t < n; ++t)
    for (int k = 0; k < 3; ++k) {
      const int v = mesh.triangles.vertices[3 * static_cast<std::size_t>(t) + k];
      if (v < 1 || v > nv) {
        return "triangle " + std::to_string(t + 1) + " refers to vertex " + std::to_string(v) +
               ", but the mesh has " + std::to_string(nv) + " vertices";
      }
    }
  for (int e = 0; e < mesh.edges.count; ++e)
    for (int k = 0; k < 2; ++k) {
      const int v = mesh.edges.vertices[2 * static_cast<std::size_t>(e) + k];
      if (v < 1 || v > nv) {
        return "edge " + std::to_string(e + 1) + " refers to vertex " + std::to_string(v) +
               ", but the mesh has " + std::to_string(nv) + " vertices";
      }
    }
  for (int v = 1; v <= nv; ++v) {
    const double* p = &mesh.vertices.xyz[3 * static_cast<std::size_t>(v - 1)];
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
      return "vertex " + std::to_string(v) + " has a coordinate that is not a finite number";
  }
  const triangle_soup s(mesh);
  for (int t = 0; t < n; ++t) {
    const int a = s.corner(t, 0), b = s.corner(t, 1), c = s.corner(t, 2);
    // Named only when at fault: a sound mesh has many triangles.
    const auto name = [&] {
      return "triangle " + std::to_string(t + 1) + " (vertices " + std::to_string(a) + ", " +
             std::to_string(b) + ", " + std::to_string(c) + ")";
    };
    if (a == b || b == c || a == c) return name() + " is degenerate: it repeats a vertex";
    if (s.degenerate(t)) return name() + " is degenerate: its corners lie on one line";
  }
  {
    std::vector<std::pair<std::array<int, 3>, int>> sorted;
    sorted.reserve(static_cast<std::size_t>(n));
    for (int t = 0; t < n; ++t) {
      std::array<int, 3> v{s.corner(t, 0), s.corner(t, 1), s.corner(t, 2)};
      std::sort(v.begin(), v.end());
      sorted.emplace_back(v, t);
    }
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i < sorted.size(); ++i)
      if (sorted[i].first == sorted[i - 1].first) {
        return "triangles " + std::to_string(sorted[i - 1].second + 1) + " and " +
               std::to_string(sorted[i].second + 1) + " are duplicates (same three vertices)";
      }
  }
  poll();
  std::string fault = check_same_points(mesh, s);
  if (!fault.empty()) return fault;
  fault = check_edges(s, sides_by_edge(s), poll);
  if (!fault.empty()) return fault;
  return crossings ? check_intersections(s, poll) : "";
}

}  // namespace

std::string find_fault(const meshgems_mesh_t_& mesh, const std::function<void()>& poll) {
  return first_fault(mesh, poll, true);
}

std::string find_fault_but_crossings(const meshgems_mesh_t_& mesh,
                                     const std::function<void()>& poll) {
  return first_fault(mesh, poll, false);
}

std::vector<int> triangle_components(const meshgems_mesh_t_& mesh, int* count) {
  const triangle_soup s(mesh);
  union_find parts(s.count());
  const auto sides = sides_by_edge(s);
  for_each_edge(sides, [&](std::uint64_t, std::size_t first, std::size_t last) {
    for (std::size_t i = first + 1; i < last; ++i) parts.join(sides[first].second, sides[i].second);
  });
  std::vector<int> component(static_cast<std::size_t>(s.count()), -1);
  std::unordered_map<int, int> numbering;
  for (int t = 0; t < s.count(); ++t) {
    const int root = parts.find(t);
    const auto it = numbering.emplace(root, static_cast<int>(numbering.size())).first;
    component[t] = it->second;
  }
  *count = static_cast<int>(numbering.size());
  return component;
}

bool point_inside(const meshgems_mesh_t_& mesh, const int* triangles, int count,
                  const double p[3]) {
  const triangle_soup s(mesh);
  const vec3 o{p[0], p[1], p[2]};
  if (count <= 0) return false;
  // Each ray is a segment from p to a point beyond every listed triangle.
  geometry::box all = geometry::box::around(o);
  for (int i = 0; i < count; ++i)
    for (const vec3& c : s.corners(triangles[i])) all.extend(c);
  const double reach = 2 * all.diagonal() + 1;
  // A few fixed, irrational-looking directions: if a ray grazes a side, a
  // corner or a triangle's plane, the next one is tried.
  static const double directions[4][3] = {{0.5773, 0.5774, 0.5775},
                                          {-0.3127, 0.8411, 0.4413},
                                          {0.7071, -0.1353, -0.6943},
                                          {-0.2173, -0.6211, 0.7531}};
  bool inside = false;
  for (const auto& dir : directions) {
    const vec3 far = geometry::add_scaled(o, {dir[0], dir[1], dir[2]}, reach);
    int crossings = 0;
    bool grazing = false;
    for (int i = 0; i < count && !grazing; ++i) {
      if (s.degenerate(triangles[i])) continue;  // bounds nothing
      switch (geometry::segment_passage(o, far, s.corners(triangles[i]))) {
        case geometry::passage::through:
          ++crossings;
          break;
        case geometry::passage::grazes:
          grazing = true;
          break;
        case geometry::passage::misses:
          break;
      }
    }
    inside = (crossings % 2) == 1;
    if (!grazing) return inside;
  }
  return inside;
}

}  // namespace surface_check
}  // namespace mgs
