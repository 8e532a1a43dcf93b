// The distributed run of the parallel tetrahedral mesher: the rank program
// (rank_job.h) started under an MPI launcher, one process per rank, on this
// machine or on the hosts of a host file. The engine stays a plain process
// and links no MPI: it writes the job to a file, starts the launcher with
// an argument array (never a shell line) and reads the answer back.
#ifndef MGS_TETRA_HPC_RANK_WALL_H
#define MGS_TETRA_HPC_RANK_WALL_H

#include <string>

#include "tetra_hpc/gmsh_wall.h"
#include "tetra_hpc/rank_job.h"

namespace mgs {

class run_monitor;

namespace tetra_hpc {

struct rank_launch {
  int ranks = 2;
  std::string launcher = "mpirun";
  std::string launcher_args;  // extra launcher arguments, separated by blanks
  std::string hosts;          // host file, or empty for this machine
  std::string parts;          // per-rank output pattern (rank_job.h), or empty to gather
};

// Runs the job on `launch.ranks` ranks. Progress goes from feedback.from to
// feedback.to as the slowest rank advances; a stop answer of the monitor
// kills the launcher's whole process group.
hxt_outcome run_ranks(const rank_job& job, const rank_launch& launch, run_monitor& monitor,
                      const hxt_feedback& feedback);

}  // namespace tetra_hpc
}  // namespace mgs

#endif
