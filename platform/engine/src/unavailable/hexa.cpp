// Hexahedral meshing: not offered by this engine build.
#include "unavailable/session_functions.h"

#include <meshgems/hexa.h>

namespace {

// Exports the C functions of the hexahedral mesher's session: a parameter table feeds one constant
// description, which the registrar publishes at load time and the entry points hand to the shared
// mgs functions.
constexpr mgs::param_spec hexa_parameters[] = {
    {"verbose", mgs::param_type::integer, "3", 0, 10, nullptr,
     "amount of messages: 0 none, 10 every detail"},
    {"min_size", mgs::param_type::real, "0", 0, mgs::unbounded, nullptr,
     "smallest hexahedron edge length, 0 for no limit"},
    {"max_size", mgs::param_type::real, "0", 0, mgs::unbounded, nullptr,
     "largest hexahedron edge length, 0 for no limit"},
};

// Sessions keep a pointer to this object, so it must have static storage. The values follow the
// member order of unavailable_mesher, and the count, 3 here, follows the table when a row is
// added.
constexpr mgs::unavailable_mesher hexa{
    mgs::unavailable_kind(mgs::mesher_id::hexa),
    "hexa",
    "hexahedral meshing",
    "there is no result mesh: hexahedral meshing is not available in this engine build",
    hexa_parameters,
    sizeof(hexa_parameters) / sizeof(hexa_parameters[0])};

const mgs::parameter_registrar registrar(hexa.name, hexa.specs, hexa.spec_count);

}  // namespace

MGS_SESSION_FUNCTIONS(hexa, hexa)

extern "C" int meshgems_hexa_set_surface_mesh(meshgems_hexa_session_t* session,
                                              meshgems_mesh_t* mesh) {
  return mgs::set_input_mesh(session, "meshgems_hexa_set_surface_mesh", hexa, mesh);
}

MGS_UNAVAILABLE_FUNCTION(hexa, hexa, compute_mesh)
