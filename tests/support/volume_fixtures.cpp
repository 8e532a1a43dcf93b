/*
 * Builds each test surface by joining closed boxes, spheres and tori into one triangle list, and
 * pairs it with the number of regions and the volume a mesh of it must have. A shell is turned,
 * shifted or reversed while it is still a surface of its own, because those steps act on every
 * vertex or triangle they are given. Only then is it appended, and where two boxes must share a
 * wall, welding comes last.
 */
#include "support/volume_fixtures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace ostrel_test {
namespace {

surface box(double x0, double y0, double z0, double x1, double y1, double z1, int n,
            int first_tag) {
  const double lo[3] = {x0, y0, z0}, hi[3] = {x1, y1, z1};
  return box_surface(lo, hi, n, first_tag);
}

// Exchanging two corners reverses a triangle's winding and so its normal; vertices and tags stay
// as they are.
void flip(surface& s) {
  for (std::size_t t = 0; t + 2 < s.triangles.size(); t += 3)
    std::swap(s.triangles[t + 1], s.triangles[t + 2]);
}

// Signed volume enclosed by a surface whose normals point out of it.
double signed_volume(const surface& s) {
  double sum = 0;
  for (int t = 0; t < s.triangle_count(); ++t) {
    const double* a = &s.xyz[3 * static_cast<std::size_t>(s.triangles[3 * t] - 1)];
    const double* b = &s.xyz[3 * static_cast<std::size_t>(s.triangles[3 * t + 1] - 1)];
    const double* c = &s.xyz[3 * static_cast<std::size_t>(s.triangles[3 * t + 2] - 1)];
    // Six times the signed volume of the tetrahedron from the origin to this triangle. Parts
    // outside the solid cancel only if the surface is closed.
    sum += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
           a[2] * (b[0] * c[1] - b[1] * c[0]);
  }
  return sum / 6.0;
}

}  // namespace

void weld(surface& s) {
  // Positions must match exactly, with no tolerance, so shells to be welded need identical
  // coordinates along their common face.
  std::map<std::array<double, 3>, int> index;
  std::vector<int> to(static_cast<std::size_t>(s.vertex_count()) + 1, 0);
  std::vector<double> xyz;
  for (int v = 1; v <= s.vertex_count(); ++v) {
    const std::array<double, 3> p{s.xyz[3 * (v - 1)], s.xyz[3 * (v - 1) + 1],
                                  s.xyz[3 * (v - 1) + 2]};
    const auto [it, fresh] = index.emplace(p, static_cast<int>(xyz.size() / 3) + 1);
    if (fresh) xyz.insert(xyz.end(), p.begin(), p.end());
    to[v] = it->second;
  }
  std::map<std::array<int, 3>, int> seen;
  std::vector<int> triangles, tags;
  for (int t = 0; t < s.triangle_count(); ++t) {
    std::array<int, 3> key{to[s.triangles[3 * t]], to[s.triangles[3 * t + 1]],
                           to[s.triangles[3 * t + 2]]};
    // Sorted corners make the key blind to winding; the first triangle found keeps its own winding
    // and tag.
    std::sort(key.begin(), key.end());
    if (!seen.emplace(key, t).second) continue;
    triangles.insert(triangles.end(), {to[s.triangles[3 * t]], to[s.triangles[3 * t + 1]],
                                       to[s.triangles[3 * t + 2]]});
    tags.push_back(s.tags[t]);
  }
  s.xyz = std::move(xyz);
  s.triangles = std::move(triangles);
  s.tags = std::move(tags);
}

volume_fixture two_disjoint_cubes() {
  surface s = box(0, 0, 0, 1, 1, 1, 3, 1);
  append_surface(s, box(2, 0, 0, 3, 1, 1, 3, 11));
  return {"two_disjoint_cubes", std::move(s), 2, 2.0};
}

volume_fixture interlinked_tori() {
  constexpr double R = 1.0, r = 0.25;
  surface s = torus_surface(R, r, 48, 24, 1);
  surface second = torus_surface(R, r, 48, 24, 2);
  // A quarter turn about x, then a shift by R along x: the second core
  // circle passes through the first one's centre, and the two cores stay R
  // apart everywhere.
  for (std::size_t v = 0; v + 2 < second.xyz.size(); v += 3) {
    const double y = second.xyz[v + 1], z = second.xyz[v + 2];
    second.xyz[v] += R;
    // (y, z) becomes (-z, y), a rotation and not a mirror image, so normals still point outward.
    // With the shift, (0, 1, 0) goes to (1, 0, 1).
    second.xyz[v + 1] = -z;
    second.xyz[v + 2] = y;
  }
  append_surface(s, second);
  // The faceted tori enclose a little less than 2 pi^2 R r^2 each; their own
  // divergence volume is exact for the triangles.
  const double volume = signed_volume(s);
  return {"interlinked_tori", std::move(s), 2, volume};
}

volume_fixture shell_inside_shell() {
  surface s = box(-1, -1, -1, 1, 1, 1, 4, 1);
  surface cavity = sphere_surface(0.5, 2, 7);
  flip(cavity);
  append_surface(s, cavity);
  // The ball counts as a region too, so the total is the whole cube, 2 x 2 x 2 = 8.
  return {"shell_inside_shell", std::move(s), 2, 8.0};
}

volume_fixture box_with_internal_wall() {
  surface s = box(0, 0, 0, 1, 1, 1, 3, 1);
  append_surface(s, box(1, 0, 0, 2, 1, 1, 3, 11));
  // Of the two copies of the wall at x = 1, the first box's stays, with tag 2.
  weld(s);
  return {"box_with_internal_wall", std::move(s), 2, 2.0};
}

volume_fixture thin_slab() {
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 0.01};
  const int n[3] = {10, 10, 1};
  return {"thin_slab", box_surface(lo, hi, n, 1), 1, 0.01};
}

std::vector<volume_fixture> sound_volume_fixtures() {
  std::vector<volume_fixture> all;
  all.push_back(two_disjoint_cubes());
  all.push_back(interlinked_tori());
  all.push_back(shell_inside_shell());
  all.push_back(box_with_internal_wall());
  all.push_back(thin_slab());
  return all;
}

surface overlapping_cubes() {
  surface s = box(0, 0, 0, 1, 1, 1, 1, 1);
  // The cubes share the region from 0.5 to 1 on each axis.
  append_surface(s, box(0.5, 0.5, 0.5, 1.5, 1.5, 1.5, 1, 7));
  return s;
}

}  // namespace ostrel_test
