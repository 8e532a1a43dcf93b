// Contexts: creation, callbacks, and ownership of everything made on them.
#include "context_store.h"
#include "engine.h"

#include <meshgems/context.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <stdexcept>

namespace mgs {

void adopt(meshgems_context_t_* context, void* object, owner_rank rank, destroy_fn destroy) {
  if (!has_kind(context, object_kind::context)) {
    throw std::logic_error("an engine object was made on something that is not a context");
  }
  const std::lock_guard<std::mutex> lock(context->owned_mutex);
  context->owned.push_back(owned_object{object, rank, destroy});
}

void disown(meshgems_context_t_* context, void* object) noexcept {
  if (!has_kind(context, object_kind::context)) return;
  const std::lock_guard<std::mutex> lock(context->owned_mutex);
  auto& owned = context->owned;
  const auto found = std::find_if(owned.begin(), owned.end(),
                                  [object](const owned_object& o) { return o.object == object; });
  if (found != owned.end()) owned.erase(found);
}

namespace {

// Destroys what the context still owns, lowest rank first. One object is
// taken off the list before it is destroyed, and the list is searched again
// afterwards, because destroying a session also destroys meshes it made
// (its input copy, lent results), which disown themselves from this list.
// The lock is not held while an object is destroyed, since that disowns.
void destroy_owned(meshgems_context_t_* context) noexcept {
  auto& owned = context->owned;
  for (;;) {
    owned_object victim{};
    {
      const std::lock_guard<std::mutex> lock(context->owned_mutex);
      if (owned.empty()) return;
      const auto next = std::min_element(
          owned.begin(), owned.end(),
          [](const owned_object& a, const owned_object& b) { return a.rank < b.rank; });
      victim = *next;
      owned.erase(next);
    }
    victim.destroy(victim.object);
  }
}

}  // namespace

}  // namespace mgs

extern "C" meshgems_context_t* meshgems_context_new(void) {
  if (mgs::enter("meshgems_context_new")) return nullptr;
  auto* context = new (std::nothrow) meshgems_context_t_();
  if (context == nullptr) return nullptr;
  context->header.kind = mgs::object_kind::context;
  mgs::count_created(mgs::object_kind::context);
  return context;
}

extern "C" void meshgems_context_delete(meshgems_context_t* context) {
  mgs::count_call("meshgems_context_delete");
  if (!mgs::has_kind(context, mgs::object_kind::context)) return;
  mgs::destroy_owned(context);
  context->header.kind = mgs::object_kind::none;
  mgs::count_destroyed(mgs::object_kind::context);
  delete context;
}

extern "C" int meshgems_context_set_message_callback(meshgems_context_t* context,
                                                     meshgems_message_callback_t callback,
                                                     void* user_data) {
  constexpr const char* function = "meshgems_context_set_message_callback";
  if (mgs::enter(function)) return mgs::injected_failure(mgs::context_of(context), function);
  if (!mgs::has_kind(context, mgs::object_kind::context)) {
    return mgs::fail(mgs::context_of(context), mgs::code::bad_handle, function,
                     "the handle is not a context");
  }
  context->message_callback = callback;
  context->message_user_data = user_data;
  return 0;
}

extern "C" int meshgems_context_set_interrupt_callback(meshgems_context_t* context,
                                                       meshgems_interrupt_callback_t callback,
                                                       void* user_data) {
  constexpr const char* function = "meshgems_context_set_interrupt_callback";
  if (mgs::enter(function)) return mgs::injected_failure(mgs::context_of(context), function);
  if (!mgs::has_kind(context, mgs::object_kind::context)) {
    return mgs::fail(mgs::context_of(context), mgs::code::bad_handle, function,
                     "the handle is not a context");
  }
  context->interrupt_callback = callback;
  context->interrupt_user_data = user_data;
  return 0;
}
