// Hybrid meshing (boundary layers and tetrahedra): not offered by this engine build.
#include "unavailable/session_functions.h"

#include <meshgems/hybrid.h>

namespace {

// Exports the C functions of the hybrid mesher's session: a parameter table feeds one constant
// description, which is registered at load time and handed to the shared mgs functions by each
// entry point.
constexpr mgs::param_spec hybrid_parameters[] = {
    {"verbose", mgs::param_type::integer, "3", 0, 10, nullptr,
     "amount of messages: 0 none, 10 every detail"},
    {"number_of_boundary_layers", mgs::param_type::integer, "0", 0, 1000, nullptr,
     "layers of prisms grown from the surface"},
    {"boundary_layer_height", mgs::param_type::real, "0", 0, mgs::unbounded, nullptr,
     "height of the first layer, 0 to derive it from the surface mesh"},
    {"boundary_layer_geometric_progression", mgs::param_type::real, "1", 0, mgs::unbounded, nullptr,
     "ratio of the heights of two successive layers"},
    {"element_generation", mgs::param_type::choice, "tetra_dominant", 0, 0,
     "tetra_dominant|hexa_dominant", "kind of elements filling the volume beyond the layers"},
};

// The division gives the number of rows, 5 here, so a new parameter needs no other edit.
constexpr mgs::unavailable_mesher hybrid{
    mgs::unavailable_kind(mgs::mesher_id::hybrid),
    "hybrid",
    "hybrid meshing",
    "there is no result mesh: hybrid meshing is not available in this engine build",
    hybrid_parameters,
    sizeof(hybrid_parameters) / sizeof(hybrid_parameters[0])};

// The description is constexpr, hence initialized before this dynamic initializer reads its name
// and table, whatever the order in which source files are initialized.
const mgs::parameter_registrar registrar(hybrid.name, hybrid.specs, hybrid.spec_count);

}  // namespace

// The first argument is pasted into the function names; the second names the constant above, which
// must already be declared here.
MGS_SESSION_FUNCTIONS(hybrid, hybrid)

extern "C" int meshgems_hybrid_set_surface_mesh(meshgems_hybrid_session_t* session,
                                                meshgems_mesh_t* mesh) {
  return mgs::set_input_mesh(session, "meshgems_hybrid_set_surface_mesh", hybrid, mesh);
}

MGS_UNAVAILABLE_FUNCTION(hybrid, hybrid, compute_mesh)
