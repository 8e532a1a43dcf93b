// How far the volume reaches from each surface vertex: the distance a ray
// from the vertex travels before it meets the surface again. It bounds the
// thickness of the layers grown there, so that layers from facing walls do
// not meet.
#ifndef MGS_HYBRID_RAY_REACH_H
#define MGS_HYBRID_RAY_REACH_H

#include <vector>

namespace mgs {
namespace hybrid {

// For every vertex v (1-based, entry v - 1), the distance along the unit
// direction directions[v - 1] (3 per vertex) from the vertex to the first
// triangle not incident to it; +infinity when the ray leaves without
// meeting one, or for a vertex no triangle uses. Triangles are 3 1-based
// vertex indices each. Rounded arithmetic: an estimate, not a decision.
std::vector<double> ray_reach(const std::vector<double>& xyz, const std::vector<int>& triangles,
                              const std::vector<double>& directions);

// The same from free points (3 coordinates each) along unit directions (3
// each), every triangle counting.
std::vector<double> ray_reach_from(const std::vector<double>& origins,
                                   const std::vector<double>& directions,
                                   const std::vector<double>& xyz,
                                   const std::vector<int>& triangles);

}  // namespace hybrid
}  // namespace mgs

#endif
