// The table through which the mesher libraries call the core.
#include "core/core_services.h"

#include "core/exact_orient.h"

namespace mgs {
namespace {

// Constant-initialised: the meshers register their parameters while they
// load, before any constructor of this library may have run.
constexpr core_services services{
    &has_kind,
    &count_created,
    &count_destroyed,
    &enter,
    &count_call,
    &injected_failure,
    &context_of,
    &adopt,
    &disown,
    &send_message,
    &fail,
    [](run_monitor& monitor, double percent) noexcept { return monitor.progress(percent); },
    [](run_monitor& monitor) noexcept { return monitor.poll(); },
    [](run_monitor& monitor) noexcept { return monitor.interrupted(); },
    [](param_table& table, meshgems_context_t_* context, const char* sender, const char* name,
       const char* value) { return table.set(context, sender, name, value); },
    [](const param_table& table, const char* name) { return table.get_int(name); },
    [](const param_table& table, const char* name) { return table.get_real(name); },
    [](const param_table& table, const char* name) { return table.get_bool(name); },
    [](const param_table& table, const char* name) -> const std::string& {
      // The lambda needs its written return type: without it the deduced type would be std::string
      // by value, which does not convert to the table's pointer returning a const reference.
      return table.get_text(name);
    },
    &register_parameters,
    [](lent_meshes& lent, meshgems_mesh_t_* mesh) { return lent.lend(mesh); },
    [](lent_meshes& lent, meshgems_context_t_* context, const char* function,
       meshgems_mesh_t_* mesh) { return lent.regain(context, function, mesh); },
    [](lent_meshes& lent) noexcept { lent.clear(); },
    &new_mesh,
    &delete_mesh,
    &copy_mesh_content,
    &element_blocks,
    [](vertex_block& block, int n) { block.resize(n); },
    [](element_block& block, int n) { block.resize(n); },
    &may_create,
    &delete_owned,
    &open_session,
    &orient3d,
    [](const proof::volume_result& result, const proof::input_surface& input,
       const proof::options& opt) { return proof::check(result, input, opt); },
    [](const meshgems_mesh_t_& result, const meshgems_mesh_t_& input, const proof::options& opt) {
      // Values are matched to the fields of core_services by position alone, so the order here
      // must follow the struct. Swapping two neighbours of one type, such as log10_tetrahedra and
      // log10_triangles, would still compile and send calls to the wrong function, and a field
      // added at the end of the struct without a value here would be null.
      return proof::check(result, input, opt);
    },
    &surface_check::find_fault,
    &surface_check::triangle_components,
    &surface_check::point_inside,
    &surface_check::crossing_triangles,
    &measure_triangles,
    &log10_tetrahedra,
    &log10_triangles,
    &about_count,
    &run_worker,
    &describe_signal,
    &worker_path,
};

}  // namespace
}  // namespace mgs

// Hands out the address of the one table, which has static storage: callers may keep the pointer
// while this library stays loaded and must not free it. Being constant-initialised, the table can
// be fetched even from a static constructor of another library.
extern "C" const mgs::core_services* ostrel_engine_core_services(void) { return &mgs::services; }
