// Sizes that small features of a face's boundary ask of the face's other
// edges: a long edge passing near a small hole, a fillet's short edges or a
// narrow slot must be split as finely as the face's mesh graded out from
// that feature, else the face's triangles between the two are slivers
// (the refinement leaves a face's boundary points as they are).
#ifndef MGS_CADSURF_FEATURE_GRADING_H
#define MGS_CADSURF_FEATURE_GRADING_H

#include <map>
#include <vector>

#include "cadsurf/cadsurf_run.h"

namespace mgs {
namespace cadsurf {

// For each edge, the points of the other edges of its faces whose
// neighbouring segments are shorter than `target` and close enough to ask
// the edge for less than its segments' lengths, with their segment length.
// Edges that no such point reaches are left out.
std::map<int, std::vector<graded_point>> feature_limits(
    const cad::description& d, const std::map<int, std::vector<int>>& faces_of_edges,
    const std::map<int, edge_points>& points, const vertex_table& vertices, double target,
    double gradation);

}  // namespace cadsurf
}  // namespace mgs

#endif
