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

void mesh::add_ref() noexcept { ++ref_count; }

void mesh::release() noexcept {
  if (--ref_count <= 0) delete this;
}

meshgems_mesh_t_* mesh::get_mg_ptr() { return mg_ptr; }

}  // namespace Ostrel
