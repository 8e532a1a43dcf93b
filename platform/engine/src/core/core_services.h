// The core library's C++ services, as the mesher libraries reach them.
//
// Every engine library exports its C functions and nothing else, so the
// meshers cannot link the core's C++ functions by name. The core hands them
// out instead as one table of function pointers behind one exported C
// function; the mesher libraries link meshgems_core_client, which defines
// the functions of core/engine.h, core/mesh_store.h and
// core/session_support.h by calling through the table. The state behind them
// (call counts, injected failures, live counts, the parameter registry)
// therefore exists once, in the core.
//
// A core function a mesher library calls needs an entry here, its value in
// core_services.cpp and its forwarder in core_client/core_client.cpp.
#ifndef MGS_CORE_CORE_SERVICES_H
#define MGS_CORE_CORE_SERVICES_H

#include <meshgems/meshgems.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "checks/surface_check.h"
#include "core/element_estimate.h"
#include "core/engine.h"
#include "core/mesh_store.h"
#include "core/session_support.h"
#include "core/volume_proof.h"
#include "worker/worker_process.h"

namespace mgs {

struct core_services {
  // Handles, counters and fault injection.
  bool (*has_kind)(const void* p, object_kind kind, std::uint32_t detail) noexcept;
  void (*count_created)(object_kind kind) noexcept;
  void (*count_destroyed)(object_kind kind) noexcept;
  bool (*enter)(const char* function) noexcept;
  void (*count_call)(const char* function) noexcept;
  int (*injected_failure)(meshgems_context_t_* context, const char* function) noexcept;
  meshgems_context_t_* (*context_of)(const void* handle) noexcept;
  // Ownership by contexts.
  void (*adopt)(meshgems_context_t_* context, void* object, owner_rank rank, destroy_fn destroy);
  void (*disown)(meshgems_context_t_* context, void* object) noexcept;
  // Messages.
  int (*send_message)(meshgems_context_t_* context, int code, const char* sender,
                      const std::string& description, const std::vector<double>& reals,
                      const std::vector<int>& integers) noexcept;
  int (*fail)(meshgems_context_t_* context, int code, const char* sender,
              const std::string& description) noexcept;
  // Runs.
  bool (*run_progress)(run_monitor& monitor, double percent) noexcept;
  bool (*run_poll)(run_monitor& monitor) noexcept;
  int (*run_interrupted)(run_monitor& monitor) noexcept;
  // Parameters.
  int (*param_set)(param_table& table, meshgems_context_t_* context, const char* sender,
                   const char* name, const char* value);
  long long (*param_get_int)(const param_table& table, const char* name);
  double (*param_get_real)(const param_table& table, const char* name);
  bool (*param_get_bool)(const param_table& table, const char* name);
  const std::string& (*param_get_text)(const param_table& table, const char* name);
  void (*register_parameters)(const char* mesher, const param_spec* specs,
                              std::size_t count) noexcept;
  // Lent meshes.
  meshgems_mesh_t_* (*lend)(lent_meshes& lent, meshgems_mesh_t_* mesh);
  int (*regain)(lent_meshes& lent, meshgems_context_t_* context, const char* function,
                meshgems_mesh_t_* mesh);
  void (*clear_lent)(lent_meshes& lent) noexcept;
  // Meshes.
  meshgems_mesh_t_* (*new_mesh)(meshgems_context_t_* context);
  void (*delete_mesh)(meshgems_mesh_t_* mesh) noexcept;
  void (*copy_mesh_content)(meshgems_mesh_t_& dst, const meshgems_mesh_t_& src);
  std::array<element_block*, 7> (*element_blocks)(meshgems_mesh_t_& mesh) noexcept;
  void (*resize_vertices)(vertex_block& block, int n);
  void (*resize_elements)(element_block& block, int n);
  // Session steps.
  bool (*may_create)(meshgems_context_t_* context, const char* function,
                     const char* null_text) noexcept;
  void (*delete_owned)(void* handle, const char* function, const ownership& owned,
                       std::uint32_t detail) noexcept;
  bool (*open_session)(const void* handle, const char* function, mesher_id id,
                       const char* null_text, const char* other_text, int& status) noexcept;
  // Geometry and the proof of volume results.
  int (*orient3d)(const double* a, const double* b, const double* c, const double* d) noexcept;
  std::string (*prove_arrays)(const proof::volume_result& result, const proof::input_surface& input,
                              const proof::options& opt);
  std::string (*prove_meshes)(const meshgems_mesh_t_& result, const meshgems_mesh_t_& input,
                              const proof::options& opt);
  // The surface checks every volume mesher runs.
  std::string (*find_surface_fault)(const meshgems_mesh_t_& mesh,
                                    const std::function<void()>& poll);
  std::vector<int> (*triangle_components)(const meshgems_mesh_t_& mesh, int* count);
  bool (*point_inside)(const meshgems_mesh_t_& mesh, const int* triangles, int count,
                       const double p[3]);
  std::vector<std::array<int, 2>> (*crossing_triangles)(const meshgems_mesh_t_& mesh,
                                                        const std::function<void()>& poll);
  // Estimates of the elements the sizes asked imply.
  surface_measure (*measure_triangles)(const meshgems_mesh_t_& mesh);
  double (*log10_tetrahedra)(double volume, double size);
  double (*log10_triangles)(double area, double size);
  std::string (*about_count)(double log10_count);
  // Worker processes.
  worker_outcome (*run_worker)(const worker_job& job, run_monitor& monitor);
  std::string (*describe_signal)(int signal);
  std::string (*worker_path)(const std::string& program);
};

}  // namespace mgs

extern "C" MESHGEMS_API const mgs::core_services* ostrel_engine_core_services(void);

#endif
