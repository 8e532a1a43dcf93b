// The one way into Gmsh: its parallel Delaunay mesher (HXT) runs in the
// worker program "gmsh-worker", which the engine starts for each run. Gmsh's
// process-wide state, its crashes and its printing stay in that process;
// meshes cross as plain arrays.
#ifndef MGS_TETRA_HPC_GMSH_WALL_H
#define MGS_TETRA_HPC_GMSH_WALL_H

#include <functional>
#include <string>
#include <vector>

#include "tetra_hpc/hxt_job.h"

namespace mgs {

class run_monitor;

namespace tetra_hpc {

struct hxt_feedback {
  // The run's progress goes from `from` to `to` percent, read off Gmsh's
  // stage lines and sent through the monitor, never backwards.
  double from = 0;
  double to = 100;
  // Called with each of Gmsh's warnings and errors, or with every line it
  // prints when `every_line` is set. May be empty.
  std::function<void(const std::string& line)> message;
  bool every_line = false;
};

struct hxt_outcome {
  enum class end { meshed, failed, interrupted };
  end how = end::failed;
  std::string reason;  // for failed: a sentence saying what went wrong
  hxt_output output;   // for meshed
};

// Meshes every region of the input, one after the other. Safe to call from
// several threads at once: each call has a worker of its own. A stop answer
// of the monitor ends the worker at once.
hxt_outcome run_hxt(const hxt_job& job, const hxt_input& input, run_monitor& monitor,
                    const hxt_feedback& feedback);

}  // namespace tetra_hpc
}  // namespace mgs

#endif
