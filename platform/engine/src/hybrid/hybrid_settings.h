// The hybrid mesher's parameters as one run reads them.
#ifndef MGS_HYBRID_HYBRID_SETTINGS_H
#define MGS_HYBRID_HYBRID_SETTINGS_H

#include <string>
#include <vector>

struct meshgems_hybrid_session_t_;

namespace mgs {
namespace hybrid {

struct settings {
  int verbosity = 1;
  int layers = 3;
  double first_height = 0;  // 0: a tenth of the surface's mean edge length
  double growth = 1.2;
  double total_height = 0;  // > 0: the layers' total thickness, which sets the growth
  bool outward = false;
  std::vector<int> excluded_tags;
  double collision_factor = 0.45;
  double min_layer_fraction = 0.1;
  double max_size = 0, gradation = 1.05;  // for the tetrahedra of the core
  bool verify = true;
};

// Throws std::invalid_argument, with a sentence for the user, when
// excluded_tags is not a list of integers.
settings read_settings(const meshgems_hybrid_session_t_& session);

}  // namespace hybrid
}  // namespace mgs

#endif
