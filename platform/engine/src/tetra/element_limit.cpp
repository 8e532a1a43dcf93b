#include "tetra/element_limit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/element_estimate.h"

namespace mgs {
namespace tetra {

int check_element_limit(const meshgems_tetra_session_t_& s, run_monitor& monitor) {
  const double max_size = s.params.get_real("max_size");
  if (!(max_size > 0)) return 0;  // sizes then follow the surface's own edges
  const surface_measure measure = measure_triangles(s.reference);
  double estimate = log10_tetrahedra(measure.volume, max_size);
  // A boundary that may change is refined to the same size.
  if (s.params.get_bool("boundary_may_change")) {
    estimate = std::max(estimate, log10_triangles(measure.area, max_size));
  }
  const double limit = static_cast<double>(s.params.get_int("max_elements"));
  if (estimate <= std::log10(limit)) return 0;
  const std::string reason = "these sizes would make " + about_count(estimate) +
                             " tetrahedra; raise max_size or max_elements (now " +
                             std::to_string(s.params.get_int("max_elements")) + ")";
  return fail(monitor.context(), code::bad_parameter, monitor.sender(), reason);
}

}  // namespace tetra
}  // namespace mgs
