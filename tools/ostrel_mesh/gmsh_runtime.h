// The process's Gmsh, reached in-process through its C API: opened once,
// privately, shared by the .msh reader and the writers of the formats Gmsh
// writes.
#ifndef OSTREL_MESH_GMSH_RUNTIME_H
#define OSTREL_MESH_GMSH_RUNTIME_H

// Only the declarations: Gmsh is reached through dlopen.
#include <gmshc.h>

#include <cstddef>
#include <string>
#include <thread>
#include <utility>

namespace ostrel_mesh {

// Gmsh's shared library carries its own copy of TetGen under TetGen's own
// symbol names. Linked into the program, it would come first in the
// process's symbol lookup and take over TetGen's calls wherever TetGen is
// loaded too. Opened here with RTLD_LOCAL, its symbols stay private to the
// calls made through this table.
//
// Gmsh keeps one process-wide state, so it has one owner here: the first
// use opens the library and initialises Gmsh, later uses reuse it, and it
// is finalised once, when the program exits. Its configuration files are
// not read, it prints nothing, and its errors are left in its last-error
// slot instead of being thrown.
class gmsh_runtime {
 public:
  decltype(&gmshFree) free_memory = nullptr;
  decltype(&gmshInitialize) initialize = nullptr;
  decltype(&gmshFinalize) finalize = nullptr;
  decltype(&gmshClear) clear = nullptr;
  decltype(&gmshOptionSetNumber) set_number = nullptr;
  decltype(&gmshOptionGetString) get_string = nullptr;
  decltype(&gmshOpen) open = nullptr;
  decltype(&gmshWrite) write = nullptr;
  decltype(&gmshLoggerGetLastError) last_error = nullptr;
  decltype(&gmshModelAdd) add_model = nullptr;
  decltype(&gmshModelAddDiscreteEntity) add_discrete_entity = nullptr;
  decltype(&gmshModelAddPhysicalGroup) add_physical_group = nullptr;
  decltype(&gmshModelSetPhysicalName) set_physical_name = nullptr;
  decltype(&gmshModelGetPhysicalName) get_physical_name = nullptr;
  decltype(&gmshModelGetEntities) get_entities = nullptr;
  decltype(&gmshModelGetPhysicalGroupsForEntity) get_physical_groups = nullptr;
  decltype(&gmshModelMeshAddNodes) add_nodes = nullptr;
  decltype(&gmshModelMeshAddElementsByType) add_elements_by_type = nullptr;
  decltype(&gmshModelMeshSetOrder) set_order = nullptr;
  decltype(&gmshModelMeshGetNodes) get_nodes = nullptr;
  decltype(&gmshModelMeshSetNode) set_node = nullptr;
  decltype(&gmshModelMeshGetElementsByType) get_elements_by_type = nullptr;
  decltype(&gmshModelMeshGetElements) get_elements = nullptr;
  decltype(&gmshModelMeshGetElementProperties) get_element_properties = nullptr;

  // The process's Gmsh, started on first use. Throws tool_failure with
  // `status`, naming the file in `doing` ("cannot read 'a.msh'"), when Gmsh
  // cannot be loaded or started; a later use tries again.
  static const gmsh_runtime& get(const std::string& doing, int status);

  // The version of the Gmsh opened, started if need be; "" when Gmsh
  // cannot be loaded.
  static std::string version() noexcept;

  gmsh_runtime(const std::string& doing, int status);
  // Only a runtime that failed to start is destroyed before the exit: the
  // library stays open for the process's life once Gmsh has run (its own
  // teardown runs when the process ends).
  ~gmsh_runtime();
  gmsh_runtime(const gmsh_runtime&) = delete;
  gmsh_runtime& operator=(const gmsh_runtime&) = delete;

 private:
  template <class F>
  void find(F& function, const char* name);
  static void finish() noexcept;

  static inline gmsh_runtime* instance_ = nullptr;  // owned; deleted by finish() at exit
  std::string doing_;
  int status_;
  void* handle_ = nullptr;
  bool started_ = false;
};

// Loads Gmsh's library on a thread of its own, for a run that will write
// through Gmsh once its meshing is done: mapping and relocating the library
// and the ones it needs then overlaps the meshing instead of following it.
// Only the loading: Gmsh is started by gmsh_runtime::get as before, which
// finds the library already there (or loads it itself, and reports the
// failure, when the loading here failed). The destructor waits for the
// loading; the library then stays loaded for the process's life, as it
// does once Gmsh has run.
class gmsh_preload {
 public:
  gmsh_preload();
  ~gmsh_preload();
  gmsh_preload(const gmsh_preload&) = delete;
  gmsh_preload& operator=(const gmsh_preload&) = delete;

 private:
  std::thread thread_;
};

// An array Gmsh allocated for us; freed with Gmsh's own free.
template <class T>
class gmsh_array {
 public:
  explicit gmsh_array(const gmsh_runtime& gmsh) : gmsh_(gmsh) {}
  ~gmsh_array() {
    if (data != nullptr) gmsh_.free_memory(data);
  }
  gmsh_array(const gmsh_array&) = delete;
  gmsh_array& operator=(const gmsh_array&) = delete;
  T* data = nullptr;
  std::size_t size = 0;

 private:
  const gmsh_runtime& gmsh_;
};

// One use of the model: its failures name the file, and the model is
// cleared on every path out, so the next use starts from nothing.
class gmsh_session {
 public:
  // `doing` begins every failure text ("cannot write 'a.inp'").
  gmsh_session(const gmsh_runtime& gmsh, std::string doing, int status)
      : gmsh_(gmsh), doing_(std::move(doing)), status_(status) {}
  ~gmsh_session();
  gmsh_session(const gmsh_session&) = delete;
  gmsh_session& operator=(const gmsh_session&) = delete;

  // Throws tool_failure when Gmsh reports a failure, by status or in its
  // last-error slot.
  void check(int error) const;

 private:
  const gmsh_runtime& gmsh_;
  std::string doing_;
  int status_;
};

}  // namespace ostrel_mesh

#endif
