// Checking and repair of surface meshes, with the lists of defects the
// engine found.
#ifndef OSTREL_CLEANER_H
#define OSTREL_CLEANER_H

#include "ostrel/export.h"
#include "ostrel/operator.h"
#include "ostrel/uptr.h"

struct meshgems_cleaner_session_t_;

namespace Ostrel {

class mesh;

/// Checks a surface mesh for defects and repairs it: New on the input, set_param, then check to
/// find the defects or compute_mesh to repair them and get_mesh for the repaired surface. The
/// input mesh is never modified; the engine works on its own copy.
///
/// The defect lists are read as the session holds them after the last check or compute_mesh;
/// entries and indices are 1-based, as the engine numbers them, and passed unchanged. Each
/// list operation throws std::logic_error "Error 0" (or what the throw hook throws) when the
/// engine refuses, with the strong guarantee (the caller's array may have been written). None
/// of them is reported to the installed observer, and none keeps a copy: each call asks the
/// engine again.
class OSTREL_API cleaner : public Operator {
 public:
  cleaner();
  cleaner(const cleaner& other);
  cleaner& operator=(const cleaner& other);
  ~cleaner() override;

  /// The engine session, for engine calls of the application's own. It
  /// belongs to the operator's context and lives as long as the operator or
  /// one of its result meshes. Throws the null error without engine data.
  virtual meshgems_cleaner_session_t_* get_mg_ptr() = 0;
  /// Runs the engine's check on the session, filling its defect lists; fetches no mesh. Throws
  /// "Error 0" when the engine fails; the lists then hold what the engine left.
  virtual void check() = 0;

  /// Number of triangles too small to keep.
  virtual int get_SmallTri_count() = 0;
  /// Entry i of the small-triangle list, as the engine gives it.
  virtual int get_SmallTri(int i) = 0;
  /// Number of badly shaped triangles.
  virtual int get_BadShape_count() = 0;
  /// Entry i of the bad-shape list, as the engine gives it.
  virtual int get_BadShape(int i) = 0;
  /// Number of overlapping triangles.
  virtual int get_Overlap_count() = 0;
  /// Entry i of the overlap list, as the engine gives it.
  virtual int get_Overlap(int i) = 0;
  /// Number of free edges (edges of one triangle only).
  virtual int get_FreeEdge_count() = 0;
  /// Entry i of the free-edge list, as the engine gives it.
  virtual int get_FreeEdge(int i) = 0;
  /// Number of intersecting triangles.
  virtual int get_Inter_count() = 0;
  /// Entry i of the intersection list, as the engine gives it.
  virtual int get_Inter(int i) = 0;
  /// Number of triangles that come too near another.
  virtual int get_NearTri_count() = 0;
  /// Entry i of the near-triangle list, as the engine gives it.
  virtual int get_NearTri(int i) = 0;
  /// Number of points the repair can fix.
  virtual int get_PointFixable_count() = 0;
  /// Writes the first n fixable point indices to points, which the caller provides with room
  /// for n ints.
  virtual void get_PointFixable_array(int n, int* points) = 0;
  /// Number of entries of the list of intersecting edges.
  virtual int get_Inter_1d_count() = 0;
  /// Writes the two intersecting edges of entry i to edges[0] and edges[1], which the caller
  /// provides.
  virtual void get_Inter_1d(int i, int* edges) = 0;

  /// A new operator on input, holding one reference on it until the operator and all its
  /// result meshes are gone. The engine copy of the input is handed to the session even when
  /// the engine could not make it; the session then reports the missing mesh. Engine failures
  /// while building are not reported here but by the first call that depends on them; only
  /// allocation or an observer can throw, and then nothing is left behind.
  static uptr<cleaner, default_dtor<cleaner>> New(mesh& input);
};

}  // namespace Ostrel

#endif
