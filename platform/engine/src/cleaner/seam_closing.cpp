// Closing T-junctions and narrow cracks: free sides that pass by a free vertex
// of another patch are split at it.
#include "cleaner/surface_repair.h"

#include "core/engine.h"

#include <CGAL/Box_intersection_d/Box_with_info_d.h>
#include <CGAL/box_intersection_d.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace mgs {
namespace cleaner {
namespace {

using geometry::vec3;
using box3 = CGAL::Box_intersection_d::Box_with_info_d<double, 3, std::size_t>;

struct free_side {
  int triangle;
  int k;  // the side runs from corner k to corner k+1
};

struct split_point {
  double t;  // position along the side, 0 at its start, 1 at its end
  int vertex;
};

box3 box_of(const vec3& lo, const vec3& hi, std::size_t info) {
  double l[3] = {lo[0], lo[1], lo[2]}, h[3] = {hi[0], hi[1], hi[2]};
  return box3(l, h, info);
}

// One round: each triangle has at most one of its free sides split, so the
// fan that replaces it is well formed; sides left over wait for the next.
int one_round(editable_surface& soup, double tolerance) {
  // Every side as (lower vertex, higher vertex, triangle, k), sorted: a side
  // that appears once is free.
  struct side_use {
    int a, b, triangle, k;
    bool operator<(const side_use& o) const { return a != o.a ? a < o.a : b < o.b; }
  };
  std::vector<side_use> uses;
  uses.reserve(3 * soup.triangles.size());
  for (std::size_t t = 0; t < soup.triangles.size(); ++t)
    for (int k = 0; k < 3; ++k) {
      const int a = soup.triangles[t][k], b = soup.triangles[t][(k + 1) % 3];
      uses.push_back({std::min(a, b), std::max(a, b), static_cast<int>(t), k});
    }
  std::sort(uses.begin(), uses.end());
  std::vector<free_side> sides;
  std::vector<int> vertices;
  for (std::size_t i = 0; i < uses.size();) {
    std::size_t j = i + 1;
    while (j < uses.size() && uses[j].a == uses[i].a && uses[j].b == uses[i].b) ++j;
    if (j == i + 1) {
      sides.push_back({uses[i].triangle, uses[i].k});
      vertices.push_back(uses[i].a);
      vertices.push_back(uses[i].b);
    }
    i = j;
  }
  if (sides.empty()) return 0;
  std::sort(vertices.begin(), vertices.end());
  vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());

  const auto ends = [&](const free_side& s) {
    const auto& tri = soup.triangles[static_cast<std::size_t>(s.triangle)];
    return std::make_pair(tri[s.k], tri[(s.k + 1) % 3]);
  };
  std::vector<box3> side_boxes, vertex_boxes;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    const auto [a, b] = ends(sides[i]);
    geometry::box bb = geometry::box::around(soup.points[a]);
    bb.extend(soup.points[b]);
    bb = bb.grown(tolerance);
    side_boxes.push_back(box_of(bb.lo, bb.hi, i));
  }
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const vec3& p = soup.points[vertices[i]];
    vertex_boxes.push_back(box_of(p, p, i));
  }
  std::vector<std::vector<split_point>> splits(sides.size());
  CGAL::box_intersection_d(
      side_boxes.begin(), side_boxes.end(), vertex_boxes.begin(), vertex_boxes.end(),
      [&](const box3& side_box, const box3& vertex_box) {
        const free_side& s = sides[side_box.info()];
        const int v = vertices[vertex_box.info()];
        const auto [a, b] = ends(s);
        if (v == a || v == b) return;
        const vec3 &pa = soup.points[a], &pb = soup.points[b], &pv = soup.points[v];
        const vec3 d = geometry::sub(pb, pa);
        const double length2 = geometry::squared_norm(d);
        if (length2 == 0) return;
        const double t = geometry::dot(geometry::sub(pv, pa), d) / length2;
        if (t <= 0 || t >= 1) return;
        // A vertex this near an end is a duplicate of it, which merging joins.
        if (geometry::norm(geometry::sub(pv, pa)) <= tolerance ||
            geometry::norm(geometry::sub(pv, pb)) <= tolerance)
          return;
        if (geometry::norm(geometry::sub(pv, geometry::add_scaled(pa, d, t))) > tolerance) return;
        splits[side_box.info()].push_back({t, v});
      });

  std::vector<char> split_already(soup.triangles.size(), 0);
  int inserted = 0;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    auto& points = splits[i];
    const free_side& s = sides[i];
    if (points.empty() || split_already[static_cast<std::size_t>(s.triangle)]) continue;
    split_already[static_cast<std::size_t>(s.triangle)] = 1;
    std::sort(points.begin(), points.end(),
              [](const split_point& x, const split_point& y) { return x.t < y.t; });
    points.erase(std::unique(points.begin(), points.end(),
                             [](const split_point& x, const split_point& y) {
                               return x.vertex == y.vertex;
                             }),
                 points.end());
    const auto tri = soup.triangles[static_cast<std::size_t>(s.triangle)];
    const int a = tri[s.k], b = tri[(s.k + 1) % 3], c = tri[(s.k + 2) % 3];
    const int tag = soup.tags[static_cast<std::size_t>(s.triangle)];
    // A fan from the opposite corner, in the triangle's own orientation.
    int from = a;
    bool first = true;
    for (const split_point& p : points) {
      const std::array<int, 3> piece{from, p.vertex, c};
      if (first) {
        soup.triangles[static_cast<std::size_t>(s.triangle)] = piece;
        first = false;
      } else {
        soup.triangles.push_back(piece);
        soup.tags.push_back(tag);
      }
      from = p.vertex;
      ++inserted;
    }
    soup.triangles.push_back({from, b, c});
    soup.tags.push_back(tag);
  }
  return inserted;
}

}  // namespace

int close_t_junctions(editable_surface& soup, double tolerance, run_monitor& monitor) {
  int total = 0;
  // Each round splits at least one side; a side split once has no further
  // free vertex strictly inside its pieces from the same set, so rounds end.
  for (int round = 0; round < 16; ++round) {
    if (!monitor.poll()) throw run_interrupted{};
    const int inserted = one_round(soup, tolerance);
    if (inserted == 0) break;
    total += inserted;
  }
  return total;
}

}  // namespace cleaner
}  // namespace mgs
