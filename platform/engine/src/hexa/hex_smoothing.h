// Guarded smoothing of a hexahedral mesh: a vertex moves only where the
// worst scaled Jacobian of the hexahedra around it does not drop, so
// smoothing never inverts what was valid; around hexahedra still poor or
// inverted it searches for the position that raises that worst value most
// (a local untangler).
#ifndef MGS_HEXA_HEX_SMOOTHING_H
#define MGS_HEXA_HEX_SMOOTHING_H

#include <vector>

#include "hexa/hex_mesh.h"

namespace mgs {
class run_monitor;
namespace hexa {

class surface_index;

// What may move how, per vertex (0-based): `fixed` vertices stay (sharp
// edges and corners); `on_surface` vertices are put back on the surface
// after each move, their parents updated. With `fewer_inverted_first`, a
// move never adds an inverted hexahedron around its vertex, even when it
// raises the worst there, and the search also tries finer steps. Polls the monitor every round;
// throws run_interrupted on a stop.
void smooth(hex_mesh& mesh, const std::vector<char>& fixed, const std::vector<char>& on_surface,
            const surface_index& surface, int iterations, run_monitor& monitor,
            bool fewer_inverted_first);

}  // namespace hexa
}  // namespace mgs

#endif
