// Points along the CAD edges, made once per edge so that every face using an
// edge meets its neighbours at the same vertices.
#ifndef MGS_CADSURF_EDGE_DISCRETISATION_H
#define MGS_CADSURF_EDGE_DISCRETISATION_H

#include "cadsurf/cadsurf_run.h"

namespace mgs {
namespace cadsurf {

// Splits edge `id` by its 3D arc length so that each piece is no longer than
// the local size: the target, the edge and space size callbacks, the radius
// of curvature times the angle, the length whose chord stays within the
// chordal error, with the gradation applied along the edge. The ends are the
// mesh vertices of the edge's CAD vertices (`vertex_of`); interior points
// are added to `vertices`. A degenerate edge gets `degenerate_pieces` pieces,
// all on its one vertex.
edge_points discretise_edge(const cad::description& d, int id, const sizing& sizes,
                            const std::map<int, int>& vertex_of, int degenerate_pieces,
                            vertex_table& vertices);

// The diagonal of the box around the vertices and sampled edges.
double description_diagonal(const cad::description& d);

}  // namespace cadsurf
}  // namespace mgs

#endif
