// The subdomains of the tetrahedral mesher's volume mesh: which tetrahedra
// lie on each side of a boundary triangle, how regions are numbered and
// seeded, and which are kept.
#ifndef MGS_TETRA_REGIONS_H
#define MGS_TETRA_REGIONS_H

#include <array>
#include <vector>

struct meshgems_mesh_t_;

namespace mgs {
namespace tetra {

struct settings;
struct volume_mesh;

// For every triangle of the volume mesh, the tetrahedra (0-based) on its two
// sides: [0] on the side of its normal, [1] on the other; -1 where there is
// none.
std::vector<std::array<int, 2>> triangle_sides(const volume_mesh& vol);

// True when the surface is one shell, every edge bordered by exactly two
// triangles and every triangle reached from every other across edges: such
// a surface encloses exactly one region, and TetGen need not number them.
bool encloses_one_region(const meshgems_mesh_t_& surface);

// Groups the tetrahedra by region value (raw_regions, one per tetrahedron,
// or empty for one region), numbers the regions (renumber: 1, 2, ... in the
// order of the first boundary triangle each touches; otherwise the values
// are the tags), drops the regions outside the main shell when the settings
// ask, and fills in the subdomains with a seed and a description each.
void finish_regions(volume_mesh& vol, const std::vector<double>& raw_regions, bool renumber,
                    const settings& st, const meshgems_mesh_t_& reference);

// Orients every tetrahedron positively (a flat one is left as it is).
void orient_tetrahedra(volume_mesh& vol);

}  // namespace tetra
}  // namespace mgs

#endif
