// Entity counts. Setting a count resizes that kind only: new entities are
// zero (unset connectivity, tag 0), entities past the new count are dropped.
#include "mesh/mesh_access.h"

#include <meshgems/mesh.h>

namespace {

// Reads and sets the number of entities of each kind in a mesh. Two templates do the work for
// blocks that carry their own count, with a pointer to member choosing the block, and a macro
// generates the exported pair for each such kind. Subdomains are kept in a plain container without
// a count field, so their pair is written out by hand with the same checks in the same order.
template <class Block>
int get_count(meshgems_mesh_t* mesh, const char* function, Block meshgems_mesh_t_::*block,
              int* count) noexcept {
  if (const int status = mgs::mesh_entry(mesh, function)) return status;
  if (count == nullptr) return mgs::null_argument(mesh, function, "the count pointer");
  *count = (mesh->*block).count;
  return 0;
}

// Refuses a negative count before touching the block, then resizes inside `guarded`, because
// growing may allocate and this function is noexcept.
template <class Block>
int set_count(meshgems_mesh_t* mesh, const char* function, Block meshgems_mesh_t_::*block,
              int count) noexcept {
  if (const int status = mgs::mesh_entry(mesh, function)) return status;
  if (count < 0) return mgs::bad_argument(mesh, function, "a count must not be negative");
  return mgs::guarded(mesh->context, function, [&] {
    (mesh->*block).resize(count);
    return 0;
  });
}

}  // namespace

// `kind` is pasted into the function name and its message text, while `member` names the block in
// the mesh; they are separate because one is singular and the other plural.
#define MGS_COUNT_FUNCTIONS(kind, member)                                                          \
  extern "C" int meshgems_mesh_get_##kind##_count(meshgems_mesh_t* mesh, int* count) {             \
    return get_count(mesh, "meshgems_mesh_get_" #kind "_count", &meshgems_mesh_t_::member, count); \
  }                                                                                                \
  extern "C" int meshgems_mesh_set_##kind##_count(meshgems_mesh_t* mesh, int count) {              \
    return set_count(mesh, "meshgems_mesh_set_" #kind "_count", &meshgems_mesh_t_::member, count); \
  }

MGS_COUNT_FUNCTIONS(vertex, vertices)
MGS_COUNT_FUNCTIONS(edge, edges)
MGS_COUNT_FUNCTIONS(triangle, triangles)
MGS_COUNT_FUNCTIONS(quadrangle, quadrangles)
MGS_COUNT_FUNCTIONS(tetrahedron, tetrahedra)
MGS_COUNT_FUNCTIONS(hexahedron, hexahedra)
MGS_COUNT_FUNCTIONS(pyramid, pyramids)
MGS_COUNT_FUNCTIONS(prism, prisms)

extern "C" int meshgems_mesh_get_subdomain_count(meshgems_mesh_t* mesh, int* count) {
  constexpr const char* function = "meshgems_mesh_get_subdomain_count";
  if (const int status = mgs::mesh_entry(mesh, function)) return status;
  // The handle is checked before the pointer, so a call wrong in both ways reports the handle.
  if (count == nullptr) return mgs::null_argument(mesh, function, "the count pointer");
  *count = static_cast<int>(mesh->subdomains.size());
  return 0;
}

extern "C" int meshgems_mesh_set_subdomain_count(meshgems_mesh_t* mesh, int count) {
  constexpr const char* function = "meshgems_mesh_set_subdomain_count";
  if (const int status = mgs::mesh_entry(mesh, function)) return status;
  // This must come before the cast to size_t below, which would turn -1 into an enormous size.
  if (count < 0) return mgs::bad_argument(mesh, function, "a count must not be negative");
  return mgs::guarded(mesh->context, function, [&] {
    // Entries that remain keep their values; going from 2 to 5 appends three entries of four
    // zeros.
    mesh->subdomains.resize(static_cast<std::size_t>(count), {0, 0, 0, 0});
    return 0;
  });
}
