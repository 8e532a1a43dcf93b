// The parallel tetrahedral mesher's worker: meshes each region of a job with
// Gmsh's parallel Delaunay mesher (HXT), in a process of its own, so that an
// abort inside Gmsh or a stop request ends this process and never the host.
//
// Job on fd 0, answer on fd 3 (both laid out by tetra_hpc/hxt_job.h). Gmsh's
// log lines go to standard output and standard error, one message a line,
// where the engine reads its progress from them. Gmsh is reached through its
// C API only, every call with its status checked.
#include "tetra_hpc/hxt_job.h"
#include "worker_io.h"

// Gmsh's C header has no C++ guard of its own.
extern "C" {
#include <gmshc.h>
}

#include <unistd.h>

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using mgs::tetra_hpc::hxt_input;
using mgs::tetra_hpc::hxt_job;
using mgs::tetra_hpc::hxt_output;

std::string last_gmsh_error() {
  char* text = nullptr;
  int ignored = 0;
  gmshLoggerGetLastError(&text, &ignored);
  std::string reason = text != nullptr ? text : "";
  if (text != nullptr) gmshFree(text);
  return reason;
}

// Turns a failed Gmsh call into an exception carrying Gmsh's own reason.
void check(int ierr, const char* step) {
  if (ierr == 0) return;
  const std::string reason = last_gmsh_error();
  throw std::runtime_error(std::string(step) + ": " +
                           (reason.empty() ? "Gmsh error " + std::to_string(ierr) : reason));
}

// An array Gmsh allocated for us, freed with Gmsh's own free.
template <class T>
struct gmsh_array {
  gmsh_array() = default;
  gmsh_array(const gmsh_array&) = delete;
  gmsh_array& operator=(const gmsh_array&) = delete;
  ~gmsh_array() {
    if (data != nullptr) gmshFree(data);
  }
  T* data = nullptr;
  std::size_t size = 0;
};

void set_number(const char* name, double value) {
  int ierr = 0;
  gmshOptionSetNumber(name, value, &ierr);
  check(ierr, name);
}

void set_options(const hxt_job& job) {
  // Gmsh prints its messages (we want them all: they carry the stages) and
  // reports errors to us as statuses instead of ending the process.
  set_number("General.Terminal", 1);
  set_number("General.Verbosity", 5);  // 5: information lines too
  set_number("General.AbortOnError", 2);
  set_number("Mesh.Algorithm3D", 10);  // 10: HXT
  set_number("General.NumThreads", job.threads);
  set_number("Mesh.MaxNumThreads3D", job.threads);
  set_number("Mesh.MeshSizeMin", job.min_size);
  set_number("Mesh.MeshSizeMax", job.max_size > 0 ? job.max_size : 1e22);
  // Node tags stay the input's vertex indices, which the answer is built on.
  set_number("Mesh.Renumber", 0);
  // HXT's own improvement of its tetrahedra (swaps and edge removal, the
  // only cure for a sliver whose four corners are on the boundary) runs
  // when the job asks; Gmsh's optimisers follow below.
  set_number("Mesh.Optimize", job.improve_in_hxt ? 1 : 0);
}

// Takes back what Gmsh made of one region. Its interior nodes become new
// vertices; boundary nodes are input vertices already. Run on several
// threads, HXT can leave two nodes at exactly one point, each used by part
// of the tetrahedra around it: such a node is taken as the vertex first met
// there, so that those tetrahedra share their faces again.
void read_region(const hxt_input& in, int region, int volume,
                 const std::unordered_map<std::size_t, int>& boundary_nodes, hxt_output& out) {
  int ierr = 0;
  gmsh_array<std::size_t> node_tags;
  gmsh_array<double> coordinates, parametric;
  gmshModelMeshGetNodes(&node_tags.data, &node_tags.size, &coordinates.data, &coordinates.size,
                        &parametric.data, &parametric.size, 3, volume, 0, 0, &ierr);
  check(ierr, "reading the nodes");
  std::map<std::array<double, 3>, int> vertex_at;
  for (const auto& [tag, index] : boundary_nodes) {
    const double* p = &in.xyz[3 * static_cast<std::size_t>(index - 1)];
    vertex_at.emplace(std::array<double, 3>{p[0], p[1], p[2]}, index);
  }
  const int input_vertices = static_cast<int>(in.xyz.size() / 3);
  std::unordered_map<std::size_t, int> vertex_of;
  vertex_of.reserve(node_tags.size);
  for (std::size_t i = 0; i < node_tags.size; ++i) {
    const double* p = &coordinates.data[3 * i];
    const int next = input_vertices + static_cast<int>(out.added_xyz.size() / 3) + 1;
    const auto [at, added] = vertex_at.emplace(std::array<double, 3>{p[0], p[1], p[2]}, next);
    if (added) out.added_xyz.insert(out.added_xyz.end(), p, p + 3);
    vertex_of.emplace(node_tags.data[i], at->second);
  }
  gmsh_array<std::size_t> element_tags, element_nodes;
  // 4: four-node tetrahedra.
  gmshModelMeshGetElementsByType(4, &element_tags.data, &element_tags.size, &element_nodes.data,
                                 &element_nodes.size, volume, 0, 1, &ierr);
  check(ierr, "reading the tetrahedra");
  for (std::size_t n = 0; n < element_nodes.size; ++n) {
    const std::size_t tag = element_nodes.data[n];
    const auto inside = vertex_of.find(tag);
    if (inside != vertex_of.end()) {
      out.tetrahedra.push_back(inside->second);
      continue;
    }
    const auto on_boundary = boundary_nodes.find(tag);
    if (on_boundary == boundary_nodes.end())
      throw std::runtime_error(
          "Gmsh gave a tetrahedron a node that is neither on the boundary "
          "nor inside region " +
          std::to_string(region + 1));
    out.tetrahedra.push_back(on_boundary->second);
  }
  out.tetrahedron_region.insert(out.tetrahedron_region.end(), element_tags.size, region);
}

// Meshes one region as a model of its own: one discrete surface per shell,
// one surface loop per surface, one volume bounded by the loops.
void mesh_region(const hxt_job& job, const hxt_input& in, int region, hxt_output& out) {
  int ierr = 0;
  gmshModelAdd(("region_" + std::to_string(region + 1)).c_str(), &ierr);
  check(ierr, "adding a model");
  // Node tags are the input's vertex indices; each node is added once, to
  // the first surface that uses it.
  std::unordered_map<std::size_t, int> boundary_nodes;
  std::vector<std::size_t> surface_node_count;
  std::vector<int> surfaces, loops;
  for (int s = in.region_start[region]; s < in.region_start[region + 1]; ++s) {
    const int surface = gmshModelAddDiscreteEntity(2, -1, nullptr, 0, &ierr);
    check(ierr, "adding a surface");
    std::vector<std::size_t> tags, nodes;
    std::vector<double> coordinates;
    for (int i = in.shell_start[s]; i < in.shell_start[s + 1]; ++i) {
      const int t = in.shell_triangles[i];
      for (int k = 0; k < 3; ++k) {
        const int v = in.triangles[3 * static_cast<std::size_t>(t) + k];
        nodes.push_back(static_cast<std::size_t>(v));
        if (!boundary_nodes.emplace(static_cast<std::size_t>(v), v).second) continue;
        tags.push_back(static_cast<std::size_t>(v));
        const double* p = &in.xyz[3 * static_cast<std::size_t>(v - 1)];
        coordinates.insert(coordinates.end(), p, p + 3);
      }
    }
    gmshModelMeshAddNodes(2, surface, tags.data(), tags.size(), coordinates.data(),
                          coordinates.size(), nullptr, 0, &ierr);
    check(ierr, "adding the surface's nodes");
    // 2: three-node triangles.
    gmshModelMeshAddElementsByType(surface, 2, nullptr, 0, nodes.data(), nodes.size(), &ierr);
    check(ierr, "adding the surface's triangles");
    surfaces.push_back(surface);
    surface_node_count.push_back(tags.size());
    int one_surface = surface;
    loops.push_back(gmshModelGeoAddSurfaceLoop(&one_surface, 1, -1, &ierr));
    check(ierr, "adding a surface loop");
  }
  const int volume = gmshModelGeoAddVolume(loops.data(), loops.size(), -1, &ierr);
  check(ierr, "adding the volume");
  gmshModelGeoSynchronize(&ierr);
  check(ierr, "building the model");

  gmshModelMeshGenerate(3, &ierr);
  check(ierr, "meshing");
  if (job.optimise) {
    // "": Gmsh's own optimiser (edge and face swaps, interior node moves)
    // on the tetrahedra of poor quality, then "Relocate3D", which moves
    // every interior node to improve its worst tetrahedron: the first
    // leaves slivers next to the boundary that the second removes. Boundary
    // nodes never move.
    gmshModelMeshOptimize("", 0, 1, nullptr, 0, &ierr);
    check(ierr, "optimising");
    gmshModelMeshOptimize("Relocate3D", 0, 1, nullptr, 0, &ierr);
    check(ierr, "relocating nodes");
  }
  // The boundary must come back as it went in: a surface node more means
  // Gmsh split a triangle, and the neighbouring region would not match; a
  // surface node moved would leave the tetrahedra around it, built on the
  // input's coordinates, other than Gmsh made them.
  for (std::size_t k = 0; k < surfaces.size(); ++k) {
    gmsh_array<std::size_t> tags;
    gmsh_array<double> coordinates, parametric;
    gmshModelMeshGetNodes(&tags.data, &tags.size, &coordinates.data, &coordinates.size,
                          &parametric.data, &parametric.size, 2, surfaces[k], 0, 0, &ierr);
    check(ierr, "reading the surface's nodes");
    if (tags.size != surface_node_count[k])
      throw std::runtime_error("Gmsh changed the boundary of region " + std::to_string(region + 1) +
                               " (" + std::to_string(tags.size) + " surface nodes instead of " +
                               std::to_string(surface_node_count[k]) + ")");
    for (std::size_t i = 0; i < tags.size; ++i) {
      const auto known = boundary_nodes.find(tags.data[i]);
      const double* p = known == boundary_nodes.end()
                            ? nullptr
                            : &in.xyz[3 * static_cast<std::size_t>(known->second - 1)];
      if (p == nullptr || p[0] != coordinates.data[3 * i] || p[1] != coordinates.data[3 * i + 1] ||
          p[2] != coordinates.data[3 * i + 2])
        throw std::runtime_error("Gmsh moved boundary vertex " + std::to_string(tags.data[i]) +
                                 " of region " + std::to_string(region + 1));
    }
  }
  read_region(in, region, volume, boundary_nodes, out);
  gmshModelRemove(&ierr);
  check(ierr, "removing the model");
}

void run(const hxt_job& job, const hxt_input& in, hxt_output& out) {
  int ierr = 0;
  // No command-line arguments (ours are not Gmsh's) and no configuration files.
  gmshInitialize(0, nullptr, 0, &ierr);
  check(ierr, "starting Gmsh");
  set_options(job);
  const int regions = in.region_count();
  for (int r = 0; r < regions; ++r) {
    std::printf("%s %d of %d\n", mgs::tetra_hpc::region_line, r + 1, regions);
    std::fflush(stdout);
    const std::string before = last_gmsh_error();
    mesh_region(job, in, r, out);
    // Some of Gmsh's failures are only reported, not returned.
    const std::string after = last_gmsh_error();
    if (after != before && !after.empty()) throw std::runtime_error(after);
  }
}

}  // namespace

int main(int argc, char** argv) {
  mgs::worker::start();
  // A crash inside Gmsh must end this process by its signal: that is how
  // the engine tells a crash from a failure. In instrumented builds a
  // sanitizer's handler would turn it into an exit status instead.
  for (const int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) (void)std::signal(s, SIG_DFL);
  // Line by line, so that the engine sees each stage as it is reached.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  hxt_output out;
  try {
    hxt_job job;
    hxt_input in;
    mgs::tetra_hpc::read_job(mgs::worker::read_job(argc, argv), job, in);
    run(job, in, out);
  } catch (const std::exception& e) {
    out = hxt_output{};
    out.failed = true;
    out.reason = e.what();
  } catch (...) {
    out = hxt_output{};
    out.failed = true;
    out.reason = "Gmsh failed";
  }
  std::string answer;
  try {
    answer = mgs::tetra_hpc::write_output(out);
  } catch (...) {
    _exit(2);  // out of memory: the engine reports a failed worker
  }
  const bool written = mgs::worker::write_result(answer);
  std::fflush(stdout);
  std::fflush(stderr);
  // Straight out: Gmsh's teardown and static destructors have nothing to
  // give us and can only fail.
  _exit(written ? 0 : 2);
}
