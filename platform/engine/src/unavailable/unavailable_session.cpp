// The common behaviour of the sessions of meshers this build does not offer.
#include "unavailable/unavailable_session.h"

#include <string>

namespace mgs {
namespace {

// The session behind a handle, or null after posting a bad-handle message
// on whatever context the handle leads to.
unavailable_session* session_of(void* handle, const char* function, mesher_id id,
                                int& status) noexcept {
  if (enter(function)) {
    status = injected_failure(context_of(handle), function);
    return nullptr;
  }
  if (!has_kind(handle, object_kind::session, static_cast<std::uint32_t>(id))) {
    status = fail(
        context_of(handle), code::bad_handle, function,
        handle == nullptr ? "the session is NULL" : "the handle is not a session of this mesher");
    return nullptr;
  }
  status = 0;
  return static_cast<unavailable_session*>(handle);
}

void destroy_session(void* object) noexcept {
  count_destroyed(object_kind::session);
  delete static_cast<unavailable_session*>(object);
}

}  // namespace

void* create_session(meshgems_context_t_* context, const char* function,
                     const unavailable_mesher& mesher) noexcept {
  if (enter(function)) {
    (void)injected_failure(context_of(context), function);
    return nullptr;
  }
  if (!has_kind(context, object_kind::context)) {
    (void)fail(context_of(context), code::bad_handle, function,
               context == nullptr ? "the context is NULL" : "the handle is not a context");
    return nullptr;
  }
  return guarded_create<unavailable_session>(context, function, [&] {
    auto session = std::make_unique<unavailable_session>(mesher);
    session->base.header.kind = object_kind::session;
    session->base.header.detail = static_cast<std::uint32_t>(mesher.id);
    session->base.context = context;
    adopt(context, session.get(), owner_rank::session, &destroy_session);
    count_created(object_kind::session);
    return session.release();
  });
}

void delete_session(void* handle, const char* function, mesher_id id) noexcept {
  count_call(function);
  if (!has_kind(handle, object_kind::session, static_cast<std::uint32_t>(id))) return;
  auto* session = static_cast<unavailable_session*>(handle);
  disown(session->base.context, session);
  destroy_session(session);
}

int set_input_mesh(void* handle, const char* function, mesher_id id,
                   meshgems_mesh_t_* mesh) noexcept {
  int status = 0;
  unavailable_session* session = session_of(handle, function, id, status);
  if (session == nullptr) return status;
  meshgems_context_t_* context = session->base.context;
  if (!has_kind(mesh, object_kind::mesh)) {
    return fail(context, code::bad_handle, function,
                mesh == nullptr ? "the mesh is NULL" : "the handle is not a mesh");
  }
  // cppcheck-suppress throwInNoexceptFunction ; guarded() catches what the body throws
  return guarded(context, function, [&] {
    // The copy lives on the session's context, whatever context the source is on.
    meshgems_mesh_t_* copy = new_mesh(context);
    try {
      copy_mesh_content(*copy, *mesh);
    } catch (...) {
      delete_mesh(copy);
      throw;
    }
    delete_mesh(session->input);
    session->input = copy;
    return 0;
  });
}

int set_cad(void* handle, const char* function, mesher_id id, meshgems_cad_t_* cad) noexcept {
  int status = 0;
  unavailable_session* session = session_of(handle, function, id, status);
  if (session == nullptr) return status;
  if (!has_kind(cad, object_kind::cad)) {
    return fail(
        session->base.context, code::bad_handle, function,
        cad == nullptr ? "the CAD description is NULL" : "the handle is not a CAD description");
  }
  session->cad = cad;
  return 0;
}

int set_parameter(void* handle, const char* function, mesher_id id, const char* name,
                  const char* value) noexcept {
  int status = 0;
  unavailable_session* session = session_of(handle, function, id, status);
  if (session == nullptr) return status;
  return guarded(session->base.context, function,
                 [&] { return session->params.set(session->base.context, function, name, value); });
}

int get_result(void* handle, const char* function, mesher_id id, meshgems_mesh_t_** mesh) noexcept {
  int status = 0;
  unavailable_session* session = session_of(handle, function, id, status);
  if (session == nullptr) return status;
  if (mesh == nullptr) {
    return fail(session->base.context, code::bad_argument, function, "the mesh pointer is NULL");
  }
  *mesh = nullptr;
  return guarded(session->base.context, function, [&] {
    return fail(session->base.context, code::no_result, function,
                std::string("there is no result mesh: ") + session->mesher->capability +
                    " is not available in this engine build");
  });
}

int regain_result(void* handle, const char* function, mesher_id id,
                  meshgems_mesh_t_* mesh) noexcept {
  int status = 0;
  unavailable_session* session = session_of(handle, function, id, status);
  if (session == nullptr) return status;
  return guarded(session->base.context, function,
                 [&] { return session->lent.regain(session->base.context, function, mesh); });
}

int not_available(void* handle, const char* function, mesher_id id) noexcept {
  int status = 0;
  unavailable_session* session = session_of(handle, function, id, status);
  if (session == nullptr) return status;
  return guarded(session->base.context, function, [&] {
    return fail(
        session->base.context, code::unavailable, function,
        std::string(session->mesher->capability) + " is not available in this engine build");
  });
}

}  // namespace mgs
