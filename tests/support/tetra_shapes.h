// Closed triangle surfaces for the volume mesher tests and benchmarks, built
// in memory, and checks on the volume meshes made from them.
#ifndef OSTREL_TESTS_SUPPORT_TETRA_SHAPES_H
#define OSTREL_TESTS_SUPPORT_TETRA_SHAPES_H

#include <string>
#include <vector>

struct meshgems_context_t_;
struct meshgems_mesh_t_;

namespace ostrel_test {

// A triangle surface; vertex indices 1-based, normals pointing out of the
// volume each shell bounds.
struct surface {
  std::vector<double> xyz;
  std::vector<int> triangles;  // 3 per triangle
  std::vector<int> tags;       // 1 per triangle
  int vertex_count() const { return static_cast<int>(xyz.size() / 3); }
  int triangle_count() const { return static_cast<int>(tags.size()); }
};

// Axis-aligned box from lo to hi, n by n triangle pairs per side; side k
// (x-, x+, y-, y+, z-, z+) gets tag first_tag + k.
surface box_surface(const double lo[3], const double hi[3], int n, int first_tag);
// The same with n[axis] cells along each axis.
surface box_surface(const double lo[3], const double hi[3], const int n[3], int first_tag);
// Sphere of the given radius: an icosahedron subdivided `levels` times.
surface sphere_surface(double radius, int levels, int tag);
// A unit sphere (levels as above) with a narrow bump on top: vertices
// within about `width` radians of +z pushed out by up to `height`, so that
// the bump curves far more strongly than the sphere around it.
surface sphere_with_bump(double height, double width, int levels, int tag);
// Torus around the z axis: major radius R, minor radius r, nu x nv quads.
surface torus_surface(double R, double r, int nu, int nv, int tag);
// Appends b's vertices and triangles to a (b's indices shifted).
void append_surface(surface& a, const surface& b);

// The surface as an engine mesh on the context (vertices, triangles, tags).
meshgems_mesh_t_* make_engine_mesh(meshgems_context_t_* context, const surface& s);
// The surface as a TetGen .smesh file (1-based, one facet per triangle, with its tag).
bool write_smesh(const surface& s, const std::string& path);
// The surface as an MSH 2.2 ASCII file: its nodes, and its triangles as
// elements of type 2 with two tags (physical 1, elementary 1).
bool write_surface_msh2(const surface& s, const std::string& path);

// Checks on a tetrahedral mesh read through the engine's mesh functions.
struct volume_stats {
  int tetrahedra = 0;
  int vertices = 0;
  int triangles = 0;
  int non_positive = 0;     // tetrahedra with volume <= 0
  double min_dihedral = 0;  // degrees, over all tetrahedra
  double max_dihedral = 0;
  double max_radius_edge = 0;              // largest circumradius / shortest edge
  std::vector<int> radius_edge_histogram;  // counts for [1,1.5),[1.5,2),[2,3),[3,5),[5,inf)
  std::vector<int> shape_histogram;        // engine shape factor in 10 bins over [0,1]
};
volume_stats measure_volume(meshgems_mesh_t_* mesh);

}  // namespace ostrel_test

#endif
