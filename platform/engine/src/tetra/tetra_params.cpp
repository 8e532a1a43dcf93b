// The tetrahedral mesher's parameters: their table, and how a run reads them.
#include "tetra/tetra_session.h"
#include "tetra/tetra_settings.h"

#include <cstddef>

namespace mgs {
namespace tetra {
namespace {

// Holds one table row per tetrahedral mesher parameter, with its type, default as text, numeric
// bounds, choices and help text. The table is registered under "tetra" and also handed out by
// pointer, while read_settings looks values up in a session's params by the same names. A renamed
// row therefore needs the matching lookup string changed too.
const param_spec specs[] = {
    {"verbosity", param_type::integer, "1", 0, 10, nullptr,
     "0: errors only; 1: a summary of each step; 2: TetGen's statistics; 3 and more: TetGen's "
     "trace"},
    {"min_size", param_type::real, "0", 0, unbounded, nullptr,
     "smallest edge length wanted inside the volume; 0: no bound"},
    {"max_size", param_type::real, "0", 0, unbounded, nullptr,
     "largest edge length wanted inside the volume; 0: no bound"},
    {"max_elements", param_type::integer, "200000000", 1, 1e18, nullptr,
     "largest number of tetrahedra the sizes may ask for; a run whose max_size would make more "
     "is refused before it starts"},
    {"gradation", param_type::real, "1.05", 1, 10, nullptr,
     "largest ratio between the sizes of neighbouring elements, when a size is set"},
    {"radius_edge_ratio", param_type::real, "1.5", 1, 100, nullptr,
     "quality goal: largest ratio of circumradius to shortest edge of a tetrahedron"},
    {"min_dihedral_angle", param_type::real, "10", 0, 20, nullptr,
     "quality goal: smallest dihedral angle of a tetrahedron, in degrees"},
    {"optimisation_level", param_type::integer, "3", 0, 10, nullptr,
     "effort spent improving the mesh after vertex insertion; 0: none"},
    {"components", param_type::choice, "all", 0, 0, "all|main",
     "all: mesh every region the surface encloses; main: only the regions inside the main shell "
     "(the one with the largest extent)"},
    {"boundary_may_change", param_type::boolean, "no", 0, 0, nullptr,
     "yes: vertices may be added on the boundary (the result's boundary then refines the input); "
     "no: the result's boundary is exactly the input surface"},
    {"verify_result", param_type::boolean, "yes", 0, 0, nullptr,
     "yes: prove each result before it is handed out (positive, conforming, boundary kept, "
     "volumes adding up) and fail the run when it is wrong; no: skip the proof, for the last "
     "few percent of speed"},
};

// Must stay below specs: objects at namespace scope in one source file are initialised in order of
// definition, so the table is ready when this constructor receives it.
const parameter_registrar registrar("tetra", specs, sizeof specs / sizeof specs[0]);

}  // namespace

// Takes a snapshot: a parameter changed later does not reach a settings value already returned.
// max_elements is in the table but has no field in settings.
settings read_settings(const meshgems_tetra_session_t_& s) {
  settings r{};
  r.verbosity = static_cast<int>(s.params.get_int("verbosity"));
  r.min_size = s.params.get_real("min_size");
  // With min_size and max_size both 0, their defaults, settings::sizing() is false.
  r.max_size = s.params.get_real("max_size");
  r.gradation = s.params.get_real("gradation");
  r.ratio = s.params.get_real("radius_edge_ratio");
  r.dihedral = s.params.get_real("min_dihedral_angle");
  r.optimisation_level = static_cast<int>(s.params.get_int("optimisation_level"));
  r.main_only = s.params.get_text("components") == "main";
  // Inverted on purpose: the default "no" gives keep_boundary = true, which prove() turns back
  // into boundary_may_change = false.
  r.keep_boundary = !s.params.get_bool("boundary_may_change");
  r.verify = s.params.get_bool("verify_result");
  return r;
}

// Returns the static table itself, so the caller must not free it; count is written
// unconditionally and must not be null.
const param_spec* parameter_specs(std::size_t* count) {
  *count = sizeof specs / sizeof specs[0];
  return specs;
}

}  // namespace tetra
}  // namespace mgs
