#include "ostrel/message_data.h"

#include "context/engine_callbacks.h"
#include "context/library_records.h"
#include "core/deletion_wrappers.h"
#include "core/observed_call.h"
#include "ostrel/mesh.h"

#include <meshgems/context.h>
#include <meshgems/mesh.h>

#include <memory>
#include <string>

namespace Ostrel {

namespace {

// A registration the engine refused: without a record the operator would
// silently never stop or never report.
void note_refused_registration(OstrelMessageData* sink, int status, const char* function,
                               const char* consequence) {
  add_library_record(
      *sink, status,
      std::string(function) + " failed with status " + std::to_string(status) + ": " + consequence);
}

// Registers the sink on its context. A refused registration throws nothing
// (this is part of building engine data, and the calls are not observed),
// but leaves a record in the sink naming it; so does a missing context, on
// which the engine can report nothing at all.
void register_sink(meshgems_context_t_* context, OstrelMessageData* sink) {
  if (context == nullptr) {
    add_library_record(*sink, -1,
                       "meshgems_context_new returned NULL: every engine call on this context "
                       "fails, and the engine can send no message about it");
    return;
  }
  const int interrupt_status =
      meshgems_context_set_interrupt_callback(context, interrupt_callback, sink);
  if (interrupt_status < 0) {
    note_refused_registration(sink, interrupt_status, "meshgems_context_set_interrupt_callback",
                              "the engine will not ask whether to stop, so this operation cannot "
                              "be interrupted");
  }
  const int message_status = meshgems_context_set_message_callback(context, message_callback, sink);
  if (message_status < 0) {
    note_refused_registration(sink, message_status, "meshgems_context_set_message_callback",
                              "the engine's messages and progress reports will not arrive");
  }
}

// Deletes a context that a constructor made and is abandoning. Deleting is
// an engine call like any other, so it is observed and a recording keeps
// the context's creation and its deletion together.
struct observed_context_delete {
  void operator()(meshgems_context_t_* context) const noexcept {
    (void)observed_call(context_delete_wrapper, context);
  }
};
using owned_context = std::unique_ptr<meshgems_context_t_, observed_context_delete>;

}  // namespace

Operator_data::Operator_data()
    : message_data(nullptr),
      context(nullptr),
      result_mesh(nullptr),
      input_copy(nullptr),
      input_mesh(nullptr) {
  // Built into holders: if the observer of the context's creation throws,
  // the sink goes with its holder; the context is held the same way, so a
  // step that can throw added before the hand-over cannot leak it.
  auto sink = std::make_unique<OstrelMessageData>();
  owned_context new_context(observed_call(meshgems_context_new));
  register_sink(new_context.get(), sink.get());
  // Nothing below throws: the fields take over, and the destructor owns both.
  message_data = sink.release();
  context = new_context.release();
}

// Once the delegated constructor has returned, this object counts as built:
// if anything below throws, the destructor runs and undoes it in its written
// order, giving back the reference on the input and deleting what exists.
Operator_data::Operator_data(mesh& input) : Operator_data() {
  input.add_ref();
  input_mesh = &input;
  // Copied even without a context; the engine reports what it can't do.
  // The copy is made in the input's context, so this context's callbacks,
  // registered already, hear nothing of it.
  input_copy = observed_call(meshgems_mesh_new_copy, input.get_mg_ptr());
}

Operator_data::~Operator_data() {
  // The copy lives in the context: it goes first, while the context exists.
  if (input_copy != nullptr) (void)observed_call(mesh_delete_wrapper, input_copy);
  // Made, and recorded, even when the engine could not create a context.
  // Deleting the context also frees result_mesh when it belongs to it.
  (void)observed_call(context_delete_wrapper, context);
  // The input mesh may go now: nothing of the engine refers to it any more.
  if (input_mesh != nullptr) input_mesh->release();
  // Last, because the context's callbacks pointed at it until the context went.
  delete message_data;
}

}  // namespace Ostrel
