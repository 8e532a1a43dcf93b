// Optional per-element data: normals and tangents at an element's vertices,
// and extra (high-order) vertices.
#include "mesh/mesh_access.h"

#include <meshgems/mesh.h>

#include <cmath>

namespace {

// `field` is vertex_normals or vertex_tangents: 3 doubles per element vertex.
// Until one is set the mesh has none and reading fails; once one is set, the
// others read as (0, 0, 0).
int get_vertex_vector(meshgems_mesh_t* mesh, const char* function,
                      mgs::element_block meshgems_mesh_t_::*block,
                      std::vector<double> mgs::element_block::*field, const mgs::entity_name& what,
                      const char* missing, int i, int j, double* xyz) noexcept {
  // The handle check comes first because everything below dereferences the mesh.
  if (const int status = mgs::mesh_entry(mesh, function)) return status;
  const mgs::element_block& b = mesh->*block;
  if (!mgs::in_range(i, b.count)) return mgs::index_error(mesh, function, what, i, b.count);
  // The valid positions depend on the kind: `nodes` is the number of vertices per element of this
  // block.
  if (!mgs::in_range(j, b.nodes)) return mgs::position_error(mesh, function, j, b.nodes);
  if (xyz == nullptr) return mgs::null_argument(mesh, function, "the coordinate array");
  const std::vector<double>& values = b.*field;
  // An empty array means that no vector was ever set, which is reported as missing data and not as
  // a damaged store.
  if (values.empty()) return mgs::fail(mesh->context, mgs::code::no_data, function, missing);
  // Testing the whole element covers every position j in it. With 3 nodes, element 4 needs 4 * 9 =
  // 36 values.
  if (!mgs::holds(values, i, 3 * b.nodes)) return mgs::inconsistent(mesh, function);
  // Elements lie one after another, with three doubles per position. With 3 nodes, i = 2 and j = 3
  // give 3 * (3 * 1 + 2) = 15, so values 15 to 17 are read.
  const double* source =
      values.data() + 3 * (static_cast<std::size_t>(b.nodes) * (i - 1) + (j - 1));
  xyz[0] = source[0];
  xyz[1] = source[1];
  xyz[2] = source[2];
  return 0;
}

// Stores one vector after checking handle, element, position, pointer and values, in that order.
// The array for the whole block is created on the first successful call, so a mesh that never uses
// these vectors holds none.
int set_vertex_vector(meshgems_mesh_t* mesh, const char* function,
                      mgs::element_block meshgems_mesh_t_::*block,
                      std::vector<double> mgs::element_block::*field, const mgs::entity_name& what,
                      int i, int j, const double* xyz) noexcept {
  if (const int status = mgs::mesh_entry(mesh, function)) return status;
  mgs::element_block& b = mesh->*block;
  if (!mgs::in_range(i, b.count)) return mgs::index_error(mesh, function, what, i, b.count);
  if (!mgs::in_range(j, b.nodes)) return mgs::position_error(mesh, function, j, b.nodes);
  if (xyz == nullptr) return mgs::null_argument(mesh, function, "the coordinate array");
  // Checked before any storage is created: a refused first vector leaves the mesh without data,
  // and reading still reports that there is none.
  if (!std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) || !std::isfinite(xyz[2])) {
    return mgs::bad_argument(mesh, function, "coordinates must be finite numbers");
  }
  // The first call allocates, and an exception must not leave a noexcept function, so the write
  // runs inside `guarded`.
  return mgs::guarded(mesh->context, function, [&] {
    std::vector<double>& values = b.*field;
    // Room is made for all elements at once, since the offsets count from element 1. Four elements
    // of 3 nodes get 3 * 3 * 4 = 36 zeros.
    if (values.empty()) values.assign(3 * static_cast<std::size_t>(b.nodes) * b.count, 0.0);
    // An array that already existed is not enlarged here, so its length has to be tested against
    // this element before writing.
    if (!mgs::holds(values, i, 3 * b.nodes)) return mgs::inconsistent(mesh, function);
    double* target = values.data() + 3 * (static_cast<std::size_t>(b.nodes) * (i - 1) + (j - 1));
    target[0] = xyz[0];
    target[1] = xyz[1];
    target[2] = xyz[2];
    return 0;
  });
}

}  // namespace

// Generates a getter and setter pair. `field` picks the array in the block, `query` ends the
// exported name, and `missing` goes to the getter alone, since the setter creates the array when
// there is none.
#define MGS_VERTEX_VECTOR_FUNCTIONS(kind, member, field, query, missing)                 \
  extern "C" int meshgems_mesh_get_##kind##_##query(meshgems_mesh_t* mesh, int i, int j, \
                                                    double* xyz) {                       \
    return get_vertex_vector(mesh, "meshgems_mesh_get_" #kind "_" #query,                \
                             &meshgems_mesh_t_::member, &mgs::element_block::field,      \
                             mgs::names::kind, missing, i, j, xyz);                      \
  }                                                                                      \
  extern "C" int meshgems_mesh_set_##kind##_##query(meshgems_mesh_t* mesh, int i, int j, \
                                                    const double* xyz) {                 \
    return set_vertex_vector(mesh, "meshgems_mesh_set_" #kind "_" #query,                \
                             &meshgems_mesh_t_::member, &mgs::element_block::field,      \
                             mgs::names::kind, i, j, xyz);                               \
  }

// Triangles and quadrangles get normals and edges get tangents; the same two functions serve both
// because each is three doubles per element vertex.
MGS_VERTEX_VECTOR_FUNCTIONS(triangle, triangles, vertex_normals, vertex_normal_coordinates,
                            "the mesh has no triangle vertex normals")
MGS_VERTEX_VECTOR_FUNCTIONS(quadrangle, quadrangles, vertex_normals, vertex_normal_coordinates,
                            "the mesh has no quadrangle vertex normals")
MGS_VERTEX_VECTOR_FUNCTIONS(edge, edges, vertex_tangents, vertex_tangent_coordinates,
                            "the mesh has no edge vertex tangents")

namespace {

// An element without extra vertices reports *n = 0 and succeeds. With v NULL
// the number is still written to *n, and the call fails only when it is not 0.
int get_extra(meshgems_mesh_t* mesh, const char* function,
              mgs::element_block meshgems_mesh_t_::*block, const mgs::entity_name& what, int i,
              int* n, int* v) noexcept {
  if (const int status = mgs::mesh_entry(mesh, function)) return status;
  const mgs::element_block& b = mesh->*block;
  if (!mgs::in_range(i, b.count)) return mgs::index_error(mesh, function, what, i, b.count);
  if (n == nullptr) return mgs::null_argument(mesh, function, "the count pointer");
  // Extra vertices are looked up by the element's 1-based index, so elements without any need no
  // entry.
  const auto found = b.extra_vertices.find(i);
  if (found == b.extra_vertices.end()) {
    *n = 0;
    return 0;
  }
  const std::vector<int>& extra = found->second;
  *n = static_cast<int>(extra.size());
  // A stored but empty list is treated like a missing one, so a NULL `v` is no error here.
  if (extra.empty()) return 0;
  // Tested only now, after the number has been written, so that a caller can ask for the size
  // first and come back with an array.
  if (v == nullptr) return mgs::null_argument(mesh, function, "the vertex array");
  // The array's capacity is not passed in: the caller must provide room for *n integers.
  for (std::size_t k = 0; k < extra.size(); ++k) v[k] = extra[k];
  return 0;
}

// n = 0 removes the element's extra vertices.
int set_extra(meshgems_mesh_t* mesh, const char* function,
              mgs::element_block meshgems_mesh_t_::*block, const mgs::entity_name& what, int i,
              int n, const int* v) noexcept {
  if (const int status = mgs::mesh_entry(mesh, function)) return status;
  mgs::element_block& b = mesh->*block;
  if (!mgs::in_range(i, b.count)) return mgs::index_error(mesh, function, what, i, b.count);
  if (n < 0)
    return mgs::bad_argument(mesh, function, "the number of extra vertices must not be negative");
  // With n = 0 nothing is read from `v`, so NULL is accepted there.
  if (n > 0 && v == nullptr) return mgs::null_argument(mesh, function, "the vertex array");
  // All indices are tested before the list is changed; a bad one at the end leaves the element's
  // old list intact. They are not compared with the vertex count.
  for (int k = 0; k < n; ++k) {
    if (v[k] < 1) {
      return mgs::bad_argument(mesh, function, "vertex indices are 1-based and must be positive");
    }
  }
  return mgs::guarded(mesh->context, function, [&] {
    if (n == 0) {
      // Erasing an element that has no entry does nothing, so removing twice also succeeds.
      b.extra_vertices.erase(i);
    } else {
      // The new list replaces the old one and is not appended: setting 3 indices and then 2 leaves
      // 2.
      b.extra_vertices[i].assign(v, v + n);
    }
    return 0;
  });
}

}  // namespace

// Generates the exported pair for one kind. The kind's name also selects the singular and plural
// words used in index errors.
#define MGS_EXTRA_FUNCTIONS(kind, member)                                                        \
  extern "C" int meshgems_mesh_get_##kind##_extra_vertices(meshgems_mesh_t* mesh, int i, int* n, \
                                                           int* v) {                             \
    return get_extra(mesh, "meshgems_mesh_get_" #kind "_extra_vertices",                         \
                     &meshgems_mesh_t_::member, mgs::names::kind, i, n, v);                      \
  }                                                                                              \
  extern "C" int meshgems_mesh_set_##kind##_extra_vertices(meshgems_mesh_t* mesh, int i, int n,  \
                                                           const int* v) {                       \
    return set_extra(mesh, "meshgems_mesh_set_" #kind "_extra_vertices",                         \
                     &meshgems_mesh_t_::member, mgs::names::kind, i, n, v);                      \
  }

MGS_EXTRA_FUNCTIONS(edge, edges)
MGS_EXTRA_FUNCTIONS(triangle, triangles)
MGS_EXTRA_FUNCTIONS(quadrangle, quadrangles)
MGS_EXTRA_FUNCTIONS(tetrahedron, tetrahedra)
MGS_EXTRA_FUNCTIONS(hexahedron, hexahedra)
MGS_EXTRA_FUNCTIONS(pyramid, pyramids)
MGS_EXTRA_FUNCTIONS(prism, prisms)
