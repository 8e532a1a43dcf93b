#include "codegen/engine_catalogue.h"

#include "core/deletion_wrappers.h"

#include <meshgems/adapt.h>
#include <meshgems/cad.h>
#include <meshgems/cadsurf.h>
#include <meshgems/cleaner.h>
#include <meshgems/context.h>
#include <meshgems/hexa.h>
#include <meshgems/hybrid.h>
#include <meshgems/mesh.h>
#include <meshgems/surfopt.h>
#include <meshgems/tetra.h>
#include <meshgems/tetra_hpc.h>

#include <utility>

namespace Ostrel {

namespace {

// The identity observers see: the same conversion the observed call makes.
template <class F>
void* engine_address(F* function) noexcept {
  return reinterpret_cast<void*>(function);
}

}  // namespace

void register_engine_functions(variable_table& variables) {
  // Registration order is fixed; the deletion wrappers come last and carry
  // the engine deletions' names, so the library's deletions replay as
  // context_delete and mesh_delete.
  const std::pair<void*, const char*> catalogue[] = {
      {engine_address(meshgems_adapt_compute), "adapt_compute"},
      {engine_address(meshgems_adapt_get_mesh), "adapt_get_mesh"},
      {engine_address(meshgems_adapt_regain_mesh), "adapt_regain_mesh"},
      {engine_address(meshgems_adapt_session_new), "adapt_session_new"},
      {engine_address(meshgems_adapt_set_param), "adapt_set_param"},
      {engine_address(meshgems_adapt_set_surface_mesh), "adapt_set_surface_mesh"},
      {engine_address(meshgems_cad_new), "cad_new"},
      {engine_address(meshgems_cadsurf_compute_mesh), "cadsurf_compute_mesh"},
      {engine_address(meshgems_cadsurf_get_mesh), "cadsurf_get_mesh"},
      {engine_address(meshgems_cadsurf_regain_mesh), "cadsurf_regain_mesh"},
      {engine_address(meshgems_cadsurf_session_new), "cadsurf_session_new"},
      {engine_address(meshgems_cadsurf_set_cad), "cadsurf_set_cad"},
      {engine_address(meshgems_cadsurf_set_param), "cadsurf_set_param"},
      {engine_address(meshgems_cleaner_check), "cleaner_check"},
      {engine_address(meshgems_cleaner_fix), "cleaner_fix"},
      {engine_address(meshgems_cleaner_get_mesh), "cleaner_get_mesh"},
      {engine_address(meshgems_cleaner_regain_mesh), "cleaner_regain_mesh"},
      {engine_address(meshgems_cleaner_session_new), "cleaner_session_new"},
      {engine_address(meshgems_cleaner_set_param), "cleaner_set_param"},
      {engine_address(meshgems_cleaner_set_surface_mesh), "cleaner_set_surface_mesh"},
      {engine_address(meshgems_context_delete), "context_delete"},
      {engine_address(meshgems_context_new), "context_new"},
      {engine_address(meshgems_hexa_compute_mesh), "hexa_compute_mesh"},
      {engine_address(meshgems_hexa_get_mesh), "hexa_get_mesh"},
      {engine_address(meshgems_hexa_regain_mesh), "hexa_regain_mesh"},
      {engine_address(meshgems_hexa_session_new), "hexa_session_new"},
      {engine_address(meshgems_hexa_set_param), "hexa_set_param"},
      {engine_address(meshgems_hexa_set_surface_mesh), "hexa_set_surface_mesh"},
      {engine_address(meshgems_hybrid_compute_mesh), "hybrid_compute_mesh"},
      {engine_address(meshgems_hybrid_get_mesh), "hybrid_get_mesh"},
      {engine_address(meshgems_hybrid_regain_mesh), "hybrid_regain_mesh"},
      {engine_address(meshgems_hybrid_session_new), "hybrid_session_new"},
      {engine_address(meshgems_hybrid_set_param), "hybrid_set_param"},
      {engine_address(meshgems_hybrid_set_surface_mesh), "hybrid_set_surface_mesh"},
      {engine_address(meshgems_mesh_delete), "mesh_delete"},
      {engine_address(meshgems_mesh_new_copy), "mesh_new_copy"},
      {engine_address(meshgems_mesh_new_in_memory), "mesh_new_in_memory"},
      {engine_address(meshgems_mesh_new_in_memory_copy), "mesh_new_in_memory_copy"},
      {engine_address(meshgems_mesh_new_read_mesh), "mesh_new_read_mesh"},
      {engine_address(meshgems_surfopt_compute), "surfopt_compute"},
      {engine_address(meshgems_surfopt_get_mesh), "surfopt_get_mesh"},
      {engine_address(meshgems_surfopt_regain_mesh), "surfopt_regain_mesh"},
      {engine_address(meshgems_surfopt_session_new), "surfopt_session_new"},
      {engine_address(meshgems_surfopt_set_param), "surfopt_set_param"},
      {engine_address(meshgems_surfopt_set_surface_mesh), "surfopt_set_surface_mesh"},
      {engine_address(meshgems_tetra_compute_mesh), "tetra_compute_mesh"},
      {engine_address(meshgems_tetra_get_mesh), "tetra_get_mesh"},
      {engine_address(meshgems_tetra_hpc_get_mesh), "tetra_hpc_get_mesh"},
      {engine_address(meshgems_tetra_hpc_mesh), "tetra_hpc_mesh"},
      {engine_address(meshgems_tetra_hpc_regain_mesh), "tetra_hpc_regain_mesh"},
      {engine_address(meshgems_tetra_hpc_session_new), "tetra_hpc_session_new"},
      {engine_address(meshgems_tetra_hpc_set_input_mesh), "tetra_hpc_set_input_mesh"},
      {engine_address(meshgems_tetra_hpc_set_param), "tetra_hpc_set_param"},
      {engine_address(meshgems_tetra_regain_mesh), "tetra_regain_mesh"},
      {engine_address(meshgems_tetra_session_new), "tetra_session_new"},
      {engine_address(meshgems_tetra_set_param), "tetra_set_param"},
      {engine_address(meshgems_tetra_set_surface_mesh), "tetra_set_surface_mesh"},
      {engine_address(meshgems_mesh_get_vertex_count), "mesh_get_vertex_count"},
      {engine_address(meshgems_mesh_get_edge_count), "mesh_get_edge_count"},
      {engine_address(meshgems_mesh_get_triangle_count), "mesh_get_triangle_count"},
      {engine_address(meshgems_mesh_get_quadrangle_count), "mesh_get_quadrangle_count"},
      {engine_address(meshgems_mesh_get_tetrahedron_count), "mesh_get_tetrahedron_count"},
      {engine_address(meshgems_mesh_get_hexahedron_count), "mesh_get_hexahedron_count"},
      {engine_address(meshgems_mesh_get_pyramid_count), "mesh_get_pyramid_count"},
      {engine_address(meshgems_mesh_get_prism_count), "mesh_get_prism_count"},
      {engine_address(meshgems_mesh_get_subdomain_count), "mesh_get_subdomain_count"},
      {engine_address(meshgems_mesh_set_vertex_count), "mesh_set_vertex_count"},
      {engine_address(meshgems_mesh_set_edge_count), "mesh_set_edge_count"},
      {engine_address(meshgems_mesh_set_triangle_count), "mesh_set_triangle_count"},
      {engine_address(meshgems_mesh_set_edge_tag), "mesh_set_edge_tag"},
      {engine_address(meshgems_mesh_set_triangle_tag), "mesh_set_triangle_tag"},
      {engine_address(meshgems_mesh_set_vertex_coordinates), "mesh_set_vertex_coordinates"},
      {engine_address(meshgems_mesh_set_edge_vertices), "mesh_set_edge_vertices"},
      {engine_address(meshgems_mesh_set_triangle_vertices), "mesh_set_triangle_vertices"},
      {engine_address(context_delete_wrapper), "context_delete"},
      {engine_address(mesh_delete_wrapper), "mesh_delete"},
  };
  for (const auto& [address, name] : catalogue) {
    variables.try_emplace(address, make_variable_info(name));
  }
}

}  // namespace Ostrel
