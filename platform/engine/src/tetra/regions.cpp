/*
 * Finds which tetrahedra border each surface triangle, then turns raw region values into tagged,
 * seeded subdomains, and can discard the regions outside the largest shell. finish_regions is the
 * main path: it takes the borders from triangle_sides, ranks the groups by their first border, and
 * rewrites the mesh's arrays in place when groups are dropped. Vertex numbers are 1-based
 * throughout, while triangle and tetrahedron indices stay 0-based until a description is written.
 * The other two functions stand alone: one only reads a surface, the other only reorders vertices
 * within tetrahedra.
 */
#include "tetra/regions.h"

#include "checks/surface_check.h"
#include "core/exact_orient.h"
#include "tetra/tetra_session.h"
#include "tetra/tetra_settings.h"
#include "tetra/volume_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mgs {
namespace tetra {
namespace {

// The first triangle bordering each group, as 2 * triangle + side (side 0:
// the group lies on the triangle's normal side), or -1 for a group that
// touches no triangle.
std::vector<long> first_borders(const std::vector<std::array<int, 2>>& sides,
                                const std::vector<int>& group, int groups) {
  std::vector<long> first(static_cast<std::size_t>(groups), -1);
  for (std::size_t f = 0; f < sides.size(); ++f)
    for (int side = 0; side < 2; ++side) {
      const int t = sides[f][side];
      if (t < 0) continue;
      long& slot = first[group[t]];
      // Triangle and side share one number that sorts by triangle first: triangle 5 on side 1
      // gives 11, and 11 / 2 = 5 with remainder 1 gives both back.
      const long key = 2 * static_cast<long>(f) + side;
      if (slot < 0 || key < slot) slot = key;
    }
  return first;
}

}  // namespace

// Matches by vertex numbers, not by position: a tetrahedron borders a triangle only when one of
// its faces has the same three vertices, in whatever order.
std::vector<std::array<int, 2>> triangle_sides(const volume_mesh& vol) {
  const std::size_t nt = vol.triangles.size() / 3;
  std::unordered_map<sorted_face, int, sorted_face_hash> index;
  index.reserve(nt * 2);
  for (std::size_t f = 0; f < nt; ++f)
    index.emplace(
        sorted_face({vol.triangles[3 * f], vol.triangles[3 * f + 1], vol.triangles[3 * f + 2]}),
        static_cast<int>(f));
  // Only a face whose three vertices are all on triangles can be one: the
  // others, most of the faces of a volume, need no sorting nor lookup.
  std::vector<char> on_triangle(vol.xyz.size() / 3 + 1, 0);
  for (const int v : vol.triangles) on_triangle[v] = 1;
  std::vector<std::array<int, 2>> sides(nt, {-1, -1});
  const std::size_t ntet = vol.tetrahedra.size() / 4;
  for (std::size_t t = 0; t < ntet; ++t) {
    const int* v = &vol.tetrahedra[4 * t];
    const int touching =
        on_triangle[v[0]] + on_triangle[v[1]] + on_triangle[v[2]] + on_triangle[v[3]];
    // With exactly three corners on triangles, only the face opposite the fourth corner can match,
    // so the loop below makes a single lookup.
    if (touching < 3) continue;
    for (int k = 0; k < 4; ++k) {
      if (touching == 3 && on_triangle[v[k]]) continue;  // that face has the inner vertex
      const auto it =
          index.find(sorted_face({v[tet_faces[k][0]], v[tet_faces[k][1]], v[tet_faces[k][2]]}));
      if (it == index.end()) continue;
      const int f = it->second;
      // Relies on tet_faces[k] being the face without v[k]: the remaining vertex then shows on
      // which side the tetrahedron lies. The orientation test takes the triangle's own vertex
      // order, since the sorted one would lose its normal.
      const int opposite = v[k];
      const int side =
          orient3d(&vol.xyz[3 * static_cast<std::size_t>(vol.triangles[3 * f] - 1)],
                   &vol.xyz[3 * static_cast<std::size_t>(vol.triangles[3 * f + 1] - 1)],
                   &vol.xyz[3 * static_cast<std::size_t>(vol.triangles[3 * f + 2] - 1)],
                   &vol.xyz[3 * static_cast<std::size_t>(opposite - 1)]);
      sides[f][side > 0 ? 0 : 1] = static_cast<int>(t);
    }
  }
  return sides;
}

bool encloses_one_region(const meshgems_mesh_t_& surface) {
  const int nt = surface.triangles.count;
  if (nt == 0) return false;
  std::vector<std::uint64_t> edges;
  edges.reserve(3 * static_cast<std::size_t>(nt));
  for (int t = 0; t < nt; ++t)
    for (int k = 0; k < 3; ++k) {
      const std::uint64_t a = static_cast<std::uint32_t>(surface.triangles.vertices[3 * t + k]);
      const std::uint64_t b =
          static_cast<std::uint32_t>(surface.triangles.vertices[3 * t + (k + 1) % 3]);
      // The smaller vertex goes in the high half, so both directions of an edge give one key: 7 to
      // 3 and 3 to 7 both become 3 << 32 | 7.
      edges.push_back(a < b ? a << 32 | b : b << 32 | a);
    }
  std::sort(edges.begin(), edges.end());
  // Equal keys are now adjacent, so a closed surface reads as distinct pairs. An edge with a
  // single triangle breaks its pair, and one with three or more makes the entry after the pair
  // repeat the same key.
  for (std::size_t i = 0; i < edges.size(); i += 2)
    if (i + 1 >= edges.size() || edges[i] != edges[i + 1] ||
        (i + 2 < edges.size() && edges[i + 2] == edges[i]))
      return false;
  int components = 0;
  (void)surface_check::triangle_components(surface, &components);
  return components == 1;
}

void finish_regions(volume_mesh& vol, const std::vector<double>& raw_regions, bool renumber,
                    const settings& st, const meshgems_mesh_t_& ref) {
  const std::size_t ntet = vol.tetrahedra.size() / 4;
  std::map<double, int> group_of_value;
  std::vector<int> group(ntet, 0);
  for (std::size_t t = 0; t < ntet; ++t) {
    const double value = raw_regions.empty() ? 1.0 : raw_regions[t];
    // emplace leaves an existing entry alone, so the map's size is used only for a new value:
    // values 5, 2, 5 give groups 0, 1, 0.
    group[t] = group_of_value.emplace(value, static_cast<int>(group_of_value.size())).first->second;
  }
  const int groups = static_cast<int>(group_of_value.size());
  std::vector<double> group_value(static_cast<std::size_t>(groups));
  for (const auto& [value, g] : group_of_value) group_value[g] = value;

  auto sides = triangle_sides(vol);
  std::vector<long> first = first_borders(sides, group, groups);
  // Seeds: the centroid of each group's largest tetrahedron.
  std::vector<double> best(static_cast<std::size_t>(groups), -1.0);
  std::vector<vec3> seed(static_cast<std::size_t>(groups));
  for (std::size_t t = 0; t < ntet; ++t) {
    const int* v = &vol.tetrahedra[4 * t];
    const vec3 a = point(vol.xyz, v[0]), b = point(vol.xyz, v[1]), c = point(vol.xyz, v[2]),
               d = point(vol.xyz, v[3]);
    const double w = volume6(a, b, c, d);
    // Starting from -1 lets a group whose tetrahedra all have zero volume still receive a seed.
    if (w > best[group[t]]) {
      best[group[t]] = w;
      for (int k = 0; k < 3; ++k) seed[group[t]][k] = (a[k] + b[k] + c[k] + d[k]) / 4.0;
    }
  }
  std::vector<bool> keep(static_cast<std::size_t>(groups), true);
  if (st.main_only && ref.triangles.count > 0) {
    int components = 0;
    const std::vector<int> component = surface_check::triangle_components(ref, &components);
    std::vector<double> extent(static_cast<std::size_t>(components), 0.0);
    std::vector<std::array<double, 6>> box(static_cast<std::size_t>(components),
                                           {1e300, 1e300, 1e300, -1e300, -1e300, -1e300});
    for (int t = 0; t < ref.triangles.count; ++t)
      for (int k = 0; k < 3; ++k) {
        const vec3 p = point(ref.vertices.xyz, ref.triangles.vertices[3 * t + k]);
        auto& b = box[component[t]];
        for (int c = 0; c < 3; ++c) {
          b[c] = std::min(b[c], p[c]);
          b[3 + c] = std::max(b[3 + c], p[c]);
        }
      }
    int main = 0;
    for (int c = 0; c < components; ++c) {
      const auto& b = box[c];
      // Shells are compared by the diagonal of their bounding box: a box of 3 by 4 by 12 measures
      // 13. On a tie the lower component number stays the main one.
      extent[c] = std::hypot(b[3] - b[0], b[4] - b[1], b[5] - b[2]);
      if (extent[c] > extent[main]) main = c;
    }
    std::vector<int> main_triangles;
    for (int t = 0; t < ref.triangles.count; ++t)
      if (component[t] == main) main_triangles.push_back(t);
    // A group is kept or dropped whole, so testing its seed is enough. Only the main shell's
    // triangles are passed, so a region enclosed by a smaller shell within it still counts as
    // inside.
    for (int g = 0; g < groups; ++g)
      keep[g] = surface_check::point_inside(
          ref, main_triangles.data(), static_cast<int>(main_triangles.size()), seed[g].data());
  }
  // Order and tags of the kept groups.
  std::vector<int> order;
  for (int g = 0; g < groups; ++g)
    if (keep[g]) order.push_back(g);
  if (renumber) {
    std::sort(order.begin(), order.end(), [&](int x, int y) {
      // Groups that touch no triangle get keys far above the real ones, so they are numbered last,
      // in group order.
      const long fx = first[x] < 0 ? (1L << 60) + x : first[x];
      const long fy = first[y] < 0 ? (1L << 60) + y : first[y];
      return fx < fy;
    });
  }
  std::vector<int> tag(static_cast<std::size_t>(groups), 0);
  // Tags are indexed by group, and discarded groups keep 0. Without renumbering, the region value
  // itself is converted to an integer.
  for (std::size_t i = 0; i < order.size(); ++i)
    tag[order[i]] = renumber ? static_cast<int>(i + 1) : static_cast<int>(group_value[order[i]]);

  // Drop the tetrahedra of discarded groups, and the triangles left with
  // no tetrahedron on either side.
  if (std::find(keep.begin(), keep.end(), false) != keep.end()) {
    std::vector<int> tets;
    // Maps old tetrahedron indices to new ones, with -1 for the dropped, so that the sides can be
    // translated without searching the mesh again.
    std::vector<int> new_index(ntet, -1);
    std::vector<int> kept_group;
    for (std::size_t t = 0; t < ntet; ++t) {
      if (!keep[group[t]]) continue;
      new_index[t] = static_cast<int>(tets.size() / 4);
      tets.insert(tets.end(), vol.tetrahedra.begin() + 4 * t, vol.tetrahedra.begin() + 4 * t + 4);
      kept_group.push_back(group[t]);
    }
    std::vector<int> triangles, parents;
    std::vector<std::array<int, 2>> kept_sides;
    for (std::size_t f = 0; f < sides.size(); ++f) {
      std::array<int, 2> s{sides[f][0] < 0 ? -1 : new_index[sides[f][0]],
                           sides[f][1] < 0 ? -1 : new_index[sides[f][1]]};
      // A triangle between a kept and a dropped region stays, with -1 on the dropped side.
      if (s[0] < 0 && s[1] < 0) continue;
      triangles.insert(triangles.end(), vol.triangles.begin() + 3 * f,
                       vol.triangles.begin() + 3 * f + 3);
      parents.push_back(vol.triangle_parents[f]);
      kept_sides.push_back(s);
    }
    vol.tetrahedra = std::move(tets);
    vol.triangles = std::move(triangles);
    vol.triangle_parents = std::move(parents);
    sides = std::move(kept_sides);
    group = std::move(kept_group);
    // Triangle indices have shifted, so the keys must be rebuilt before the descriptions use them.
    // The tags remain right: surviving triangles keep their relative order, and a kept group's
    // first triangle is among them.
    first = first_borders(sides, group, groups);
  }
  vol.tetrahedron_tags.resize(group.size());
  for (std::size_t t = 0; t < group.size(); ++t) vol.tetrahedron_tags[t] = tag[group[t]];

  vol.subdomains.clear();
  for (const int g : order) {
    subdomain sd;
    sd.tag = tag[g];
    sd.seed = seed[g];
    if (first[g] >= 0) {
      const int f = static_cast<int>(first[g] / 2);
      const int parent = vol.triangle_parents[f];
      const int face_tag =
          parent >= 1 && parent <= ref.triangles.count ? ref.triangles.tag[parent - 1] : 0;
      // A key of 11 gives f = 5, hence orientation -1 and triangle number 6. The face tag comes
      // from the reference triangle named by the parent, or is 0 when the parent is out of range.
      sd.description = {face_tag, first[g] % 2 == 0 ? 1 : -1, f + 1, sd.tag};
    } else {
      sd.description = {0, 0, 0, sd.tag};
    }
    vol.subdomains.push_back(sd);
  }
  // Renumbered tags already ascend in this order; tags taken from region values may not, hence the
  // sort.
  if (renumber) return;
  std::sort(vol.subdomains.begin(), vol.subdomains.end(),
            [](const subdomain& x, const subdomain& y) { return x.tag < y.tag; });
}

void orient_tetrahedra(volume_mesh& vol) {
  for (std::size_t t = 0; t + 3 < vol.tetrahedra.size(); t += 4) {
    int* v = &vol.tetrahedra[t];
    auto at = [&](int k) { return &vol.xyz[3 * static_cast<std::size_t>(v[k] - 1)]; };
    // Exchanging two vertices reverses the orientation and keeps the same four corners.
    if (orient3d(at(0), at(1), at(2), at(3)) < 0) std::swap(v[2], v[3]);
  }
}

}  // namespace tetra
}  // namespace mgs
