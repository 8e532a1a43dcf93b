/*
 * Forwards each handle to the engine's deletion; the constant 0 means only that the call returned.
 */
#include "core/deletion_wrappers.h"

#include <meshgems/context.h>
#include <meshgems/mesh.h>

namespace Ostrel {

int context_delete_wrapper(meshgems_context_t_* context) {
  meshgems_context_delete(context);
  return 0;
}

int mesh_delete_wrapper(meshgems_mesh_t_* mesh) {
  meshgems_mesh_delete(mesh);
  return 0;
}

}  // namespace Ostrel
