// The two callbacks registered on every context the library creates. The
// user data is the context's sink; nothing thrown inside ever reaches the
// engine.
#ifndef OSTREL_SRC_CONTEXT_ENGINE_CALLBACKS_H
#define OSTREL_SRC_CONTEXT_ENGINE_CALLBACKS_H

struct meshgems_message_t_;

namespace Ostrel {

// Hands the message to the sink user_data points to; 0 when user_data is null,
// else the sink's status (0, or -1 after a failure).
int message_callback(meshgems_message_t_* message, void* user_data) noexcept;

// Stores the sink's answer (1 stop, 0 go on) into *interrupt_status when both
// pointers are non-null. Always 0.
int interrupt_callback(int* interrupt_status, void* user_data) noexcept;

}  // namespace Ostrel

#endif
