// The engine context's own layout, private to the core: the mesh functions and
// the meshers reach a context only through engine.h.
#ifndef MGS_CORE_CONTEXT_STORE_H
#define MGS_CORE_CONTEXT_STORE_H

#include <meshgems/context.h>

#include <mutex>
#include <vector>

#include "cad/cad_description.h"
#include "engine.h"

namespace mgs {

// One object a context owns and will destroy with itself.
struct owned_object {
  void* object;
  owner_rank rank;
  destroy_fn destroy;
};

}  // namespace mgs

struct meshgems_context_t_ {
  mgs::object_header header;  // kind context
  meshgems_message_callback_t message_callback = nullptr;
  void* message_user_data = nullptr;
  meshgems_interrupt_callback_t interrupt_callback = nullptr;
  void* interrupt_user_data = nullptr;
  // In creation order; destroyed by rank, then creation order.
  std::vector<mgs::owned_object> owned;
  // Guards `owned`: copies of one mesh live on the source's context, and
  // their holders may delete them on different threads at the same time.
  std::mutex owned_mutex;
};

#endif
