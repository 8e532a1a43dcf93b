// Hybrid volume meshing of a closed surface mesh: layers near the boundary,
// tetrahedra inside.
#ifndef OSTREL_HYBRID_H
#define OSTREL_HYBRID_H

#include "ostrel/export.h"
#include "ostrel/operator.h"
#include "ostrel/uptr.h"

struct meshgems_hybrid_session_t_;

namespace Ostrel {

class mesh;

/// Meshes the volume inside a closed surface mesh with mixed elements: New on the input, set_param,
/// compute_mesh, then get_mesh for the volume mesh. The input mesh is never modified; the engine
/// works on its own copy.
class OSTREL_API hybrid : public Operator {
 public:
  hybrid() = default;
  hybrid(const hybrid& other) = default;
  /// Copies the parameter log, like the copy constructor.
  hybrid(hybrid&& other) : Operator(other) {}
  hybrid& operator=(const hybrid& other) = default;
  /// Copies the parameter log, like the copy assignment.
  hybrid& operator=(hybrid&& other) {
    Operator::operator=(other);
    return *this;
  }

  /// The engine session, for engine calls of the application's own. It
  /// belongs to the operator's context and lives as long as the operator or
  /// one of its result meshes. Throws the null error without engine data.
  virtual meshgems_hybrid_session_t_* get_mg_ptr() = 0;

  /// A new operator on input, holding one reference on it until the
  /// operator and all its result meshes are gone. Engine failures while
  /// building are not reported here but by the first call that depends on
  /// them; only allocation or an observer can throw, and then nothing is
  /// left behind.
  static uptr<hybrid, default_dtor<hybrid>> New(mesh& input);
};

}  // namespace Ostrel

#endif
