// The C functions every unavailable mesher's session offers, spelled out for
// one mesher: MGS_SESSION_FUNCTIONS(hexa, mesher_description) defines
// meshgems_hexa_session_new, _session_delete, _set_param, _get_mesh and
// _regain_mesh on top of unavailable_session.h.
#ifndef MGS_UNAVAILABLE_SESSION_FUNCTIONS_H
#define MGS_UNAVAILABLE_SESSION_FUNCTIONS_H

#include "unavailable/unavailable_session.h"

// Generates the C entry points of a mesher's session, so that each is a thin forwarder holding no
// state. The prefix is pasted into function and handle type names and also turned into text: with
// hexa, the adjacent literals join to "meshgems_hexa_set_param", the name passed on for messages.
// The second argument is used as an expression and must name an unavailable_mesher visible where
// the macro is expanded. Creation and deletion take that whole object, while the other three
// instantiate session templates on unavailable_session and pass its kind. A // comment inside the
// macro would swallow the lines joined after it.
#define MGS_SESSION_FUNCTIONS(prefix, description)                                                \
  extern "C" meshgems_##prefix##_session_t* meshgems_##prefix##_session_new(                      \
      meshgems_context_t* context) {                                                              \
    return static_cast<meshgems_##prefix##_session_t*>(                                           \
        mgs::create_session(context, "meshgems_" #prefix "_session_new", description));           \
  }                                                                                               \
  extern "C" void meshgems_##prefix##_session_delete(meshgems_##prefix##_session_t* session) {    \
    mgs::delete_session(session, "meshgems_" #prefix "_session_delete", description);             \
  }                                                                                               \
  extern "C" int meshgems_##prefix##_set_param(meshgems_##prefix##_session_t* session,            \
                                               const char* name, const char* value) {             \
    return mgs::session_set_param<mgs::unavailable_session>(                                      \
        session, "meshgems_" #prefix "_set_param", description.kind, name, value);                \
  }                                                                                               \
  extern "C" int meshgems_##prefix##_get_mesh(meshgems_##prefix##_session_t* session,             \
                                              meshgems_mesh_t** mesh) {                           \
    return mgs::session_get_mesh<mgs::unavailable_session>(                                       \
        session, "meshgems_" #prefix "_get_mesh", description.kind, mesh, description.no_result); \
  }                                                                                               \
  extern "C" int meshgems_##prefix##_regain_mesh(meshgems_##prefix##_session_t* session,          \
                                                 meshgems_mesh_t* mesh) {                         \
    return mgs::session_regain_mesh<mgs::unavailable_session>(                                    \
        session, "meshgems_" #prefix "_regain_mesh", description.kind, mesh);                     \
  }

// A function of the mesher that needs its computation: it checks the
// session and fails with code::unavailable. MGS_UNAVAILABLE_FUNCTION_WITH
// takes the parameters after the session, which are left unused.
#define MGS_UNAVAILABLE_FUNCTION(prefix, description, name)                           \
  extern "C" int meshgems_##prefix##_##name(meshgems_##prefix##_session_t* session) { \
    return mgs::not_available(session, "meshgems_" #prefix "_" #name, description);   \
  }

// The extra parameters are pasted as written after the session, so "int count" gives (session, int
// count). At least one is needed, since an empty list would leave a comma before the closing
// parenthesis; MGS_UNAVAILABLE_FUNCTION serves that case. Their values are never looked at, so a
// bad argument does not change the status returned.
#define MGS_UNAVAILABLE_FUNCTION_WITH(prefix, description, name, ...)                              \
  extern "C" int meshgems_##prefix##_##name(meshgems_##prefix##_session_t* session, __VA_ARGS__) { \
    return mgs::not_available(session, "meshgems_" #prefix "_" #name, description);                \
  }

#endif
