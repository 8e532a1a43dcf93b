// The medit mesh format, as this engine reads and writes it.
//
// ASCII (.mesh): whitespace-separated words; '#' starts a comment that runs
// to the end of the line. The file opens with "MeshVersionFormatted <v>",
// then "Dimension <2|3>", then blocks "<Keyword> <count>" followed by count
// items, and closes with "End". Keywords are matched without regard to case.
//
// Binary (.meshb): a 32-bit 1 (tells the byte order: it reads as 1 in the
// file's order), a 32-bit version, then blocks. Each block is a 32-bit
// keyword code and the absolute byte offset of the next block (0 for the
// last), then for Dimension a 32-bit dimension, for End nothing, and for the
// others the item count followed by the items. Widths by version:
//
//   version  reals   integers and counts  offsets
//   1        32 bit  32 bit               32 bit
//   2        64 bit  32 bit               32 bit
//   3        64 bit  32 bit               64 bit
//   4        64 bit  64 bit               64 bit
//
// An item is a fixed number of reals ("dimension" of them, or none)
// followed by a fixed number of integers (medit_keyword::ints). Vertex,
// element and normal indices are 1-based. A vertex is its coordinates and
// its tag; an element its vertices and its tag; P2/Q2 elements list their
// corner vertices first, then their extra (high-order) vertices, then the
// tag, and their extra vertices become the element's extra vertices in the
// store. Vertex normals are Normals (vectors) plus NormalAtVertices (vertex,
// normal); normals at element vertices and tangents at edge vertices name
// the element, the vertex's position in it (1-based) and the vector.
//
// What the reader insists on: the End keyword (a file without it was cut
// short), blocks that refer only to what earlier blocks defined, finite
// reals, indices in range, tags that fit an int, and counts that the rest of
// the file can hold (checked before anything is allocated for them).
#ifndef MGS_FILES_MEDIT_FORMAT_H
#define MGS_FILES_MEDIT_FORMAT_H

#include <cstddef>

namespace mgs {
namespace files {

// What the reader does with a block's items.
enum class medit_target {
  dimension,
  end,
  vertices,
  elements,                    // `block` is the element kind, `extra` the extra vertices
  corners,                     // vertex index
  required_vertices,           // vertex index
  ridges,                      // edge index
  required_edges,              // edge index
  required_triangles,          // triangle index
  required_quadrangles,        // quadrangle index
  normals,                     // one vector (dimension reals)
  tangents,                    // one vector
  normal_at_vertices,          // vertex, normal
  normal_at_element_vertices,  // element of `block`, its vertex number (1-based), normal
  tangent_at_edge_vertices,    // edge, its vertex number (1 or 2), tangent
  subdomains,                  // the four integers of a subdomain description
  skip,                        // read and dropped: nothing in the store holds it
};

// Element kinds in the order of mgs::element_blocks().
enum element_kind {
  edge_kind,
  triangle_kind,
  quadrangle_kind,
  tetrahedron_kind,
  hexahedron_kind,
  pyramid_kind,
  prism_kind
};

struct medit_keyword {
  const char* name;
  int code;  // binary keyword code
  medit_target target;
  int block;  // element kind, for the element targets
  int extra;  // extra vertices per element (P2/Q2 blocks)
  int reals;  // reals per item: 0, or 1 meaning `dimension` of them
  int ints;   // integers per item, the element tag included
};

// Every keyword the reader knows, stored or skipped.
extern const medit_keyword medit_keywords[];
extern const std::size_t medit_keyword_count;

// The keyword with this name (any case) or binary code; null when unknown.
const medit_keyword* find_medit_keyword(const char* name, std::size_t length) noexcept;
const medit_keyword* find_medit_keyword(int code) noexcept;
// The linear element keyword of an element kind, and its P2/Q2 form (null
// when medit has none).
const medit_keyword& medit_element_keyword(int kind) noexcept;
const medit_keyword* medit_high_order_keyword(int kind) noexcept;

constexpr int medit_end_code = 54;
constexpr int medit_dimension_code = 3;

}  // namespace files
}  // namespace mgs

#endif
