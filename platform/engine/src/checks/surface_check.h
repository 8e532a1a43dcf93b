// Checks that a triangle surface can bound volumes before a volume mesher
// sees it: the meshers' own failures on such input are late, vague or
// unbounded in time, so every fault is named here first, with the indices a
// user needs to find it. Every volume mesher runs it; its judgement of how
// triangles meet is the surface cleaner's (checks/triangle_pairs.h).
#ifndef MGS_CHECKS_SURFACE_CHECK_H
#define MGS_CHECKS_SURFACE_CHECK_H

#include <array>
#include <functional>
#include <string>
#include <vector>

struct meshgems_mesh_t_;

namespace mgs {
namespace surface_check {

// The first fault found, as a sentence naming the elements involved
// (1-based, as the engine numbers them), or "" when the surface is sound.
// Checked in this order: an empty mesh, vertex indices out of range,
// coordinates that are not finite, degenerate triangles (corners on one
// line), duplicated triangles, two vertices at one point, free edges (an
// open surface), triangles folded onto each other along an edge, non-manifold
// edges, and triangles that cross, touch or overlap away from the corners and
// sides they share. All of these are decided exactly, without a tolerance.
// Several closed shells, nested shells and internal surfaces whose edges are
// shared by three or more triangles are sound as long as no region of space
// touches itself across an edge.
// `poll`, when given, is called every few thousand triangles and may throw
// to stop the check (a mesher passes one that throws run_interrupted).
std::string find_fault(const meshgems_mesh_t_& mesh, const std::function<void()>& poll = {});
// find_fault without its last and dearest check, for a caller that has
// already found every pair of triangles that crosses, touches or overlaps
// (crossing_triangles, or checks::meeting_pairs) and found none.
std::string find_fault_but_crossings(const meshgems_mesh_t_& mesh,
                                     const std::function<void()>& poll = {});

// Every pair of triangles (0-based, first < second) that cross, touch or
// overlap beyond the corners and sides they share, judged as find_fault
// judges them; degenerate triangles are left out. `poll` as for find_fault.
// \pre every vertex index of a triangle is in range.
std::vector<std::array<int, 2>> crossing_triangles(const meshgems_mesh_t_& mesh,
                                                   const std::function<void()>& poll = {});

// Component (0-based) of every triangle, triangles sharing an edge being in
// one component; *count receives the number of components.
std::vector<int> triangle_components(const meshgems_mesh_t_& mesh, int* count);

// True when p lies inside the closed surface made of the triangles whose
// index (0-based) is listed, by the parity of ray crossings (a ray that
// grazes a side, a corner or a plane is replaced by another).
bool point_inside(const meshgems_mesh_t_& mesh, const int* triangles, int count, const double p[3]);

}  // namespace surface_check
}  // namespace mgs

#endif
