// The parallel tetrahedral mesher: checks the surface, cuts space into the
// regions it bounds, has Gmsh mesh them, and builds the result mesh.
#include "tetra_hpc/tetra_hpc_session.h"

#include "checks/surface_check.h"
#include "core/volume_proof.h"
#include "tetra_hpc/gmsh_wall.h"
#include "tetra_hpc/rank_wall.h"
#include "tetra_hpc/surface_regions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

namespace mgs {
namespace tetra_hpc {
namespace {

using vec3 = std::array<double, 3>;

const param_spec specs[] = {
    {"verbosity", param_type::integer, "1", 0, 10, nullptr,
     "0: errors only; 1: a summary of the run; 2 and more: Gmsh's own information lines"},
    {"threads", param_type::integer, "0", 0, 1024, nullptr,
     "worker threads of the 3D mesher; 0: one for a small volume, up to one per idle core for "
     "a large one"},
    {"min_size", param_type::real, "0", 0, unbounded, nullptr,
     "smallest edge length wanted inside the volume; 0: no bound"},
    {"max_size", param_type::real, "0", 0, unbounded, nullptr,
     "largest edge length wanted inside the volume; 0: sizes follow the surface"},
    {"optimise", param_type::boolean, "yes", 0, 0, nullptr, "improve the tetrahedra after meshing"},
    {"verify_result", param_type::boolean, "yes", 0, 0, nullptr,
     "yes: prove the result before it is handed out (positive, conforming, boundary kept, "
     "volumes adding up) and fail the run when it is wrong; no: skip the proof, for the last "
     "few percent of speed"},
    {"ranks", param_type::integer, "1", 1, 65536, nullptr,
     "1: mesh in this machine's memory with threads; more: cut the volume into that many parts "
     "and mesh them in as many MPI processes, started with ranks_launcher"},
    {"ranks_launcher", param_type::text, "mpirun", 0, 0, nullptr,
     "the MPI launcher that starts the ranks, found on PATH unless it holds a '/'"},
    {"ranks_launcher_args", param_type::text, "", 0, 0, nullptr,
     "more arguments for the launcher, separated by blanks (e.g. --oversubscribe to start more "
     "ranks than there are cores); never read by a shell"},
    {"hosts", param_type::text, "", 0, 0, nullptr,
     "a host file for the launcher, naming the machines the ranks run on; empty: this machine"},
    {"partition_seed", param_type::integer, "0", 0, 2147483647, nullptr,
     "the seed of the partitioner: the same seed cuts the same parts"},
    {"ranks_output", param_type::text, "", 0, 0, nullptr,
     "with ranks > 1: a path holding %r (e.g. out_%r.meshb): every rank proves and writes its "
     "own part there, with the input surface and a partition file listing the set beside them, "
     "and nothing is gathered; the result then holds the input surface only. Empty: gather"},
};

const parameter_registrar registrar("tetra_hpc", specs, sizeof specs / sizeof specs[0]);

vec3 point(const std::vector<double>& xyz, int v) {
  const double* p = &xyz[3 * static_cast<std::size_t>(v - 1)];
  return {p[0], p[1], p[2]};
}

double volume6(const vec3& a, const vec3& b, const vec3& c, const vec3& d) {
  const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
  const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
  const double wx = d[0] - a[0], wy = d[1] - a[1], wz = d[2] - a[2];
  return (uy * vz - uz * vy) * wx + (uz * vx - ux * vz) * wy + (ux * vy - uy * vx) * wz;
}

double mean_edge(const meshgems_mesh_t_& m) {
  double total = 0;
  for (int t = 0; t < m.triangles.count; ++t)
    for (int k = 0; k < 3; ++k) {
      const vec3 a = point(m.vertices.xyz, m.triangles.vertices[3 * t + k]);
      const vec3 b = point(m.vertices.xyz, m.triangles.vertices[3 * t + (k + 1) % 3]);
      total += std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
    }
  return total / (3.0 * std::max(m.triangles.count, 1));
}

// The cores this process may run on that the machine's other work leaves
// free (by the last minute's load average), at least one: more threads than
// that only take turns, and each turn costs the mesher its caches.
int idle_cores() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                  ? CPU_COUNT(&allowed)
                  : static_cast<int>(std::thread::hardware_concurrency());
  cores = std::max(cores, 1);
  double load = 0;
  if (getloadavg(&load, 1) == 1) cores -= static_cast<int>(std::lround(load));
  return std::max(cores, 1);
}

// Threads pay off only on large volumes: starting them and splitting the
// work costs more than it gains below some hundred thousand tetrahedra. The
// count is foreseen from the volume and the edge length inside (the
// surface's, or max_size where that is smaller): a regular tetrahedron of
// edge h has volume h^3 / (6 sqrt 2), and Delaunay meshes hold about 1.2
// times as many tetrahedra as regular ones would fill.
int default_threads(const meshgems_mesh_t_& m, const std::vector<double>& volumes,
                    double max_size) {
  constexpr double tetrahedra_per_thread = 100000;
  double h = mean_edge(m);
  if (max_size > 0) h = std::min(h, max_size);
  double volume = 0;
  for (const double v : volumes) volume += v;
  const double foreseen = 1.2 * volume / (h * h * h / (6 * std::sqrt(2.0)));
  return static_cast<int>(
      std::clamp(std::floor(foreseen / tetrahedra_per_thread), 1.0, double(idle_cores())));
}

// The result: the input's vertices and triangles with their tags, then the
// added vertices; the tetrahedra, positively oriented, tagged with their
// region's number (1-based, in region order); one subdomain description per
// region, on the first triangle side it touches.
meshgems_mesh_t_* make_result(meshgems_context_t_* context, const meshgems_mesh_t_& input,
                              const hxt_output& out, const std::vector<long>& first_side) {
  const int input_vertices = input.vertices.count;
  const int nv = input_vertices + static_cast<int>(out.added_xyz.size() / 3);
  meshgems_mesh_t_* m = new_mesh(context);
  try {
    m->vertices.resize(nv);
    std::copy(input.vertices.xyz.begin(), input.vertices.xyz.end(), m->vertices.xyz.begin());
    std::copy(out.added_xyz.begin(), out.added_xyz.end(),
              m->vertices.xyz.begin() + 3 * static_cast<std::ptrdiff_t>(input_vertices));
    for (int v = 0; v < input_vertices; ++v) {
      m->vertices.tag[v] = input.vertices.tag[v];
      m->vertices.required.set(v, input.vertices.required[v]);
      m->vertices.corner.set(v, input.vertices.corner[v]);
    }
    m->triangles.resize(input.triangles.count);
    m->triangles.vertices = input.triangles.vertices;
    m->triangles.tag = input.triangles.tag;
    m->edges = input.edges;
    const int ntet = static_cast<int>(out.tetrahedra.size() / 4);
    m->tetrahedra.resize(ntet);
    for (int t = 0; t < ntet; ++t) {
      int* v = &m->tetrahedra.vertices[4 * static_cast<std::size_t>(t)];
      std::copy(out.tetrahedra.begin() + 4 * t, out.tetrahedra.begin() + 4 * t + 4, v);
      if (volume6(point(m->vertices.xyz, v[0]), point(m->vertices.xyz, v[1]),
                  point(m->vertices.xyz, v[2]), point(m->vertices.xyz, v[3])) < 0)
        std::swap(v[2], v[3]);
      m->tetrahedra.tag[t] = out.tetrahedron_region[t] + 1;
    }
    for (std::size_t r = 0; r < first_side.size(); ++r) {
      const int f = static_cast<int>(first_side[r] / 2);
      m->subdomains.push_back({input.triangles.tag[f], first_side[r] % 2 == 0 ? 1 : -1, f + 1,
                               static_cast<int>(r) + 1});
    }
  } catch (...) {
    delete_mesh(m);
    throw;
  }
  return m;
}

}  // namespace

const param_spec* parameter_specs(std::size_t* count) {
  *count = sizeof specs / sizeof specs[0];
  return specs;
}

int mesh(meshgems_tetra_hpc_session_t_& s, run_monitor& monitor) {
  meshgems_context_t_* context = monitor.context();
  const char* fn = monitor.sender();
  if (!s.has_input) {
    return fail(context, code::bad_input, fn,
                "no surface mesh: give one with meshgems_tetra_hpc_set_input_mesh first");
  }
  if (!monitor.progress(0)) return monitor.interrupted();
  const std::string fault = surface_check::find_fault(s.input);
  if (!fault.empty()) return fail(context, code::bad_input, fn, fault);
  hxt_input in;
  in.xyz = s.input.vertices.xyz;
  in.triangles = s.input.triangles.vertices;
  std::vector<long> first_side;
  std::vector<double> volumes;
  const std::string no_regions = find_regions(s.input, in, first_side, volumes);
  if (!no_regions.empty()) return fail(context, code::bad_input, fn, no_regions);
  if (!monitor.progress(5)) return monitor.interrupted();

  hxt_job job;
  job.min_size = s.params.get_real("min_size");
  job.max_size = s.params.get_real("max_size");
  if (job.min_size > 0 && job.max_size > 0 && job.min_size > job.max_size)
    job.min_size = job.max_size;
  job.optimise = s.params.get_bool("optimise");
  // HXT's own improvement, part of its meshing as the gmsh command runs it,
  // removes the slivers next to the boundary that the optimisers after it
  // cannot; but where max_size makes the inside much finer than the surface
  // it takes many times as long as the meshing (60 times on a coarse sphere
  // filled at a seventh of its edge length), and the optimisers alone do
  // well enough there.
  job.improve_in_hxt = job.max_size <= 0 || job.max_size >= 0.5 * mean_edge(s.input);
  const long long threads = s.params.get_int("threads");
  job.threads =
      threads > 0 ? static_cast<int>(threads) : default_threads(s.input, volumes, job.max_size);
  const int verbosity = static_cast<int>(s.params.get_int("verbosity"));
  const int ranks = static_cast<int>(s.params.get_int("ranks"));
  // Per-rank output: a path pattern the ranks write to, made absolute here
  // since the ranks need not start in this process's folder.
  std::string per_rank = s.params.get_text("ranks_output");
  if (!per_rank.empty()) {
    if (ranks < 2)
      return fail(context, code::bad_input, fn,
                  "ranks_output writes one file per rank: it needs ranks of 2 or more");
    if (const std::string why = check_part_pattern(per_rank); !why.empty())
      return fail(context, code::bad_input, fn, why);
    if (per_rank[0] != '/') {
      char folder[4096];
      if (::getcwd(folder, sizeof folder) == nullptr)
        return fail(context, code::bad_input, fn,
                    "cannot tell the current folder for ranks_output");
      per_rank = std::string(folder) + "/" + per_rank;
    }
  }

  hxt_feedback feedback;
  feedback.from = 5;
  feedback.to = 95;
  feedback.every_line = verbosity >= 2;
  feedback.message = [&](const std::string& line) {
    // Verbosity 0 keeps Gmsh's errors only.
    if (verbosity == 0 && line.find("Error") == std::string::npos) return;
    (void)send_message(context, code::tool_output, fn,
                       std::string(fn) + (ranks > 1 ? ": ranks: " : ": Gmsh: ") + line);
  };
  hxt_outcome outcome;
  if (ranks > 1) {
    rank_job distributed;
    distributed.sizes = job;
    distributed.input = std::move(in);
    distributed.first_side.assign(first_side.begin(), first_side.end());
    distributed.partition_seed = s.params.get_int("partition_seed");
    rank_launch launch;
    launch.ranks = ranks;
    launch.launcher = s.params.get_text("ranks_launcher");
    launch.launcher_args = s.params.get_text("ranks_launcher_args");
    launch.hosts = s.params.get_text("hosts");
    if (launch.launcher.empty())
      return fail(context, code::bad_input, fn, "ranks_launcher is empty: name an MPI launcher");
    launch.parts = per_rank;
    distributed.triangle_tag = s.input.triangles.tag;
    outcome = run_ranks(distributed, launch, monitor, feedback);
  } else {
    outcome = run_hxt(job, in, monitor, feedback);
  }
  if (outcome.how == hxt_outcome::end::interrupted) return monitor.interrupted();
  if (outcome.how == hxt_outcome::end::failed)
    return fail(context, code::meshing_failed, fn, outcome.reason);
  meshgems_mesh_t_* result = make_result(context, s.input, outcome.output, first_side);
  if (!per_rank.empty()) {
    // The ranks proved their parts, each against its own boundary; the
    // result here is the input surface, and the volume is in the files.
    s.result.replace(result);
    if (verbosity >= 1)
      (void)send_message(context, code::info, fn,
                         std::string(fn) + ": " + std::to_string(ranks) +
                             " parts written per rank, listed in " + partition_file_name(per_rank));
    if (!monitor.progress(100)) return monitor.interrupted();
    return 0;
  }
  if (s.params.get_bool("verify_result")) {
    const std::string fault = proof::check(*result, s.input, proof::options{});
    if (!fault.empty()) {
      delete_mesh(result);
      return fail(context, code::meshing_failed, fn,
                  fault + ": the result is wrong and is not handed out");
    }
  }
  s.result.replace(result);
  if (verbosity >= 1) {
    (void)send_message(context, code::info, fn,
                       std::string(fn) + ": " + std::to_string(result->tetrahedra.count) +
                           " tetrahedra, " + std::to_string(result->vertices.count) +
                           " vertices, " + std::to_string(first_side.size()) + " subdomains, " +
                           (ranks > 1 ? std::to_string(ranks) + " ranks"
                                      : std::to_string(job.threads) + " threads"));
  }
  if (!monitor.progress(100)) return monitor.interrupted();
  return 0;
}

}  // namespace tetra_hpc
}  // namespace mgs
