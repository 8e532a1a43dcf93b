// The one failure type of ostrel-mesh: what went wrong, in words for the
// user, and the exit status it ends the program with.
#ifndef OSTREL_MESH_TOOL_FAILURE_H
#define OSTREL_MESH_TOOL_FAILURE_H

#include <stdexcept>
#include <string>

namespace ostrel_mesh {

// Exit statuses, as the manual page documents them.
enum exit_status : int {
  exit_done = 0,
  exit_engine_failed = 1,
  exit_defects_found = 1,  // check: the surface has defects
  exit_usage = 2,
  exit_unreadable_input = 3,
  exit_interrupted = 130,
};

class tool_failure : public std::runtime_error {
 public:
  tool_failure(int status, const std::string& message)
      : std::runtime_error(message), status_(status) {}
  int status() const noexcept { return status_; }

 private:
  int status_;
};

}  // namespace ostrel_mesh

#endif
