#include "ostrel/mesh.h"

#include "core/observed_call.h"
#include "mesh/self_cleaning_mesh.h"
#include "ostrel/message_data.h"

#include <meshgems/mesh.h>

#include <memory>
#include <utility>

namespace Ostrel {

uptr<mesh, releaser> mesh::create_empty_mesh() {
  // Data and count in one allocation. If anything below throws, dropping
  // `data` tears it down: the context goes, and the new mesh with it.
  auto data = std::make_shared<Operator_data>();
  data->result_mesh = observed_call(meshgems_mesh_new_in_memory, data->context);
  // The mesh gets a copy of the owner; ours is dropped on return.
  return make_mesh_handle(data->result_mesh, data);
}

uptr<mesh, releaser> mesh::read_mesh(const char* path) {
  // Made on its own, then handed to a shared owner; until then the
  // unique_ptr tears it down if anything throws (a shared_ptr constructor
  // that fails leaves the unique_ptr owning it).
  auto data = std::make_unique<mesh_data_from_file>();
  // A null result (unreadable file) is not checked: the reason is among the
  // context's messages, and later calls on the mesh report statuses.
  data->result_mesh = observed_call(meshgems_mesh_new_read_mesh, data->context, path);
  std::shared_ptr<mesh_data_from_file> owner(std::move(data));
  meshgems_mesh_t_* const engine_mesh = owner->result_mesh;
  return make_mesh_handle(engine_mesh, std::move(owner));
}

uptr<mesh, releaser> mesh::deep_copy() const {
  // The engine copy belongs to the source's context; if anything below
  // throws it is freed with that context.
  meshgems_mesh_t_* const copy = observed_call(meshgems_mesh_new_in_memory_copy, mg_ptr);
  // Whatever the source's data type, the copy just keeps it alive.
  return make_mesh_handle<Operator_data>(copy, get_engine_data());
}

}  // namespace Ostrel
