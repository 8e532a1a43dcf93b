// The orientation of four points given as plain coordinate arrays, decided
// exactly by the geometry module's predicate (core/geometry.h): used wherever
// a volume mesher or its proof must tell a thin positive tetrahedron from a
// flat or inverted one, so they judge as the surface checks do.
#ifndef MGS_CORE_EXACT_ORIENT_H
#define MGS_CORE_EXACT_ORIENT_H

namespace mgs {

// +1 when d lies on the side of the normal (b - a) x (c - a), -1 on the
// other side, 0 when the four points are coplanar. Each point is three
// doubles.
int orient3d(const double* a, const double* b, const double* c, const double* d) noexcept;

}  // namespace mgs

#endif
