#include "files/medit_format.h"

#include <cctype>
#include <cstring>

namespace mgs {
namespace files {

// Binary codes are the medit format's own; 0 marks a keyword that has
// none and is written to ASCII files only. SubDomainFromMesh carries the
// four integers of a subdomain description in the store's order: the tag of
// a boundary face, the orientation of that face (1 or -1), the face's index
// and the subdomain's tag. SubDomainFromGeom (three integers) says something
// else and is skipped.
const medit_keyword medit_keywords[] = {
    {"Dimension", 3, medit_target::dimension, 0, 0, 0, 0},
    {"Vertices", 4, medit_target::vertices, 0, 0, 1, 1},
    {"Edges", 5, medit_target::elements, edge_kind, 0, 0, 3},
    {"Triangles", 6, medit_target::elements, triangle_kind, 0, 0, 4},
    {"Quadrilaterals", 7, medit_target::elements, quadrangle_kind, 0, 0, 5},
    {"Tetrahedra", 8, medit_target::elements, tetrahedron_kind, 0, 0, 5},
    {"Prisms", 9, medit_target::elements, prism_kind, 0, 0, 7},
    {"Hexahedra", 10, medit_target::elements, hexahedron_kind, 0, 0, 9},
    {"Corners", 13, medit_target::corners, 0, 0, 0, 1},
    {"Ridges", 14, medit_target::ridges, 0, 0, 0, 1},
    {"RequiredVertices", 15, medit_target::required_vertices, 0, 0, 0, 1},
    {"RequiredEdges", 16, medit_target::required_edges, 0, 0, 0, 1},
    {"RequiredTriangles", 17, medit_target::required_triangles, 0, 0, 0, 1},
    {"RequiredQuadrilaterals", 18, medit_target::required_quadrangles, 0, 0, 0, 1},
    {"TangentAtEdgeVertices", 19, medit_target::tangent_at_edge_vertices, edge_kind, 0, 0, 3},
    {"NormalAtVertices", 20, medit_target::normal_at_vertices, 0, 0, 0, 2},
    {"NormalAtTriangleVertices", 21, medit_target::normal_at_element_vertices, triangle_kind, 0, 0,
     3},
    // Four integers, as the format has it: quadrilateral, vertex number,
    // normal, and one more that carries nothing (written 0, ignored).
    {"NormalAtQuadrilateralVertices", 22, medit_target::normal_at_element_vertices, quadrangle_kind,
     0, 0, 4},
    {"TrianglesP2", 24, medit_target::elements, triangle_kind, 3, 0, 7},
    {"EdgesP2", 25, medit_target::elements, edge_kind, 1, 0, 4},
    {"QuadrilateralsQ2", 27, medit_target::elements, quadrangle_kind, 5, 0, 10},
    {"SubDomainFromGeom", 29, medit_target::skip, 0, 0, 0, 3},
    {"TetrahedraP2", 30, medit_target::elements, tetrahedron_kind, 6, 0, 11},
    {"HexahedraQ2", 33, medit_target::elements, hexahedron_kind, 19, 0, 28},
    {"Pyramids", 49, medit_target::elements, pyramid_kind, 0, 0, 6},
    {"End", 54, medit_target::end, 0, 0, 0, 0},
    {"Tangents", 59, medit_target::tangents, 0, 0, 1, 0},
    {"Normals", 60, medit_target::normals, 0, 0, 1, 0},
    {"TangentAtVertices", 61, medit_target::skip, 0, 0, 0, 2},
    {"SubDomainFromMesh", 0, medit_target::subdomains, 0, 0, 0, 4},
    // Older spelling of TangentAtEdgeVertices.
    {"TangentAtEdges", 19, medit_target::tangent_at_edge_vertices, edge_kind, 0, 0, 3},
};
const std::size_t medit_keyword_count = sizeof(medit_keywords) / sizeof(medit_keywords[0]);

const medit_keyword* find_medit_keyword(const char* name, std::size_t length) noexcept {
  for (const auto& k : medit_keywords) {
    if (std::strlen(k.name) != length) continue;
    std::size_t i = 0;
    while (i < length && std::tolower(static_cast<unsigned char>(name[i])) ==
                             std::tolower(static_cast<unsigned char>(k.name[i]))) {
      ++i;
    }
    if (i == length) return &k;
  }
  return nullptr;
}

const medit_keyword* find_medit_keyword(int code) noexcept {
  if (code <= 0) return nullptr;
  for (const auto& k : medit_keywords) {
    if (k.code == code) return &k;
  }
  return nullptr;
}

const medit_keyword& medit_element_keyword(int kind) noexcept {
  static constexpr int codes[] = {5, 6, 7, 8, 10, 49, 9};
  return *find_medit_keyword(codes[kind]);
}

const medit_keyword* medit_high_order_keyword(int kind) noexcept {
  static constexpr int codes[] = {25, 24, 27, 30, 33, 0, 0};
  return codes[kind] == 0 ? nullptr : find_medit_keyword(codes[kind]);
}

}  // namespace files
}  // namespace mgs
