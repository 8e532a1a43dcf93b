// Names of element tags, as .msh files carry them in $PhysicalNames: the
// engine mesh holds tags only, so the tool keeps their names beside it, from
// the reader to `info` and the writers.
#ifndef OSTREL_MESH_TAG_NAMES_H
#define OSTREL_MESH_TAG_NAMES_H

#include <array>
#include <map>
#include <string>

#include "mesh_data.h"

namespace ostrel_mesh {

// By the dimension of the elements (1 edges, 2 triangles and quadrangles,
// 3 volume elements; 0 unused), then by tag.
using tag_names = std::array<std::map<int, std::string>, 4>;

// 1 for edges, 2 for triangles and quadrangles, 3 for volume elements.
constexpr int dimension_of(element_kind kind) {
  return kind == element_kind::edge                                           ? 1
         : kind == element_kind::triangle || kind == element_kind::quadrangle ? 2
                                                                              : 3;
}

// The name of that tag for elements of that kind, or null.
inline const std::string* find_name(const tag_names& names, element_kind kind, int tag) {
  const auto& by_tag = names[static_cast<std::size_t>(dimension_of(kind))];
  const auto found = by_tag.find(tag);
  return found == by_tag.end() ? nullptr : &found->second;
}

}  // namespace ostrel_mesh

#endif
