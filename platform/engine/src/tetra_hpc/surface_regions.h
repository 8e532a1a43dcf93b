// The bounded regions of a closed triangle surface, each with the shells
// that bound it: several disjoint shells, shells nested in shells (a
// cavity's inside is a region of its own) and internal walls that two
// regions share.
#ifndef MGS_TETRA_HPC_SURFACE_REGIONS_H
#define MGS_TETRA_HPC_SURFACE_REGIONS_H

#include <string>
#include <vector>

struct meshgems_mesh_t_;

namespace mgs {
namespace tetra_hpc {

struct hxt_input;

// Fills the shells and regions of `in` (its vertices and triangles are the
// mesh's) and, per region, the first triangle side it touches: 2 * t + 0
// when the region lies in front of triangle t (0-based; the side its normal
// points to), 2 * t + 1 behind it. Regions come in the order of those keys,
// which is how the tetra mesher numbers its subdomains; `volume` receives
// the volume of each. Answers "" or, for a surface that cannot be cut into
// regions, the sentence saying why. The surface must have passed
// surface_check::find_fault.
std::string find_regions(const meshgems_mesh_t_& mesh, hxt_input& in, std::vector<long>& first_side,
                         std::vector<double>& volume);

}  // namespace tetra_hpc
}  // namespace mgs

#endif
