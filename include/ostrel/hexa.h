// Hexahedral volume meshing of a closed surface mesh.
#ifndef OSTREL_HEXA_H
#define OSTREL_HEXA_H

#include "ostrel/export.h"
#include "ostrel/operator.h"
#include "ostrel/uptr.h"

struct meshgems_hexa_session_t_;

namespace Ostrel {

class mesh;

/// Meshes the volume inside a closed surface mesh with hexahedra: New on the input, set_param,
/// compute_mesh, then get_mesh for the volume mesh. The input mesh is never modified; the engine
/// works on its own copy.
class OSTREL_API hexa : public Operator {
 public:
  hexa() = default;
  hexa(const hexa& other) = default;
  /// Copies the parameter log, like the copy constructor.
  hexa(hexa&& other) : Operator(other) {}
  hexa& operator=(const hexa& other) = default;
  /// Copies the parameter log, like the copy assignment.
  hexa& operator=(hexa&& other) {
    Operator::operator=(other);
    return *this;
  }

  /// The engine session, for engine calls of the application's own. It
  /// belongs to the operator's context and lives as long as the operator or
  /// one of its result meshes. Throws the null error without engine data.
  virtual meshgems_hexa_session_t_* get_mg_ptr() = 0;

  /// A new operator on input, holding one reference on it until the
  /// operator and all its result meshes are gone. Engine failures while
  /// building are not reported here but by the first call that depends on
  /// them; only allocation or an observer can throw, and then nothing is
  /// left behind.
  static uptr<hexa, default_dtor<hexa>> New(mesh& input);
};

}  // namespace Ostrel

#endif
