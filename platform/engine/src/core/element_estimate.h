// How many elements the sizes asked of a mesher imply, so that a run whose
// sizes would take memory and time without bound is refused before it
// starts. Shared by the volume and surface meshers.
#ifndef MGS_CORE_ELEMENT_ESTIMATE_H
#define MGS_CORE_ELEMENT_ESTIMATE_H

#include <string>

struct meshgems_mesh_t_;

namespace mgs {

// Area (sum of triangle areas) and enclosed volume (|sum of the signed
// volumes of the tetrahedra from the origin to each triangle|, exact for a
// closed, consistently oriented surface) of a mesh's triangles, in the
// mesh's units squared and cubed.
struct surface_measure {
  double area = 0.0;
  double volume = 0.0;
};
surface_measure measure_triangles(const meshgems_mesh_t_& mesh);

// log10 of the number of regular tetrahedra of edge `size` that fill
// `volume` (a regular tetrahedron of edge h has volume h^3 / (6 sqrt 2)),
// and of equilateral triangles of edge `size` that cover `area` (area
// h^2 sqrt(3) / 4). Computed in logarithms: a size of 1e-300 must not
// underflow to a division by zero.
double log10_tetrahedra(double volume, double size);
double log10_triangles(double area, double size);

// "about 4e18" for a count given as its log10.
std::string about_count(double log10_count);

}  // namespace mgs

#endif
