// Element quality measures, computed from vertex positions. Every measure is
// normalised so that the ideal element scores exactly 1; docs/quality.md
// gives the definitions. Positions are three doubles (x, y, z) each, in the
// mesh's length unit; the measures themselves have no unit.
#ifndef MGS_MESH_QUALITY_H
#define MGS_MESH_QUALITY_H

namespace mgs {
namespace quality {

// What a degenerate element (zero area or volume, coincident or folded
// corners) scores as aspect ratio: large and finite, never inf or NaN. Its
// inverse aspect ratio and shape factor are 0.
constexpr double degenerate_aspect_ratio = 1e30;

using point = const double*;

double triangle_aspect_ratio(const point p[3]) noexcept;
double quadrangle_aspect_ratio(const point p[4]) noexcept;
double tetrahedron_aspect_ratio(const point p[4]) noexcept;
double hexahedron_aspect_ratio(const point p[8]) noexcept;

double tetrahedron_shape_factor(const point p[4]) noexcept;
double hexahedron_shape_factor(const point p[8]) noexcept;
double pyramid_shape_factor(const point p[5]) noexcept;
double prism_shape_factor(const point p[6]) noexcept;

// 1 / aspect ratio, and 0 for a degenerate element.
inline double inverse(double aspect_ratio) noexcept {
  return aspect_ratio >= degenerate_aspect_ratio ? 0.0 : 1.0 / aspect_ratio;
}

}  // namespace quality
}  // namespace mgs

#endif
