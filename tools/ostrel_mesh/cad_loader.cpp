// The tool's side of CAD import: OpenCASCADE lives in a module of its own
// (cad_import.cpp), opened on the first CAD file, so that every other
// command starts without loading and relocating its libraries.
#include <dlfcn.h>
#include <unistd.h>

#include <fmt/format.h>

#include <climits>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "cad_import.h"
#include "tool_failure.h"

namespace ostrel_mesh {
namespace {

using import_function = int (*)(const char*, meshgems_cad_t_*, double, cad_geometry**, char*,
                                std::size_t);
using delete_function = void (*)(cad_geometry*);
using face_count_function = int (*)(const cad_geometry*);
using face_names_function = const std::map<int, std::string>* (*)(const cad_geometry*);
using free_edges_function = const std::vector<int>* (*)(const cad_geometry*);
using project_function = int (*)(const cad_geometry*, int, int, const double*, double*);

// Reaches the CAD code through a table of C entry points looked up at run time. The first call to
// module() opens the library, fills this table and keeps it for the rest of the process; the
// public functions below forward their arguments through it and turn its status codes into
// exceptions or a bool. The release pointer is also kept on its own, so that destroying a geometry
// needs no call that could throw.
struct cad_module {
  import_function import = nullptr;
  delete_function release = nullptr;
  face_count_function face_count = nullptr;
  face_names_function face_names = nullptr;
  free_edges_function free_edges = nullptr;
  project_function project = nullptr;
};

// The module beside the program (the build tree), else by name through the
// program's library path (an installed tree: the library folder).
void* open_module(std::string& why) {
  char self[PATH_MAX];
  // readlink writes no terminating null, so the string below is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    std::string beside(self, static_cast<std::size_t>(length));
    // Keeps the slash: "/opt/bin/tool" is cut to "/opt/bin/", ready for the module's name.
    beside.resize(beside.find_last_of('/') + 1);
    beside += OSTREL_MESH_CAD_MODULE;
    // A readable module here settles the matter: if it fails to open, its error is reported
    // instead of falling back to the library path, which could hide a broken build behind another
    // copy.
    if (access(beside.c_str(), R_OK) == 0) {
      // RTLD_NOW makes an unresolved function fail here, with a reason to report, and not midway
      // through an import.
      if (void* handle = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
      // dlerror clears the error as it returns it, so the text is fetched once and tested for
      // null.
      const char* text = dlerror();
      why = text != nullptr ? text : "unknown reason";
      return nullptr;
    }
  }
  void* handle = dlopen(OSTREL_MESH_CAD_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* text = dlerror();
    why = text != nullptr ? text : "unknown reason";
  }
  return handle;
}

// Set once the module is open: a geometry exists only after that.
delete_function release_geometry = nullptr;

// Opened once, kept open: the geometry's callbacks live in it.
const cad_module& module() {
  // The language runs this initializer once even when threads race to it. If it throws, the table
  // stays unset and the next call tries again.
  static const cad_module loaded = [] {
    cad_module m;
    std::string why;
    void* handle = open_module(why);
    if (handle == nullptr)
      throw tool_failure(exit_unreadable_input,
                         fmt::format("CAD files cannot be read: {} is not available ({})",
                                     OSTREL_MESH_CAD_MODULE, why));
    m.import = reinterpret_cast<import_function>(dlsym(handle, "ostrel_mesh_cad_import"));
    m.release = reinterpret_cast<delete_function>(dlsym(handle, "ostrel_mesh_cad_delete"));
    m.face_count =
        reinterpret_cast<face_count_function>(dlsym(handle, "ostrel_mesh_cad_face_count"));
    m.face_names =
        reinterpret_cast<face_names_function>(dlsym(handle, "ostrel_mesh_cad_face_names"));
    m.free_edges =
        reinterpret_cast<free_edges_function>(dlsym(handle, "ostrel_mesh_cad_free_edges"));
    m.project = reinterpret_cast<project_function>(dlsym(handle, "ostrel_mesh_cad_project"));
    // All the pointers are checked together, so callers use any of them without a null test.
    if (m.import == nullptr || m.release == nullptr || m.face_count == nullptr ||
        m.face_names == nullptr || m.free_edges == nullptr || m.project == nullptr)
      throw tool_failure(exit_unreadable_input,
                         fmt::format("CAD files cannot be read: {} lacks its entry points",
                                     OSTREL_MESH_CAD_MODULE));
    release_geometry = m.release;
    return m;
  }();
  return loaded;
}

}  // namespace

// Uses the saved pointer because module() can throw, which would end the program from a noexcept
// function.
void cad_geometry_delete::operator()(cad_geometry* geometry) const noexcept {
  if (geometry != nullptr && release_geometry != nullptr) release_geometry(geometry);
}

// Goes by the extension alone; the file is not opened.
bool is_cad_file(const std::string& path) {
  const std::string ext = lowercase_extension(path);
  return ext == "step" || ext == "stp" || ext == "iges" || ext == "igs" || ext == "brep";
}

cad_geometry_handle import_cad(const std::string& path, meshgems_cad_t_* cad,
                               double sew_tolerance) {
  const cad_module& m = module();
  char message[2048] = "";
  cad_geometry* geometry = nullptr;
  // A nonzero status is passed on as the failure's exit code, so the module has to return codes
  // from the same set as tool_failure.h. The message starts empty in case the module writes none.
  const int status = m.import(path.c_str(), cad, sew_tolerance, &geometry, message, sizeof message);
  if (status != 0) throw tool_failure(status, message);
  return cad_geometry_handle(geometry);
}

// A geometry exists only once the module is open.
int cad_face_count(const cad_geometry& geometry) { return module().face_count(&geometry); }

const std::map<int, std::string>& cad_face_names(const cad_geometry& geometry) {
  return *module().face_names(&geometry);
}

const std::vector<int>& cad_free_edges(const cad_geometry& geometry) {
  return *module().free_edges(&geometry);
}

bool cad_project(const cad_geometry& geometry, int face, int other, const double xyz[3],
                 double out[3]) {
  // The module reports success as 0, which becomes true here.
  return module().project(&geometry, face, other, xyz, out) == 0;
}

}  // namespace ostrel_mesh
