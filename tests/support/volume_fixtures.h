// Closed surfaces that a volume mesher must handle, or must refuse, each with
// what a correct volume mesh of it holds: several shells, linked shells,
// nested shells, an internal wall, a thin plate, and two overlapping cubes.
// Built in code; make_engine_mesh (tetra_shapes.h) turns one into an engine
// mesh.
#ifndef OSTREL_TESTS_SUPPORT_VOLUME_FIXTURES_H
#define OSTREL_TESTS_SUPPORT_VOLUME_FIXTURES_H

#include <string>
#include <vector>

#include "support/tetra_shapes.h"

namespace ostrel_test {

// A surface and what its volume mesh must have.
struct volume_fixture {
  std::string name;  // for test traces and benchmark labels
  surface shape;
  int subdomains = 0;  // regions the surface encloses
  // Total volume of those regions, as the divergence theorem gives it for
  // the triangles themselves (not for the smooth shape they approximate).
  double enclosed_volume = 0;
};

// Two unit cubes one unit apart, as one surface: two shells, two subdomains.
volume_fixture two_disjoint_cubes();
// Two tori linked like chain links (major radius 1, minor 0.25, each through
// the other's hole), 4,608 triangles, both oriented outward.
volume_fixture interlinked_tori();
// A unit cube around a sphere whose triangles face into the sphere's centre
// (the cube's solid seen from inside the cavity): the sphere is meshed as a
// second subdomain, as tetra meshes every region a surface encloses.
volume_fixture shell_inside_shell();
// A 2 x 1 x 1 box split at x = 1 by a wall: two subdomains touching through
// an internal surface whose rim edges have three triangles each.
volume_fixture box_with_internal_wall();
// A 1 x 1 x 0.01 plate.
volume_fixture thin_slab();
// All of the above.
std::vector<volume_fixture> sound_volume_fixtures();

// Two unit cubes, the second shifted by (0.5, 0.5, 0.5), written as one
// 24-triangle surface whose shells cross each other: to be refused.
surface overlapping_cubes();

// Merges vertices at identical positions and then removes both copies of
// every triangle that appears twice with opposite orientations except one,
// so that two shells touching along a face share it as an internal wall.
void weld(surface& s);

}  // namespace ostrel_test

#endif
