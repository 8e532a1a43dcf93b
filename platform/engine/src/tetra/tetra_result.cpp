// The tetrahedral mesher's result: the proof it passes before the session
// takes it, the warning about its worst tetrahedron, and the engine mesh
// lent from it.
#include "tetra/tetra_result.h"

#include "core/geometry.h"
#include "core/volume_proof.h"
#include "tetra/tetra_session.h"
#include "tetra/tetra_settings.h"
#include "tetra/volume_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace mgs {
namespace tetra {
namespace {

using geometry::cross;
using geometry::dot;
// a - b
inline vec3 minus(const vec3& a, const vec3& b) { return geometry::sub(a, b); }

// Radius-edge ratio of a tetrahedron: its circumradius over its shortest
// edge, both in the mesh's length unit, so the ratio has none; the regular
// tetrahedron has sqrt(6)/4 = 0.61, and a flat one has no bound (returned
// as a huge value).
double radius_edge_ratio(const vec3 p[4]) {
  const vec3 a = minus(p[1], p[0]), b = minus(p[2], p[0]), c = minus(p[3], p[0]);
  const double det = 2.0 * dot(a, cross(b, c));
  double shortest = distance(p[0], p[1]);
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) shortest = std::min(shortest, distance(p[i], p[j]));
  if (det == 0 || shortest == 0) return 1e30;
  const vec3 bc = cross(b, c), ca = cross(c, a), ab = cross(a, b);
  vec3 centre{};
  for (int k = 0; k < 3; ++k)
    centre[k] = (dot(a, a) * bc[k] + dot(b, b) * ca[k] + dot(c, c) * ab[k]) / det;
  return std::sqrt(dot(centre, centre)) / shortest;
}

// Smallest of the six dihedral angles of a tetrahedron, in degrees (the
// regular tetrahedron's are all 70.53; a flat one has 0).
double smallest_dihedral(const vec3 p[4]) {
  static const int edges[6][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}, {0, 3, 1, 2},
                                  {1, 2, 0, 3}, {1, 3, 0, 2}, {2, 3, 0, 1}};
  // The smallest angle has the largest cosine: one arc cosine per tetrahedron.
  double largest_cosine = -1.0;
  for (const auto& e : edges) {
    const vec3 axis = minus(p[e[1]], p[e[0]]);
    const vec3 n1 = cross(axis, minus(p[e[2]], p[e[0]]));
    const vec3 n2 = cross(axis, minus(p[e[3]], p[e[0]]));
    const double l = std::sqrt(dot(n1, n1) * dot(n2, n2));
    if (l == 0) return 0.0;
    largest_cosine = std::max(largest_cosine, std::min(1.0, dot(n1, n2) / l));
  }
  return std::acos(largest_cosine) * 180.0 / M_PI;
}

std::string number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", x);
  return text;
}

std::string where(const volume_mesh& vol, std::size_t t) {
  vec3 centre{};
  for (int k = 0; k < 4; ++k) {
    const vec3 p = point(vol.xyz, vol.tetrahedra[4 * t + k]);
    for (int c = 0; c < 3; ++c) centre[c] += p[c] / 4;
  }
  return "tetrahedron " + std::to_string(t + 1) + ", near (" + number(centre[0]) + ", " +
         number(centre[1]) + ", " + number(centre[2]) + ")";
}

}  // namespace

std::string prove(const volume_mesh& vol, const meshgems_mesh_t_& ref, const settings& st) {
  proof::volume_result r;
  r.xyz = vol.xyz.data();
  r.vertex_count = static_cast<int>(vol.xyz.size() / 3);
  r.tetrahedra = vol.tetrahedra.data();
  r.tetrahedron_tags = vol.tetrahedron_tags.data();
  r.tetrahedron_count = static_cast<int>(vol.tetrahedra.size() / 4);
  r.triangles = vol.triangles.data();
  r.triangle_count = static_cast<int>(vol.triangles.size() / 3);
  r.triangle_parents = vol.triangle_parents.data();
  // The result's triangles carry their reference triangle's tag.
  std::vector<int> tags(vol.triangle_parents.size(), 0);
  for (std::size_t f = 0; f < tags.size(); ++f) {
    const int parent = vol.triangle_parents[f];
    if (parent >= 1 && parent <= ref.triangles.count) tags[f] = ref.triangles.tag[parent - 1];
  }
  r.triangle_tags = tags.data();
  proof::input_surface in;
  in.xyz = ref.vertices.xyz.data();
  in.vertex_count = ref.vertices.count;
  in.triangles = ref.triangles.vertices.data();
  in.tags = ref.triangles.tag.data();
  in.triangle_count = ref.triangles.count;
  proof::options opt;
  opt.boundary_may_change = !st.keep_boundary;
  opt.boundary_recovered = vol.reached != stage::delaunay;
  // Regions outside the main shell are dropped with their triangles.
  opt.all_input_kept = !st.main_only;
  return proof::check(r, in, opt);
}

std::string quality_warning(const volume_mesh& vol, const settings& st) {
  // Far outside: four times the ratio asked, a quarter of the angle asked.
  // Closer misses are TetGen's ordinary slack near a kept boundary.
  const double ratio_limit = 4.0 * st.ratio;
  const double dihedral_limit = st.dihedral / 4.0;
  double worst_ratio = 0, worst_angle = 180;
  std::size_t ratio_at = 0, angle_at = 0;
  long bad = 0;
  const std::size_t count = vol.tetrahedra.size() / 4;
  for (std::size_t t = 0; t < count; ++t) {
    vec3 p[4];
    for (int k = 0; k < 4; ++k) p[k] = point(vol.xyz, vol.tetrahedra[4 * t + k]);
    const double ratio = radius_edge_ratio(p);
    const double angle = smallest_dihedral(p);
    if (ratio > ratio_limit || angle < dihedral_limit) ++bad;
    if (ratio > worst_ratio) worst_ratio = ratio, ratio_at = t;
    if (angle < worst_angle) worst_angle = angle, angle_at = t;
  }
  if (bad == 0) return "";
  std::string text = std::to_string(bad) + (bad == 1 ? " tetrahedron is" : " tetrahedra are") +
                     " far from the quality asked: ";
  if (worst_ratio > ratio_limit)
    text += "the worst radius-edge ratio is " + number(worst_ratio) + " (at " +
            where(vol, ratio_at) + ") where radius_edge_ratio=" + number(st.ratio) + " was asked";
  if (worst_angle < dihedral_limit) {
    if (worst_ratio > ratio_limit) text += "; ";
    text += "the smallest dihedral angle is " + number(worst_angle) + " degrees (at " +
            where(vol, angle_at) + ") where min_dihedral_angle=" + number(st.dihedral) +
            " was asked";
  }
  if (st.keep_boundary)
    text +=
        ". The input surface is kept exactly and forces them: set boundary_may_change=yes to let "
        "the mesher split it, or improve the surface first (surfopt or adapt)";
  else
    text += ". The input surface forces them: improve it first (surfopt or adapt)";
  return text;
}

std::vector<int> kept_vertices(const volume_mesh& vol, int* used) {
  // Vertices no element uses (outside the volume, or left by TetGen) are
  // dropped; the others keep their order.
  const int nv = static_cast<int>(vol.xyz.size() / 3);
  std::vector<int> renumber(static_cast<std::size_t>(nv) + 1, 0);
  for (const int v : vol.tetrahedra) renumber[v] = 1;
  for (const int v : vol.triangles) renumber[v] = 1;
  for (const int v : vol.edges) renumber[v] = 1;
  *used = 0;
  for (int v = 1; v <= nv; ++v)
    if (renumber[v] != 0) renumber[v] = ++*used;
  return renumber;
}

meshgems_mesh_t_* make_result(meshgems_tetra_session_t_& s) {
  const volume_mesh& vol = s.volume;
  const int nv = static_cast<int>(vol.xyz.size() / 3);
  int used = 0;
  const std::vector<int> renumber = kept_vertices(vol, &used);

  meshgems_mesh_t_* m = new_mesh(s.base.context);
  m->vertices.resize(used);
  const meshgems_mesh_t_& ref = s.reference;
  for (int v = 1; v <= nv; ++v) {
    const int to = renumber[v];
    if (to == 0) continue;
    for (int c = 0; c < 3; ++c) m->vertices.xyz[3 * (to - 1) + c] = vol.xyz[3 * (v - 1) + c];
    if (v <= ref.vertices.count) {
      m->vertices.tag[to - 1] = ref.vertices.tag[v - 1];
      m->vertices.required.set(to - 1, ref.vertices.required[v - 1]);
      m->vertices.corner.set(to - 1, ref.vertices.corner[v - 1]);
    }
  }
  auto fill = [&](element_block& block, const std::vector<int>& vertices, int nodes) {
    block.resize(static_cast<int>(vertices.size() / nodes));
    for (std::size_t i = 0; i < vertices.size(); ++i) block.vertices[i] = renumber[vertices[i]];
  };
  fill(m->tetrahedra, vol.tetrahedra, 4);
  std::copy(vol.tetrahedron_tags.begin(), vol.tetrahedron_tags.end(), m->tetrahedra.tag.begin());
  fill(m->triangles, vol.triangles, 3);
  for (std::size_t f = 0; f < vol.triangle_parents.size(); ++f) {
    const int parent = vol.triangle_parents[f];
    if (parent >= 1 && parent <= ref.triangles.count)
      m->triangles.tag[f] = ref.triangles.tag[parent - 1];
  }
  fill(m->edges, vol.edges, 2);
  std::copy(vol.edge_tags.begin(), vol.edge_tags.end(), m->edges.tag.begin());
  for (const subdomain& sd : vol.subdomains) m->subdomains.push_back(sd.description);
  return m;
}

}  // namespace tetra
}  // namespace mgs
