/*
 * Moves surfaces between the engine's 1-based mesh store and flat 0-based arrays, and checks that
 * such a surface can be meshed. A session copies its input with copy_surface, which accepts
 * incomplete data without complaint; find_input_problem must then pass before code that indexes by
 * vertex runs on it. The mesher's result goes back through fill_mesh. The element counts come from
 * the sizes of the tag arrays, so those must be kept in step with the coordinate and index arrays.
 */
#include "surface/surface_data.h"

#include "core/engine.h"
#include "core/mesh_store.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace mgs {
namespace surface {
namespace {

// Element blocks may hold fewer property values than elements when a
// property was never set: read such values as 0.
int value_or_zero(const std::vector<int>& values, std::size_t i) {
  return i < values.size() ? values[i] : 0;
}
// No size test here: reading an entry that was never set is left to the type's own indexing.
int value_or_zero(const zero_default_ints& values, std::size_t i) { return values[i]; }

void assign(zero_default_ints& property, const std::vector<int>& values) {
  property.assign(values.data(), values.size());
}

// The same key for both directions of an edge: (5, 2) and (2, 5) both give 2 in the high half and
// 5 in the low half. Going through 32-bit unsigned values keeps a sign from spreading into the
// high half.
std::uint64_t edge_key(int a, int b) {
  const auto lo = static_cast<std::uint32_t>(std::min(a, b));
  const auto hi = static_cast<std::uint32_t>(std::max(a, b));
  return (static_cast<std::uint64_t>(lo) << 32) | hi;
}

// Vertices are named 1-based in messages, as the engine numbers them.
std::string edge_name(int a, int b) {
  return "(" + std::to_string(a + 1) + ", " + std::to_string(b + 1) + ")";
}

}  // namespace

// Negative counts are taken as 0, and arrays shorter than their count are padded with zeros, so
// each array of the copy has its full length. Nothing is rejected here.
surface_data copy_surface(const meshgems_mesh_t_& mesh) {
  surface_data s;
  const auto& v = mesh.vertices;
  const auto nv = static_cast<std::size_t>(std::max(v.count, 0));
  s.xyz.assign(3 * nv, 0.0);
  std::copy_n(v.xyz.begin(), std::min(v.xyz.size(), 3 * nv), s.xyz.begin());
  s.vertex_tag.resize(nv);
  s.vertex_required.resize(nv);
  s.vertex_corner.resize(nv);
  for (std::size_t i = 0; i < nv; ++i) {
    s.vertex_tag[i] = value_or_zero(v.tag, i);
    s.vertex_required[i] = value_or_zero(v.required, i);
    s.vertex_corner[i] = value_or_zero(v.corner, i);
  }
  const auto& t = mesh.triangles;
  const auto nt = static_cast<std::size_t>(std::max(t.count, 0));
  s.triangles.resize(3 * nt);
  s.triangle_tag.resize(nt);
  s.triangle_required.resize(nt);
  for (std::size_t i = 0; i < nt; ++i) {
    // An unset index reads as 0 and becomes -1, which find_input_problem later reports as vertex
    // 0, one that does not exist.
    for (std::size_t k = 0; k < 3; ++k)
      s.triangles[3 * i + k] = value_or_zero(t.vertices, 3 * i + k) - 1;
    s.triangle_tag[i] = value_or_zero(t.tag, i);
    s.triangle_required[i] = value_or_zero(t.required, i);
  }
  const auto& e = mesh.edges;
  const auto ne = static_cast<std::size_t>(std::max(e.count, 0));
  s.edges.resize(2 * ne);
  s.edge_tag.resize(ne);
  s.edge_required.resize(ne);
  s.edge_ridge.resize(ne);
  for (std::size_t i = 0; i < ne; ++i) {
    for (std::size_t k = 0; k < 2; ++k)
      s.edges[2 * i + k] = value_or_zero(e.vertices, 2 * i + k) - 1;
    s.edge_tag[i] = value_or_zero(e.tag, i);
    s.edge_required[i] = value_or_zero(e.required, i);
    s.edge_ridge[i] = value_or_zero(e.ridge, i);
  }
  s.quadrangle_count = std::max(mesh.quadrangles.count, 0);
  return s;
}

// Each resize has to come before the copies into that block, because std::copy and the index loops
// write into existing room and do not grow the arrays. Adding 1 to the indices undoes the shift
// made by copy_surface.
void fill_mesh(meshgems_mesh_t_& mesh, const surface_data& s) {
  const int nv = s.vertex_count();
  mesh.vertices.resize(nv);
  std::copy(s.xyz.begin(), s.xyz.end(), mesh.vertices.xyz.begin());
  std::copy(s.vertex_tag.begin(), s.vertex_tag.end(), mesh.vertices.tag.begin());
  assign(mesh.vertices.required, s.vertex_required);
  assign(mesh.vertices.corner, s.vertex_corner);
  const int nt = s.triangle_count();
  mesh.triangles.resize(nt);
  for (std::size_t i = 0; i < s.triangles.size(); ++i)
    mesh.triangles.vertices[i] = s.triangles[i] + 1;
  std::copy(s.triangle_tag.begin(), s.triangle_tag.end(), mesh.triangles.tag.begin());
  assign(mesh.triangles.required, s.triangle_required);
  const int ne = s.edge_count();
  mesh.edges.resize(ne);
  for (std::size_t i = 0; i < s.edges.size(); ++i) mesh.edges.vertices[i] = s.edges[i] + 1;
  std::copy(s.edge_tag.begin(), s.edge_tag.end(), mesh.edges.tag.begin());
  assign(mesh.edges.required, s.edge_required);
  assign(mesh.edges.ridge, s.edge_ridge);
}

// Returns the first problem found, so the order of the checks decides the message: emptiness,
// coordinates, triangles, then the given edges. Later checks rely on earlier ones, as the edge
// table is built only from indices already found in range.
std::string find_input_problem(const surface_data& s, run_monitor* monitor) {
  auto poll = [monitor](int i) {
    // Polls once per 65,536 steps, first at i = 65,535, so that the check costs little; a loop
    // shorter than that does not poll.
    if (monitor != nullptr && (i & 0xffff) == 0xffff && !monitor->poll()) throw run_interrupted{};
  };
  const int nv = s.vertex_count();
  const int nt = s.triangle_count();
  if (nv == 0 && nt == 0) return "the surface mesh is empty";
  if (nt == 0) return "the surface mesh has no triangles";
  for (int i = 0; i < nv; ++i) {
    poll(i);
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(s.xyz[3 * i + k])) {
        return "vertex " + std::to_string(i + 1) + " has a coordinate that is not a finite number";
      }
    }
  }
  // Each undirected edge: how many triangles use it, and in which direction
  // the first one ran it (+1: from the lower index to the higher one).
  struct use {
    int count = 0;
    int direction = 0;
    int first_triangle = 0;
  };
  std::unordered_map<std::uint64_t, use> uses;
  // Three sides per triangle is the most the table can hold, so it need not rehash while filling.
  uses.reserve(3 * static_cast<std::size_t>(nt));
  for (int t = 0; t < nt; ++t) {
    poll(t);
    const int* v = &s.triangles[3 * t];
    for (int k = 0; k < 3; ++k) {
      if (v[k] < 0 || v[k] >= nv) {
        return "triangle " + std::to_string(t + 1) + " refers to vertex " +
               std::to_string(v[k] + 1) + ", which does not exist";
      }
    }
    // Must come before the sides are entered: a side with equal ends has no direction to compare.
    for (int k = 0; k < 3; ++k) {
      if (v[k] == v[(k + 1) % 3]) {
        return "triangle " + std::to_string(t + 1) + " is degenerate: it uses vertex " +
               std::to_string(v[k] + 1) + " twice";
      }
    }
    for (int k = 0; k < 3; ++k) {
      const int a = v[k];
      const int b = v[(k + 1) % 3];
      // Two triangles that agree on which side is out run their shared edge in opposite
      // directions. After (0, 1, 2), which runs 1 to 2, the triangle (2, 1, 3) runs 2 to 1 and
      // passes, while (1, 2, 3) runs 1 to 2 again and is reported. A third use is reported
      // whatever its direction.
      use& u = uses[edge_key(a, b)];
      const int direction = a < b ? 1 : -1;
      ++u.count;
      if (u.count == 1) {
        u.direction = direction;
        u.first_triangle = t;
      } else if (u.count == 2 && u.direction == direction) {
        return "triangles " + std::to_string(u.first_triangle + 1) + " and " +
               std::to_string(t + 1) + " run edge " + edge_name(a, b) +
               " the same way: the surface is not consistently oriented";
      } else if (u.count > 2) {
        return "the surface is not manifold: edge " + edge_name(a, b) +
               " is shared by more than two triangles";
      }
    }
  }
  for (int e = 0; e < s.edge_count(); ++e) {
    const int a = s.edges[2 * e];
    const int b = s.edges[2 * e + 1];
    if (a < 0 || a >= nv || b < 0 || b >= nv || a == b) {
      return "edge " + std::to_string(e + 1) + " has bad vertex indices " + edge_name(a, b);
    }
    // The table holds triangle sides only, so a given edge must match one of them, in either
    // direction.
    if (uses.find(edge_key(a, b)) == uses.end()) {
      return "edge " + std::to_string(e + 1) + " " + edge_name(a, b) +
             " is not a side of any triangle";
    }
  }
  return {};
}

// The box starts at the first vertex, hence the early return for an empty surface. Vertices that
// no triangle uses count too. Extents of 3, 4 and 12 give 13.
double bounding_box_diagonal(const surface_data& s) {
  if (s.xyz.empty()) return 0.0;
  double lo[3] = {s.xyz[0], s.xyz[1], s.xyz[2]};
  double hi[3] = {lo[0], lo[1], lo[2]};
  for (std::size_t i = 0; i < s.xyz.size(); i += 3) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], s.xyz[i + k]);
      hi[k] = std::max(hi[k], s.xyz[i + k]);
    }
  }
  return std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                   (hi[2] - lo[2]) * (hi[2] - lo[2]));
}

}  // namespace surface
}  // namespace mgs
