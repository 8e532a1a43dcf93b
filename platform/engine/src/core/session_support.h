// The opening and closing steps that the engine's creators, deleters and
// session functions share: call accounting, injected failures, handle checks,
// adoption by the context and live counting. Each mesher keeps its own texts;
// only the order of the steps is fixed here, so that every C function counts,
// fails and reports in the same order.
#ifndef MGS_CORE_SESSION_SUPPORT_H
#define MGS_CORE_SESSION_SUPPORT_H

#include <cstdint>
#include <memory>

#include "core/engine.h"

namespace mgs {

// What a creator says of a handle that is not a context.
inline constexpr const char* not_a_context = "the handle is not a context";

// How a context keeps one kind of object: its live counter, its place in the
// context's teardown order and the function that frees it.
struct ownership {
  object_kind kind;
  owner_rank rank;
  destroy_fn destroy;
};

// The head of a new session of mesher `id` on `context`.
inline session_head new_session_head(meshgems_context_t_* context, mesher_id id) noexcept {
  session_head head;
  head.header.kind = object_kind::session;
  head.header.detail = static_cast<std::uint32_t>(id);
  head.context = context;
  return head;
}

// The first steps of a creator: counts the call, applies a failure injected
// for it and refuses a handle that is not a live context (`null_text` is what
// a null handle is told). The message goes to whatever context the handle
// leads to. False when the creator must return NULL.
MGS_INTERNAL bool may_create(meshgems_context_t_* context, const char* function,
                             const char* null_text) noexcept;

// Creates an object on a context: `make` builds it (a std::unique_ptr with its
// header set), the context adopts it and it counts as live. NULL with a
// message when the call is refused or anything throws; a throw leaves nothing
// adopted or counted.
template <class T, class Make>
T* create_on_context(meshgems_context_t_* context, const char* function, const ownership& owned,
                     Make&& make, const char* null_text = not_a_context) noexcept {
  if (!may_create(context, function, null_text)) return nullptr;
  return guarded_create<T>(context, function, [&] {
    std::unique_ptr<T> object = make();
    adopt(context, object.get(), owned.rank, owned.destroy);
    count_created(owned.kind);
    return object.release();
  });
}

// The whole of a deleter: counts the call (deleters cannot fail, so no
// failure is injected), ignores what is not a live object of that kind (and,
// for sessions, of mesher `detail`), else has the object's context forget it
// and frees it.
MGS_INTERNAL void delete_owned(void* handle, const char* function, const ownership& owned,
                               std::uint32_t detail = 0) noexcept;

// The first steps of a session's status function: counts the call, applies a
// failure injected for it and refuses a handle that is not a live session of
// mesher `id` (`null_text` for a null handle, `other_text` for any other).
// False, with `status` set to what the function returns, when it must stop.
MGS_INTERNAL bool open_session(const void* handle, const char* function, mesher_id id,
                               const char* null_text, const char* other_text, int& status) noexcept;

// A session's status function: open_session, then `body(context)` under the
// guard, with the session's context. Session is a mesher's session struct,
// whose first member is its session_head `base`.
template <class Session, class Body>
int with_session(Session* session, const char* function, mesher_id id, const char* refusal,
                 Body&& body) noexcept {
  int status = 0;
  if (!open_session(session, function, id, refusal, refusal, status)) return status;
  meshgems_context_t_* context = session->base.context;
  return guarded(context, function, [&] { return body(context); });
}

// Sets one of a session's parameters; null texts are refused with a message
// of their own before the table sees them.
MGS_INTERNAL int set_param(meshgems_context_t_* context, const char* function, param_table& params,
                           const char* name, const char* value);

}  // namespace mgs

#endif
