// Sessions of the meshers this engine build does not offer. They are real
// engine objects on the common session frame: they are created on a context
// and freed with it, take a private copy of their input and validate their
// parameters. Having computed nothing, they have no result to lend, and
// their regain function refuses any mesh but NULL, as any session refuses a
// mesh it did not lend. Their computing functions fail with
// code::unavailable and a message saying so.
#ifndef MGS_UNAVAILABLE_UNAVAILABLE_SESSION_H
#define MGS_UNAVAILABLE_UNAVAILABLE_SESSION_H

#include "core/engine.h"
#include "core/lent_result.h"
#include "core/mesh_store.h"
#include "core/session_frame.h"

#include <cstddef>

struct meshgems_cad_t_;

namespace mgs {

// What sets one unavailable mesher apart from another.
struct unavailable_mesher {
  session_kind kind;
  const char* name;        // as the parameter registry knows it: "hexa"
  const char* capability;  // "hexahedral meshing", for messages
  const char* no_result;   // what get_mesh says
  const param_spec* specs;
  std::size_t spec_count;
};

// The texts every unavailable mesher's entry points share.
constexpr session_kind unavailable_kind(mesher_id id) {
  return session_kind{id, "the handle is not a session of this mesher", "the session is NULL",
                      "the context is NULL", "the mesh pointer is NULL"};
}

struct unavailable_session {
  session_head base;
  const unavailable_mesher* mesher = nullptr;
  param_table params;
  meshgems_mesh_t_* input = nullptr;  // owned: the private copy of the input mesh
  meshgems_cad_t_* cad = nullptr;     // not owned: it belongs to the context
  lent_result result;                 // stays empty: nothing is ever computed

  explicit unavailable_session(const unavailable_mesher& m)
      : mesher(&m), params(m.specs, m.spec_count) {}
  // The input copy lives on the context, which outlives the session.
  ~unavailable_session() { delete_mesh(input); }
  unavailable_session(const unavailable_session&) = delete;
  unavailable_session& operator=(const unavailable_session&) = delete;
};

// The public session types (meshgems_hexa_session_t_ and the others) are
// never defined: their handles point at an unavailable_session.

// Makes a session on the context; NULL with a message on failure.
void* create_session(meshgems_context_t_* context, const char* function,
                     const unavailable_mesher& mesher) noexcept;
void delete_session(void* session, const char* function, const unavailable_mesher& mesher) noexcept;

// The functions every such session offers; `session` is the caller's handle,
// checked here. All return a status.
int set_input_mesh(void* session, const char* function, const unavailable_mesher& mesher,
                   meshgems_mesh_t_* mesh) noexcept;
int set_cad(void* session, const char* function, const unavailable_mesher& mesher,
            meshgems_cad_t_* cad) noexcept;
// "<function>: <capability> is not available in this engine build".
int not_available(void* session, const char* function, const unavailable_mesher& mesher) noexcept;

}  // namespace mgs

#endif
