// The subdivision method: a tetrahedral mesh of the surface by the engine's
// tetrahedral mesher, each tetrahedron then split into four hexahedra (one
// per corner, through its edge midpoints, face centres and centre). Every
// such hexahedron is the affine image of a convex one, so the result is
// always valid, though of modest quality: the fallback where the grid
// method cannot fit.
#ifndef MGS_HEXA_SUBDIVIDE_METHOD_H
#define MGS_HEXA_SUBDIVIDE_METHOD_H

#include <string>

#include "hexa/hex_mesh.h"

struct meshgems_context_t_;
struct meshgems_mesh_t_;

namespace mgs {
class run_monitor;
namespace hexa {

// Throws method_failure (the tetrahedral run failed; its messages are on
// the context) or run_interrupted.
hex_mesh subdivide_mesh(meshgems_context_t_* context, const meshgems_mesh_t_& surface,
                        double max_size, run_monitor& monitor, std::string& report);

}  // namespace hexa
}  // namespace mgs

#endif
