// The engine's deletion functions return nothing; the library deletes
// through these status-returning wrappers so that the deletions go through
// the observed call like every other engine call (the observer sees the
// wrapper's address and a result of 0).
#ifndef OSTREL_SRC_CORE_DELETION_WRAPPERS_H
#define OSTREL_SRC_CORE_DELETION_WRAPPERS_H

struct meshgems_context_t_;
struct meshgems_mesh_t_;

namespace Ostrel {

int context_delete_wrapper(meshgems_context_t_* context);
int mesh_delete_wrapper(meshgems_mesh_t_* mesh);

}  // namespace Ostrel

#endif
