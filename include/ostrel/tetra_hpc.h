// Parallel tetrahedral volume meshing of a closed surface mesh.
#ifndef OSTREL_TETRA_HPC_H
#define OSTREL_TETRA_HPC_H

#include "ostrel/export.h"
#include "ostrel/operator.h"
#include "ostrel/uptr.h"

struct meshgems_tetra_hpc_session_t_;

namespace Ostrel {

class mesh;

/// Meshes the volume inside a closed surface mesh with tetrahedra, in parallel: New on the input,
/// set_param, compute_mesh, then get_mesh for the volume mesh. The input mesh is never modified;
/// the engine works on its own copy.
class OSTREL_API tetra_hpc : public Operator {
 public:
  tetra_hpc();
  tetra_hpc(const tetra_hpc& other);
  tetra_hpc& operator=(const tetra_hpc& other);
  ~tetra_hpc() override;

  /// The engine session, for engine calls of the application's own. It
  /// belongs to the operator's context and lives as long as the operator or
  /// one of its result meshes. Throws the null error without engine data.
  virtual meshgems_tetra_hpc_session_t_* get_mg_ptr() = 0;

  /// A new operator on input, holding one reference on it until the
  /// operator and all its result meshes are gone. Engine failures while
  /// building are not reported here but by the first call that depends on
  /// them; only allocation or an observer can throw, and then nothing is
  /// left behind.
  static uptr<tetra_hpc, default_dtor<tetra_hpc>> New(mesh& input);
};

}  // namespace Ostrel

#endif
