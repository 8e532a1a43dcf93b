// Surface mesh optimisation: improving the shape of the triangles of a
// surface mesh without changing the surface it describes.
#ifndef OSTREL_SURFOPT_H
#define OSTREL_SURFOPT_H

#include "ostrel/export.h"
#include "ostrel/operator.h"
#include "ostrel/uptr.h"

struct meshgems_surfopt_session_t_;

namespace Ostrel {

class mesh;

/// Optimises a surface mesh: New on the input, set_param, compute_mesh, then get_mesh for the
/// optimised surface. The input mesh is never modified; the engine works on its own copy.
class OSTREL_API surfopt : public Operator {
 public:
  surfopt() = default;
  surfopt(const surfopt& other) = default;
  /// Copies the parameter log, like the copy constructor.
  surfopt(surfopt&& other) : Operator(other) {}
  surfopt& operator=(const surfopt& other) = default;
  /// Copies the parameter log, like the copy assignment.
  surfopt& operator=(surfopt&& other) {
    Operator::operator=(other);
    return *this;
  }

  /// The engine session, for engine calls of the application's own. It
  /// belongs to the operator's context and lives as long as the operator or
  /// one of its result meshes. Throws the null error without engine data.
  virtual meshgems_surfopt_session_t_* get_mg_ptr() = 0;

  /// A new operator on input, holding one reference on it until the
  /// operator and all its result meshes are gone. Engine failures while
  /// building are not reported here but by the first call that depends on
  /// them; only allocation or an observer can throw, and then nothing is
  /// left behind.
  static uptr<surfopt, default_dtor<surfopt>> New(mesh& input);
};

}  // namespace Ostrel

#endif
