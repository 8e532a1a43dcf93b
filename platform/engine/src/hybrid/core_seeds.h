// Points given to TetGen inside the core, under the inner surface's pairs of
// triangles that TetGen would otherwise join by a flat tetrahedron.
#ifndef MGS_HYBRID_CORE_SEEDS_H
#define MGS_HYBRID_CORE_SEEDS_H

#include <cstddef>
#include <vector>

namespace mgs {
namespace hybrid {

// Two triangles sharing an edge, nearly in one plane, that bend towards the
// core and whose other diagonal would be the Delaunay one leave TetGen a
// nearly flat tetrahedron on the core's boundary (their four corners), which
// it can neither split (the boundary is kept) nor improve: on an offset of a
// structured surface there is one under nearly every quadrangle, and TetGen
// spends minutes around them. A point under each such pair, at half the
// pair's size inside the core, takes the flat tetrahedron's place.
//
// `points` (3 each) and `triangles` (3 1-based indices each, turned out of
// the core) are TetGen's input; the first `inner` triangles are those looked
// at. Returns the points to add (3 each), each checked to lie well inside
// the core by a ray to the surface.
std::vector<double> lid_seeds(const std::vector<double>& points, const std::vector<int>& triangles,
                              std::size_t inner);

}  // namespace hybrid
}  // namespace mgs

#endif
