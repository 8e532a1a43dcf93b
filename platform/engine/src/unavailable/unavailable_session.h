// Sessions of the meshers this engine build does not offer. They are real
// engine objects: they are created on a context and freed with it, take a
// private copy of their input, validate their parameters and lend and regain
// meshes like any session. Their computing functions fail with
// code::unavailable and a message saying so.
#ifndef MGS_UNAVAILABLE_UNAVAILABLE_SESSION_H
#define MGS_UNAVAILABLE_UNAVAILABLE_SESSION_H

#include "core/engine.h"
#include "core/mesh_store.h"

#include <cstddef>
#include <memory>

struct meshgems_cad_t_;

namespace mgs {

// What sets one unavailable mesher apart from another.
struct unavailable_mesher {
  mesher_id id;
  const char* name;        // as the parameter registry knows it: "hexa"
  const char* capability;  // "hexahedral meshing", for messages
  const param_spec* specs;
  std::size_t spec_count;
};

struct unavailable_session {
  session_head base;
  const unavailable_mesher* mesher = nullptr;
  param_table params;
  meshgems_mesh_t_* input = nullptr;  // owned: the private copy of the input mesh
  meshgems_cad_t_* cad = nullptr;     // not owned: it belongs to the context
  lent_meshes lent;

  explicit unavailable_session(const unavailable_mesher& m)
      : mesher(&m), params(m.specs, m.spec_count) {}
  ~unavailable_session() {
    // Lent results and the input copy live on the context; they go first.
    lent.clear();
    delete_mesh(input);
    base.header.kind = object_kind::none;
  }
  unavailable_session(const unavailable_session&) = delete;
  unavailable_session& operator=(const unavailable_session&) = delete;
};

// The public session types (meshgems_hexa_session_t_ and the others) are
// never defined: their handles point at an unavailable_session.

// Makes a session on the context; NULL with a message on failure.
void* create_session(meshgems_context_t_* context, const char* function,
                     const unavailable_mesher& mesher) noexcept;
void delete_session(void* session, const char* function, mesher_id id) noexcept;

// The functions every such session offers; `session` is the caller's handle,
// checked here. All return a status.
int set_input_mesh(void* session, const char* function, mesher_id id,
                   meshgems_mesh_t_* mesh) noexcept;
int set_cad(void* session, const char* function, mesher_id id, meshgems_cad_t_* cad) noexcept;
int set_parameter(void* session, const char* function, mesher_id id, const char* name,
                  const char* value) noexcept;
int get_result(void* session, const char* function, mesher_id id, meshgems_mesh_t_** mesh) noexcept;
int regain_result(void* session, const char* function, mesher_id id,
                  meshgems_mesh_t_* mesh) noexcept;
// "<function>: <capability> is not available in this engine build".
int not_available(void* session, const char* function, mesher_id id) noexcept;

}  // namespace mgs

#endif
