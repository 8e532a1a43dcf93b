#include "hexa/subdivide_method.h"

#include "core/engine.h"
#include "core/mesh_store.h"
#include "hexa/grid_method.h"

#include <meshgems/tetra.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

namespace mgs {
namespace hexa {
namespace {

struct tetra_session_delete {
  void operator()(meshgems_tetra_session_t* s) const noexcept { meshgems_tetra_session_delete(s); }
};
struct mesh_delete {
  void operator()(meshgems_mesh_t_* m) const noexcept { delete_mesh(m); }
};

// Lent by the tetrahedral session; given back before the session goes.
struct lent_tetra_mesh {
  meshgems_tetra_session_t* session;
  meshgems_mesh_t* mesh = nullptr;
  ~lent_tetra_mesh() {
    if (mesh != nullptr) (void)meshgems_tetra_regain_mesh(session, mesh);
  }
};

// The new vertices of the split, made once however many tetrahedra share
// them.
class split_vertices {
 public:
  explicit split_vertices(hex_mesh& out) : out_(out) {}
  // The mean of an edge's, a triangle's or a tetrahedron's corners; only
  // a tetrahedron's centre is never shared.
  template <std::size_t n>
  int centre(std::array<int, n> of) {
    std::sort(of.begin(), of.end());
    if constexpr (n == 4) {
      return add(of);
    } else {
      auto& table = std::get<n - 2>(tables_);
      const auto found = table.find(of);
      if (found != table.end()) return found->second;
      const int v = add(of);
      table.emplace(of, v);
      return v;
    }
  }

 private:
  template <std::size_t n>
  int add(const std::array<int, n>& of) {
    vec3 c{0, 0, 0};
    for (const int v : of) {
      const vec3 p = out_.point(v);
      for (int d = 0; d < 3; ++d) c[d] += p[d] / static_cast<double>(n);
    }
    out_.xyz.insert(out_.xyz.end(), c.begin(), c.end());
    out_.vertex_parents.push_back(0);
    return out_.vertex_count();
  }

  hex_mesh& out_;
  std::tuple<std::map<std::array<int, 2>, int>, std::map<std::array<int, 3>, int>> tables_;
};

}  // namespace

hex_mesh subdivide_mesh(meshgems_context_t_* context, const meshgems_mesh_t_& surface,
                        double max_size, run_monitor& monitor, std::string& report) {
  const std::unique_ptr<meshgems_tetra_session_t, tetra_session_delete> tetra(
      meshgems_tetra_session_new(context));
  if (!tetra) throw method_failure("the tetrahedral mesher could not start a session");
  const std::unique_ptr<meshgems_mesh_t_, mesh_delete> input(new_mesh(context));
  copy_mesh_content(*input, surface);
  if (meshgems_tetra_set_surface_mesh(tetra.get(), input.get()) < 0 ||
      (max_size > 0 &&
       meshgems_tetra_set_param(tetra.get(), "max_size", std::to_string(max_size).c_str()) < 0))
    throw method_failure("the tetrahedral mesher refused the surface or its size");
  const int status = meshgems_tetra_compute_mesh(tetra.get());
  if (status == code::interrupted) throw run_interrupted{};
  if (status < 0)
    throw method_failure("the tetrahedral mesh to subdivide could not be made (see its messages)");
  if (!monitor.progress(60)) throw run_interrupted{};
  // Declared after the session, so given back before the session goes.
  lent_tetra_mesh lent{tetra.get()};
  if (meshgems_tetra_get_mesh(tetra.get(), &lent.mesh) < 0 || lent.mesh == nullptr)
    throw method_failure("the tetrahedral mesher made no mesh to subdivide");
  const meshgems_mesh_t_& tets = *lent.mesh;

  // The boundary triangles are the input's (the tetrahedral mesher keeps
  // the boundary), with the input's vertices first.
  std::map<std::array<int, 3>, int> input_triangle;
  for (int t = 0; t < surface.triangles.count; ++t) {
    std::array<int, 3> key{surface.triangles.vertices[3 * t], surface.triangles.vertices[3 * t + 1],
                           surface.triangles.vertices[3 * t + 2]};
    std::sort(key.begin(), key.end());
    input_triangle.emplace(key, t + 1);
  }

  hex_mesh out;
  out.xyz = tets.vertices.xyz;
  out.vertex_parents.assign(static_cast<std::size_t>(tets.vertices.count), 0);
  split_vertices split(out);
  // Each corner of a positive tetrahedron (a, b, c, d) in turn: even
  // permutations keep the orientation.
  constexpr int turns[4][4] = {{0, 1, 2, 3}, {1, 2, 0, 3}, {2, 0, 1, 3}, {3, 1, 0, 2}};
  for (int t = 0; t < tets.tetrahedra.count; ++t) {
    const int* v = &tets.tetrahedra.vertices[4 * static_cast<std::size_t>(t)];
    const int middle = split.centre(std::array<int, 4>{v[0], v[1], v[2], v[3]});
    for (const auto& turn : turns) {
      const int a = v[turn[0]], b = v[turn[1]], c = v[turn[2]], d = v[turn[3]];
      // Corner a with its edges towards b, c and d: the bottom face a,
      // mid(ab), centre(abc), mid(ac); the top face above it.
      const int hex[8] = {a,
                          split.centre(std::array<int, 2>{a, b}),
                          split.centre(std::array<int, 3>{a, b, c}),
                          split.centre(std::array<int, 2>{a, c}),
                          split.centre(std::array<int, 2>{a, d}),
                          split.centre(std::array<int, 3>{a, b, d}),
                          middle,
                          split.centre(std::array<int, 3>{a, c, d})};
      out.hexahedra.insert(out.hexahedra.end(), hex, hex + 8);
      out.hexahedron_tags.push_back(tets.tetrahedra.tag.empty() ? 1 : tets.tetrahedra.tag[t]);
    }
    if (t % 4096 == 0 && !monitor.poll()) throw run_interrupted{};
  }
  // Each boundary triangle becomes three quadrangles, one per corner, all
  // on the triangle and facing its way.
  for (int f = 0; f < tets.triangles.count; ++f) {
    const int* v = &tets.triangles.vertices[3 * static_cast<std::size_t>(f)];
    std::array<int, 3> key{v[0], v[1], v[2]};
    std::sort(key.begin(), key.end());
    const auto found = input_triangle.find(key);
    if (found == input_triangle.end())
      throw method_failure("the tetrahedral mesh's boundary triangle " + std::to_string(f + 1) +
                           " is not an input triangle");
    const int parent = found->second;
    const int centre = split.centre(std::array<int, 3>{v[0], v[1], v[2]});
    for (int k = 0; k < 3; ++k) {
      const int p = v[k], q = v[(k + 1) % 3], r = v[(k + 2) % 3];
      const int quad[4] = {p, split.centre(std::array<int, 2>{p, q}), centre,
                           split.centre(std::array<int, 2>{r, p})};
      out.quadrangles.insert(out.quadrangles.end(), quad, quad + 4);
      out.quadrangle_tags.push_back(surface.triangles.tag[parent - 1]);
      out.quadrangle_parents.push_back(parent);
      for (const int x : quad) out.vertex_parents[x - 1] = parent;
    }
  }
  report = std::to_string(tets.tetrahedra.count) + " tetrahedra split into " +
           std::to_string(out.hexahedron_count()) + " hexahedra";
  return out;
}

}  // namespace hexa
}  // namespace mgs
