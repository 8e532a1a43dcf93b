// Whether ostrel-mesh was itself started as one of several MPI processes
// (`mpirun -np 4 ostrel-mesh ...`, `srun -n 4 ...`), from the variables MPI
// launchers set in each process they start.
#ifndef OSTREL_MESH_MPI_ENVIRONMENT_H
#define OSTREL_MESH_MPI_ENVIRONMENT_H

namespace ostrel_mesh {

// What the launcher said about this process: the world size (0 when no
// launcher variable is set or it is not a positive number) and this
// process's rank in it (0 when the launcher does not say).
struct mpi_launch {
  long world_size = 0;
  long rank = 0;
};

mpi_launch detect_mpi_launch();

// Refuses a distributed mesher's run started as more than one MPI process:
// each process would mesh the whole input and write the same file, and the
// engine starts the ranks itself from one plain process. Throws
// tool_failure (exit_usage) telling the user to run once with
// `-p ranks=N`; only the process of rank 0 carries the message, the others
// fail quietly so the launcher's output says it once.
void refuse_mpi_launch(const char* command);

}  // namespace ostrel_mesh

#endif
