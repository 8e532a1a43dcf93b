/*
 * Plain functions the engine can call, each turning its untyped user data back into the sink that
 * does the work.
 */
#include "context/engine_callbacks.h"

#include "ostrel/message_data.h"

namespace Ostrel {

int message_callback(meshgems_message_t_* message, void* user_data) noexcept {
  if (user_data == nullptr) return 0;
  return static_cast<OstrelMessageData*>(user_data)->HandleMessage(message);
}

int interrupt_callback(int* interrupt_status, void* user_data) noexcept {
  if (interrupt_status == nullptr || user_data == nullptr) return 0;
  *interrupt_status = static_cast<OstrelMessageData*>(user_data)->Interupt();
  // A stop request travels through the pointer, not through this status.
  return 0;
}

}  // namespace Ostrel
