// The orientation of four points, decided exactly: a floating-point
// determinant is trusted only when it is far from zero, and recomputed
// without rounding otherwise. Used wherever a volume mesher or its proof
// must tell a thin positive tetrahedron from a flat or inverted one.
#ifndef MGS_CORE_EXACT_ORIENT_H
#define MGS_CORE_EXACT_ORIENT_H

namespace mgs {

// +1 when d lies on the side of the normal (b - a) x (c - a), -1 on the
// other side, 0 when the four points are coplanar. Each point is three
// doubles.
int orient3d(const double* a, const double* b, const double* c, const double* d) noexcept;

}  // namespace mgs

#endif
