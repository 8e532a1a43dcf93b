/*
 * Generates test surfaces, copies surfaces between plain arrays and MeshGems meshes, and scores a
 * result surface against the input it came from. The plain arrays count from 0 and the engine from
 * 1, so read_surface and make_mesh shift vertex indices as they copy. measure bins the input
 * triangles in a grid, then looks up the input triangle closest to each result triangle's centroid
 * to compare orientation and tag. The same lookups supply the distance figure, and edge counting
 * decides whether volumes can be compared. describe turns the finished report into text.
 */
#include "support/surface_quality.h"

#include <meshgems/mesh.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace surface_test {
namespace {

using vec3 = std::array<double, 3>;
vec3 sub(const vec3& a, const vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
vec3 add(const vec3& a, const vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
vec3 scale(const vec3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double dot(const vec3& a, const vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
vec3 cross(const vec3& a, const vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const vec3& a) { return std::sqrt(dot(a, a)); }
vec3 vertex(const plain_surface& s, int i) {
  return {s.xyz[3 * static_cast<std::size_t>(i)], s.xyz[3 * static_cast<std::size_t>(i) + 1],
          s.xyz[3 * static_cast<std::size_t>(i) + 2]};
}
std::array<vec3, 3> corners(const plain_surface& s, int t) {
  // t and the stored vertex indices are used unchecked, so both must be in range and count from 0.
  const int* v = &s.triangles[3 * static_cast<std::size_t>(t)];
  return {vertex(s, v[0]), vertex(s, v[1]), vertex(s, v[2])};
}

// Closest point of triangle abc to p (the region tests of Ericson,
// Real-Time Collision Detection, 5.1.5).
vec3 closest_on_triangle(const vec3& p, const vec3& a, const vec3& b, const vec3& c) {
  const vec3 ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
  const double d1 = dot(ab, ap), d2 = dot(ac, ap);
  // d1 and d2 are the projections of ap on the two sides leaving a. When neither is positive, p
  // lies behind a, and a itself is the closest point.
  if (d1 <= 0 && d2 <= 0) return a;
  const vec3 bp = sub(p, b);
  const double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  // vc, vb and va are the unscaled barycentric weights of c, b and a. A weight that is not
  // positive puts the projection of p on or beyond the opposite side, so the answer may lie on
  // that side.
  const double vc = d1 * d4 - d3 * d2;
  // d1 - d3 is the squared length of ab, so the quotient is the position along ab. With a =
  // (0,0,0), b = (1,0,0), c = (0,1,0) and p = (0.5,-1,0), d1 = 0.5, d3 = -0.5 and vc = -1, which
  // gives 0.5 and the point (0.5,0,0).
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return add(a, scale(ab, d1 / (d1 - d3)));
  const vec3 cp = sub(p, c);
  const double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return add(a, scale(ac, d2 / (d2 - d6)));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
    return add(b, scale(sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))));
  }
  // The corner and side regions have been ruled out, so p projects inside. Dividing by the sum
  // makes the three weights add up to 1, and the weight of a is implied by starting from a.
  const double denom = 1.0 / (va + vb + vc);
  return add(a, add(scale(ab, vb * denom), scale(ac, vc * denom)));
}

// Input triangles binned by bounding box in a uniform grid; a query scans
// rings of cells outwards until no closer triangle can remain.
class triangle_grid {
 public:
  // Takes the bounding box first, then the cell size, then the cell counts, and bins the triangles
  // last, because index and bin read those earlier values. The surface needs at least one vertex,
  // and it must outlive the grid, which keeps a reference to it.
  explicit triangle_grid(const plain_surface& s) : s_(s) {
    lo_ = hi_ = vertex(s, 0);
    for (int i = 1; i < s.vertex_count(); ++i) {
      const vec3 p = vertex(s, i);
      for (int k = 0; k < 3; ++k) {
        lo_[k] = std::min(lo_[k], p[k]);
        hi_[k] = std::max(hi_[k], p[k]);
      }
    }
    // Cells about twice the mean side: a few triangles each on a surface.
    double sides = 0.0;
    for (int t = 0; t < s.triangle_count(); ++t) {
      const auto c = corners(s, t);
      sides += norm(sub(c[1], c[0])) + norm(sub(c[2], c[1])) + norm(sub(c[0], c[2]));
    }
    const double diag = norm(sub(hi_, lo_));
    // The diag / 512 term limits an axis to about 513 cells when the triangles are tiny compared
    // with the box. The 1e-12 term keeps the later divisions by cell_ valid when the box has no
    // extent.
    cell_ = std::max({2.0 * sides / (3.0 * std::max(1, s.triangle_count())), diag / 512.0, 1e-12});
    for (int k = 0; k < 3; ++k) {
      // The extra cell holds the remainder of the extent: 1.0 with cells of 0.3 gives 3 + 1 = 4.
      n_[k] = std::max(1, static_cast<int>((hi_[k] - lo_[k]) / cell_) + 1);
    }
    // The cast on the first factor makes the whole product std::size_t, so it does not overflow
    // int.
    bins_.resize(static_cast<std::size_t>(n_[0]) * n_[1] * n_[2]);
    for (int t = 0; t < s.triangle_count(); ++t) {
      const auto c = corners(s, t);
      std::array<int, 3> a{}, b{};
      for (int k = 0; k < 3; ++k) {
        a[k] = index(std::min({c[0][k], c[1][k], c[2][k]}), k);
        b[k] = index(std::max({c[0][k], c[1][k], c[2][k]}), k);
      }
      // A triangle goes into each cell its bounding box touches. The cell holding its closest
      // point to a query is therefore among them, which the early stop in closest relies on.
      for (int x = a[0]; x <= b[0]; ++x)
        for (int y = a[1]; y <= b[1]; ++y)
          for (int z = a[2]; z <= b[2]; ++z) bins_[bin(x, y, z)].push_back(t);
    }
  }

  // Closest input triangle to p and the distance to it.
  std::pair<int, double> closest(const vec3& p) const {
    std::array<int, 3> c{};
    // A point outside the box starts from the nearest border cell, because index clamps.
    for (int k = 0; k < 3; ++k) c[k] = index(p[k], k);
    int best = -1;
    double best_d = 1e300;
    // The start cell is inside the grid, so this many rings reach the remotest cell from whichever
    // start.
    const int max_ring = std::max({n_[0], n_[1], n_[2]});
    // A cell in ring r may be as near as r - 1 cells, since p can lie right at the border of its
    // own cell. With cells of 0.5 and a best distance of 0.4, rings 0 and 1 are scanned and the
    // search stops at ring 2, because 0.4 < 0.5.
    for (int ring = 0; ring <= max_ring; ++ring) {
      // Everything beyond this ring is at least (ring) cells away.
      if (best >= 0 && best_d < (ring - 1) * cell_) break;
      for (int x = c[0] - ring; x <= c[0] + ring; ++x)
        for (int y = c[1] - ring; y <= c[1] + ring; ++y)
          for (int z = c[2] - ring; z <= c[2] + ring; ++z) {
            // Keeps just the shell of the cube; its inner cells were scanned in earlier rings.
            if (std::max({std::abs(x - c[0]), std::abs(y - c[1]), std::abs(z - c[2])}) != ring)
              continue;
            // Near the border a ring reaches outside the grid, where bin would give a wrong or
            // out-of-range position.
            if (x < 0 || y < 0 || z < 0 || x >= n_[0] || y >= n_[1] || z >= n_[2]) continue;
            for (int t : bins_[bin(x, y, z)]) {
              const auto k = corners(s_, t);
              const double d = norm(sub(p, closest_on_triangle(p, k[0], k[1], k[2])));
              // The strict comparison keeps the first triangle found when several are equally
              // close, for example at a shared edge. The tag comparison in measure then depends on
              // the scan order.
              if (d < best_d) {
                best_d = d;
                best = t;
              }
            }
          }
    }
    // The index is -1 when no triangle was found, and the distance is then still 1e300.
    return {best, best_d};
  }

  double diagonal() const { return norm(sub(hi_, lo_)); }

 private:
  int index(double x, int k) const {
    // Clamping puts the box's upper face and points outside the box in the end cells. With lo 0,
    // cells of 0.3 and 4 cells, 0.95 gives 3, -0.2 gives 0 and 5 gives 16, clamped to 3.
    return std::clamp(static_cast<int>((x - lo_[k]) / cell_), 0, n_[k] - 1);
  }
  std::size_t bin(int x, int y, int z) const {
    // z runs fastest. With 2 x 3 x 4 cells, (1,2,3) gives (1 * 3 + 2) * 4 + 3 = 23, the last of 24
    // bins.
    return (static_cast<std::size_t>(x) * n_[1] + y) * n_[2] + z;
  }
  const plain_surface& s_;
  vec3 lo_{}, hi_{};
  double cell_ = 1.0;
  std::array<int, 3> n_{};
  std::vector<std::vector<int>> bins_;
};

// Adds the signed volumes of the tetrahedra joining each triangle to the origin. On a closed
// surface the parts outside it cancel, so the sum does not depend on where the origin is; outward
// normals make it positive.
double signed_volume(const plain_surface& s) {
  double v = 0.0;
  for (int t = 0; t < s.triangle_count(); ++t) {
    const auto c = corners(s, t);
    v += dot(c[0], cross(c[1], c[2])) / 6.0;
  }
  return v;
}

bool is_closed(const plain_surface& s) {
  std::map<std::pair<int, int>, int> uses;
  for (int t = 0; t < s.triangle_count(); ++t) {
    for (int k = 0; k < 3; ++k) {
      const int a = s.triangles[3 * t + k];
      const int b = s.triangles[3 * t + (k + 1) % 3];
      // The smaller index comes first, so the two directions of an edge share one counter.
      // Consistent orientation is therefore not checked, only the count of triangles.
      ++uses[{std::min(a, b), std::max(a, b)}];
    }
  }
  return std::all_of(uses.begin(), uses.end(), [](const auto& u) { return u.second == 2; });
}

}  // namespace

// Copies vertices, triangles and edges with their properties, and leaves the mesh to the caller.
// Status codes are dropped; the counts start at 0, so one that is not filled in gives empty
// arrays.
plain_surface read_surface(meshgems_mesh_t_* mesh) {
  plain_surface s;
  int nv = 0, nt = 0, ne = 0;
  (void)meshgems_mesh_get_vertex_count(mesh, &nv);
  (void)meshgems_mesh_get_triangle_count(mesh, &nt);
  (void)meshgems_mesh_get_edge_count(mesh, &ne);
  s.xyz.resize(3 * static_cast<std::size_t>(nv));
  s.vertex_required.resize(static_cast<std::size_t>(nv));
  s.vertex_corner.resize(static_cast<std::size_t>(nv));
  for (int i = 1; i <= nv; ++i) {
    (void)meshgems_mesh_get_vertex_coordinates(mesh, i, &s.xyz[3 * (i - 1)]);
    (void)meshgems_mesh_get_vertex_required_property(mesh, i, &s.vertex_required[i - 1]);
    (void)meshgems_mesh_get_vertex_corner_property(mesh, i, &s.vertex_corner[i - 1]);
  }
  s.triangles.resize(3 * static_cast<std::size_t>(nt));
  s.triangle_tag.resize(static_cast<std::size_t>(nt));
  s.triangle_required.resize(static_cast<std::size_t>(nt));
  for (int i = 1; i <= nt; ++i) {
    int v[3] = {0, 0, 0};
    (void)meshgems_mesh_get_triangle_vertices(mesh, i, v);
    for (int k = 0; k < 3; ++k) s.triangles[3 * (i - 1) + k] = v[k] - 1;
    (void)meshgems_mesh_get_triangle_tag(mesh, i, &s.triangle_tag[i - 1]);
    (void)meshgems_mesh_get_triangle_required_property(mesh, i, &s.triangle_required[i - 1]);
  }
  s.edges.resize(2 * static_cast<std::size_t>(ne));
  s.edge_tag.resize(static_cast<std::size_t>(ne));
  s.edge_required.resize(static_cast<std::size_t>(ne));
  s.edge_ridge.resize(static_cast<std::size_t>(ne));
  for (int i = 1; i <= ne; ++i) {
    int v[2] = {0, 0};
    (void)meshgems_mesh_get_edge_vertices(mesh, i, v);
    s.edges[2 * (i - 1)] = v[0] - 1;
    s.edges[2 * (i - 1) + 1] = v[1] - 1;
    (void)meshgems_mesh_get_edge_tag(mesh, i, &s.edge_tag[i - 1]);
    (void)meshgems_mesh_get_edge_required_property(mesh, i, &s.edge_required[i - 1]);
    (void)meshgems_mesh_get_edge_ridge_property(mesh, i, &s.edge_ridge[i - 1]);
  }
  return s;
}

// Sets each count before the items it numbers. Status codes are dropped, so a null return reports
// just a failure to create the mesh.
meshgems_mesh_t_* make_mesh(meshgems_context_t_* context, const plain_surface& s) {
  meshgems_mesh_t_* mesh = meshgems_mesh_new_in_memory(context);
  if (mesh == nullptr) return nullptr;
  (void)meshgems_mesh_set_vertex_count(mesh, s.vertex_count());
  for (int i = 1; i <= s.vertex_count(); ++i) {
    (void)meshgems_mesh_set_vertex_coordinates(mesh, i, &s.xyz[3 * (i - 1)]);
    // An empty property array means the property is not set at all. A non-empty one must have an
    // entry for each item, since it is indexed without a check; the triangle and edge properties
    // below follow the same rule.
    if (!s.vertex_required.empty()) {
      (void)meshgems_mesh_set_vertex_required_property(mesh, i, s.vertex_required[i - 1]);
    }
    if (!s.vertex_corner.empty()) {
      (void)meshgems_mesh_set_vertex_corner_property(mesh, i, s.vertex_corner[i - 1]);
    }
  }
  (void)meshgems_mesh_set_triangle_count(mesh, s.triangle_count());
  for (int i = 1; i <= s.triangle_count(); ++i) {
    const int v[3] = {s.triangles[3 * (i - 1)] + 1, s.triangles[3 * (i - 1) + 1] + 1,
                      s.triangles[3 * (i - 1) + 2] + 1};
    (void)meshgems_mesh_set_triangle_vertices(mesh, i, v);
    if (!s.triangle_tag.empty())
      (void)meshgems_mesh_set_triangle_tag(mesh, i, &s.triangle_tag[i - 1]);
    if (!s.triangle_required.empty()) {
      (void)meshgems_mesh_set_triangle_required_property(mesh, i, s.triangle_required[i - 1]);
    }
  }
  (void)meshgems_mesh_set_edge_count(mesh, s.edge_count());
  for (int i = 1; i <= s.edge_count(); ++i) {
    const int v[2] = {s.edges[2 * (i - 1)] + 1, s.edges[2 * (i - 1) + 1] + 1};
    (void)meshgems_mesh_set_edge_vertices(mesh, i, v);
    if (!s.edge_tag.empty()) (void)meshgems_mesh_set_edge_tag(mesh, i, &s.edge_tag[i - 1]);
    if (!s.edge_required.empty()) {
      (void)meshgems_mesh_set_edge_required_property(mesh, i, s.edge_required[i - 1]);
    }
    if (!s.edge_ridge.empty())
      (void)meshgems_mesh_set_edge_ridge_property(mesh, i, s.edge_ridge[i - 1]);
  }
  return mesh;
}

// Draws three random numbers per vertex in a fixed order (u, v, radius), so the same arguments
// repeat the same surface with a given standard library. Adding or reordering draws would change
// the surfaces existing seeds produce.
plain_surface noisy_torus(int nu, int nv, double jitter, double noise, unsigned seed) {
  constexpr double big = 1.0, small = 0.4;
  const double two_pi = 2.0 * std::acos(-1.0);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  plain_surface s;
  for (int i = 0; i < nu; ++i) {
    for (int j = 0; j < nv; ++j) {
      // jitter is counted in grid steps: 0.25 with nu = 40 shifts u by at most 0.25 * 2 pi / 40,
      // about 0.039 radians.
      const double u = two_pi * (i + jitter * unit(random)) / nu;
      const double v = two_pi * (j + jitter * unit(random)) / nv;
      // A noise of 0.1 gives radii from 0.36 to 0.44.
      const double r = small * (1.0 + noise * unit(random));
      s.xyz.push_back((big + r * std::cos(v)) * std::cos(u));
      s.xyz.push_back((big + r * std::cos(v)) * std::sin(u));
      s.xyz.push_back(r * std::sin(v));
    }
  }
  // Follows the order in which the vertices were pushed and wraps both ways, which closes the
  // seams. With nu = 4 and nv = 3, id(4, 2) is 2, a vertex of the first row. Each direction needs
  // at least three points, or different edges would join the same two vertices.
  auto id = [&](int i, int j) { return ((i + nu) % nu) * nv + (j + nv) % nv; };
  for (int i = 0; i < nu; ++i) {
    for (int j = 0; j < nv; ++j) {
      // Outward normals: (u, v) runs counter-clockwise seen from outside.
      const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
      s.triangles.insert(s.triangles.end(), {a, b, c, a, c, d});
    }
  }
  s.triangle_tag.assign(static_cast<std::size_t>(s.triangle_count()), 1);
  s.triangle_required.assign(static_cast<std::size_t>(s.triangle_count()), 0);
  s.vertex_required.assign(static_cast<std::size_t>(s.vertex_count()), 0);
  s.vertex_corner.assign(static_cast<std::size_t>(s.vertex_count()), 0);
  return s;
}

// Visits the faces one after another while a shared lattice map merges their borders. This gives
// 6n² + 2 vertices and 12n² triangles, 26 and 48 for n = 2; n must be at least 1.
plain_surface tagged_cube(int n) {
  plain_surface s;
  std::map<std::array<int, 3>, int> index;  // lattice point -> vertex
  // Integer keys let neighbouring faces find the same vertex exactly. Separate copies along the
  // cube's edges would leave the surface open for is_closed.
  auto vertex_at = [&](std::array<int, 3> p) {
    const auto found = index.find(p);
    if (found != index.end()) return found->second;
    const int id = s.vertex_count();
    index.emplace(p, id);
    for (int k = 0; k < 3; ++k) s.xyz.push_back(static_cast<double>(p[k]) / n);
    return id;
  };
  // Face f: fixed axis, side, and two running axes ordered so that the
  // normal points outwards.
  struct face_frame {
    int axis, side, u, v;
  };
  // The normal direction is the u axis cross the v axis. The first row runs z then y, and z cross
  // y is -x, outwards for the side x = 0.
  const face_frame frames[6] = {{0, 0, 2, 1}, {0, 1, 1, 2}, {1, 0, 0, 2},
                                {1, 1, 2, 0}, {2, 0, 1, 0}, {2, 1, 0, 1}};
  for (int f = 0; f < 6; ++f) {
    const face_frame& fr = frames[f];
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        auto at = [&](int a, int b) {
          std::array<int, 3> p{};
          p[fr.axis] = fr.side * n;
          p[fr.u] = a;
          p[fr.v] = b;
          return vertex_at(p);
        };
        const int a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
        if ((i + j) % 2 == 0) {
          s.triangles.insert(s.triangles.end(), {a, b, c, a, c, d});
        } else {
          // Uses the other diagonal, b to d, with the same winding as the branch above.
          s.triangles.insert(s.triangles.end(), {a, b, d, b, c, d});
        }
        s.triangle_tag.insert(s.triangle_tag.end(), {f + 1, f + 1});
      }
    }
  }
  // Corner and required flags are 0 and no edges are listed, so the sharp features show in the
  // geometry and the tags alone.
  s.vertex_required.assign(static_cast<std::size_t>(s.vertex_count()), 0);
  s.vertex_corner.assign(static_cast<std::size_t>(s.vertex_count()), 0);
  s.triangle_required.assign(static_cast<std::size_t>(s.triangle_count()), 0);
  return s;
}

// Returns a report of zeros apart from the triangle count when either surface has no triangles,
// which also keeps the grid and the averages from working on nothing.
quality_report measure(const plain_surface& result, const plain_surface& input) {
  quality_report r;
  r.triangles = result.triangle_count();
  if (r.triangles == 0 || input.triangle_count() == 0) return r;
  const double rad_to_deg = 180.0 / std::acos(-1.0);
  const triangle_grid grid(input);
  // The surface's own normal where a point lies: the mean of the
  // area-weighted vertex normals of the input triangle there. A sliver's
  // own normal says little about the surface, so it is not used.
  std::vector<vec3> vertex_normal(static_cast<std::size_t>(input.vertex_count()), vec3{0, 0, 0});
  for (int t = 0; t < input.triangle_count(); ++t) {
    const auto k = corners(input, t);
    // The cross product is left unnormalised: its length is twice the area, so large triangles
    // dominate the sum at a vertex.
    const vec3 n = cross(sub(k[1], k[0]), sub(k[2], k[0]));
    for (int j = 0; j < 3; ++j) {
      vec3& m = vertex_normal[static_cast<std::size_t>(input.triangles[3 * t + j])];
      m = add(m, n);
    }
  }
  double sum_q = 0.0, sum_len = 0.0;
  r.min_quality = 1.0;
  r.min_angle = 180.0;
  double worst_distance = 0.0;
  // Each call also raises worst_distance, so calling it matters even where the returned triangle
  // is ignored.
  auto sample = [&](const vec3& p) {
    const auto hit = grid.closest(p);
    worst_distance = std::max(worst_distance, hit.second);
    return hit.first;
  };
  for (int t = 0; t < r.triangles; ++t) {
    const auto c = corners(result, t);
    const vec3 n = cross(sub(c[1], c[0]), sub(c[2], c[0]));
    double sides = 0.0;
    for (int k = 0; k < 3; ++k) {
      const vec3 e = sub(c[(k + 1) % 3], c[k]);
      sides += dot(e, e);
      sum_len += norm(e);
      const vec3 e1 = sub(c[(k + 1) % 3], c[k]), e2 = sub(c[(k + 2) % 3], c[k]);
      const double l = norm(e1) * norm(e2);
      // Rounding can push the cosine slightly past 1, where acos gives NaN. A corner with a
      // zero-length side counts as 0 degrees, so collapsed triangles show up in min_angle.
      const double angle =
          l > 0 ? std::acos(std::clamp(dot(e1, e2) / l, -1.0, 1.0)) * rad_to_deg : 0.0;
      r.min_angle = std::min(r.min_angle, angle);
      r.max_angle = std::max(r.max_angle, angle);
    }
    // norm(n) is twice the area, hence the factor 2 in place of 4. An equilateral triangle of side
    // 1 gives 2 * 1.732 * 0.866 / 3 = 1, and a right triangle with legs of 1 gives 3.464 / 4 =
    // 0.866.
    const double q = sides > 0 ? 2.0 * std::sqrt(3.0) * norm(n) / sides : 0.0;
    sum_q += q;
    r.min_quality = std::min(r.min_quality, q);
    const vec3 centroid = scale(add(add(c[0], c[1]), c[2]), 1.0 / 3.0);
    const int where = sample(centroid);
    if (where >= 0) {
      vec3 surface_normal{0, 0, 0};
      for (int j = 0; j < 3; ++j) {
        const vec3& m = vertex_normal[static_cast<std::size_t>(input.triangles[3 * where + j])];
        const double l = norm(m);
        // Unit length gives the three vertices equal say, and a vertex whose normals cancel is
        // left out to avoid dividing by zero. The sum needs no scaling, as just the sign of the
        // dot product is used.
        if (l > 0) surface_normal = add(surface_normal, scale(m, 1.0 / l));
      }
      if (dot(n, surface_normal) < 0.0) ++r.inverted;
      // A surface without tags reads as tag 0, so comparing it with one tagged 1 counts each
      // matched triangle as a change.
      const int tag_in = input.triangle_tag.empty() ? 0 : input.triangle_tag[where];
      const int tag_out = result.triangle_tag.empty() ? 0 : result.triangle_tag[t];
      if (tag_in != tag_out) ++r.tag_changes;
    }
  }
  // Centroids alone would miss vertices that stand off the input.
  for (int v = 0; v < result.vertex_count(); ++v) sample(vertex(result, v));
  r.mean_quality = sum_q / r.triangles;
  // An edge shared by two triangles is added twice, and the divisor counts it twice as well.
  r.mean_edge_length = sum_len / (3.0 * r.triangles);
  r.hausdorff = worst_distance / grid.diagonal();
  r.closed = is_closed(result);
  if (r.closed && is_closed(input)) {
    const double v_in = signed_volume(input);
    // The volumes keep their sign, so a result turned inside out is not hidden: 2 becoming -2
    // gives 4 / 2 = 2.
    if (v_in != 0.0) r.volume_change = std::fabs(signed_volume(result) - v_in) / std::fabs(v_in);
  }
  return r;
}

std::string describe(const quality_report& r) {
  char text[512];
  std::snprintf(text, sizeof text,
                "triangles %d, quality min %.4f mean %.4f, angles %.2f..%.2f deg, mean edge %.5g, "
                "hausdorff %.3e of diagonal, volume change %.3e, closed %s, inverted %d, "
                "tag changes %d",
                r.triangles, r.min_quality, r.mean_quality, r.min_angle, r.max_angle,
                r.mean_edge_length, r.hausdorff, r.volume_change, r.closed ? "yes" : "no",
                r.inverted, r.tag_changes);
  return text;
}

}  // namespace surface_test
