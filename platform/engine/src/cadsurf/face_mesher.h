// The mesh of one CAD face, made in its (u, v) domain and judged in space.
#ifndef MGS_CADSURF_FACE_MESHER_H
#define MGS_CADSURF_FACE_MESHER_H

#include <vector>

#include "cadsurf/cadsurf_run.h"

namespace mgs {
namespace cadsurf {

// Triangulates face `id` inside its loops (`loops`: the boundary nodes of
// each loop in order, each node once), keeping the boundary nodes as they
// are so that neighbouring faces conform. Holes are the regions the loops
// nest an even number of times. Triangles are refined until, mapped through
// the surface, they meet the sizes, their smallest angle is reasonable,
// their normal follows the surface's within the angle and they stay within
// the chordal error; interior vertices are then smoothed, moved to open the
// smallest angles in space and merged where they crowd a pole, a fixed
// vertex or each other, the worst triangles' vertices last of all searched
// more finely, no triangle turning over in (u, v) or in space. New
// vertices are added to `vertices`. Polls `monitor`; throws run_interrupted
// on a stop and meshing_problem naming the face when its loops cross or
// enclose nothing.
face_mesh mesh_face(const cad::description& d, int id,
                    const std::vector<std::vector<boundary_node>>& loops, const sizing& sizes,
                    vertex_table& vertices, run_monitor& monitor);

}  // namespace cadsurf
}  // namespace mgs

#endif
