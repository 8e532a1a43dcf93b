// Ray casting through an AABB tree of the surface's triangles.
#include "hybrid/ray_reach.h"

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace mgs {
namespace hybrid {
namespace {

using kernel = CGAL::Simple_cartesian<double>;
using triangle_list = std::vector<kernel::Triangle_3>;
using primitive = CGAL::AABB_triangle_primitive<kernel, triangle_list::const_iterator>;
using tree = CGAL::AABB_tree<CGAL::AABB_traits<kernel, primitive>>;

// Measures how far rays travel before they meet the surface, with a CGAL AABB tree over its
// triangles. Both entry points turn the flat 1-based arrays into a triangle list, build the tree
// on that list, cast one ray per point and pass the hit to hit_distance. Entries start at infinity
// and are overwritten only by a hit. The tree refers to its triangles by iterators into the list,
// so the list must be complete before the tree is built and must outlive it.
double hit_distance(
    const kernel::Point_3& origin,
    const tree::Intersection_and_primitive_id<kernel::Ray_3>::Type::first_type& hit) {
  // The ray and triangle meet in a point in the ordinary case, where the ray crosses the
  // triangle's plane.
  if (const kernel::Point_3* p = boost::get<kernel::Point_3>(&hit))
    return std::sqrt(CGAL::squared_distance(origin, *p));
  // A ray lying in the triangle's plane overlaps it in a segment. The nearer end is where the ray
  // enters: ends at distances 2 and 5 give 2.
  if (const kernel::Segment_3* s = boost::get<kernel::Segment_3>(&hit))
    return std::sqrt(std::min(CGAL::squared_distance(origin, s->source()),
                              CGAL::squared_distance(origin, s->target())));
  return std::numeric_limits<double>::infinity();
}

}  // namespace

std::vector<double> ray_reach_from(const std::vector<double>& origins,
                                   const std::vector<double>& directions,
                                   const std::vector<double>& xyz,
                                   const std::vector<int>& triangles) {
  const std::size_t n = origins.size() / 3, nt = triangles.size() / 3;
  // Infinity is the answer for a point whose ray is skipped or meets nothing.
  std::vector<double> reach(n, std::numeric_limits<double>::infinity());
  triangle_list list;
  list.reserve(nt);
  const auto at = [&](int v) {
    // Vertex numbers start at 1, so vertex 3 begins at xyz[6].
    const double* p = &xyz[3 * static_cast<std::size_t>(v - 1)];
    return kernel::Point_3(p[0], p[1], p[2]);
  };
  for (std::size_t t = 0; t < nt; ++t)
    list.emplace_back(at(triangles[3 * t]), at(triangles[3 * t + 1]), at(triangles[3 * t + 2]));
  if (list.empty()) return reach;
  const tree aabb(list.cbegin(), list.cend());
  for (std::size_t i = 0; i < n; ++i) {
    const kernel::Point_3 origin(origins[3 * i], origins[3 * i + 1], origins[3 * i + 2]);
    const kernel::Vector_3 d(directions[3 * i], directions[3 * i + 1], directions[3 * i + 2]);
    // A zero vector gives no ray to cast, so the entry stays infinite.
    if (d.squared_length() == 0) continue;
    const auto hit = aabb.first_intersection(kernel::Ray_3(origin, d));
    if (hit) reach[i] = hit_distance(origin, hit->first);
  }
  return reach;
}

std::vector<double> ray_reach(const std::vector<double>& xyz, const std::vector<int>& triangles,
                              const std::vector<double>& directions) {
  const std::size_t nv = xyz.size() / 3;
  const std::size_t nt = triangles.size() / 3;
  const auto at = [&](int v) {
    const double* p = &xyz[3 * static_cast<std::size_t>(v - 1)];
    return kernel::Point_3(p[0], p[1], p[2]);
  };
  triangle_list list;
  list.reserve(nt);
  std::vector<char> used(nv, 0);
  for (std::size_t t = 0; t < nt; ++t) {
    const int* v = &triangles[3 * t];
    list.emplace_back(at(v[0]), at(v[1]), at(v[2]));
    for (int k = 0; k < 3; ++k) used[static_cast<std::size_t>(v[k] - 1)] = 1;
  }
  std::vector<double> reach(nv, std::numeric_limits<double>::infinity());
  if (list.empty()) return reach;
  const tree aabb(list.cbegin(), list.cend());
  for (std::size_t v = 0; v < nv; ++v) {
    // A vertex without triangles is not on the surface; its entry stays infinite.
    if (used[v] == 0) continue;
    const int vertex = static_cast<int>(v + 1);
    const kernel::Point_3 origin(xyz[3 * v], xyz[3 * v + 1], xyz[3 * v + 2]);
    const kernel::Vector_3 d(directions[3 * v], directions[3 * v + 1], directions[3 * v + 2]);
    if (d.squared_length() == 0) continue;
    // The triangles around the vertex touch the ray at its origin.
    const auto incident = [&](triangle_list::const_iterator id) {
      // The list was filled in input order, so the iterator's offset from the start is the
      // triangle's index in `triangles`.
      const int* c = &triangles[3 * static_cast<std::size_t>(id - list.cbegin())];
      return c[0] == vertex || c[1] == vertex || c[2] == vertex;
    };
    // Triangles for which `incident` returns true are skipped; without it the triangles at the
    // vertex would give a distance of 0.
    const auto hit = aabb.first_intersection(kernel::Ray_3(origin, d), incident);
    if (hit) reach[v] = hit_distance(origin, hit->first);
  }
  return reach;
}

}  // namespace hybrid
}  // namespace mgs
