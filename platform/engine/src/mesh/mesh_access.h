// Checks shared by the mesh functions: the handle, the index, the output
// pointer. On the success path each is a comparison; messages are composed
// only when a check fails.
#ifndef MGS_MESH_MESH_ACCESS_H
#define MGS_MESH_MESH_ACCESS_H

#include "core/mesh_store.h"

#include <cstddef>

namespace mgs {

// Singular and plural of an entity kind, for messages.
struct entity_name {
  const char* one;
  const char* many;
};

namespace names {
constexpr entity_name vertex{"vertex", "vertices"};
constexpr entity_name edge{"edge", "edges"};
constexpr entity_name triangle{"triangle", "triangles"};
constexpr entity_name quadrangle{"quadrangle", "quadrangles"};
constexpr entity_name tetrahedron{"tetrahedron", "tetrahedra"};
constexpr entity_name hexahedron{"hexahedron", "hexahedra"};
constexpr entity_name pyramid{"pyramid", "pyramids"};
constexpr entity_name prism{"prism", "prisms"};
constexpr entity_name subdomain{"subdomain", "subdomains"};
}  // namespace names

// Counts the call, applies an injected failure and checks the handle:
// 0 when the mesh may be used, otherwise the status to return.
int mesh_entry(const meshgems_mesh_t_* mesh, const char* function) noexcept;

// "<function>: triangle 7 is out of range 1..4" on the mesh's context.
int index_error(const meshgems_mesh_t_* mesh, const char* function, const entity_name& what,
                int index, int count) noexcept;
// "<function>: vertex position 4 is out of range 1..3".
int position_error(const meshgems_mesh_t_* mesh, const char* function, int position,
                   int positions) noexcept;
// "<function>: <argument> is NULL".
int null_argument(const meshgems_mesh_t_* mesh, const char* function,
                  const char* argument) noexcept;
// Any other refused argument, with the reason.
int bad_argument(const meshgems_mesh_t_* mesh, const char* function, const char* reason) noexcept;
// An array of the store is shorter than its count says: a fault of the code
// that filled the store, reported instead of read past.
int inconsistent(const meshgems_mesh_t_* mesh, const char* function) noexcept;

inline bool in_range(int index, int count) noexcept { return index >= 1 && index <= count; }

// True when `values` holds item `index` (1-based) of `per_item` values.
template <class T>
bool holds(const std::vector<T>& values, int index, int per_item) noexcept {
  return static_cast<std::size_t>(index) * static_cast<std::size_t>(per_item) <= values.size();
}

}  // namespace mgs

#endif
