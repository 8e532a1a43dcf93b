// A mesh as the format readers produce it, before it becomes an engine mesh:
// positions and, per element kind, vertex indices and tags.
#ifndef OSTREL_MESH_MESH_DATA_H
#define OSTREL_MESH_MESH_DATA_H

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace ostrel_mesh {

enum class element_kind : int {
  edge,
  triangle,
  quadrangle,
  tetrahedron,
  pyramid,
  prism,
  hexahedron,
};
constexpr std::size_t element_kind_count = 7;

// Vertices per element of each kind, in the order of element_kind.
constexpr std::array<int, element_kind_count> vertices_per_element = {2, 3, 4, 4, 5, 6, 8};

// Elements of one kind: `vertices` holds vertices_per_element of them per
// element, 1-based as the engine numbers vertices; one tag per element.
struct element_list {
  std::vector<int> vertices;
  std::vector<int> tags;
  std::size_t size() const { return tags.size(); }
};

// Names of element tags, as .msh files carry them in $PhysicalNames: the
// engine mesh holds tags only, so the tool keeps their names beside it, from
// the reader to `info` and the writers. By the dimension of the elements
// (1 edges, 2 triangles and quadrangles, 3 volume elements; 0 unused), then
// by tag.
using tag_names = std::array<std::map<int, std::string>, 4>;

struct mesh_data {
  std::vector<double> xyz;  // three coordinates per vertex
  std::array<element_list, element_kind_count> elements;
  tag_names names;

  std::size_t vertex_count() const { return xyz.size() / 3; }
  element_list& of(element_kind kind) { return elements[static_cast<std::size_t>(kind)]; }
  const element_list& of(element_kind kind) const {
    return elements[static_cast<std::size_t>(kind)];
  }
  // True when only edges and triangles are present: the building calls of
  // the library then make the whole engine mesh.
  bool is_surface_only() const {
    for (std::size_t k = 2; k < element_kind_count; ++k) {
      if (elements[k].size() != 0) return false;
    }
    return true;
  }
};

}  // namespace ostrel_mesh

#endif
