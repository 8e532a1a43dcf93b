/*
 * Loads Gmsh's shared library at run time, fills a table of function pointers from it and shares
 * one started instance across the process. The constructor opens the library and resolves the
 * table, get() starts Gmsh and keeps the object in instance_, and finish() tears it down at exit.
 * A failure to load or start becomes a tool_failure whose text begins with the caller's `doing`. A
 * session turns Gmsh's later errors into the same exception type and clears Gmsh's state when it
 * ends.
 */
#include "gmsh_runtime.h"

#include <dlfcn.h>
#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <system_error>

#include "tool_failure.h"

namespace ostrel_mesh {

const gmsh_runtime& gmsh_runtime::get(const std::string& doing, int status) {
  if (instance_ != nullptr) return *instance_;
  // Until release() below, the unique_ptr owns the runtime: a throw on the way destroys it and
  // leaves instance_ null, so the next call starts afresh.
  auto runtime = std::make_unique<gmsh_runtime>(doing, status);
  const auto fail = [&](const char* why) {
    throw tool_failure(status, fmt::format("{}: Gmsh is not available ({})", doing, why));
  };
  int error = 0;
  runtime->initialize(0, nullptr, 0, &error);
  if (error != 0) fail("Gmsh could not be initialised");
  // Set as soon as initialisation succeeds: from here on the destructor must leave the library
  // open, even when an option below fails.
  runtime->started_ = true;
  runtime->set_number("General.Terminal", 0, &error);
  // Each call overwrites `error`, so the second option is set only if the first succeeded;
  // otherwise the first failure would be lost.
  if (error == 0) runtime->set_number("General.AbortOnError", 0, &error);
  if (error != 0) {
    runtime->finalize(&error);
    fail("Gmsh's options could not be set");
  }
  instance_ = runtime.release();
  (void)std::atexit(&finish);
  return *instance_;
}

std::string gmsh_runtime::version() noexcept {
  try {
    const gmsh_runtime& gmsh = get("Gmsh", exit_engine_failed);
    char* text = nullptr;
    int error = 0;
    gmsh.get_string("General.Version", &text, &error);
    std::string version = error == 0 && text != nullptr ? text : "";
    if (text != nullptr) gmsh.free_memory(text);
    return version;
  } catch (const std::exception&) {
    return "";
  }
}

gmsh_runtime::gmsh_runtime(const std::string& doing, int status) : doing_(doing), status_(status) {
  handle_ = dlopen(OSTREL_MESH_GMSH_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    throw tool_failure(
        status, fmt::format("{}: Gmsh is not available ({})", doing, why ? why : "unknown reason"));
  }
  find(free_memory, "gmshFree");
  find(initialize, "gmshInitialize");
  find(finalize, "gmshFinalize");
  find(clear, "gmshClear");
  find(set_number, "gmshOptionSetNumber");
  find(get_string, "gmshOptionGetString");
  find(open, "gmshOpen");
  find(write, "gmshWrite");
  find(last_error, "gmshLoggerGetLastError");
  find(add_model, "gmshModelAdd");
  find(add_discrete_entity, "gmshModelAddDiscreteEntity");
  find(add_physical_group, "gmshModelAddPhysicalGroup");
  find(set_physical_name, "gmshModelSetPhysicalName");
  find(get_physical_name, "gmshModelGetPhysicalName");
  find(get_entities, "gmshModelGetEntities");
  find(get_physical_groups, "gmshModelGetPhysicalGroupsForEntity");
  find(add_nodes, "gmshModelMeshAddNodes");
  find(add_elements_by_type, "gmshModelMeshAddElementsByType");
  find(set_order, "gmshModelMeshSetOrder");
  find(get_nodes, "gmshModelMeshGetNodes");
  find(set_node, "gmshModelMeshSetNode");
  find(get_elements_by_type, "gmshModelMeshGetElementsByType");
  find(get_elements, "gmshModelMeshGetElements");
  find(get_element_properties, "gmshModelMeshGetElementProperties");
}

gmsh_runtime::~gmsh_runtime() {
  if (handle_ != nullptr && !started_) dlclose(handle_);
}

// F is deduced from the table member, so the cast gives the symbol the signature declared in
// gmshc.h. handle_ must be open already; one missing symbol is enough to fail the whole
// construction.
template <class F>
void gmsh_runtime::find(F& function, const char* name) {
  function = reinterpret_cast<F>(dlsym(handle_, name));
  if (function != nullptr) return;
  const char* why = dlerror();
  throw tool_failure(
      status_, fmt::format("{}: Gmsh is not available ({})", doing_, why ? why : "unknown reason"));
}

// At exit, once: Gmsh's finalisation, then the owner goes.
void gmsh_runtime::finish() noexcept {
  int ignored = 0;
  instance_->finalize(&ignored);
  delete instance_;
  instance_ = nullptr;
}

gmsh_preload::gmsh_preload() {
  try {
    thread_ =
        std::thread([] { (void)dlopen(OSTREL_MESH_GMSH_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL); });
  } catch (const std::system_error&) {
    // No thread: Gmsh is loaded when it is first used, as without this.
  }
}

gmsh_preload::~gmsh_preload() {
  if (thread_.joinable()) thread_.join();
}

gmsh_session::~gmsh_session() {
  int ignored = 0;
  gmsh_.clear(&ignored);
}

void gmsh_session::check(int error) const {
  char* text = nullptr;
  int ignored = 0;
  // The slot is read even when `error` is 0, because a message there counts as a failure by
  // itself. A status of 3 with no message gives the text "Gmsh error 3".
  gmsh_.last_error(&text, &ignored);
  const std::string reason = text ? text : "";
  if (text != nullptr) gmsh_.free_memory(text);
  if (error == 0 && reason.empty()) return;
  throw tool_failure(
      status_,
      fmt::format("{}: {}", doing_, reason.empty() ? fmt::format("Gmsh error {}", error) : reason));
}

}  // namespace ostrel_mesh
