// The common behaviour of the sessions of meshers this build does not offer.
#include "unavailable/unavailable_session.h"

#include <memory>
#include <string>

namespace mgs {

// Implements the session operations by passing a small lambda to the frame templates new_session
// and session_call, along with the entry point's name and the mesher's kind. The lambdas work on
// the typed session, where an input mesh is stored as a private copy and a CAD description as a
// plain pointer.
void* create_session(meshgems_context_t_* context, const char* function,
                     const unavailable_mesher& mesher) noexcept {
  return new_session<unavailable_session>(context, function, mesher.kind, [&] {
    return std::make_unique<unavailable_session>(mesher);
  });
}

void delete_session(void* handle, const char* function, const unavailable_mesher& mesher) noexcept {
  // The explicit template argument selects the frame's template; this function is not a template,
  // so it does not call itself.
  delete_session<unavailable_session>(handle, function, mesher.kind);
}

int set_input_mesh(void* handle, const char* function, const unavailable_mesher& mesher,
                   meshgems_mesh_t_* mesh) noexcept {
  return session_call<unavailable_session>(
      handle, function, mesher.kind,
      [&](unavailable_session& session, meshgems_context_t_* context) {
        // Checked before anything changes, so a refused mesh leaves the earlier input in place.
        if (!has_kind(mesh, object_kind::mesh)) {
          return fail(context, code::bad_handle, function,
                      mesh == nullptr ? "the mesh is NULL" : "the handle is not a mesh");
        }
        // The copy lives on the session's context, whatever context the source is on.
        meshgems_mesh_t_* copy = new_mesh(context);
        try {
          copy_mesh_content(*copy, *mesh);
        } catch (...) {
          // Until it is stored in the session, the copy has no owner to free it if copying throws.
          delete_mesh(copy);
          throw;
        }
        // The old input goes only once the new copy is complete, so a failed copy keeps it.
        delete_mesh(session.input);
        session.input = copy;
        return 0;
      });
}

int set_cad(void* handle, const char* function, const unavailable_mesher& mesher,
            meshgems_cad_t_* cad) noexcept {
  return session_call<unavailable_session>(
      handle, function, mesher.kind,
      [&](unavailable_session& session, meshgems_context_t_* context) {
        if (!has_kind(cad, object_kind::cad)) {
          return fail(context, code::bad_handle, function,
                      cad == nullptr ? "the CAD description is NULL"
                                     : "the handle is not a CAD description");
        }
        session.cad = cad;
        return 0;
      });
}

int not_available(void* handle, const char* function, const unavailable_mesher& mesher) noexcept {
  return session_call<unavailable_session>(
      handle, function, mesher.kind, [&](unavailable_session&, meshgems_context_t_* context) {
        return fail(context, code::unavailable, function,
                    std::string(mesher.capability) + " is not available in this engine build");
      });
}

}  // namespace mgs
