// The hybrid mesher's parameters: their table, and how a run reads them.
#include "hybrid/hybrid_session.h"
#include "hybrid/hybrid_settings.h"

#include <cstddef>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace mgs {
namespace hybrid {
namespace {

// Each row gives a parameter's name, type, default as text, lower and upper limit, choices and
// help. The defaults match the initialisers in settings, and read_settings looks the names up as
// strings, so a change to either must be made in both places. Some limits protect the run: heights
// divides by layers and takes the last fraction, so it needs at least 1, and gradation below 1
// would give point_sizes a negative step.
const param_spec specs[] = {
    {"verbosity", param_type::integer, "1", 0, 10, nullptr,
     "0: errors only; 1: a summary of the layers and the core; 2 and more: TetGen's statistics"},
    {"layers", param_type::integer, "3", 1, 100, nullptr, "number of prism layers"},
    {"first_height", param_type::real, "0", 0, unbounded, nullptr,
     "height of the layer on the surface; 0: a tenth of the surface's mean edge length"},
    {"growth", param_type::real, "1.2", 0.5, 10, nullptr,
     "ratio of the heights of two successive layers"},
    {"total_height", param_type::real, "0", 0, unbounded, nullptr,
     "total thickness of the layers, in place of growth (with first_height 0 the layers are "
     "equal); 0: set by first_height and growth"},
    {"direction", param_type::choice, "inward", 0, 0, "inward|outward",
     "inward: layers grow into the volume the surface encloses; outward: from the shells inside "
     "another shell into the space around them"},
    {"excluded_tags", param_type::text, "", 0, 0, nullptr,
     "comma-separated tags of surface triangles that get no layers; where they meet triangles "
     "with layers, each layer ends in a pyramid"},
    {"collision_factor", param_type::real, "0.45", 0.125, 0.875, nullptr,
     "largest share of the distance to the opposite surface that the layers may fill"},
    {"min_layer_fraction", param_type::real, "0.1", 0, 1, nullptr,
     "a warning names the vertices where the layers had to shrink below this share of the "
     "thickness asked"},
    {"max_size", param_type::real, "0", 0, unbounded, nullptr,
     "largest edge length wanted among the tetrahedra of the core; 0: no bound"},
    {"gradation", param_type::real, "1.05", 1, 10, nullptr,
     "largest ratio between the sizes of neighbouring tetrahedra, when max_size is set"},
    {"verify_result", param_type::boolean, "yes", 0, 0, nullptr,
     "yes: prove the result before it is handed out (positive, conforming, boundary kept, "
     "volumes adding up) and fail the run when it is wrong; no: skip the proof"},
};

// Registration happens during static initialisation; specs must stay above this object so that it
// is initialised first.
const parameter_registrar registrar("hybrid", specs, sizeof specs / sizeof specs[0]);

// Cuts the text at commas and keeps order and duplicates, which do no harm since run only searches
// the list. "3, 7" gives 3 and 7, and an empty text gives no tags; "3,,7" and "3 ,7" throw.
std::vector<int> tag_list(const std::string& text) {
  std::vector<int> tags;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(',', at);
    // The last item has no comma after it and runs to the end of the text.
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(at, end - at);
    char* rest = nullptr;
    const long tag = std::strtol(item.c_str(), &rest, 10);
    // An empty item leaves rest at the terminator, just as a full number does, so only the search
    // for a non-space character catches it. The test on rest catches trailing characters, as in
    // "4x".
    if (item.find_first_not_of(' ') == std::string::npos || *rest != '\0')
      throw std::invalid_argument("excluded_tags takes comma-separated integers, not \"" + text +
                                  "\"");
    tags.push_back(static_cast<int>(tag));
    // Steps over the comma; after the last item this passes the text's size and ends the loop.
    at = end + 1;
  }
  return tags;
}

}  // namespace

// Makes no range checks of its own. An exception from tag_list passes through to compute_mesh,
// which reports it as a bad parameter before it looks at the surface.
settings read_settings(const meshgems_hybrid_session_t_& s) {
  settings r;
  r.verbosity = static_cast<int>(s.params.get_int("verbosity"));
  r.layers = static_cast<int>(s.params.get_int("layers"));
  r.first_height = s.params.get_real("first_height");
  r.growth = s.params.get_real("growth");
  r.total_height = s.params.get_real("total_height");
  r.outward = s.params.get_text("direction") == "outward";
  r.excluded_tags = tag_list(s.params.get_text("excluded_tags"));
  r.collision_factor = s.params.get_real("collision_factor");
  r.min_layer_fraction = s.params.get_real("min_layer_fraction");
  r.max_size = s.params.get_real("max_size");
  r.gradation = s.params.get_real("gradation");
  r.verify = s.params.get_bool("verify_result");
  return r;
}

// The table is static, so the caller must not free it.
const param_spec* parameter_specs(std::size_t* count) {
  *count = sizeof specs / sizeof specs[0];
  return specs;
}

}  // namespace hybrid
}  // namespace mgs
