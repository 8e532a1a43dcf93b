// Surface meshing of a CAD description: the shared CAD handle, the
// application object whose life the mesher takes over, and the operator.
#ifndef OSTREL_CADSURF_H
#define OSTREL_CADSURF_H

#include <memory>

#include "ostrel/export.h"
#include "ostrel/operator.h"
#include "ostrel/uptr.h"

struct meshgems_cad_t_;
struct meshgems_cadsurf_session_t_;
struct meshgems_context_t_;
struct OstrelMessageData;

namespace Ostrel {

class mesh;
struct cad_record;

/// A shared handle on one engine CAD object and the engine context made for it alone. The
/// application fills the CAD object through the engine's own CAD calls (get_impl,
/// get_context); the library only creates, shares and destroys it. Copies share the object;
/// the last handle to go deletes the context, and the CAD object with it. The share count is
/// atomic, so handles on one object may be copied and destroyed on different threads; nothing
/// else is synchronised. No engine call made here is reported to the installed observer, and
/// engine messages sent on this context reach no message sink.
class OSTREL_API cad {
 public:
  /// A new CAD object on a new context. The engine's results are not checked: when it cannot
  /// make them, get_context or get_impl returns null. Throws only on allocation, and then
  /// makes no engine call.
  cad();
  /// An empty handle: no CAD object, no engine call. The integer is not used, so that a host
  /// may write `cad none = 0`.
  // cppcheck-suppress noExplicitConstructor ; the interface converts from 0
  cad(int);  // NOLINT(google-explicit-constructor): the interface converts from 0
  /// Shares other's CAD object; copying an empty handle gives an empty handle.
  cad(const cad& other) noexcept;
  /// Takes over other's CAD object and leaves other empty.
  cad(cad&& other) noexcept;
  /// Gives up this handle's CAD object (deleting it when this was the last handle), then
  /// shares other's. Assigning a handle to itself changes nothing.
  cad& operator=(const cad& other) noexcept;
  /// Gives up this handle's CAD object, then takes over other's and leaves other empty.
  /// Assigning a handle to itself changes nothing.
  cad& operator=(cad&& other) noexcept;
  /// Gives up the CAD object; the last handle deletes its context.
  ~cad();

  /// The context the CAD object lives on (owned by the shared object), or null for an empty
  /// handle. Not the context of any operator.
  meshgems_context_t_* get_context();
  /// The engine CAD object (owned by the shared object), or null for an empty handle.
  meshgems_cad_t_* get_impl();

 private:
  void release() noexcept;

  cad_record* record_;  // one share of it; null for an empty handle
};

/// Base of an application object whose lifetime the CAD surface mesher takes over (for
/// instance the modelling kernel's shape the CAD object refers to): the operator's engine data
/// deletes it through this virtual destructor once the engine session and the data's share of
/// the CAD object are gone.
class OSTREL_API Deletable {
 public:
  Deletable() noexcept = default;
  Deletable(const Deletable& other) noexcept = default;
  /// Changes nothing: the base has no state.
  Deletable& operator=(const Deletable& other) noexcept = default;
  virtual ~Deletable();
};

/// Meshes the surfaces of a CAD description: New on a CAD handle, set_param, compute_mesh,
/// then get_mesh for the surface mesh. The queries tell where the result's vertices lie on the
/// CAD entities and which CAD edges and faces intersect.
///
/// Each query passes its arguments to the engine unchanged (CAD entities numbered as the CAD
/// description numbers them, locations as the engine counts them) and throws std::logic_error
/// "Error 0" (or what the throw hook throws) when the engine refuses, with the strong
/// guarantee (the caller's outputs may have been written). Queries are not reported to the
/// installed observer. Every operation throws the null error without engine data.
class OSTREL_API cadsurf : public Operator {
 public:
  cadsurf();
  cadsurf(const cadsurf& other);
  /// Copies the parameter log, like the copy constructor (copying may throw on allocation).
  cadsurf(cadsurf&& other);
  cadsurf& operator=(const cadsurf& other);
  /// Copies the parameter log, like the copy assignment.
  cadsurf& operator=(cadsurf&& other);
  ~cadsurf() override;

  /// Number of locations the engine holds for CAD vertex v.
  virtual int get_vertex_location_on_vertex_count(int v) const = 0;
  /// Location i on CAD vertex v: the engine's two integers for it, in its order.
  virtual void get_vertex_location_on_vertex(int v, int i, int& a, int& b) const = 0;
  /// Number of locations the engine holds for CAD edge e.
  virtual int get_vertex_location_on_edge_count(int e) const = 0;
  /// Location i on CAD edge e: an integer, the parameter t on the edge, a second integer.
  virtual void get_vertex_location_on_edge(int e, int i, int& a, double& t, int& b) const = 0;
  /// Number of locations the engine holds for CAD wire w.
  virtual int get_vertex_location_on_wire_count(int w) const = 0;
  /// Location i on CAD wire w: an integer, the parameter t on the wire, a second integer.
  virtual void get_vertex_location_on_wire(int w, int i, int& a, double& t, int& b) const = 0;
  /// Number of locations the engine holds for CAD face f.
  virtual int get_vertex_location_on_face_count(int f) const = 0;
  /// Location i on CAD face f: an integer, the face parameters written to uv (the caller
  /// provides two doubles), a second integer.
  virtual void get_vertex_location_on_face(int f, int i, int& a, double* uv, int& b) const = 0;
  /// Number of intersecting CAD edges the engine found.
  virtual int get_intersecting_edge_count() const = 0;
  /// The i-th intersecting CAD edge.
  virtual int get_intersecting_edge(int i) const = 0;
  /// Number of intersecting CAD faces the engine found.
  virtual int get_intersecting_face_count() const = 0;
  /// The i-th intersecting CAD face.
  virtual int get_intersecting_face(int i) const = 0;
  /// The engine session, for engine calls of the application's own (not observed). It
  /// belongs to the operator's engine data and lives as long as the operator or one of its
  /// result meshes.
  virtual meshgems_cadsurf_session_t_* get_mg_ptr() = 0;

  /// A new operator on the CAD object of `cad`, holding a share of it until the operator and
  /// all its result meshes are gone, so the caller may drop its own handles at once. The
  /// operator takes over `deletable` (may be null) and deletes it last. Engine failures while
  /// building are not reported here but by the first call that depends on them; only
  /// allocation or an observer can throw, and then nothing is left behind and `deletable`
  /// still belongs to the caller.
  static uptr<cadsurf, default_dtor<cadsurf>> New(const cad& cad, Deletable* deletable);
};

/// The CAD surface mesher itself, which a host may also build and copy without New. Copies
/// share one engine session (a parameter set through either reaches it) while each keeps its
/// own parameter log; a moved-from operator has no engine data, and every operation but
/// destruction and assignment then throws the null error. The engine data goes when the last
/// operator sharing it and the last mesh handed out from it are gone.
struct OSTREL_API cadsurf_impl : cadsurf {
  /// The engine data; defined inside the library.
  struct data;

  /// Builds the engine data on `cad` as New does and then takes over `deletable` (may be
  /// null). On a throw (allocation or an observer) nothing is left behind and `deletable`
  /// still belongs to the caller.
  cadsurf_impl(const cad& cad, Deletable* deletable);
  /// Copies the parameter log and shares other's engine data.
  cadsurf_impl(const cadsurf_impl& other);
  /// Copies the parameter log and takes over other's engine data, leaving other without.
  cadsurf_impl(cadsurf_impl&& other);
  /// Copies the parameter log and shares other's engine data, giving up its own share
  /// (which may tear the old data down).
  cadsurf_impl& operator=(const cadsurf_impl& other);
  /// Copies the parameter log and takes over other's engine data, leaving other without and
  /// giving up its own share.
  cadsurf_impl& operator=(cadsurf_impl&& other);
  /// Gives up the share of the engine data, then destroys the parameter log.
  ~cadsurf_impl() override;

  meshgems_context_t_* get_context() override;
  void compute_mesh() override;
  uptr<mesh, releaser> get_mesh() override;
  OstrelMessageData* get_message_data() override;
  void set_param_impl(const char* name, const char* value) override;
  int get_vertex_location_on_vertex_count(int v) const override;
  void get_vertex_location_on_vertex(int v, int i, int& a, int& b) const override;
  int get_vertex_location_on_edge_count(int e) const override;
  void get_vertex_location_on_edge(int e, int i, int& a, double& t, int& b) const override;
  int get_vertex_location_on_wire_count(int w) const override;
  void get_vertex_location_on_wire(int w, int i, int& a, double& t, int& b) const override;
  int get_vertex_location_on_face_count(int f) const override;
  void get_vertex_location_on_face(int f, int i, int& a, double* uv, int& b) const override;
  int get_intersecting_edge_count() const override;
  int get_intersecting_edge(int i) const override;
  int get_intersecting_face_count() const override;
  int get_intersecting_face(int i) const override;
  meshgems_cadsurf_session_t_* get_mg_ptr() override;

  /// Null only in a moved-from operator.
  std::shared_ptr<data> data_ptr;

 private:
  data& checked_data() const;
};

}  // namespace Ostrel

#endif
