// Tags, periodicity identifiers, required, corner and ridge properties and
// required statuses: one int per entity. Properties are stored as 0 or 1;
// tags, identifiers and statuses as given.
#include "mesh/mesh_access.h"

#include <meshgems/mesh.h>

namespace {

// Tags are a plain array; the other values are 0 until set (zero_default_ints).
bool stored_at(const std::vector<int>& values, int i) noexcept { return mgs::holds(values, i, 1); }
// Compares the 1-based index with the logical size: with size 5, index 5 passes and 6 does not.
// Callers have already refused indices below 1.
bool stored_at(const mgs::zero_default_ints& values, int i) noexcept {
  return static_cast<std::size_t>(i) <= values.size();
}
// Does no bounds check of its own; set_value calls stored_at first. Index 1 writes element 0.
void store(std::vector<int>& values, int i, int value) noexcept {
  values[static_cast<std::size_t>(i - 1)] = value;
}
// Unlike the vector overload this one is not noexcept, because set may have to allocate. It must
// therefore run inside mgs::guarded, as set_value does.
void store(mgs::zero_default_ints& values, int i, int value) {
  values.set(static_cast<std::size_t>(i - 1), value);
}

// Shared body of the getters. The two member pointers pick the block inside the mesh and the array
// inside that block, so one template serves vertices and elements alike. The output is written
// only after the mesh, the index, the pointer and the array length have passed, so a failing call
// leaves *value untouched.
template <class Block, class Field>
int get_value(meshgems_mesh_t* mesh, const char* function, Block meshgems_mesh_t_::*block,
              Field Block::*field, const mgs::entity_name& what, int i, int* value) noexcept {
  if (const int status = mgs::mesh_entry(mesh, function)) return status;
  const Block& b = mesh->*block;
  // Indices run from 1 to b.count, so an empty block refuses every index.
  if (!mgs::in_range(i, b.count)) return mgs::index_error(mesh, function, what, i, b.count);
  if (value == nullptr) return mgs::null_argument(mesh, function, "the value pointer");
  const Field& values = b.*field;
  // The block's count and the array's length are separate values. If they disagree, the call
  // reports an inconsistent mesh instead of reading past the end. The type of Field selects the
  // stored_at overload.
  if (!stored_at(values, i)) return mgs::inconsistent(mesh, function);
  *value = values[static_cast<std::size_t>(i - 1)];
  return 0;
}

// Shared body of the setters, with the same order of checks as get_value. The value is stored
// exactly as it arrives, so any reduction to 0 or 1 has to happen in the caller.
template <class Block, class Field>
int set_value(meshgems_mesh_t* mesh, const char* function, Block meshgems_mesh_t_::*block,
              Field Block::*field, const mgs::entity_name& what, int i, int value) noexcept {
  if (const int status = mgs::mesh_entry(mesh, function)) return status;
  Block& b = mesh->*block;
  if (!mgs::in_range(i, b.count)) return mgs::index_error(mesh, function, what, i, b.count);
  Field& values = b.*field;
  // Must come before the store, which subtracts 1 from the index and writes without looking at the
  // length.
  if (!stored_at(values, i)) return mgs::inconsistent(mesh, function);
  // The first non-zero value of a property allocates its array.
  return mgs::guarded(mesh->context, function, [&] {
    // This function is noexcept, so an allocation failure that escaped from here would end the
    // program; guarded is there to turn it into a status.
    store(values, i, value);
    return 0;
  });
}

}  // namespace

// get/set of one int per entity. ARG is the setter's value argument as the
// interface declares it (an int, or for tags a pointer to an int).
#define MGS_INT_GET(kind, block_type, member, field, query)                                     \
  extern "C" int meshgems_mesh_get_##kind##_##query(meshgems_mesh_t* mesh, int i, int* value) { \
    return get_value(mesh, "meshgems_mesh_get_" #kind "_" #query, &meshgems_mesh_t_::member,    \
                     &mgs::block_type::field, mgs::names::kind, i, value);                      \
  }

// The normalise argument is the name of a function applied to the value before set_value sees it.
// It is looked up where the macro is used, which is why as_flag and as_given may be defined
// further down, as long as they precede the first use.
#define MGS_INT_SET(kind, block_type, member, field, query, normalise)                         \
  extern "C" int meshgems_mesh_set_##kind##_##query(meshgems_mesh_t* mesh, int i, int value) { \
    return set_value(mesh, "meshgems_mesh_set_" #kind "_" #query, &meshgems_mesh_t_::member,   \
                     &mgs::block_type::field, mgs::names::kind, i, normalise(value));          \
  }

// The tag setter takes a pointer, so it needs a null check before it can read the value. In that
// branch the mesh is still checked first, so a bad mesh is reported ahead of a null tag. The index
// is not looked at there: a null tag with an index out of range gives the null argument error.
#define MGS_TAG_FUNCTIONS(kind, block_type, member)                                             \
  MGS_INT_GET(kind, block_type, member, tag, tag)                                               \
  extern "C" int meshgems_mesh_set_##kind##_tag(meshgems_mesh_t* mesh, int i, const int* tag) { \
    constexpr const char* function = "meshgems_mesh_set_" #kind "_tag";                         \
    if (tag == nullptr) {                                                                       \
      if (const int status = mgs::mesh_entry(mesh, function)) return status;                    \
      return mgs::null_argument(mesh, function, "the tag pointer");                             \
    }                                                                                           \
    return set_value(mesh, function, &meshgems_mesh_t_::member, &mgs::block_type::tag,          \
                     mgs::names::kind, i, *tag);                                                \
  }

namespace {
// Any non-zero input counts as set: 5 and -3 both become 1, and 0 stays 0.
constexpr int as_flag(int value) noexcept { return value != 0 ? 1 : 0; }
// Identity function, there so that MGS_INT_SET can treat both families of setters the same way.
constexpr int as_given(int value) noexcept { return value; }
}  // namespace

// A getter then returns 1 after any non-zero value was set, not the number the caller passed.
#define MGS_FLAG_FUNCTIONS(kind, block_type, member, field, query) \
  MGS_INT_GET(kind, block_type, member, field, query)              \
  MGS_INT_SET(kind, block_type, member, field, query, as_flag)

// Here a getter returns the same number that was set, negative values included.
#define MGS_VALUE_FUNCTIONS(kind, block_type, member, field, query) \
  MGS_INT_GET(kind, block_type, member, field, query)               \
  MGS_INT_SET(kind, block_type, member, field, query, as_given)

// The kind and query words are pasted into the exported function names and into the name strings
// used in error reports, so changing one changes the C interface. The member argument must name a
// mesh field of the given block type, or the member pointers do not compile. Ridges are expanded
// for edges alone, in line with element_block::resize, which sizes that array only for blocks of
// two nodes.
MGS_TAG_FUNCTIONS(vertex, vertex_block, vertices)
MGS_TAG_FUNCTIONS(edge, element_block, edges)
MGS_TAG_FUNCTIONS(triangle, element_block, triangles)
MGS_TAG_FUNCTIONS(quadrangle, element_block, quadrangles)
MGS_TAG_FUNCTIONS(tetrahedron, element_block, tetrahedra)
MGS_TAG_FUNCTIONS(hexahedron, element_block, hexahedra)
MGS_TAG_FUNCTIONS(pyramid, element_block, pyramids)
MGS_TAG_FUNCTIONS(prism, element_block, prisms)

MGS_FLAG_FUNCTIONS(vertex, vertex_block, vertices, required, required_property)
MGS_FLAG_FUNCTIONS(edge, element_block, edges, required, required_property)
MGS_FLAG_FUNCTIONS(triangle, element_block, triangles, required, required_property)
MGS_FLAG_FUNCTIONS(quadrangle, element_block, quadrangles, required, required_property)
MGS_FLAG_FUNCTIONS(tetrahedron, element_block, tetrahedra, required, required_property)
MGS_FLAG_FUNCTIONS(hexahedron, element_block, hexahedra, required, required_property)
MGS_FLAG_FUNCTIONS(pyramid, element_block, pyramids, required, required_property)
MGS_FLAG_FUNCTIONS(prism, element_block, prisms, required, required_property)

MGS_VALUE_FUNCTIONS(vertex, vertex_block, vertices, required_status, required_status)
MGS_VALUE_FUNCTIONS(edge, element_block, edges, required_status, required_status)
MGS_VALUE_FUNCTIONS(triangle, element_block, triangles, required_status, required_status)
MGS_VALUE_FUNCTIONS(quadrangle, element_block, quadrangles, required_status, required_status)
MGS_VALUE_FUNCTIONS(hexahedron, element_block, hexahedra, required_status, required_status)
MGS_VALUE_FUNCTIONS(pyramid, element_block, pyramids, required_status, required_status)
MGS_VALUE_FUNCTIONS(prism, element_block, prisms, required_status, required_status)

MGS_VALUE_FUNCTIONS(vertex, vertex_block, vertices, periodic_id, periodic_id)
MGS_VALUE_FUNCTIONS(edge, element_block, edges, periodic_id, periodic_id)
MGS_VALUE_FUNCTIONS(triangle, element_block, triangles, periodic_id, periodic_id)
MGS_VALUE_FUNCTIONS(quadrangle, element_block, quadrangles, periodic_id, periodic_id)

MGS_FLAG_FUNCTIONS(vertex, vertex_block, vertices, corner, corner_property)
MGS_FLAG_FUNCTIONS(edge, element_block, edges, ridge, ridge_property)
