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
  // Per input triangle, its tag: for the surface file of per-rank output.
  std::vector<int> triangle_tag;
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
  w.put_array(job.triangle_tag);
  return w.take();
}

// Throws std::runtime_error on a truncated job.
inline rank_job read_rank_job(const std::string& bytes) {
  wire::reader r(bytes);
  rank_job job;
  read_job(r.get_text(), job.sizes, job.input);
  job.first_side = r.get_array<long long>();
  job.partition_seed = r.get<std::int64_t>();
  job.triangle_tag = r.get_array<int>();
  if (!r.at_end()) throw std::runtime_error("the distributed job has trailing bytes");
  return job;
}

// Per-rank output ("ranks_output"): a path pattern holding "%r" once and
// ending in .mesh or .meshb. Rank r writes its part to the pattern with %r
// replaced by r (0-based); the input surface goes to the pattern with %r
// replaced by "surface", and the partition file that lists the set to the
// pattern without %r (and one '_', '-' or '.' before it) and with the
// extension .partition: out_%r.meshb gives out_0.meshb ..., out_surface.meshb
// and out.partition. Answers "" when the pattern is usable, else why not.
inline std::string check_part_pattern(const std::string& pattern) {
  const std::size_t at = pattern.find("%r");
  if (at == std::string::npos || pattern.find("%r", at + 2) != std::string::npos)
    return "ranks_output '" + pattern + "' must hold %r (the rank number) exactly once";
  const std::size_t dot = pattern.rfind('.');
  const std::size_t slash = pattern.rfind('/');
  const std::string extension = dot == std::string::npos ? "" : pattern.substr(dot);
  if ((extension != ".mesh" && extension != ".meshb") ||
      (slash != std::string::npos && dot < slash))
    return "ranks_output '" + pattern + "' must end in .mesh or .meshb";
  if (at > dot || (slash != std::string::npos && at < slash))
    return "ranks_output '" + pattern + "' must hold %r in its file name, before the extension";
  return std::string();
}

inline std::string part_file_name(const std::string& pattern, const std::string& rank) {
  std::string name = pattern;
  return name.replace(name.find("%r"), 2, rank);
}

inline std::string partition_file_name(const std::string& pattern) {
  std::string name = pattern.substr(0, pattern.rfind('.'));
  std::size_t at = name.find("%r");
  name.erase(at, 2);
  if (at > 0 && (name[at - 1] == '_' || name[at - 1] == '-' || name[at - 1] == '.')) {
    name.erase(at - 1, 1);
    --at;
  }
  if (at == 0 || name[at - 1] == '/') name.insert(at, "parts");
  return name + ".partition";
}

// The partition file: text lines
//   ostrel-partition 1
//   vertices V          (of the whole mesh)
//   tetrahedra T
//   surface FILE        (the input surface: global vertices 1 .. its count)
//   parts N
//   part R FILE V_R T_R (N lines, R from 0)
// FILEs are names in the partition file's folder. In a part's file every
// vertex's tag is its global number (1-based): vertices a part shares with
// the surface or with other parts carry the same number there, and the
// part's own vertices numbers no other part uses. A tetrahedron's tag is its
// subdomain (1-based).
constexpr const char* partition_header = "ostrel-partition 1";

}  // namespace tetra_hpc
}  // namespace mgs

#endif
