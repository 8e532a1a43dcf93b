// The dimension by which tag names are filed (see tag_names in mesh_data.h).
#ifndef OSTREL_MESH_TAG_NAMES_H
#define OSTREL_MESH_TAG_NAMES_H

#include "mesh_data.h"

namespace ostrel_mesh {

// 1 for edges, 2 for triangles and quadrangles, 3 for volume elements.
constexpr int dimension_of(element_kind kind) {
  return kind == element_kind::edge                                           ? 1
         : kind == element_kind::triangle || kind == element_kind::quadrangle ? 2
                                                                              : 3;
}

}  // namespace ostrel_mesh

#endif
