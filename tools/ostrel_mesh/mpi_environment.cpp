#include "mpi_environment.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "tool_failure.h"

namespace ostrel_mesh {
namespace {

// A launcher variable as a non-negative number; -1 when unset or not one.
long variable(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return -1;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < 0) return -1;
  return value;
}

// The first of the variables that is set.
long first_of(const char* const* names, int count) {
  for (int i = 0; i < count; ++i)
    if (const long value = variable(names[i]); value >= 0) return value;
  return -1;
}

}  // namespace

mpi_launch detect_mpi_launch() {
  // Open MPI's launcher, then the PMI/PMIx process managers (MPICH's
  // Hydra, Slurm's srun).
  static const char* const sizes[] = {"OMPI_COMM_WORLD_SIZE", "PMI_SIZE", "PMIX_SIZE"};
  static const char* const ranks[] = {"OMPI_COMM_WORLD_RANK", "PMI_RANK", "PMIX_RANK"};
  mpi_launch launch;
  const long size = first_of(sizes, 3);
  if (size <= 0) return launch;
  launch.world_size = size;
  launch.rank = std::max(0L, first_of(ranks, 3));
  return launch;
}

void refuse_mpi_launch(const char* command) {
  const mpi_launch launch = detect_mpi_launch();
  if (launch.world_size <= 1) return;
  if (launch.rank != 0) throw tool_failure(exit_usage, std::string());
  const std::string n = std::to_string(launch.world_size);
  throw tool_failure(exit_usage,
                     std::string(command) + " was started as " + n +
                         " MPI processes, each of which would mesh the whole input; run it "
                         "once, without mpirun, with -p ranks=" +
                         n +
                         " (and --hosts FILE to use other machines): the engine starts its "
                         "ranks itself");
}

}  // namespace ostrel_mesh
