// Where a graded grid needs small cells, and the grid planes that give
// them: sizes asked for by the surface's curvature and by how thin the
// solid (or the gap beside it) is, spread with a bounded growth.
#ifndef MGS_HEXA_GRID_SIZING_H
#define MGS_HEXA_GRID_SIZING_H

#include <cstddef>
#include <vector>

#include "hexa/hex_mesh.h"

namespace mgs {
class run_monitor;
namespace hexa {

class surface_index;

// The cell edges asked for at a point of the surface, along each axis
// (infinite where nothing is asked).
struct size_target {
  vec3 at{0, 0, 0};
  vec3 size{0, 0, 0};
};

// One target per input vertex that asks for anything: a cell turns the
// surface by a quarter of a radian at most, along every axis (edges
// sharper than `feature_angle` degrees are features, snapped to, not
// curvature); and three cells fit across the solid and across a gap of
// the outside between two of its walls, along the axes that the crossing
// runs along (a plate is thin across, not along). Polls the monitor as it
// goes; throws run_interrupted on a stop.
std::vector<size_target> surface_size_targets(const input_view& input, const surface_index& surface,
                                              double feature_angle, run_monitor& monitor);

// The grid planes along `axis` (0, 1, 2) covering [lo, hi] with a margin:
// each cell at most the smallest of `base` and, over the targets, the
// target's size (kept within [finest, base]) plus (growth - 1) times the
// distance to it along the axis, so that neighbouring cells differ by
// about `growth` at most. `shift` (a fraction of a cell) moves the planes
// off where they would line up with the surface. Increasing coordinates;
// stops after `most` planes, which the caller treats as too many.
std::vector<double> graded_planes(const std::vector<size_target>& targets, int axis, double lo,
                                  double hi, double base, double finest, double growth,
                                  double shift, std::size_t most);

}  // namespace hexa
}  // namespace mgs

#endif
