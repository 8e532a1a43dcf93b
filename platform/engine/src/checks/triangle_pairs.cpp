#include "checks/triangle_pairs.h"

#include "checks/candidate_pairs.h"
#include "core/mesh_store.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

namespace mgs {
namespace checks {
namespace {

using geometry::triangle;
using geometry::vec3;

// Corner k of u lies in t's plane, for all three corners.
bool coplanar(const triangle& t, const triangle& u) {
  for (const vec3& p : u)
    if (geometry::orientation(t[0], t[1], t[2], p) != 0) return false;
  return true;
}

// Triangles known to meet: over an area when they are coplanar and their
// interiors overlap, otherwise along a line or at a point.
contact kind_of_meeting(const triangle& t, const triangle& u) {
  return coplanar(t, u) && geometry::coplanar_interiors_overlap(t, u) ? contact::overlap
                                                                      : contact::crossing;
}

}  // namespace

triangle_soup::triangle_soup(const meshgems_mesh_t_& mesh)
    : triangle_soup(mesh.triangles.vertices.data(), mesh.triangles.count, mesh.vertices.xyz.data(),
                    mesh.vertices.count) {}

triangle_soup::triangle_soup(const int* corners, int count, const double* xyz, int vertex_count)
    : corners_(corners),
      xyz_(xyz),
      count_(count),
      same_point_(static_cast<std::size_t>(vertex_count)) {
  // Vertices sorted by position bring the ones at one point together; in a
  // run of equal positions the lowest number stands for all of them.
  const int n = vertex_count;
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 1);
  const auto position = [&](int v) {
    const double* p = xyz_ + 3 * static_cast<std::size_t>(v - 1);
    return std::array<double, 3>{p[0], p[1], p[2]};
  };
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    const auto pa = position(a), pb = position(b);
    return pa != pb ? pa < pb : a < b;
  });
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i;
    const auto here = position(order[i]);
    while (j < order.size() && position(order[j]) == here) ++j;
    for (std::size_t k = i; k < j; ++k)
      same_point_[static_cast<std::size_t>(order[k] - 1)] = order[i];
    i = j;
  }
}

bool triangle_soup::degenerate(int t) const { return geometry::degenerate(corners(t)); }

geometry::box triangle_soup::box_of(int t, double margin) const {
  return geometry::box::around(corners(t)).grown(margin);
}

contact judge(const triangle_soup& soup, int t, int u) {
  std::array<int, 3> a{}, b{};
  for (int k = 0; k < 3; ++k) {
    a[k] = soup.same_point(soup.corner(t, k));
    b[k] = soup.same_point(soup.corner(u, k));
  }
  // Shared corners, as positions k in t and m in u.
  int shared = 0, tk = 0, um = 0;
  for (int k = 0; k < 3; ++k)
    for (int m = 0; m < 3; ++m)
      if (a[k] == b[m]) {
        ++shared;
        tk = k;
        um = m;
      }
  const triangle pt = soup.corners(t), pu = soup.corners(u);
  switch (shared) {
    case 0: {
      const vec3 between = geometry::scaled(
          geometry::add(geometry::add(geometry::add(pt[0], pt[1]), geometry::add(pt[2], pu[0])),
                        geometry::add(pu[1], pu[2])),
          1.0 / 6.0);
      if (geometry::plainly_apart(pt, pu, between)) return contact::none;
      return geometry::triangles_meet(pt, pu) ? kind_of_meeting(pt, pu) : contact::none;
    }
    case 1: {
      // Sharing a corner, they meet elsewhere exactly when the side of one
      // facing away from that corner meets the other triangle.
      const vec3& p = pt[(tk + 1) % 3];
      const vec3& q = pt[(tk + 2) % 3];
      const vec3& r = pu[(um + 1) % 3];
      const vec3& w = pu[(um + 2) % 3];
      if (geometry::plainly_apart(pt, pu, pt[tk])) return contact::none;
      if (!geometry::segment_meets_triangle(p, q, pu) &&
          !geometry::segment_meets_triangle(r, w, pt))
        return contact::none;
      return kind_of_meeting(pt, pu);
    }
    case 2: {
      // Sharing a side, they meet only there unless their third corners lie
      // in one plane with it, on the same side: folded onto each other.
      int third_t = 0, third_u = 0;
      for (int k = 0; k < 3; ++k) {
        if (a[k] != b[0] && a[k] != b[1] && a[k] != b[2]) third_t = k;
        if (b[k] != a[0] && b[k] != a[1] && b[k] != a[2]) third_u = k;
      }
      const bool folded = geometry::folded_over_side(pt[(third_t + 1) % 3], pt[(third_t + 2) % 3],
                                                     pt[third_t], pu[third_u]);
      return folded ? contact::overlap : contact::none;
    }
    default:
      return contact::overlap;  // the same three points
  }
}

std::vector<meeting_pair> meeting_pairs(const triangle_soup& soup,
                                        const std::function<void()>& poll) {
  std::vector<char> usable(static_cast<std::size_t>(soup.count()));
  for (int t = 0; t < soup.count(); ++t) usable[t] = !soup.degenerate(t);
  std::vector<meeting_pair> found;
  for_each_candidate_pair(soup, usable, {}, poll, [&](int t, int u) {
    const contact kind = judge(soup, t, u);
    if (kind != contact::none) found.push_back({t, u, kind});
  });
  std::sort(found.begin(), found.end(), [](const meeting_pair& x, const meeting_pair& y) {
    return x.t != y.t ? x.t < y.t : x.u < y.u;
  });
  return found;
}

}  // namespace checks
}  // namespace mgs
