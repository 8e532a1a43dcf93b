/*
 * Gives tests an engine context whose callbacks store what the engine reports, plus a way to build
 * a vertex-only mesh. The static callbacks receive the fixture through the user data pointer, and
 * tests steer their answers through its public fields.
 */
#include "support/core_engine_fixture.h"

#include <meshgems/engine_control.h>

#include <stdexcept>

namespace ostrel_test {

capturing_context::capturing_context() : context_(meshgems_context_new()) {
  // Both callbacks are registered with this object's address, so it must stay where it is; the
  // deleted copy operations guarantee that.
  if (context_ == nullptr) throw std::runtime_error("meshgems_context_new failed");
  (void)meshgems_context_set_message_callback(context_, &on_message, this);
  (void)meshgems_context_set_interrupt_callback(context_, &on_interrupt, this);
}

capturing_context::~capturing_context() { meshgems_context_delete(context_); }

std::string capturing_context::last_description() const {
  return messages_.empty() ? "(none)" : messages_.back().description;
}

// Copies the message into a captured_message of its own, so tests can look at it after the
// callback has returned. Missing texts stay empty.
int capturing_context::on_message(meshgems_message_t* message, void* user_data) {
  auto* self = static_cast<capturing_context*>(user_data);
  captured_message m;
  (void)meshgems_message_get_code(message, &m.code);
  const char* text = nullptr;
  if (meshgems_message_get_description(message, &text) == 0 && text != nullptr)
    m.description = text;
  text = nullptr;
  if (meshgems_message_get_sender(message, &text) == 0 && text != nullptr) m.sender = text;
  int n = 0;
  (void)meshgems_message_get_integer_data_count(message, &n);
  // Sized from the count first, so the engine writes into existing elements; a zero count skips
  // the fetch.
  m.integers.resize(static_cast<std::size_t>(n));
  if (n > 0) (void)meshgems_message_get_integer_data(message, 1, n, m.integers.data());
  n = 0;
  (void)meshgems_message_get_real_data_count(message, &n);
  m.reals.resize(static_cast<std::size_t>(n));
  if (n > 0) (void)meshgems_message_get_real_data(message, 1, n, m.reals.data());
  // Taken inside the callback, while the message being delivered still exists.
  m.live_messages = ostrel_engine_live_count("message");
  self->messages_.push_back(std::move(m));
  return self->message_result;
}

int capturing_context::on_interrupt(int* answer, void* user_data) {
  auto* self = static_cast<capturing_context*>(user_data);
  // Counted on each poll, whatever answer is given.
  ++self->polls;
  *answer = self->interrupt_answer;
  return 0;
}

engine_control_guard::engine_control_guard() { ostrel_engine_reset(); }
engine_control_guard::~engine_control_guard() { ostrel_engine_reset(); }

// The caller owns the returned mesh and has to delete it.
meshgems_mesh_t* mesh_with_vertices(meshgems_context_t* context,
                                    const std::vector<double>& positions) {
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context);
  if (mesh == nullptr) throw std::runtime_error("meshgems_mesh_new_in_memory failed");
  const int n = static_cast<int>(positions.size() / 3);
  (void)meshgems_mesh_set_vertex_count(mesh, n);
  // Vertex numbers start at 1, so vertex 2 reads positions[3] to positions[5].
  for (int i = 1; i <= n; ++i) {
    (void)meshgems_mesh_set_vertex_coordinates(mesh, i, positions.data() + 3 * (i - 1));
  }
  return mesh;
}

}  // namespace ostrel_test
