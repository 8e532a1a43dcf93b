// The message sink of an engine context, and the holder of one context with
// its sink and the engine copy of an input mesh.
#ifndef OSTREL_MESSAGE_DATA_H
#define OSTREL_MESSAGE_DATA_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ostrel/export.h"

struct meshgems_context_t_;
struct meshgems_mesh_t_;
struct meshgems_message_t_;

/// One message the engine sent on a context.
struct OstrelMessage {
  std::int32_t code = 0;  ///< the engine's full code
  std::string description;
  std::string sender;
  std::vector<std::int32_t> integer_data;  ///< in the engine's order
  std::vector<double> real_data;           ///< in the engine's order
};

/// The sink registered on one engine context: it stores the engine's
/// messages, passes progress reports to callbacks::update_progress and
/// answers interrupt polls from callbacks::do_interupt. Valid while its
/// operator or one of the operator's meshes is alive; read it from one
/// thread, never while the engine runs on its context.
struct OSTREL_API OstrelMessageData {
  /// Every stored message, in arrival order; only ever appended to.
  std::vector<std::unique_ptr<OstrelMessage>> messages;
  /// Once true, stays true: every later interrupt poll answers stop.
  bool interrupted;

  OstrelMessageData();
  ~OstrelMessageData();

  /// Handles one engine message: progress (9001) goes to the progress hook,
  /// identification banners are dropped, everything else is stored.
  /// Returns 0, or -1 after a failure (then `interrupted` is set). Never throws.
  int HandleMessage(meshgems_message_t_* message);
  /// Answers one interrupt poll: 1 stop, 0 go on. Never throws.
  int Interupt();
  /// Passes progress to the application's hook; a throwing hook sets
  /// `interrupted`. Never throws.
  void Progress(int done, int total);

 private:
  // A sink is never copied: the engine holds its address.
  OstrelMessageData(const OstrelMessageData& other);
  OstrelMessageData& operator=(const OstrelMessageData& other);
};

namespace Ostrel {

class mesh;

/// One engine context with its sink and, when built on an input mesh, the
/// engine copy of that mesh and one reference on the input. Applications
/// reach it through mesh::get_engine_data() to read its sink
/// (`data->message_data->messages`); only the library makes and destroys
/// one (its constructors and destructor are not exported).
struct Operator_data {
  OstrelMessageData* message_data;  ///< owned; user data of the context's callbacks
  meshgems_context_t_* context;     ///< owned; null when the engine could not make one
  meshgems_mesh_t_* result_mesh;    ///< not owned; set by the code built on this data
  meshgems_mesh_t_* input_copy;     ///< owned; engine copy of the input mesh, or null
  mesh* input_mesh;                 ///< one reference held; null without an input mesh

  explicit Operator_data(mesh& input);
  Operator_data();
  ~Operator_data();
  Operator_data(const Operator_data&) = delete;
  Operator_data& operator=(const Operator_data&) = delete;
};

}  // namespace Ostrel

#endif
