// Vertex positions and normals, and element connectivity.
#include "mesh/mesh_access.h"

#include "mesh/coordinate_range.h"

#include <meshgems/mesh.h>

#include <cmath>

namespace {

// Stores and returns vertex positions, vertex normals and the vertex lists of elements. Calls
// check the handle first, then index and pointer, then the values when setting, and finally that
// the array is long enough; a refused setter call leaves the stored values as they were. Positions
// and normals share one layout of three doubles per vertex and the helpers for it, but only
// positions are held to the coordinate limit. Element lists go through one getter and one setter
// that take the block as a pointer to member.
bool finite3(const double* xyz) noexcept {
  return std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]);
}

// Reads three doubles of vertex i from `values` (3 per vertex).
int read_vertex_triple(meshgems_mesh_t* mesh, const char* function,
                       const std::vector<double>& values, int i, double* xyz) noexcept {
  if (!mgs::in_range(i, mesh->vertices.count)) {
    return mgs::index_error(mesh, function, mgs::names::vertex, i, mesh->vertices.count);
  }
  if (xyz == nullptr) return mgs::null_argument(mesh, function, "the coordinate array");
  // The count may be larger than the array can serve, so the length is tested separately before
  // reading.
  if (!mgs::holds(values, i, 3)) return mgs::inconsistent(mesh, function);
  // Vertex 3 starts at 3 * (3 - 1) = 6 and takes values 6 to 8.
  const double* source = values.data() + 3 * static_cast<std::size_t>(i - 1);
  xyz[0] = source[0];
  xyz[1] = source[1];
  xyz[2] = source[2];
  return 0;
}

// Checks shared by the position and normal setters. The pointer is tested before the values,
// because finite3 reads through it.
int check_triple(meshgems_mesh_t* mesh, const char* function, int i, const double* xyz) noexcept {
  if (!mgs::in_range(i, mesh->vertices.count)) {
    return mgs::index_error(mesh, function, mgs::names::vertex, i, mesh->vertices.count);
  }
  if (xyz == nullptr) return mgs::null_argument(mesh, function, "the coordinate array");
  if (!finite3(xyz)) return mgs::bad_argument(mesh, function, "coordinates must be finite numbers");
  return 0;
}

// Positions must also stay where their squares are finite (normals are unit
// vectors, so only positions are held to it).
int check_position(meshgems_mesh_t* mesh, const char* function, int i, const double* xyz) noexcept {
  // The index must be known good first, since the message below names the vertex. A value such as
  // 1e200 passes this step, being finite, and is refused by the next.
  if (const int status = check_triple(mesh, function, i, xyz)) return status;
  if (mgs::coordinates_in_range(xyz)) return 0;
  // Composing the reason allocates strings and may throw, and this function is noexcept. The
  // temporary string lives until the call returns, so its c_str() stays valid throughout.
  try {
    return mgs::bad_argument(mesh, function, mgs::coordinate_range_reason(i, xyz).c_str());
  } catch (...) {
    return mgs::bad_argument(mesh, function, "a coordinate is beyond the accepted magnitude");
  }
}

}  // namespace

extern "C" int meshgems_mesh_get_vertex_coordinates(meshgems_mesh_t* mesh, int i, double* xyz) {
  constexpr const char* function = "meshgems_mesh_get_vertex_coordinates";
  if (const int status = mgs::mesh_entry(mesh, function)) return status;
  return read_vertex_triple(mesh, function, mesh->vertices.xyz, i, xyz);
}

extern "C" int meshgems_mesh_set_vertex_coordinates(meshgems_mesh_t* mesh, int i,
                                                    const double* xyz) {
  constexpr const char* function = "meshgems_mesh_set_vertex_coordinates";
  if (const int status = mgs::mesh_entry(mesh, function)) return status;
  // Refuses bad index, pointer and values before the store is touched.
  if (const int status = check_position(mesh, function, i, xyz)) return status;
  auto& values = mesh->vertices.xyz;
  // The write goes into storage that already exists. Nothing is allocated, so no `guarded` is
  // needed here, unlike in the normal setter.
  if (!mgs::holds(values, i, 3)) return mgs::inconsistent(mesh, function);
  double* target = values.data() + 3 * static_cast<std::size_t>(i - 1);
  target[0] = xyz[0];
  target[1] = xyz[1];
  target[2] = xyz[2];
  return 0;
}

// Vertex normals are optional: until one is set the mesh has none, and
// reading one fails. Once one is set, the others read as (0, 0, 0).
extern "C" int meshgems_mesh_get_vertex_normal_coordinates(meshgems_mesh_t* mesh, int i,
                                                           double* xyz) {
  constexpr const char* function = "meshgems_mesh_get_vertex_normal_coordinates";
  if (const int status = mgs::mesh_entry(mesh, function)) return status;
  // The index is part of the condition so that a bad one is still reported as such. With 10
  // vertices and no normals, vertex 3 gives "no vertex normals", while vertex 11 falls through to
  // the range error below.
  if (mesh->vertices.normal.empty() && mgs::in_range(i, mesh->vertices.count)) {
    return mgs::fail(mesh->context, mgs::code::no_data, function, "the mesh has no vertex normals");
  }
  return read_vertex_triple(mesh, function, mesh->vertices.normal, i, xyz);
}

extern "C" int meshgems_mesh_set_vertex_normal_coordinates(meshgems_mesh_t* mesh, int i,
                                                           const double* xyz) {
  constexpr const char* function = "meshgems_mesh_set_vertex_normal_coordinates";
  if (const int status = mgs::mesh_entry(mesh, function)) return status;
  // Normals get the finite check but not the magnitude limit, and their length is neither tested
  // nor changed.
  if (const int status = check_triple(mesh, function, i, xyz)) return status;
  return mgs::guarded(mesh->context, function, [&] {
    auto& values = mesh->vertices.normal;
    // The first normal creates the array for the whole mesh: 5 vertices give 15 zeros, of which
    // three are then overwritten.
    if (values.empty()) values.assign(3 * static_cast<std::size_t>(mesh->vertices.count), 0.0);
    // An array from an earlier call is not enlarged here, so it may be too short for this vertex.
    if (!mgs::holds(values, i, 3)) return mgs::inconsistent(mesh, function);
    double* target = values.data() + 3 * static_cast<std::size_t>(i - 1);
    target[0] = xyz[0];
    target[1] = xyz[1];
    target[2] = xyz[2];
    return 0;
  });
}

namespace {

// Copies an element's vertex list to the caller, who must provide room for as many integers as the
// block has nodes per element.
int get_element_vertices(meshgems_mesh_t* mesh, const char* function,
                         mgs::element_block meshgems_mesh_t_::*block, const mgs::entity_name& what,
                         int i, int* v) noexcept {
  if (const int status = mgs::mesh_entry(mesh, function)) return status;
  const mgs::element_block& b = mesh->*block;
  if (!mgs::in_range(i, b.count)) return mgs::index_error(mesh, function, what, i, b.count);
  if (v == nullptr) return mgs::null_argument(mesh, function, "the vertex array");
  if (!mgs::holds(b.vertices, i, b.nodes)) return mgs::inconsistent(mesh, function);
  // Lists are stored back to back. In a block with 4 nodes, element 3 starts at 4 * 2 = 8. The
  // cast makes the product a size_t, so it does not overflow int in a large mesh.
  const int* source = b.vertices.data() + static_cast<std::size_t>(b.nodes) * (i - 1);
  for (int k = 0; k < b.nodes; ++k) v[k] = source[k];
  return 0;
}

// Vertex indices are 1-based and must be positive; they are not checked
// against the vertex count, which may legitimately be set afterwards. The
// quality measures and the meshers check them when they use them.
int set_element_vertices(meshgems_mesh_t* mesh, const char* function,
                         mgs::element_block meshgems_mesh_t_::*block, const mgs::entity_name& what,
                         int i, const int* v) noexcept {
  if (const int status = mgs::mesh_entry(mesh, function)) return status;
  mgs::element_block& b = mesh->*block;
  if (!mgs::in_range(i, b.count)) return mgs::index_error(mesh, function, what, i, b.count);
  if (v == nullptr) return mgs::null_argument(mesh, function, "the vertex array");
  // The whole list is tested before the first write, so a bad last index cannot leave an element
  // half changed.
  for (int k = 0; k < b.nodes; ++k) {
    if (v[k] < 1) {
      return mgs::bad_argument(mesh, function, "vertex indices are 1-based and must be positive");
    }
  }
  if (!mgs::holds(b.vertices, i, b.nodes)) return mgs::inconsistent(mesh, function);
  // Overwrites in place; the storage must already have been sized through the kind's count.
  int* target = b.vertices.data() + static_cast<std::size_t>(b.nodes) * (i - 1);
  for (int k = 0; k < b.nodes; ++k) target[k] = v[k];
  return 0;
}

}  // namespace

// Generates the exported getter and setter for one kind. `kind` builds the function name and picks
// the words for index errors, and `member` picks the block.
#define MGS_CONNECTIVITY_FUNCTIONS(kind, member)                                                   \
  extern "C" int meshgems_mesh_get_##kind##_vertices(meshgems_mesh_t* mesh, int i, int* v) {       \
    return get_element_vertices(mesh, "meshgems_mesh_get_" #kind "_vertices",                      \
                                &meshgems_mesh_t_::member, mgs::names::kind, i, v);                \
  }                                                                                                \
  extern "C" int meshgems_mesh_set_##kind##_vertices(meshgems_mesh_t* mesh, int i, const int* v) { \
    return set_element_vertices(mesh, "meshgems_mesh_set_" #kind "_vertices",                      \
                                &meshgems_mesh_t_::member, mgs::names::kind, i, v);                \
  }

// The length of each list comes from the block's own `nodes`, so these lines need no size.
MGS_CONNECTIVITY_FUNCTIONS(edge, edges)
MGS_CONNECTIVITY_FUNCTIONS(triangle, triangles)
MGS_CONNECTIVITY_FUNCTIONS(quadrangle, quadrangles)
MGS_CONNECTIVITY_FUNCTIONS(tetrahedron, tetrahedra)
MGS_CONNECTIVITY_FUNCTIONS(hexahedron, hexahedra)
MGS_CONNECTIVITY_FUNCTIONS(pyramid, pyramids)
MGS_CONNECTIVITY_FUNCTIONS(prism, prisms)
