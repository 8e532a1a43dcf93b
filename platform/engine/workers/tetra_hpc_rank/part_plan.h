// How the distributed tetrahedral mesher cuts a volume into parts: a coarse
// mesh of the whole volume, its tetrahedra's dual graph partitioned, the
// surfaces between parts refined to the wanted size, and for each part the
// closed boundary its rank meshes. Runs on rank 0 and holds no MPI.
#ifndef OSTREL_TETRA_HPC_RANK_PART_PLAN_H
#define OSTREL_TETRA_HPC_RANK_PART_PLAN_H

#include <string>
#include <vector>

#include "tetra_hpc/rank_job.h"

namespace ostrel_rank {

// One part's closed boundary: the input triangles around its tetrahedra and
// the interface triangles it shares with other parts. Local vertex i
// (1-based) is global vertex global[i - 1].
struct part_boundary {
  std::vector<int> global;
  std::vector<double> xyz;      // 3 per local vertex
  std::vector<double> size;     // wanted edge length at each local vertex
  std::vector<int> triangles;   // 3 per triangle, local 1-based
  std::vector<double> regions;  // 4 per seed point: x, y, z, region + 1
  std::vector<double> holes;    // 3 per point inside space the part does not fill
  double foreseen_tetrahedra = 0;
};

struct part_plan {
  // Vertices the interfaces add (coarse mesh points, edge midpoints), global
  // numbers from input vertex count + 1 in this order.
  std::vector<double> interface_xyz;
  std::vector<part_boundary> parts;
  long coarse_tetrahedra = 0;
  long interface_triangles = 0;
};

// Wanted edge length at each input vertex: the mean length of its edges,
// within the job's size bounds.
std::vector<double> vertex_sizes(const mgs::tetra_hpc::rank_job& job);

// Cuts the job's volume into `count` parts. Answers "" or why it cannot.
std::string plan_parts(const mgs::tetra_hpc::rank_job& job, int count, part_plan& plan);

// The whole volume as one part, without a coarse mesh where the volume is
// one region.
std::string plan_single(const mgs::tetra_hpc::rank_job& job, part_plan& plan);

// The wire layout of a part, from rank 0 to the rank that meshes it.
std::string write_part(const part_boundary& part);
part_boundary read_part(const std::string& bytes);

}  // namespace ostrel_rank

#endif
