// Tetrahedral volume meshing of a closed surface mesh, in one call or stage
// by stage, with the subdomains the engine found.
#ifndef OSTREL_TETRA_H
#define OSTREL_TETRA_H

#include "ostrel/export.h"
#include "ostrel/operator.h"
#include "ostrel/uptr.h"

struct meshgems_tetra_session_t_;

namespace Ostrel {

class mesh;

/// Fills the volume bounded by a closed surface mesh with tetrahedra. One
/// call: New, set_param, compute_mesh, get_mesh. Stage by stage: the stage
/// operations below, in the order the engine accepts; they fetch no mesh, so
/// their result is read through get_mg_ptr with the engine's own calls.
/// The input mesh is never modified; the engine works on its own copy.
///
/// Every operation below throws the null error without engine data, and all
/// but get_subdomain_count throw std::logic_error "Error 0" (or what the throw
/// hook throws) when the engine refuses; the engine's messages say why. None
/// of them is reported to the installed observer.
class OSTREL_API tetra : public Operator {
 public:
  tetra();
  tetra(const tetra& other);
  tetra& operator=(const tetra& other);
  ~tetra() override;

  /// Hands volume to the engine as the session's volume mesh (the engine is
  /// given volume's own engine mesh, not a copy) and holds one reference on
  /// it until another volume mesh replaces it or the operator's engine data
  /// is gone. On a throw the mesh stays stored and referenced.
  virtual void set_volume_mesh(mesh& volume) = 0;
  /// Meshes the boundary up to, but not including, boundary integrity.
  virtual void mesh_before_boundary_integrity() = 0;
  /// Restores boundary integrity and finishes the boundary mesh.
  virtual void mesh_after_boundary_integrity() = 0;
  /// Meshes the boundary in one step (both steps above).
  virtual void mesh_boundary() = 0;
  /// Inserts the vertices inside the volume.
  virtual void insert_volume_vertices() = 0;
  /// Removes over-constrained elements (all vertices on the boundary).
  virtual void optimise_volume_overconstrained() = 0;
  /// Removes slivers (flat tetrahedra).
  virtual void optimise_volume_sliver() = 0;
  /// Improves the quality of the volume mesh.
  virtual void optimise_volume_regular() = 0;
  /// Writes the engine's seed of subdomain index (1-based, passed unchanged)
  /// through xyz, which must have room for what the engine writes (a point:
  /// three doubles).
  virtual void get_subdomain_seed(int index, double* xyz) = 0;
  /// The number of subdomains the engine found in the session's current
  /// state. The engine's status is not checked: a failing query returns the
  /// count as the engine left it (0 when it wrote nothing).
  virtual int get_subdomain_count() = 0;
  /// The engine session, for engine calls of the application's own. It
  /// belongs to the operator's context and lives as long as the operator or
  /// one of its result meshes. Throws the null error without engine data.
  virtual meshgems_tetra_session_t_* get_mg_ptr() = 0;

  /// A new operator on input, holding one reference on it until the
  /// operator and all its result meshes are gone. Engine failures while
  /// building are not reported here but by the first call that depends on
  /// them; only allocation or an observer can throw, and then nothing is
  /// left behind.
  static uptr<tetra, default_dtor<tetra>> New(mesh& input);
};

}  // namespace Ostrel

#endif
