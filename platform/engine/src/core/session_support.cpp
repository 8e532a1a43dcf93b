/*
 * Runs the shared checks before a creator or session body, and the whole of a deletion. The two
 * opening functions let an injected failure win over the handle check, so such a failure shows
 * even for a bad handle. Deletion has no status to return and passes over a foreign handle
 * silently.
 */
#include "core/session_support.h"

namespace mgs {

bool may_create(meshgems_context_t_* context, const char* function,
                const char* null_text) noexcept {
  if (enter(function)) {
    (void)injected_failure(context_of(context), function);
    return false;
  }
  if (!has_kind(context, object_kind::context)) {
    (void)fail(context_of(context), code::bad_handle, function,
               context == nullptr ? null_text : not_a_context);
    return false;
  }
  return true;
}

void delete_owned(void* handle, const char* function, const ownership& owned,
                  std::uint32_t detail) noexcept {
  count_call(function);
  if (!has_kind(handle, owned.kind, detail)) return;
  // context_of gives the context the object was made on.
  disown(context_of(handle), handle);
  // Destruction comes last: context_of and disown above still need the live object, and the
  // context must not keep a pointer to freed memory.
  owned.destroy(handle);
}

bool open_session(const void* handle, const char* function, mesher_id id, const char* null_text,
                  const char* other_text, int& status) noexcept {
  if (enter(function)) {
    status = injected_failure(context_of(handle), function);
    return false;
  }
  if (!has_kind(handle, object_kind::session, static_cast<std::uint32_t>(id))) {
    status = fail(context_of(handle), code::bad_handle, function,
                  handle == nullptr ? null_text : other_text);
    return false;
  }
  status = 0;
  return true;
}

}  // namespace mgs
