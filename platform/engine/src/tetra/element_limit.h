// The tetrahedral mesher's check that its sizes ask for a mesh of bounded
// size: max_size on a part of volume V implies about V / (max_size^3 /
// (6 sqrt 2)) tetrahedra, and a run above max_elements is refused before
// TetGen starts, instead of growing without bound.
#ifndef MGS_TETRA_ELEMENT_LIMIT_H
#define MGS_TETRA_ELEMENT_LIMIT_H

#include "tetra/tetra_session.h"

namespace mgs {
namespace tetra {

// 0 when the estimate stays within max_elements; otherwise sends "these
// sizes would make about 4e18 tetrahedra; raise max_size or max_elements"
// and returns code::bad_parameter. Reads the session's reference surface.
int check_element_limit(const meshgems_tetra_session_t_& session, run_monitor& monitor);

}  // namespace tetra
}  // namespace mgs

#endif
