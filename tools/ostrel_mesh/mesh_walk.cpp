/*
 * Puts the engine's separate queries per element kind behind one element_kind argument, so that a
 * caller can treat the kinds alike. read_elements first asks element_count how many elements there
 * are, sizes its lists from that and then copies vertices and tags element by element. The name
 * functions are plain table lookups.
 */
#include "mesh_walk.h"

#include <cstddef>

namespace ostrel_mesh {

int element_count(Ostrel::mesh& mesh, element_kind kind) {
  switch (kind) {
    case element_kind::edge:
      return mesh.get_edge_count();
    case element_kind::triangle:
      return mesh.get_triangle_count();
    case element_kind::quadrangle:
      return mesh.get_quadrangle_count();
    case element_kind::tetrahedron:
      return mesh.get_tetrahedron_count();
    case element_kind::pyramid:
      return mesh.get_pyramid_count();
    case element_kind::prism:
      return mesh.get_prism_count();
    case element_kind::hexahedron:
      return mesh.get_hexahedron_count();
  }
  // Reached only by a value that is none of the enumerators above; read_elements then returns an
  // empty list.
  return 0;
}

// Vertices are stored flat, n per element, with one tag per element in the same order. For
// tetrahedra n is 4, so element 3 fills vertices[8] to vertices[11] and its tag is tags[2].
element_list read_elements(Ostrel::mesh& mesh, element_kind kind) {
  element_list list;
  const int count = element_count(mesh, kind);
  if (count <= 0) return list;
  const auto n = static_cast<std::size_t>(vertices_per_element[static_cast<std::size_t>(kind)]);
  list.vertices.resize(n * static_cast<std::size_t>(count));
  list.tags.resize(static_cast<std::size_t>(count));
  // The engine counts elements from 1 and the vectors from 0, hence the i - 1 below.
  for (int i = 1; i <= count; ++i) {
    // The query writes its n indices straight into the list, so the vector must have its full size
    // before the loop starts.
    int* v = &list.vertices[n * static_cast<std::size_t>(i - 1)];
    int& tag = list.tags[static_cast<std::size_t>(i - 1)];
    switch (kind) {
      case element_kind::edge:
        mesh.get_edge_vertices(i, v);
        tag = mesh.get_edge_tag(i);
        break;
      case element_kind::triangle:
        mesh.get_triangle_vertices(i, v);
        tag = mesh.get_triangle_tag(i);
        break;
      case element_kind::quadrangle:
        mesh.get_quadrangle_vertices(i, v);
        tag = mesh.get_quadrangle_tag(i);
        break;
      case element_kind::tetrahedron:
        mesh.get_tetrahedron_vertices(i, v);
        tag = mesh.get_tetrahedron_tag(i);
        break;
      case element_kind::pyramid:
        mesh.get_pyramid_vertices(i, v);
        tag = mesh.get_pyramid_tag(i);
        break;
      case element_kind::prism:
        mesh.get_prism_vertices(i, v);
        tag = mesh.get_prism_tag(i);
        break;
      case element_kind::hexahedron:
        mesh.get_hexahedron_vertices(i, v);
        tag = mesh.get_hexahedron_tag(i);
        break;
    }
  }
  return list;
}

const char* kind_name(element_kind kind) {
  // Indexed by the enumerator's value: the order here must follow element_kind, and a new kind
  // needs an entry in both name tables.
  static const char* const names[element_kind_count] = {
      "edge", "triangle", "quadrangle", "tetrahedron", "pyramid", "prism", "hexahedron"};
  return names[static_cast<std::size_t>(kind)];
}

const char* kind_plural(element_kind kind) {
  static const char* const names[element_kind_count] = {
      "edges", "triangles", "quadrangles", "tetrahedra", "pyramids", "prisms", "hexahedra"};
  return names[static_cast<std::size_t>(kind)];
}

}  // namespace ostrel_mesh
