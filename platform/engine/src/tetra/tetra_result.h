// What the tetrahedral mesher checks and says about a volume mesh before it
// takes it: the proof that it is sound, how far its worst tetrahedron is
// from the quality asked, and how many vertices the lent result will have.
#ifndef MGS_TETRA_TETRA_RESULT_H
#define MGS_TETRA_TETRA_RESULT_H

#include <string>
#include <vector>

struct meshgems_mesh_t_;

namespace mgs {
namespace tetra {

struct settings;
struct volume_mesh;

// "" when vol is a sound volume mesh of the reference surface: see
// proof::check. A Delaunay mesh of the boundary vertices is checked for its
// tetrahedra only.
std::string prove(const volume_mesh& vol, const meshgems_mesh_t_& reference, const settings& st);

// A warning when the worst tetrahedron is far outside the quality goals of
// the settings, saying how bad, where and what to do; "" otherwise.
std::string quality_warning(const volume_mesh& vol, const settings& st);

// The new index (1-based) of each vertex in the lent result, 0 for a vertex
// no element uses, which the result drops; entry 0 is unused. *used
// receives the number of vertices kept.
std::vector<int> kept_vertices(const volume_mesh& vol, int* used);

}  // namespace tetra
}  // namespace mgs

#endif
