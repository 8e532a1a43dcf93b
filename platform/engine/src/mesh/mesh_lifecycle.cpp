// Creation, copying and deletion of meshes.
#include "mesh/mesh_access.h"

#include <meshgems/mesh.h>

namespace {

// Creates, copies and deletes meshes behind the C interface. The creating calls check the handle
// they are given, then run the real work inside guarded_create, and a failed check gives a null
// pointer. Both copy functions share one helper, which makes an empty mesh in the source's context
// and fills it with the source's content. Deletion refuses a mesh that still has a lender.
meshgems_mesh_t* copy_of(meshgems_mesh_t* source, const char* function) {
  if (mgs::enter(function)) {
    (void)mgs::injected_failure(mgs::context_of(source), function);
    return nullptr;
  }
  if (!mgs::has_kind(source, mgs::object_kind::mesh)) {
    (void)mgs::fail(mgs::context_of(source), mgs::code::bad_handle, function,
                    source == nullptr ? "the mesh is NULL" : "the handle is not a mesh");
    return nullptr;
  }
  return mgs::guarded_create<meshgems_mesh_t_>(source->context, function, [&] {
    meshgems_mesh_t_* copy = mgs::new_mesh(source->context);
    try {
      mgs::copy_mesh_content(*copy, *source);
    } catch (...) {
      // The new mesh is already registered with the context, so it goes through delete_mesh, which
      // disowns it first, before the exception travels on to guarded_create.
      mgs::delete_mesh(copy);
      throw;
    }
    return copy;
  });
}

}  // namespace

extern "C" meshgems_mesh_t* meshgems_mesh_new_in_memory(meshgems_context_t* context) {
  constexpr const char* function = "meshgems_mesh_new_in_memory";
  if (mgs::enter(function)) {
    (void)mgs::injected_failure(mgs::context_of(context), function);
    return nullptr;
  }
  if (!mgs::has_kind(context, mgs::object_kind::context)) {
    (void)mgs::fail(mgs::context_of(context), mgs::code::bad_handle, function,
                    context == nullptr ? "the context is NULL" : "the handle is not a context");
    return nullptr;
  }
  return mgs::guarded_create<meshgems_mesh_t_>(context, function,
                                               [&] { return mgs::new_mesh(context); });
}

extern "C" meshgems_mesh_t* meshgems_mesh_new_copy(meshgems_mesh_t* mesh) {
  return copy_of(mesh, "meshgems_mesh_new_copy");
}

// Every mesh of this engine is in memory, so both copies are the same.
extern "C" meshgems_mesh_t* meshgems_mesh_new_in_memory_copy(meshgems_mesh_t* mesh) {
  return copy_of(mesh, "meshgems_mesh_new_in_memory_copy");
}

extern "C" void meshgems_mesh_delete(meshgems_mesh_t* mesh) {
  constexpr const char* function = "meshgems_mesh_delete";
  // The call is only counted, with no injected failure as in the creating functions, since a void
  // function has no status to return.
  mgs::count_call(function);
  // A null pointer or a handle of another kind is ignored without an error.
  if (!mgs::has_kind(mesh, mgs::object_kind::mesh)) return;
  if (mesh->lender != nullptr) {
    // Deleting it would leave the session holding a dangling mesh.
    (void)mgs::fail(mesh->context, mgs::code::bad_argument, function,
                    "the mesh is lent by a session and stays alive: give it back with the "
                    "session's regain function");
    return;
  }
  mgs::delete_mesh(mesh);
}

extern "C" int meshgems_mesh_get_context(meshgems_mesh_t* mesh, meshgems_context_t** context) {
  constexpr const char* function = "meshgems_mesh_get_context";
  // The mesh is checked before the output pointer, so a bad mesh is the error reported when both
  // are wrong.
  if (const int status = mgs::mesh_entry(mesh, function)) return status;
  if (context == nullptr) return mgs::null_argument(mesh, function, "the context pointer");
  *context = mesh->context;
  return 0;
}
