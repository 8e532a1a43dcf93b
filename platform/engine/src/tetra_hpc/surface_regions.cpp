// Cuts space along the surface: every triangle has two sides, and around
// each edge the sides that face one another across an empty wedge belong to
// the same region. The sides so joined form closed shells; a shell enclosing
// its region (positive volume seen from the region) is a region's outer
// shell, the others are cavities of the region around them or the outside.
#include "tetra_hpc/surface_regions.h"

#include "core/geometry.h"
#include "core/mesh_store.h"
#include "tetra_hpc/hxt_job.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace mgs {
namespace tetra_hpc {
namespace {

using geometry::cross;
using geometry::dot;
using geometry::norm;
using geometry::sub;
using geometry::vec3;

// The solid angle of triangle abc seen from the origin, signed by the
// triangle's orientation (its normal pointing away from the origin gives a
// positive angle), in steradians.
double solid_angle(const vec3& a, const vec3& b, const vec3& c) {
  const double la = norm(a), lb = norm(b), lc = norm(c);
  const double above = dot(a, cross(b, c));
  const double below = la * lb * lc + dot(a, b) * lc + dot(a, c) * lb + dot(b, c) * la;
  return 2.0 * std::atan2(above, below);
}

class disjoint_sets {
 public:
  explicit disjoint_sets(std::size_t n) : parent_(n) {
    std::iota(parent_.begin(), parent_.end(), std::size_t{0});
  }
  std::size_t find(std::size_t x) {
    while (parent_[x] != x) x = parent_[x] = parent_[parent_[x]];
    return x;
  }
  void join(std::size_t a, std::size_t b) {
    a = find(a);
    b = find(b);
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }

 private:
  std::vector<std::size_t> parent_;
};

struct surface {
  const meshgems_mesh_t_& mesh;
  int count() const { return mesh.triangles.count; }
  int corner(int t, int k) const {
    return mesh.triangles.vertices[3 * static_cast<std::size_t>(t) + k];
  }
  vec3 point(int v) const {  // v is 1-based
    const double* p = &mesh.vertices.xyz[3 * static_cast<std::size_t>(v - 1)];
    return {p[0], p[1], p[2]};
  }
};

// One use of an edge by a triangle: the edge's vertices (smaller index
// first), the triangle, and whether the triangle runs from the smaller to
// the larger index.
struct edge_use {
  int low, high, triangle;
  bool forward;
};

// Side 2 * t is in front of triangle t (where its normal points), 2 * t + 1
// behind it. Around an edge, the triangles are sorted by angle about the
// edge's axis (low to high vertex); the wedge between two neighbours in
// that order joins the side of one facing the larger angles with the side
// of the next facing the smaller ones. A triangle running low to high has
// its normal along axis x (its third vertex), which points to larger angles.
void join_sides_around_edges(const surface& s, disjoint_sets& sides) {
  std::vector<edge_use> uses;
  uses.reserve(3 * static_cast<std::size_t>(s.count()));
  for (int t = 0; t < s.count(); ++t)
    for (int k = 0; k < 3; ++k) {
      const int a = s.corner(t, k), b = s.corner(t, (k + 1) % 3);
      uses.push_back({std::min(a, b), std::max(a, b), t, a < b});
    }
  std::sort(uses.begin(), uses.end(), [](const edge_use& x, const edge_use& y) {
    return x.low != y.low ? x.low < y.low : x.high < y.high;
  });
  std::vector<std::pair<double, const edge_use*>> around;
  for (std::size_t i = 0; i < uses.size();) {
    std::size_t j = i;
    while (j < uses.size() && uses[j].low == uses[i].low && uses[j].high == uses[i].high) ++j;
    const vec3 a = s.point(uses[i].low), b = s.point(uses[i].high);
    const vec3 axis = sub(b, a);
    const double length2 = dot(axis, axis);
    around.clear();
    vec3 x{}, y{};
    for (std::size_t k = i; k < j; ++k) {
      const edge_use& u = uses[k];
      int third = 0;
      for (int c = 0; c < 3; ++c) {
        const int v = s.corner(u.triangle, c);
        if (v != u.low && v != u.high) third = v;
      }
      const vec3 d = sub(s.point(third), a);
      const double along = dot(d, axis) / length2;
      const vec3 across{d[0] - along * axis[0], d[1] - along * axis[1], d[2] - along * axis[2]};
      if (k == i) {
        x = across;
        y = cross(axis, x);
      }
      around.emplace_back(std::atan2(dot(across, y), dot(across, x)), &u);
    }
    std::sort(around.begin(), around.end(),
              [](const auto& p, const auto& q) { return p.first < q.first; });
    for (std::size_t k = 0; k < around.size(); ++k) {
      const edge_use& here = *around[k].second;
      const edge_use& next = *around[(k + 1) % around.size()].second;
      const std::size_t facing_larger =
          2 * static_cast<std::size_t>(here.triangle) + (here.forward ? 0 : 1);
      const std::size_t facing_smaller =
          2 * static_cast<std::size_t>(next.triangle) + (next.forward ? 1 : 0);
      sides.join(facing_larger, facing_smaller);
    }
    i = j;
  }
}

struct shell {
  std::vector<int> triangles;  // 0-based
  std::vector<bool> facing;    // per triangle: true when the region lies in front of it
  double volume = 0;           // seen from its region: > 0 when the shell encloses it
  long first_side = -1;
  std::array<double, 6> box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
};

// True when p lies inside the shell enclosing its region: the shell's
// triangles, each turned to face away from the region, wind once around the
// points inside and not at all around those outside. The sum of solid
// angles has no blind direction, unlike a ray, and is off by little except
// right at the surface.
bool inside(const surface& s, const shell& outer, const vec3& p) {
  double total = 0;
  for (std::size_t i = 0; i < outer.triangles.size(); ++i) {
    const int t = outer.triangles[i];
    const vec3 a = sub(s.point(s.corner(t, 0)), p), b = sub(s.point(s.corner(t, 1)), p),
               c = sub(s.point(s.corner(t, 2)), p);
    total += outer.facing[i] ? -solid_angle(a, b, c) : solid_angle(a, b, c);
  }
  return total > 2.0 * std::acos(-1.0);  // more than half of 4 pi
}

}  // namespace

std::string find_regions(const meshgems_mesh_t_& mesh, hxt_input& in, std::vector<long>& first_side,
                         std::vector<double>& volume) {
  const surface s{mesh};
  const std::size_t n = static_cast<std::size_t>(s.count());
  disjoint_sets sides(2 * n);
  join_sides_around_edges(s, sides);

  // Volumes are taken about the surface's first vertex, to keep the
  // products small where the surface lies far from the origin.
  const vec3 origin = s.point(s.corner(0, 0));
  std::vector<int> shell_of(2 * n, -1);
  std::vector<shell> shells;
  for (std::size_t side = 0; side < 2 * n; ++side) {
    const std::size_t root = sides.find(side);
    if (shell_of[root] < 0) {
      shell_of[root] = static_cast<int>(shells.size());
      shells.emplace_back();
    }
    shell_of[side] = shell_of[root];
    shell& sh = shells[static_cast<std::size_t>(shell_of[side])];
    const int t = static_cast<int>(side / 2);
    sh.triangles.push_back(t);
    sh.facing.push_back(side % 2 == 0);
    if (sh.first_side < 0) sh.first_side = static_cast<long>(side);
    const vec3 a = sub(s.point(s.corner(t, 0)), origin), b = sub(s.point(s.corner(t, 1)), origin),
               c = sub(s.point(s.corner(t, 2)), origin);
    // The region behind a triangle sees its normal pointing away from it.
    const double v = dot(a, cross(b, c)) / 6.0;
    sh.volume += side % 2 == 1 ? v : -v;
    for (const vec3* p : {&a, &b, &c})
      for (int k = 0; k < 3; ++k) {
        sh.box[k] = std::min(sh.box[k], (*p)[k]);
        sh.box[3 + k] = std::max(sh.box[3 + k], (*p)[k]);
      }
  }
  for (std::size_t t = 0; t < n; ++t)
    if (shell_of[2 * t] == shell_of[2 * t + 1])
      return "triangle " + std::to_string(t + 1) +
             " has the same region on both sides: a surface ending inside a volume cannot be "
             "meshed";

  // Each cavity belongs to the smallest enclosing shell that has it inside:
  // tested with a triangle of the cavity that is not on that shell.
  std::vector<int> outer_of(shells.size(), -1);
  std::vector<std::vector<int>> cavities(shells.size());
  for (std::size_t c = 0; c < shells.size(); ++c) {
    if (shells[c].volume > 0) continue;
    const shell& cavity = shells[c];
    int best = -1;
    for (std::size_t o = 0; o < shells.size(); ++o) {
      const shell& outer = shells[o];
      if (outer.volume <= 0) continue;
      if (best >= 0 && outer.volume >= shells[static_cast<std::size_t>(best)].volume) continue;
      bool boxed = true;
      for (int k = 0; k < 3; ++k)
        boxed = boxed && outer.box[k] <= cavity.box[k] && cavity.box[3 + k] <= outer.box[3 + k];
      if (!boxed) continue;
      int probe = -1;
      for (const int t : cavity.triangles)
        if (shell_of[2 * static_cast<std::size_t>(t)] != static_cast<int>(o) &&
            shell_of[2 * static_cast<std::size_t>(t) + 1] != static_cast<int>(o)) {
          probe = t;
          break;
        }
      if (probe < 0) continue;
      vec3 centre{0, 0, 0};
      for (int k = 0; k < 3; ++k) {
        const vec3 p = s.point(s.corner(probe, k));
        for (int d = 0; d < 3; ++d) centre[d] += p[d] / 3.0;
      }
      if (inside(s, outer, centre)) best = static_cast<int>(o);
    }
    if (best >= 0) cavities[static_cast<std::size_t>(best)].push_back(static_cast<int>(c));
  }

  // Regions in the order of the first triangle side each touches.
  struct region {
    long first;
    std::vector<int> shells;  // outer first
    double volume;
  };
  std::vector<region> regions;
  for (std::size_t o = 0; o < shells.size(); ++o) {
    if (shells[o].volume <= 0) continue;
    region r{shells[o].first_side, {static_cast<int>(o)}, shells[o].volume};
    for (const int c : cavities[o]) {
      r.shells.push_back(c);
      r.first = std::min(r.first, shells[static_cast<std::size_t>(c)].first_side);
      r.volume += shells[static_cast<std::size_t>(c)].volume;
    }
    regions.push_back(std::move(r));
  }
  if (regions.empty()) return "the surface encloses no volume";
  std::sort(regions.begin(), regions.end(),
            [](const region& x, const region& y) { return x.first < y.first; });

  in.shell_start.assign(1, 0);
  in.shell_triangles.clear();
  in.region_start.assign(1, 0);
  first_side.clear();
  volume.clear();
  for (const region& r : regions) {
    for (const int sh : r.shells) {
      const auto& triangles = shells[static_cast<std::size_t>(sh)].triangles;
      in.shell_triangles.insert(in.shell_triangles.end(), triangles.begin(), triangles.end());
      in.shell_start.push_back(static_cast<int>(in.shell_triangles.size()));
    }
    in.region_start.push_back(static_cast<int>(in.shell_start.size()) - 1);
    first_side.push_back(r.first);
    volume.push_back(r.volume);
  }
  return "";
}

}  // namespace tetra_hpc
}  // namespace mgs
