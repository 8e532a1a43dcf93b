// A volume mesh the caller hands in: checked, oriented, given a reference
// surface (its own triangles, or the faces its tetrahedra leave uncovered or
// share across two tags) and subdomains.
#include "tetra/tetra_session.h"

#include "tetra/regions.h"
#include "tetra/tetra_settings.h"
#include "tetra/volume_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mgs {
namespace tetra {

// Turns a caller's tetrahedral mesh into the session's volume mesh, bound to a reference surface.
// Vertex indices are checked first, because the geometry that follows indexes the coordinates
// directly; flat tetrahedra are refused next, and the rest are oriented. The reference takes the
// mesh's triangles or, if it has none, faces derived from the tetrahedra. Regions are then
// finished from the tetrahedron tags, and the local mesh replaces s.volume as the last step.
int set_volume_mesh(meshgems_tetra_session_t_& s, const meshgems_mesh_t_& m, const char* function) {
  meshgems_context_t_* context = s.base.context;
  const int nv = m.vertices.count;
  const int nt = m.tetrahedra.count;
  if (nt <= 0) return fail(context, code::bad_input, function, "the mesh has no tetrahedra");
  volume_mesh vol;
  // from_surface keeps its default, false: this mesh cannot be remade from the session's surface.
  vol.reached = stage::volume;
  vol.xyz = m.vertices.xyz;
  vol.tetrahedra = m.tetrahedra.vertices;
  for (int t = 0; t < nt; ++t)
    for (int k = 0; k < 4; ++k) {
      const int v = vol.tetrahedra[4 * static_cast<std::size_t>(t) + k];
      if (v < 1 || v > nv)
        return fail(context, code::bad_input, function,
                    "tetrahedron " + std::to_string(t + 1) + " refers to vertex " +
                        std::to_string(v) + ", but the mesh has " + std::to_string(nv) +
                        " vertices");
    }
  for (int t = 0; t < nt; ++t) {
    const int* v = &vol.tetrahedra[4 * static_cast<std::size_t>(t)];
    const vec3 a = point(vol.xyz, v[0]), b = point(vol.xyz, v[1]), c = point(vol.xyz, v[2]),
               d = point(vol.xyz, v[3]);
    // The cube of the longest edge at a makes the test independent of the length unit: with a
    // longest edge of 10, six times the volume must exceed 1e-9. If all four points coincide both
    // sides are 0, which the <= still refuses.
    const double scale = std::pow(std::max({distance(a, b), distance(a, c), distance(a, d)}), 3);
    if (std::fabs(volume6(a, b, c, d)) <= 1e-12 * scale)
      return fail(context, code::bad_input, function,
                  "tetrahedron " + std::to_string(t + 1) + " is degenerate: its volume is zero");
  }
  // Has to precede the use of tet_faces below, whose normals point outwards only for positively
  // oriented tetrahedra.
  orient_tetrahedra(vol);
  // The reference surface: the mesh's own triangles, or else the faces of
  // its tetrahedra that have one tetrahedron, or two of different tags.
  meshgems_mesh_t_& ref = s.reference;
  ref.vertices = m.vertices;
  ref.edges = m.edges;
  ref.triangles = m.triangles;
  if (ref.triangles.count == 0) {
    // Maps a face's vertex set to the first tetrahedron that has it and to its slot in oriented.
    std::unordered_map<sorted_face, std::pair<int, int>, sorted_face_hash> seen;
    std::vector<std::array<int, 3>> oriented;
    for (int t = 0; t < nt; ++t) {
      const int* v = &vol.tetrahedra[4 * static_cast<std::size_t>(t)];
      for (int k = 0; k < 4; ++k) {
        const std::array<int, 3> f{v[tet_faces[k][0]], v[tet_faces[k][1]], v[tet_faces[k][2]]};
        auto [it, fresh] =
            seen.emplace(sorted_face(f), std::make_pair(t, static_cast<int>(oriented.size())));
        if (fresh) {
          oriented.push_back(f);
        } else {
          const int other = it->second.first;
          const int tag_a = m.tetrahedra.tag.empty() ? 0 : m.tetrahedra.tag[other];
          const int tag_b = m.tetrahedra.tag.empty() ? 0 : m.tetrahedra.tag[t];
          // Zeros mark a dropped face, as vertices are 1-based; erasing it would shift the slots
          // held in seen. Two tetrahedra sharing a face fill 7 slots: equal tags leave 6
          // triangles, different tags keep all 7, the shared one facing out of the first
          // tetrahedron.
          if (tag_a == tag_b) oriented[it->second.second] = {0, 0, 0};
        }
      }
    }
    std::vector<int> tri;
    for (const auto& f : oriented)
      if (f[0] != 0) {
        // tet_faces are oriented with their normal out of the tetrahedron.
        tri.insert(tri.end(), {f[0], f[1], f[2]});
      }
    ref.triangles.resize(static_cast<int>(tri.size() / 3));
    ref.triangles.vertices = tri;
    std::fill(ref.triangles.tag.begin(), ref.triangles.tag.end(), 1);
  }
  for (int f = 0; f < ref.triangles.count; ++f)
    for (int k = 0; k < 3; ++k) {
      const int v = ref.triangles.vertices[3 * static_cast<std::size_t>(f) + k];
      if (v < 1 || v > nv)
        return fail(context, code::bad_input, function,
                    "triangle " + std::to_string(f + 1) + " refers to vertex " + std::to_string(v) +
                        ", but the mesh has " + std::to_string(nv) + " vertices");
    }
  vol.triangles = ref.triangles.vertices;
  vol.triangle_parents.resize(static_cast<std::size_t>(ref.triangles.count));
  // Each triangle is its own parent, counted from 1.
  for (int f = 0; f < ref.triangles.count; ++f) vol.triangle_parents[f] = f + 1;
  vol.edges = ref.edges.vertices;
  vol.edge_tags = ref.edges.tag;
  std::vector<double> regions(static_cast<std::size_t>(nt), 1.0);
  // Without tags the loop does not run and all tetrahedra stay in region 1.
  for (int t = 0; t < nt && !m.tetrahedra.tag.empty(); ++t) regions[t] = m.tetrahedra.tag[t];
  settings st = read_settings(s);
  // Overrides components=main for this call, so the settings passed on do not ask for the main
  // shell alone.
  st.main_only = false;
  finish_regions(vol, regions, false, st, ref);
  s.volume = std::move(vol);
  return 0;
}

}  // namespace tetra
}  // namespace mgs
