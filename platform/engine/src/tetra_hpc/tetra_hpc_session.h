// The parallel tetrahedral mesher's session.
#ifndef MGS_TETRA_HPC_TETRA_HPC_SESSION_H
#define MGS_TETRA_HPC_TETRA_HPC_SESSION_H

#include <meshgems/tetra_hpc.h>

#include <cstddef>

#include "core/engine.h"
#include "core/lent_result.h"
#include "core/mesh_store.h"

struct meshgems_tetra_hpc_session_t_ {
  mgs::session_head base;  // kind session, detail mesher_id::tetra_hpc
  mgs::param_table params;
  bool has_input = false;
  meshgems_mesh_t_ input;   // the session's copy of the input surface (not on any context)
  mgs::lent_result result;  // on base.context

  explicit meshgems_tetra_hpc_session_t_(meshgems_context_t_* context);
};

namespace mgs {
namespace tetra_hpc {

const param_spec* parameter_specs(std::size_t* count);

// Meshes the session's input; on success the new result replaces the one
// not lent. Sends its messages on the session's context.
int mesh(meshgems_tetra_hpc_session_t_& session, run_monitor& monitor);

}  // namespace tetra_hpc
}  // namespace mgs

#endif
