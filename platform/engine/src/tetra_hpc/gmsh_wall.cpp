// The only source that reaches Gmsh.
#include "tetra_hpc/gmsh_wall.h"

#include "core/engine.h"
#include "tetra/stdout_capture.h"

#include <gmsh.h>

#if defined(MGS_GMSH_LIBRARY)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mgs {
namespace tetra_hpc {
namespace {

// Gmsh keeps one global state (options, the current model, its logger):
// every use of it, initialisation included, holds this lock.
std::mutex gmsh_mutex;
bool gmsh_ready = false;  // guarded by gmsh_mutex
long model_counter = 0;   // guarded by gmsh_mutex; gives each run's model a unique name

// The Gmsh functions used here. Gmsh carries its own, different copy of
// TetGen's classes under the names TetGen's library uses; where both are in
// the process's global symbol scope, whichever was loaded first serves the
// other's calls and the other crashes. So, where the build says where
// Gmsh's library is, it is opened privately (RTLD_LOCAL: its calls stay
// inside it, and it is never closed) and these are looked up in it.
struct gmsh_api {
  decltype(&gmsh::initialize) initialize = nullptr;
  decltype(&gmsh::finalize) finalize = nullptr;
  decltype(&gmsh::option::setNumber) set_number = nullptr;
  decltype(&gmsh::model::add) add_model = nullptr;
  decltype(&gmsh::model::remove) remove_model = nullptr;
  decltype(&gmsh::logger::start) start_log = nullptr;
  decltype(&gmsh::logger::stop) stop_log = nullptr;
  decltype(&gmsh::logger::get) get_log = nullptr;
  decltype(&gmsh::model::addDiscreteEntity) add_discrete_entity = nullptr;
  decltype(&gmsh::model::mesh::addNodes) add_nodes = nullptr;
  decltype(&gmsh::model::mesh::addElementsByType) add_elements = nullptr;
  decltype(&gmsh::model::geo::addSurfaceLoop) add_surface_loop = nullptr;
  decltype(&gmsh::model::geo::addVolume) add_volume = nullptr;
  decltype(&gmsh::model::geo::synchronize) synchronize = nullptr;
  decltype(&gmsh::model::mesh::generate) generate = nullptr;
  decltype(&gmsh::model::mesh::getNodes) get_nodes = nullptr;
  decltype(&gmsh::model::mesh::getElementsByType) get_elements = nullptr;
};
gmsh_api api;  // guarded by gmsh_mutex; filled by load_gmsh

#if defined(MGS_GMSH_LIBRARY)
template <class F>
void look_up(void* library, F& slot, const char* symbol) {
  slot = reinterpret_cast<F>(::dlsym(library, symbol));
  if (slot == nullptr) throw std::runtime_error(std::string("Gmsh's library has no ") + symbol);
}
#endif

void load_gmsh() {
  if (api.initialize != nullptr) return;
#if defined(MGS_GMSH_LIBRARY)
  void* library = ::dlopen(MGS_GMSH_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* text = ::dlerror();
    throw std::runtime_error(std::string("cannot load Gmsh (") +
                             (text != nullptr ? text : MGS_GMSH_LIBRARY) + ")");
  }
  gmsh_api found;
  look_up(library, found.initialize, "_ZN4gmsh10initializeEiPPcb");
  look_up(library, found.finalize, "_ZN4gmsh8finalizeEv");
  look_up(library, found.set_number,
          "_ZN4gmsh6option9setNumberERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEd");
  look_up(library, found.add_model,
          "_ZN4gmsh5model3addERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE");
  look_up(library, found.remove_model, "_ZN4gmsh5model6removeEv");
  look_up(library, found.start_log, "_ZN4gmsh6logger5startEv");
  look_up(library, found.stop_log, "_ZN4gmsh6logger4stopEv");
  look_up(library, found.get_log,
          "_ZN4gmsh6logger3getERSt6vectorINSt7__cxx1112basic_stringIcSt11char_"
          "traitsIcESaIcEEESaIS7_EE");
  look_up(library, found.add_discrete_entity,
          "_ZN4gmsh5model17addDiscreteEntityEiiRKSt6vectorIiSaIiEE");
  look_up(library, found.add_nodes,
          "_ZN4gmsh5model4mesh8addNodesEiiRKSt6vectorImSaImEERKS2_IdSaIdEESA_");
  look_up(library, found.add_elements,
          "_ZN4gmsh5model4mesh17addElementsByTypeEiiRKSt6vectorImSaImEES6_");
  look_up(library, found.add_surface_loop,
          "_ZN4gmsh5model3geo14addSurfaceLoopERKSt6vectorIiSaIiEEi");
  look_up(library, found.add_volume, "_ZN4gmsh5model3geo9addVolumeERKSt6vectorIiSaIiEEi");
  look_up(library, found.synchronize, "_ZN4gmsh5model3geo11synchronizeEv");
  look_up(library, found.generate, "_ZN4gmsh5model4mesh8generateEi");
  look_up(library, found.get_nodes,
          "_ZN4gmsh5model4mesh8getNodesERSt6vectorImSaImEERS2_IdSaIdEES8_iibb");
  look_up(library, found.get_elements,
          "_ZN4gmsh5model4mesh17getElementsByTypeEiRSt6vectorImSaImEES5_imm");
  api = found;
#else
  api = gmsh_api{&gmsh::initialize,
                 &gmsh::finalize,
                 &gmsh::option::setNumber,
                 &gmsh::model::add,
                 &gmsh::model::remove,
                 &gmsh::logger::start,
                 &gmsh::logger::stop,
                 &gmsh::logger::get,
                 &gmsh::model::addDiscreteEntity,
                 &gmsh::model::mesh::addNodes,
                 &gmsh::model::mesh::addElementsByType,
                 &gmsh::model::geo::addSurfaceLoop,
                 &gmsh::model::geo::addVolume,
                 &gmsh::model::geo::synchronize,
                 &gmsh::model::mesh::generate,
                 &gmsh::model::mesh::getNodes,
                 &gmsh::model::mesh::getElementsByType};
#endif
}

// Gmsh is initialised once per process and finalised at its exit (a
// session made later must find it ready, so not sooner). No
// command-line arguments (the host's are not Gmsh's), no configuration
// files, nothing on the terminal; errors are thrown back to us rather than
// ending the process.
// Runs at exit, before the static objects of Gmsh's library (opened after
// this handler's library was loaded, and registered before this handler) go.
void finalise_gmsh() {
  const std::lock_guard<std::mutex> lock(gmsh_mutex);
  try {
    api.finalize();
  } catch (...) {
    // The process is ending.
  }
  gmsh_ready = false;
}

void initialise_gmsh() {
  if (gmsh_ready) return;
  load_gmsh();
  api.initialize(0, nullptr, false);
  api.set_number("General.Terminal", 0);
  api.set_number("General.AbortOnError", 2);
  gmsh_ready = true;
  (void)std::atexit(&finalise_gmsh);
}

// Removes the run's model whatever happens; the model must be the current one.
class model_guard {
 public:
  explicit model_guard(const std::string& name) { api.add_model(name); }
  model_guard(const model_guard&) = delete;
  model_guard& operator=(const model_guard&) = delete;
  ~model_guard() {
    try {
      api.remove_model();
    } catch (...) {
      // Nothing more can be done with a model Gmsh cannot remove.
    }
  }
};

// The run's messages, taken from Gmsh's logger.
class log_guard {
 public:
  log_guard() { api.start_log(); }
  log_guard(const log_guard&) = delete;
  log_guard& operator=(const log_guard&) = delete;
  ~log_guard() {
    try {
      api.stop_log();
    } catch (...) {
      // The logger only holds texts.
    }
  }
  std::vector<std::string> take() {
    std::vector<std::string> lines;
    try {
      api.get_log(lines);
    } catch (...) {
      lines.clear();
    }
    return lines;
  }
};

void set_options(const hxt_job& job) {
  // 10: HXT, Gmsh's parallel Delaunay mesher.
  api.set_number("Mesh.Algorithm3D", 10);
  api.set_number("General.NumThreads", job.threads);
  api.set_number("Mesh.MaxNumThreads3D", job.threads);
  api.set_number("Mesh.MeshSizeMin", job.min_size);
  api.set_number("Mesh.MeshSizeMax", job.max_size > 0 ? job.max_size : 1e22);
  api.set_number("Mesh.Optimize", job.optimise ? 1 : 0);
  // 2: errors and warnings only; 5: information lines too.
  api.set_number("General.Verbosity", job.verbosity >= 1 ? 5 : 2);
}

void build_model(const hxt_input& in) {
  const int shells = in.shell_count;
  std::vector<int> surfaces(static_cast<std::size_t>(shells));
  for (int s = 0; s < shells; ++s) surfaces[s] = api.add_discrete_entity(2, -1, {});
  // Each vertex is given to the surface of the first triangle using it;
  // node tags are the engine's vertex indices.
  const int nv = static_cast<int>(in.xyz.size() / 3);
  std::vector<int> owner(static_cast<std::size_t>(nv) + 1, -1);
  for (std::size_t t = 0; t < in.triangle_shell.size(); ++t)
    for (int k = 0; k < 3; ++k) {
      int& o = owner[in.triangles[3 * t + k]];
      if (o < 0) o = in.triangle_shell[t];
    }
  for (int s = 0; s < shells; ++s) {
    std::vector<std::size_t> tags;
    std::vector<double> coordinates;
    for (int v = 1; v <= nv; ++v) {
      if (owner[v] != s) continue;
      tags.push_back(static_cast<std::size_t>(v));
      coordinates.insert(coordinates.end(), in.xyz.begin() + 3 * (v - 1), in.xyz.begin() + 3 * v);
    }
    api.add_nodes(2, surfaces[s], tags, coordinates, {});
    std::vector<std::size_t> nodes;
    for (std::size_t t = 0; t < in.triangle_shell.size(); ++t) {
      if (in.triangle_shell[t] != s) continue;
      for (int k = 0; k < 3; ++k)
        nodes.push_back(static_cast<std::size_t>(in.triangles[3 * t + k]));
    }
    // 2: three-node triangles.
    api.add_elements(surfaces[s], 2, {}, nodes);
  }
  std::vector<int> loops(static_cast<std::size_t>(shells));
  for (int s = 0; s < shells; ++s) loops[s] = api.add_surface_loop({surfaces[s]}, -1);
  for (const auto& volume : in.volumes) {
    std::vector<int> volume_loops;
    for (const int s : volume) volume_loops.push_back(loops[s]);
    (void)api.add_volume(volume_loops, static_cast<int>(&volume - in.volumes.data()) + 1);
  }
  api.synchronize();
}

void read_result(const hxt_input& in, hxt_output& out) {
  std::vector<std::size_t> node_tags;
  std::vector<double> coordinates, parametric;
  api.get_nodes(node_tags, coordinates, parametric, -1, -1, false, false);
  const std::size_t nv = in.xyz.size() / 3;
  // Input vertices keep their index; added nodes follow in tag order.
  std::vector<std::pair<std::size_t, std::size_t>> added;  // tag, position in node_tags
  out.xyz = in.xyz;
  for (std::size_t i = 0; i < node_tags.size(); ++i)
    if (node_tags[i] > nv) added.emplace_back(node_tags[i], i);
  std::sort(added.begin(), added.end());
  std::unordered_map<std::size_t, int> index;
  index.reserve(added.size());
  for (const auto& [tag, position] : added) {
    out.xyz.insert(out.xyz.end(), coordinates.begin() + 3 * position,
                   coordinates.begin() + 3 * position + 3);
    index.emplace(tag, static_cast<int>(out.xyz.size() / 3));
  }
  auto vertex = [&](std::size_t tag) {
    if (tag >= 1 && tag <= nv) return static_cast<int>(tag);
    const auto it = index.find(tag);
    if (it == index.end())
      throw std::runtime_error("Gmsh returned a tetrahedron with an unknown node");
    return it->second;
  };
  out.tetrahedra.clear();
  out.tetrahedron_volume.clear();
  for (std::size_t v = 0; v < in.volumes.size(); ++v) {
    std::vector<std::size_t> element_tags, element_nodes;
    // 4: four-node tetrahedra.
    api.get_elements(4, element_tags, element_nodes, static_cast<int>(v) + 1, 0, 1);
    for (const std::size_t n : element_nodes) out.tetrahedra.push_back(vertex(n));
    out.tetrahedron_volume.insert(out.tetrahedron_volume.end(), element_tags.size(),
                                  static_cast<int>(v));
  }
}

}  // namespace

hxt_outcome run_hxt(const hxt_job& job, const hxt_input& input, hxt_output& output,
                    run_monitor& monitor) {
  hxt_outcome outcome;
  bool stop = false;
  {
    const std::lock_guard<std::mutex> lock(gmsh_mutex);
    stdout_capture capture;
    try {
      initialise_gmsh();
      log_guard log;
      try {
        const model_guard model("mgs_tetra_hpc_" + std::to_string(++model_counter));
        set_options(job);
        build_model(input);
        stop = !monitor.progress(30);
        if (!stop) api.generate(3);
        stop = stop || !monitor.progress(80);
        if (!stop) read_result(input, output);
      } catch (const std::string& text) {
        outcome.failed = true;
        outcome.reason = text;
      } catch (const std::exception& e) {
        outcome.failed = true;
        outcome.reason = e.what();
      } catch (...) {
        outcome.failed = true;
        outcome.reason = "Gmsh failed";
      }
      outcome.log = log.take();
    } catch (...) {
      outcome.failed = true;
      if (outcome.reason.empty()) outcome.reason = "Gmsh could not be initialised";
    }
    for (const std::string& line : capture.finish()) outcome.log.push_back(line);
  }
  if (stop) throw run_interrupted{};
  if (!outcome.failed && output.tetrahedra.empty()) {
    outcome.failed = true;
    outcome.reason = "Gmsh produced no tetrahedron";
  }
  return outcome;
}

}  // namespace tetra_hpc
}  // namespace mgs
