#include "recording.h"

#include <ostrel/codegen.h>

#include <fmt/format.h>

#include "run_feedback.h"
#include "tool_failure.h"

namespace ostrel_mesh {

recording::recording(const std::string& path) {
  if (path.empty()) return;
  const engine_failure_scope scope(fmt::format("cannot record the run to '{}'", path), exit_usage,
                                   nullptr);
  ActivateCodeGeneration(true, path.c_str());
  active_ = true;
}

recording::~recording() {
  // Deleting the recorder writes the end of the program and closes it.
  if (active_) ActivateCodeGeneration(false, nullptr);
}

}  // namespace ostrel_mesh
