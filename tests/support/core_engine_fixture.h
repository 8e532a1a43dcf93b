// Fixtures for the engine core tests: a context that captures every message
// sent on it in full and answers interrupt polls as told, and a guard that
// disarms injected failures and zeroes the call counters when a test ends.
#ifndef OSTREL_TESTS_SUPPORT_CORE_ENGINE_FIXTURE_H
#define OSTREL_TESTS_SUPPORT_CORE_ENGINE_FIXTURE_H

#include <meshgems/meshgems.h>

#include <string>
#include <vector>

namespace ostrel_test {

// One message as read back through the message accessors inside the callback.
struct captured_message {
  int code = 0;
  std::string sender;
  std::string description;
  std::vector<int> integers;
  std::vector<double> reals;
  long live_messages = 0;  // ostrel_engine_live_count("message") during the callback
};

class capturing_context {
 public:
  capturing_context();
  ~capturing_context();
  capturing_context(const capturing_context&) = delete;
  capturing_context& operator=(const capturing_context&) = delete;

  meshgems_context_t* get() const { return context_; }
  const std::vector<captured_message>& messages() const { return messages_; }
  // The description of the last message, or "(none)".
  std::string last_description() const;
  int last_code() const { return messages_.empty() ? 0 : messages_.back().code; }
  void clear() { messages_.clear(); }

  // What the interrupt callback stores; how many polls it has seen.
  int interrupt_answer = 0;
  int polls = 0;
  // Returned by the message callback.
  int message_result = 0;

 private:
  static int on_message(meshgems_message_t* message, void* user_data);
  static int on_interrupt(int* answer, void* user_data);
  meshgems_context_t* context_;
  std::vector<captured_message> messages_;
};

// Cancels injected failures and zeroes call counters on construction and
// destruction, so each test starts and leaves the engine's control clean.
struct engine_control_guard {
  engine_control_guard();
  ~engine_control_guard();
  engine_control_guard(const engine_control_guard&) = delete;
  engine_control_guard& operator=(const engine_control_guard&) = delete;
};

// A mesh on the context with `vertices` vertices at the given positions
// (three doubles each) and nothing else. Never null.
meshgems_mesh_t* mesh_with_vertices(meshgems_context_t* context,
                                    const std::vector<double>& positions);

}  // namespace ostrel_test

#endif
