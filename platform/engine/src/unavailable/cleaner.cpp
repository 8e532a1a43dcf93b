// Surface mesh checking and repair: not offered by this engine build.
#include "unavailable/session_functions.h"

#include <meshgems/cleaner.h>

#include <limits>

namespace {

// No double is greater than infinity, so as an upper bound it turns no value away, while the lower
// bound still applies.
constexpr double unbounded = std::numeric_limits<double>::infinity();

// Defaults are texts for every type, such as "0" for a length and "yes" for a switch. The bounds
// of the boolean row are both 0, since its values are words and have no numeric range.
constexpr mgs::param_spec cleaner_parameters[] = {
    {"verbose", mgs::param_type::integer, "3", 0, 10, nullptr,
     "amount of messages: 0 none, 10 every detail"},
    {"resolution_length", mgs::param_type::real, "0", 0, unbounded, nullptr,
     "distance below which two entities count as touching, 0 to derive it from the mesh"},
    {"remove_duplicate_triangles", mgs::param_type::boolean, "yes", 0, 0, nullptr,
     "whether fixing removes triangles that repeat another"},
};

// Dividing the array's size by that of one row gives 3 here and follows the table when rows are
// added or removed.
constexpr mgs::unavailable_mesher cleaner{
    mgs::mesher_id::cleaner, "cleaner", "surface mesh checking and repair", cleaner_parameters,
    sizeof(cleaner_parameters) / sizeof(cleaner_parameters[0])};

// Registration happens through this object's constructor, so nothing has to call it by hand. It
// reads the name, rows and count from the constexpr descriptor, which is complete by then, and so
// cannot drift from what the descriptor holds.
const mgs::parameter_registrar registrar(cleaner.name, cleaner.specs, cleaner.spec_count);

}  // namespace

MGS_SESSION_FUNCTIONS(cleaner, cleaner)

extern "C" int meshgems_cleaner_set_surface_mesh(meshgems_cleaner_session_t* session,
                                                 meshgems_mesh_t* mesh) {
  // The mesh handle is passed on unexamined, and the helper's status is the answer. The function
  // name is given as a literal and must be kept equal to the real one if this function is renamed.
  return mgs::set_input_mesh(session, "meshgems_cleaner_set_surface_mesh", cleaner.id, mesh);
}

// Results are listed in pairs, a count function with one int pointer and a getter with an
// index-like int before its pointer. PointFixable differs in that its getter ends in _array, so
// its name does not follow from the count function's.
MGS_UNAVAILABLE_FUNCTION(cleaner, cleaner, check)
MGS_UNAVAILABLE_FUNCTION(cleaner, cleaner, fix)
MGS_UNAVAILABLE_FUNCTION_WITH(cleaner, cleaner, mesh_get_SmallTri_count, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cleaner, cleaner, mesh_get_SmallTri, int, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cleaner, cleaner, mesh_get_BadShape_count, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cleaner, cleaner, mesh_get_BadShape, int, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cleaner, cleaner, mesh_get_Overlap_count, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cleaner, cleaner, mesh_get_Overlap, int, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cleaner, cleaner, mesh_get_FreeEdge_count, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cleaner, cleaner, mesh_get_FreeEdge, int, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cleaner, cleaner, mesh_get_Inter_count, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cleaner, cleaner, mesh_get_Inter, int, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cleaner, cleaner, mesh_get_NearTri_count, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cleaner, cleaner, mesh_get_NearTri, int, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cleaner, cleaner, mesh_get_PointFixable_count, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cleaner, cleaner, mesh_get_PointFixable_array, int, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cleaner, cleaner, mesh_get_Inter_1d_count, int*)
MGS_UNAVAILABLE_FUNCTION_WITH(cleaner, cleaner, mesh_get_Inter_1d, int, int*)
