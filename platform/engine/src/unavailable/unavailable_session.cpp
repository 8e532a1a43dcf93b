// The common behaviour of the sessions of meshers this build does not offer.
#include "unavailable/unavailable_session.h"

#include "core/session_support.h"

#include <cstdint>
#include <memory>
#include <string>

namespace mgs {
namespace {

// The session behind a handle, or null after posting a bad-handle message
// on whatever context the handle leads to.
unavailable_session* session_of(void* handle, const char* function, mesher_id id,
                                int& status) noexcept {
  if (!open_session(handle, function, id, "the session is NULL",
                    "the handle is not a session of this mesher", status))
    return nullptr;
  return static_cast<unavailable_session*>(handle);
}

void destroy_session(void* object) noexcept {
  count_destroyed(object_kind::session);
  delete static_cast<unavailable_session*>(object);
}

constexpr ownership session_ownership{object_kind::session, owner_rank::session, &destroy_session};

}  // namespace

void* create_session(meshgems_context_t_* context, const char* function,
                     const unavailable_mesher& mesher) noexcept {
  return create_on_context<unavailable_session>(
      context, function, session_ownership,
      [&] {
        auto session = std::make_unique<unavailable_session>(mesher);
        session->base = new_session_head(context, mesher.id);
        return session;
      },
      "the context is NULL");
}

void delete_session(void* handle, const char* function, mesher_id id) noexcept {
  delete_owned(handle, function, session_ownership, static_cast<std::uint32_t>(id));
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
