#include "ostrel/mesh.h"

#include "mesh/engine_status.h"
#include "ostrel/callbacks.h"

namespace Ostrel {

void raise_mesh_failure() {
  // One buffer for every failure: throw_for_reason takes a mutable text.
  static char empty_text[] = "";
  callbacks::throw_for_reason(callbacks::generic_failure, empty_text);
}

mesh::mesh() : ref_count(0), mg_ptr(nullptr), user_mapping_data(nullptr) {}

mesh::mesh(meshgems_mesh_t_* engine_mesh)
    : ref_count(0), mg_ptr(engine_mesh), user_mapping_data(nullptr) {}

mesh::~mesh() = default;

// The count is changed atomically: an operator's data gives its reference on
// the input back on whichever thread drops the operator's last result, so
// several threads may release one input at once. The field stays a plain
// int32 because the host compiles the class layout.
void mesh::add_ref() noexcept { (void)__atomic_fetch_add(&ref_count, 1, __ATOMIC_RELAXED); }

void mesh::release() noexcept {
  // Acquire-release, so the thread that deletes sees every earlier use of the
  // object made by the threads that released before it.
  if (__atomic_sub_fetch(&ref_count, 1, __ATOMIC_ACQ_REL) <= 0) delete this;
}

meshgems_mesh_t_* mesh::get_mg_ptr() { return mg_ptr; }

}  // namespace Ostrel
