// The hybrid mesher's session: prism layers grown from a closed surface into
// the volume it encloses, and tetrahedra filling what the layers leave.
#ifndef MGS_HYBRID_HYBRID_SESSION_H
#define MGS_HYBRID_HYBRID_SESSION_H

#include <meshgems/hybrid.h>

#include <cstddef>

#include "core/engine.h"
#include "core/lent_result.h"
#include "core/mesh_store.h"

struct meshgems_hybrid_session_t_ {
  mgs::session_head base;  // kind session, detail mesher_id::hybrid
  mgs::param_table params;
  bool has_surface = false;
  meshgems_mesh_t_ surface;  // the session's copy of the input surface (not on any context)
  // The latest proved result, on base.context.
  mgs::lent_result result;

  explicit meshgems_hybrid_session_t_(meshgems_context_t_* context);
};

namespace mgs {
namespace hybrid {

// The parameter table, registered under "hybrid".
const param_spec* parameter_specs(std::size_t* count);

// Grows the layers, meshes the core and, once the result is proved, makes
// it the session's latest result. Returns a status; messages go to the
// monitor's context, and a stop request gives code::interrupted.
int compute_mesh(meshgems_hybrid_session_t_& session, run_monitor& monitor);

}  // namespace hybrid
}  // namespace mgs

#endif
