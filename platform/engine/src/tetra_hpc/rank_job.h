// What the parallel tetrahedral mesher hands its distributed run (the MPI
// program "ostrel-tetra-hpc-rank", started under an MPI launcher) and the
// lines that run prints. The answer is an hxt_output (hxt_job.h). Header-only
// and free of engine types and of MPI: the engine and the rank program both
// include it.
#ifndef MGS_TETRA_HPC_RANK_JOB_H
#define MGS_TETRA_HPC_RANK_JOB_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tetra_hpc/hxt_job.h"
#include "worker/wire_format.h"

namespace mgs {
namespace tetra_hpc {

// The rank program's file name, in the folder of worker programs.
constexpr const char* rank_program = "ostrel-tetra-hpc-rank";

struct rank_job {
  hxt_job sizes;  // min_size, max_size, optimise; threads unused
  hxt_input input;
  // Per region, the first triangle side it touches: 2 * t + 0 in front of
  // triangle t (0-based), 2 * t + 1 behind it.
  std::vector<long long> first_side;
  long long partition_seed = 0;
};

// Lines every rank prints of its own: "<rank_progress_line> r p" when rank r
// (0-based) has done p percent of its share; "<rank_failure_line> r why"
// when it cannot go on.
constexpr const char* rank_progress_line = "#rank-progress";
constexpr const char* rank_failure_line = "#rank-failed";

inline std::string write_rank_job(const rank_job& job) {
  wire::writer w;
  w.put_text(write_job(job.sizes, job.input));
  w.put_array(job.first_side);
  w.put(static_cast<std::int64_t>(job.partition_seed));
  return w.take();
}

// Throws std::runtime_error on a truncated job.
inline rank_job read_rank_job(const std::string& bytes) {
  wire::reader r(bytes);
  rank_job job;
  read_job(r.get_text(), job.sizes, job.input);
  job.first_side = r.get_array<long long>();
  job.partition_seed = r.get<std::int64_t>();
  if (!r.at_end()) throw std::runtime_error("the distributed job has trailing bytes");
  return job;
}

}  // namespace tetra_hpc
}  // namespace mgs

#endif
