// The hybrid mesher's C functions, on the engine's session frame.
#include "hybrid/hybrid_session.h"

#include "core/session_frame.h"

#include <meshgems/hybrid.h>

#include <memory>

namespace {

using session_t = meshgems_hybrid_session_t_;

// Shared by all the functions below, so each passes the session frame the same mesher id and error
// texts.
constexpr mgs::session_kind kind{mgs::mesher_id::hybrid, "the handle is not a hybrid session",
                                 "the handle is not a hybrid session", mgs::not_a_context,
                                 "the output pointer is null"};

}  // namespace

// The parameter table needs both the array of specifications and its length, but parameter_specs
// returns the length through a pointer. The lambda, called on the spot, gives that count a place
// to live while the member is initialised.
meshgems_hybrid_session_t_::meshgems_hybrid_session_t_(meshgems_context_t_* context)
    : base(mgs::new_session_head(context, mgs::mesher_id::hybrid)), params([] {
        std::size_t count = 0;
        const mgs::param_spec* specs = mgs::hybrid::parameter_specs(&count);
        return mgs::param_table(specs, count);
      }()) {}

extern "C" {

// Construction is passed as a callable, leaving it to new_session to run it.
meshgems_hybrid_session_t* meshgems_hybrid_session_new(meshgems_context_t* context) {
  return mgs::new_session<session_t>(context, "meshgems_hybrid_session_new", kind,
                                     [&] { return std::make_unique<session_t>(context); });
}

void meshgems_hybrid_session_delete(meshgems_hybrid_session_t* session) {
  mgs::delete_session<session_t>(session, "meshgems_hybrid_session_delete", kind);
}

int meshgems_hybrid_set_surface_mesh(meshgems_hybrid_session_t* session, meshgems_mesh_t* mesh) {
  static const char* const function = "meshgems_hybrid_set_surface_mesh";
  return mgs::session_call<session_t>(session, function, kind,
                                      [&](session_t& s, meshgems_context_t_* context) {
                                        // The kind is checked before the mesh is dereferenced for
                                        // the copy below; a mismatch returns through fail and
                                        // leaves the session's surface and flag as they were.
                                        if (!mgs::has_kind(mesh, mgs::object_kind::mesh))
                                          return mgs::fail(context, mgs::code::bad_handle, function,
                                                           "the mesh is not a valid mesh");
                                        // The mesh may belong to another context and go away as
                                        // soon as this returns: it is copied now.
                                        mgs::copy_mesh_content(s.surface, *mesh);
                                        // Set only after the copy has returned, so an exception
                                        // thrown while copying cannot mark a surface as newly
                                        // present.
                                        s.has_surface = true;
                                        return 0;
                                      });
}

int meshgems_hybrid_set_param(meshgems_hybrid_session_t* session, const char* name,
                              const char* value) {
  return mgs::session_set_param<session_t>(session, "meshgems_hybrid_set_param", kind, name, value);
}

// The session carries the input and parameters into the run, and the status of the hybrid
// compute_mesh is passed back through the frame.
int meshgems_hybrid_compute_mesh(meshgems_hybrid_session_t* session) {
  static const char* const function = "meshgems_hybrid_compute_mesh";
  return mgs::session_call<session_t>(session, function, kind,
                                      [&](session_t& s, meshgems_context_t_* context) {
                                        // Each call makes its own monitor, tied to this context
                                        // and function name. It lives on the stack, so nothing may
                                        // hold on to it after the run returns.
                                        mgs::run_monitor monitor(context, function);
                                        return mgs::hybrid::compute_mesh(s, monitor);
                                      });
}

// The mesh is lent, not handed over: the order is compute, get, then regain with the same session.
// The text passed here is the message for a call made when no result is available to lend.
int meshgems_hybrid_get_mesh(meshgems_hybrid_session_t* session, meshgems_mesh_t** mesh) {
  return mgs::session_get_mesh<session_t>(
      session, "meshgems_hybrid_get_mesh", kind, mesh,
      "there is no result to lend: meshgems_hybrid_compute_mesh has not succeeded since the last "
      "result was given back");
}

// Takes back the mesh lent by meshgems_hybrid_get_mesh; after that, another compute has to succeed
// before there is a result to lend again.
int meshgems_hybrid_regain_mesh(meshgems_hybrid_session_t* session, meshgems_mesh_t* mesh) {
  return mgs::session_regain_mesh<session_t>(session, "meshgems_hybrid_regain_mesh", kind, mesh);
}

}  // extern "C"
