// Surface meshing of CAD descriptions: not offered by this engine build.
#include "unavailable/session_functions.h"

#include <meshgems/cadsurf.h>

namespace {

// Default values are written as text whatever the type, followed by the lower and upper bounds.
// Gradation starts at 1 because the longer of two edges divided by the shorter cannot be less; at
// the default 1.3, an edge of length 1 may have a neighbour of length 1.3 at most.
constexpr mgs::param_spec cadsurf_parameters[] = {
    {"verbose", mgs::param_type::integer, "3", 0, 10, nullptr,
     "amount of messages: 0 none, 10 every detail"},
    {"physical_size", mgs::param_type::real, "0", 0, mgs::unbounded, nullptr,
     "target edge length, 0 to derive it from the CAD"},
    {"min_size", mgs::param_type::real, "0", 0, mgs::unbounded, nullptr,
     "smallest edge length, 0 for no limit"},
    {"max_size", mgs::param_type::real, "0", 0, mgs::unbounded, nullptr,
     "largest edge length, 0 for no limit"},
    {"gradation", mgs::param_type::real, "1.3", 1, mgs::unbounded, nullptr,
     "largest ratio of the lengths of two neighbouring edges"},
};

// The row count comes from the array's size, 5 at present, so a new row is counted without another
// edit.
constexpr mgs::unavailable_mesher cadsurf{
    mgs::unavailable_kind(mgs::mesher_id::cadsurf),
    "cadsurf",
    "surface meshing of CAD descriptions",
    "there is no result mesh: surface meshing of CAD descriptions is not available in this engine "
    "build",
    cadsurf_parameters,
    sizeof(cadsurf_parameters) / sizeof(cadsurf_parameters[0])};

// The descriptor is constexpr, so its name and rows are ready before this object's constructor
// uses them at start-up. The parameters are registered although the meshing itself is not offered.
const mgs::parameter_registrar registrar(cadsurf.name, cadsurf.specs, cadsurf.spec_count);

}  // namespace

MGS_SESSION_FUNCTIONS(cadsurf, cadsurf)

extern "C" int meshgems_cadsurf_set_cad(meshgems_cadsurf_session_t* session, meshgems_cad_t* cad) {
  // Neither handle is examined here: both go to the shared helper with the public function name
  // and the descriptor, and its status is returned unchanged.
  return mgs::set_cad(session, "meshgems_cadsurf_set_cad", cadsurf, cad);
}

// The types after a function's name are its further parameters and must agree with the
// declarations in the public header. The edge, wire and face locations take a double pointer that
// the vertex location lacks, so these lines cannot be copied from one another blindly.
MGS_UNAVAILABLE_FUNCTION(cadsurf, cadsurf, compute_mesh)
MGS_UNAVAILABLE_FUNCTION_WITH(cadsurf, cadsurf, get_vertex_location_on_vertex_count, int, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cadsurf, cadsurf, get_vertex_location_on_vertex, int, int, int*, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cadsurf, cadsurf, get_vertex_location_on_edge_count, int, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cadsurf, cadsurf, get_vertex_location_on_edge, int, int, int*,
                              double*, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cadsurf, cadsurf, get_vertex_location_on_wire_count, int, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cadsurf, cadsurf, get_vertex_location_on_wire, int, int, int*,
                              double*, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cadsurf, cadsurf, get_vertex_location_on_face_count, int, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cadsurf, cadsurf, get_vertex_location_on_face, int, int, int*,
                              double*, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cadsurf, cadsurf, get_intersecting_edge_count, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cadsurf, cadsurf, get_intersecting_edge, int, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cadsurf, cadsurf, get_intersecting_face_count, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cadsurf, cadsurf, get_intersecting_face, int, int*)
