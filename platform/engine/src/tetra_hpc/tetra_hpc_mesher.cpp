// The parallel tetrahedral mesher: checks the surface, finds its shells and
// how they nest, has Gmsh mesh the volumes, and builds the result mesh.
#include "tetra_hpc/tetra_hpc_session.h"

#include "checks/surface_check.h"
#include "tetra_hpc/gmsh_wall.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mgs {
namespace tetra_hpc {
namespace {

using vec3 = std::array<double, 3>;

constexpr double unbounded = 1e300;

const param_spec specs[] = {
    {"verbosity", param_type::integer, "1", 0, 10, nullptr,
     "0: errors only; 1: a summary of the run; 2 and more: Gmsh's own information lines"},
    {"threads", param_type::integer, "0", 0, 1024, nullptr,
     "worker threads of the 3D mesher; 0: one per core"},
    {"min_size", param_type::real, "0", 0, unbounded, nullptr,
     "smallest edge length wanted inside the volume; 0: no bound"},
    {"max_size", param_type::real, "0", 0, unbounded, nullptr,
     "largest edge length wanted inside the volume; 0: sizes follow the surface"},
    {"optimise", param_type::boolean, "yes", 0, 0, nullptr, "improve the tetrahedra after meshing"},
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

// Gmsh's HXT mesher can only work with closed shells that do not share
// edges: internal surfaces are for the tetra mesher.
std::string find_shared_edge(const meshgems_mesh_t_& m) {
  std::map<std::pair<int, int>, int> uses;
  for (int t = 0; t < m.triangles.count; ++t)
    for (int k = 0; k < 3; ++k) {
      const int a = m.triangles.vertices[3 * t + k], b = m.triangles.vertices[3 * t + (k + 1) % 3];
      ++uses[std::minmax(a, b)];
    }
  for (const auto& [edge, count] : uses)
    if (count > 2) {
      return "edge (" + std::to_string(edge.first) + ", " + std::to_string(edge.second) +
             ") is shared by " + std::to_string(count) +
             " triangles: this mesher takes closed shells without internal surfaces";
    }
  return "";
}

double shortest_edge(const meshgems_mesh_t_& m) {
  double shortest = unbounded;
  for (int t = 0; t < m.triangles.count; ++t)
    for (int k = 0; k < 3; ++k) {
      const vec3 a = point(m.vertices.xyz, m.triangles.vertices[3 * t + k]);
      const vec3 b = point(m.vertices.xyz, m.triangles.vertices[3 * t + (k + 1) % 3]);
      shortest = std::min(shortest, std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]));
    }
  return shortest;
}

// Shells are the connected parts of the surface. Each shell bounds one
// volume, from which the shells directly inside it are cut out. Volumes are
// numbered in the order of their shell's first triangle.
hxt_input shells_and_volumes(const meshgems_mesh_t_& m) {
  hxt_input in;
  in.xyz = m.vertices.xyz;
  in.triangles = m.triangles.vertices;
  int components = 0;
  in.triangle_shell = surface_check::triangle_components(m, &components);
  in.shell_count = components;
  std::vector<std::vector<int>> members(static_cast<std::size_t>(components));
  std::vector<double> extent(static_cast<std::size_t>(components), 0.0);
  std::vector<std::array<double, 6>> box(
      static_cast<std::size_t>(components),
      {unbounded, unbounded, unbounded, -unbounded, -unbounded, -unbounded});
  for (int t = 0; t < m.triangles.count; ++t) {
    const int s = in.triangle_shell[t];
    members[s].push_back(t);
    for (int k = 0; k < 3; ++k) {
      const vec3 p = point(m.vertices.xyz, m.triangles.vertices[3 * t + k]);
      for (int c = 0; c < 3; ++c) {
        box[s][c] = std::min(box[s][c], p[c]);
        box[s][3 + c] = std::max(box[s][3 + c], p[c]);
      }
    }
  }
  for (int s = 0; s < components; ++s)
    extent[s] = std::hypot(box[s][3] - box[s][0], box[s][4] - box[s][1], box[s][5] - box[s][2]);
  // Parent: the smallest shell containing a vertex of this one.
  std::vector<int> parent(static_cast<std::size_t>(components), -1);
  for (int s = 0; s < components; ++s) {
    const vec3 p = point(m.vertices.xyz, m.triangles.vertices[3 * members[s][0]]);
    for (int o = 0; o < components; ++o) {
      if (o == s || extent[o] <= extent[s]) continue;
      if (!surface_check::point_inside(m, members[o].data(), static_cast<int>(members[o].size()),
                                       p.data()))
        continue;
      if (parent[s] < 0 || extent[o] < extent[parent[s]]) parent[s] = o;
    }
  }
  in.volumes.resize(static_cast<std::size_t>(components));
  for (int s = 0; s < components; ++s) in.volumes[s].push_back(s);
  for (int s = 0; s < components; ++s)
    if (parent[s] >= 0) in.volumes[parent[s]].push_back(s);
  return in;
}

// The result: the input's vertices and triangles with their tags, the
// tetrahedra tagged with their volume's number (1-based), and one
// subdomain description per volume, on the first triangle of its shell.
meshgems_mesh_t_* make_result(meshgems_context_t_* context, const meshgems_mesh_t_& input,
                              const hxt_input& in, const hxt_output& out) {
  const int nv = static_cast<int>(out.xyz.size() / 3);
  meshgems_mesh_t_* m = new_mesh(context);
  try {
    m->vertices.resize(nv);
    std::copy(out.xyz.begin(), out.xyz.end(), m->vertices.xyz.begin());
    for (int v = 0; v < input.vertices.count; ++v) {
      m->vertices.tag[v] = input.vertices.tag[v];
      m->vertices.required[v] = input.vertices.required[v];
      m->vertices.corner[v] = input.vertices.corner[v];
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
      if (volume6(point(out.xyz, v[0]), point(out.xyz, v[1]), point(out.xyz, v[2]),
                  point(out.xyz, v[3])) < 0)
        std::swap(v[2], v[3]);
      m->tetrahedra.tag[t] = out.tetrahedron_volume[t] + 1;
    }
    // The side of each volume's first shell triangle its tetrahedra lie on.
    std::vector<int> first(in.volumes.size(), -1);
    for (int t = 0; t < input.triangles.count; ++t) {
      const int s = in.triangle_shell[t];
      if (first[s] < 0) first[s] = t;
    }
    std::vector<int> side(in.volumes.size(), 0);
    for (int t = 0; t < ntet; ++t) {
      const int volume = out.tetrahedron_volume[t];
      if (side[volume] != 0) continue;
      const int f = first[volume];
      const int* tri = &input.triangles.vertices[3 * static_cast<std::size_t>(f)];
      const int* v = &m->tetrahedra.vertices[4 * static_cast<std::size_t>(t)];
      int shared = 0, other = 0;
      for (int k = 0; k < 4; ++k) {
        if (v[k] == tri[0] || v[k] == tri[1] || v[k] == tri[2])
          ++shared;
        else
          other = v[k];
      }
      if (shared != 3) continue;
      side[volume] = volume6(point(out.xyz, tri[0]), point(out.xyz, tri[1]), point(out.xyz, tri[2]),
                             point(out.xyz, other)) > 0
                         ? 1
                         : -1;
    }
    for (std::size_t v = 0; v < in.volumes.size(); ++v) {
      const int f = first[v];
      m->subdomains.push_back({input.triangles.tag[f], side[v], f + 1, static_cast<int>(v) + 1});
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
  std::string fault = surface_check::find_fault(s.input);
  if (fault.empty()) fault = find_shared_edge(s.input);
  if (!fault.empty()) return fail(context, code::bad_input, fn, fault);
  if (!monitor.progress(10)) return monitor.interrupted();

  hxt_job job;
  const long long threads = s.params.get_int("threads");
  job.threads = threads > 0 ? static_cast<int>(threads)
                            : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  job.min_size = s.params.get_real("min_size");
  job.max_size = s.params.get_real("max_size");
  job.optimise = s.params.get_bool("optimise");
  const int verbosity = static_cast<int>(s.params.get_int("verbosity"));
  job.verbosity = verbosity >= 2 ? 1 : 0;
  // Gmsh 4.8's HXT ends the process when asked for tetrahedra smaller than
  // the boundary's edges: the size is raised to the shortest edge instead.
  const double shortest = shortest_edge(s.input);
  if (job.max_size > 0 && job.max_size < shortest) {
    (void)send_message(
        context, code::warning, fn,
        std::string(fn) + ": max_size is raised to " + std::to_string(shortest) +
            ", the shortest edge of the surface: the volume cannot be finer than its boundary");
    job.max_size = shortest;
  }
  if (job.min_size > 0 && job.max_size > 0 && job.min_size > job.max_size)
    job.min_size = job.max_size;

  const hxt_input in = shells_and_volumes(s.input);
  hxt_output out;
  hxt_outcome outcome;
  try {
    outcome = run_hxt(job, in, out, monitor);
  } catch (const run_interrupted&) {
    return monitor.interrupted();
  }
  for (const std::string& line : outcome.log) {
    const bool error = line.rfind("Error", 0) == 0;
    if (verbosity >= 2 || error || line.rfind("Warning", 0) == 0)
      (void)send_message(context, code::tool_output, fn, std::string(fn) + ": Gmsh: " + line);
  }
  if (outcome.failed)
    return fail(context, code::meshing_failed, fn, "Gmsh failed: " + outcome.reason);
  meshgems_mesh_t_* result = make_result(context, s.input, in, out);
  if (s.result != nullptr && !s.result_lent) delete_mesh(s.result);
  s.result = result;
  s.result_lent = false;
  if (verbosity >= 1) {
    (void)send_message(context, code::info, fn,
                       std::string(fn) + ": " + std::to_string(result->tetrahedra.count) +
                           " tetrahedra, " + std::to_string(result->vertices.count) +
                           " vertices, " + std::to_string(in.volumes.size()) + " subdomains, " +
                           std::to_string(job.threads) + " threads");
  }
  if (!monitor.progress(100)) return monitor.interrupted();
  return 0;
}

}  // namespace tetra_hpc
}  // namespace mgs
