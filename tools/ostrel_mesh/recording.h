// --record: the replay program of a run.
#ifndef OSTREL_MESH_RECORDING_H
#define OSTREL_MESH_RECORDING_H

#include <string>

namespace ostrel_mesh {

// Records every engine call the run makes into the replay program at path
// (nothing when path is empty) from construction to destruction. Declare it
// before every mesh and operator of the run, so that their teardown is
// recorded too. Throws tool_failure when the file cannot be opened.
class recording {
 public:
  explicit recording(const std::string& path);
  ~recording();
  recording(const recording&) = delete;
  recording& operator=(const recording&) = delete;

 private:
  bool active_ = false;
};

}  // namespace ostrel_mesh

#endif
