// What the parallel tetrahedral mesher hands its Gmsh worker and what comes
// back, and how both are laid out on the wire. Header-only and free of
// engine types: the engine and the worker program both include it.
#ifndef MGS_TETRA_HPC_HXT_JOB_H
#define MGS_TETRA_HPC_HXT_JOB_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "worker/wire_format.h"

namespace mgs {
namespace tetra_hpc {

struct hxt_job {
  int threads = 1;             // worker threads for the 3D mesher
  double min_size = 0.0;       // 0: no bound
  double max_size = 0.0;       // 0: no bound
  bool optimise = true;        // improve the tetrahedra after meshing
  bool improve_in_hxt = true;  // let HXT improve its tetrahedra before that
};

// Closed shells of triangles and the regions they bound. A region is meshed
// on its own, from its outer shell and the shells of its cavities; a triangle
// between two regions is in a shell of each.
struct hxt_input {
  std::vector<double> xyz;     // 3 per vertex
  std::vector<int> triangles;  // 3 per triangle, vertex indices 1-based
  // Shell s is shell_triangles[shell_start[s] .. shell_start[s + 1]),
  // 0-based triangle indices; shell_start ends with shell_triangles.size().
  std::vector<int> shell_start;
  std::vector<int> shell_triangles;
  // Region r is made of shells region_start[r] .. region_start[r + 1], the
  // outer shell first; region_start ends with the number of shells.
  std::vector<int> region_start;

  int region_count() const { return static_cast<int>(region_start.size()) - 1; }
};

// The worker's answer. On success the tetrahedra use the input's vertex
// indices for the input's vertices and number the vertices they add from
// (input vertex count + 1), in the order of added_xyz.
struct hxt_output {
  bool failed = false;
  std::string reason;                   // when failed: Gmsh's last error, or what went wrong
  std::vector<double> added_xyz;        // 3 per added vertex
  std::vector<int> tetrahedra;          // 4 per tetrahedron, 1-based
  std::vector<int> tetrahedron_region;  // 0-based region of each tetrahedron
};

// Lines the worker prints of its own, besides Gmsh's: "<region_line> r of n"
// before it meshes region r (1-based) of n.
constexpr const char* region_line = "Region";

inline std::string write_job(const hxt_job& job, const hxt_input& in) {
  wire::writer w;
  w.put(static_cast<std::int32_t>(job.threads));
  w.put(job.min_size);
  w.put(job.max_size);
  w.put(static_cast<std::uint8_t>(job.optimise ? 1 : 0));
  w.put(static_cast<std::uint8_t>(job.improve_in_hxt ? 1 : 0));
  w.put_array(in.xyz);
  w.put_array(in.triangles);
  w.put_array(in.shell_start);
  w.put_array(in.shell_triangles);
  w.put_array(in.region_start);
  return w.take();
}

// Throws std::runtime_error on a truncated job.
inline void read_job(const std::string& bytes, hxt_job& job, hxt_input& in) {
  wire::reader r(bytes);
  job.threads = r.get<std::int32_t>();
  job.min_size = r.get<double>();
  job.max_size = r.get<double>();
  job.optimise = r.get<std::uint8_t>() != 0;
  job.improve_in_hxt = r.get<std::uint8_t>() != 0;
  in.xyz = r.get_array<double>();
  in.triangles = r.get_array<int>();
  in.shell_start = r.get_array<int>();
  in.shell_triangles = r.get_array<int>();
  in.region_start = r.get_array<int>();
}

inline std::string write_output(const hxt_output& out) {
  wire::writer w;
  w.put(static_cast<std::uint8_t>(out.failed ? 1 : 0));
  w.put_text(out.reason);
  w.put_array(out.added_xyz);
  w.put_array(out.tetrahedra);
  w.put_array(out.tetrahedron_region);
  return w.take();
}

// Throws std::runtime_error on a truncated answer.
inline hxt_output read_output(const std::string& bytes) {
  wire::reader r(bytes);
  hxt_output out;
  out.failed = r.get<std::uint8_t>() != 0;
  out.reason = r.get_text();
  out.added_xyz = r.get_array<double>();
  out.tetrahedra = r.get_array<int>();
  out.tetrahedron_region = r.get_array<int>();
  if (!r.at_end()) throw std::runtime_error("the mesher's answer has trailing bytes");
  return out;
}

}  // namespace tetra_hpc
}  // namespace mgs

#endif
