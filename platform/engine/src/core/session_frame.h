// The one frame every mesher's C functions go through. Each entry point
// counts its call, applies a failure injected for it, checks its handle,
// then runs its body under the guard; results are lent and regained by the
// same code for every mesher. A mesher brings its session struct, its texts
// (session_kind) and its algorithm.
//
// A session struct puts its session_head first, as `base`, and keeps its
// results in a lent_result named `result`; what else it owns its destructor
// frees, after the frame has deleted the results.
#ifndef MGS_CORE_SESSION_FRAME_H
#define MGS_CORE_SESSION_FRAME_H

#include <cstdint>
#include <memory>

#include "core/engine.h"
#include "core/lent_result.h"
#include "core/mesh_store.h"
#include "core/session_support.h"

namespace mgs {

// What one mesher's entry points say, and the identity its sessions carry.
struct session_kind {
  mesher_id id;
  const char* refusal;       // to a handle that is not such a session
  const char* null_refusal;  // to a null session handle
  const char* null_context;  // to a creator given a null context
  const char* null_output;   // to get_mesh given a null output pointer
};

// Frees a session whose context has forgotten it, or is deleting it.
template <class Session>
void destroy_session(void* object) noexcept {
  auto* session = static_cast<Session*>(object);
  session->result.clear();
  session->base.header.kind = object_kind::none;
  count_destroyed(object_kind::session);
  delete session;
}

template <class Session>
constexpr ownership session_ownership{object_kind::session, owner_rank::session,
                                      &destroy_session<Session>};

// A session creator: `make` returns a std::unique_ptr<Session>; its head is
// set here and the context adopts it. NULL with a message when refused.
template <class Session, class Make>
Session* new_session(meshgems_context_t_* context, const char* function, const session_kind& kind,
                     Make&& make) noexcept {
  return create_on_context<Session>(
      context, function, session_ownership<Session>,
      [&] {
        std::unique_ptr<Session> session = make();
        session->base = new_session_head(context, kind.id);
        return session;
      },
      kind.null_context);
}

// A session deleter: ignores what is not a live session of this kind.
template <class Session>
void delete_session(void* handle, const char* function, const session_kind& kind) noexcept {
  delete_owned(handle, function, session_ownership<Session>, static_cast<std::uint32_t>(kind.id));
}

// A session's status function: the opening steps, then `body(session,
// context)` under the guard.
template <class Session, class Body>
int session_call(void* handle, const char* function, const session_kind& kind,
                 Body&& body) noexcept {
  int status = 0;
  if (!open_session(handle, function, kind.id, kind.null_refusal, kind.refusal, status))
    return status;
  Session& session = *static_cast<Session*>(handle);
  meshgems_context_t_* context = session.base.context;
  return guarded(context, function, [&] { return body(session, context); });
}

// set_param of a session whose parameters are its `params` (the table
// refuses null texts itself).
template <class Session>
int session_set_param(void* handle, const char* function, const session_kind& kind,
                      const char* name, const char* value) noexcept {
  return session_call<Session>(handle, function, kind,
                               [&](Session& session, meshgems_context_t_* context) {
                                 return session.params.set(context, function, name, value);
                               });
}

// get_mesh: lends the latest result, or fails with `no_result`.
template <class Session>
int session_get_mesh(void* handle, const char* function, const session_kind& kind,
                     meshgems_mesh_t_** mesh, const char* no_result) noexcept {
  return session_call<Session>(
      handle, function, kind, [&](Session& session, meshgems_context_t_* context) {
        if (mesh == nullptr) return fail(context, code::bad_argument, function, kind.null_output);
        *mesh = nullptr;
        if (session.result.latest() == nullptr)
          return fail(context, code::no_result, function, no_result);
        *mesh = session.result.lend_latest();
        return 0;
      });
}

// regain_mesh: takes back a mesh the session lent.
template <class Session>
int session_regain_mesh(void* handle, const char* function, const session_kind& kind,
                        meshgems_mesh_t_* mesh) noexcept {
  return session_call<Session>(handle, function, kind,
                               [&](Session& session, meshgems_context_t_* context) {
                                 return session.result.regain(context, function, mesh);
                               });
}

// set_surface_mesh's step for a mesher that keeps its input as an engine
// mesh: refuses what is not a mesh, then replaces `held` (null, or a mesh of
// `context`) by a copy of `mesh` on `context`. The mesh may live on another
// context and be deleted as soon as the call returns, hence the copy.
// Throws what the copy throws, leaving `held` as it was.
inline int replace_input_copy(meshgems_context_t_* context, const char* function,
                              const meshgems_mesh_t_* mesh, meshgems_mesh_t_*& held) {
  if (!has_kind(mesh, object_kind::mesh))
    return fail(context, code::bad_handle, function,
                mesh == nullptr ? "the mesh is NULL" : "the handle is not a mesh");
  meshgems_mesh_t_* copy = new_mesh(context);
  try {
    copy_mesh_content(*copy, *mesh);
  } catch (...) {
    delete_mesh(copy);
    throw;
  }
  delete_mesh(held);
  held = copy;
  return 0;
}

}  // namespace mgs

#endif
