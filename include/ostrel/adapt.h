// Surface mesh adaptation: remeshing a surface mesh to the sizes its
// parameters ask for.
#ifndef OSTREL_ADAPT_H
#define OSTREL_ADAPT_H

#include "ostrel/export.h"
#include "ostrel/operator.h"
#include "ostrel/uptr.h"

struct meshgems_adapt_session_t_;

namespace Ostrel {

class mesh;

/// Adapts a surface mesh: New on the input, set_param, compute_mesh, then get_mesh for the adapted
/// surface. The input mesh is never modified; the engine works on its own copy.
class OSTREL_API adapt : public Operator {
 public:
  adapt() = default;
  adapt(const adapt& other) = default;
  /// Copies the parameter log, like the copy constructor.
  adapt(adapt&& other) : Operator(other) {}
  adapt& operator=(const adapt& other) = default;
  /// Copies the parameter log, like the copy assignment.
  adapt& operator=(adapt&& other) {
    Operator::operator=(other);
    return *this;
  }

  /// The engine session, for engine calls of the application's own. It
  /// belongs to the operator's context and lives as long as the operator or
  /// one of its result meshes. Throws the null error without engine data.
  virtual meshgems_adapt_session_t_* get_mg_ptr() = 0;

  /// A new operator on input, holding one reference on it until the
  /// operator and all its result meshes are gone. Engine failures while
  /// building are not reported here but by the first call that depends on
  /// them; only allocation or an observer can throw, and then nothing is
  /// left behind.
  static uptr<adapt, default_dtor<adapt>> New(mesh& input);
};

}  // namespace Ostrel

#endif
