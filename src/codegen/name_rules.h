// How the recorder reads a function's name: which record writes its calls,
// what a count query counts, which array a mesh setter's data is. Decided by
// the name alone, so a name a host registers is written like a catalogued
// one. Constexpr, so the engine-function table is checked against these
// rules when the library builds.
#ifndef OSTREL_SRC_CODEGEN_NAME_RULES_H
#define OSTREL_SRC_CODEGEN_NAME_RULES_H

#include <string_view>

namespace Ostrel {

constexpr bool name_contains(std::string_view name, std::string_view part) noexcept {
  return name.find(part) != std::string_view::npos;
}

// The record class of a name: a mesher's get_mesh, a mesher's set_param, or
// a plain call.
enum class record_kind { plain, get_mesh, set_param };

constexpr record_kind record_kind_of(std::string_view name) noexcept {
  if (name_contains(name, "get_mesh")) return record_kind::get_mesh;
  if (name_contains(name, "set_param")) return record_kind::set_param;
  return record_kind::plain;
}

// What a count query counts: "mesh_get_vertex_count" counts vertex, the text
// between "mesh_get_" and the last underscore. Throws std::out_of_range for a
// name shorter than "mesh_get_".
constexpr std::string_view counted_kind_of(std::string_view name) {
  const std::string_view rest = name.substr(9);
  return rest.substr(0, rest.rfind('_'));
}

// The array behind a mesh setter's data. vertices_of_other is a vertex
// setter of no element kind the recorder knows: it takes a name and writes
// nothing.
enum class set_data_layout {
  edge_vertices,      // two 32-bit vertex indices
  triangle_vertices,  // three 32-bit vertex indices
  element_vertices,   // the vertex indices of a quadrangle or a volume element
  vertices_of_other,
  coordinates,  // three doubles
  none
};

// The vertices of one element of a kind the building calls of the library
// do not cover, by the kind's word in a setter's name; 0 for none of them.
constexpr int element_vertex_count_of(std::string_view name) noexcept {
  if (name_contains(name, "quadrangle")) return 4;
  if (name_contains(name, "tetrahedron")) return 4;
  if (name_contains(name, "pyramid")) return 5;
  if (name_contains(name, "prism")) return 6;
  if (name_contains(name, "hexahedron")) return 8;
  return 0;
}

constexpr set_data_layout set_data_layout_of(std::string_view name) noexcept {
  if (name_contains(name, "vertices")) {
    if (name_contains(name, "edge")) return set_data_layout::edge_vertices;
    if (name_contains(name, "triangle")) return set_data_layout::triangle_vertices;
    if (element_vertex_count_of(name) > 0) return set_data_layout::element_vertices;
    return set_data_layout::vertices_of_other;
  }
  if (name == "mesh_set_vertex_coordinates") return set_data_layout::coordinates;
  return set_data_layout::none;
}

}  // namespace Ostrel

#endif
