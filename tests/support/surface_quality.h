// Surfaces for the surface meshers' tests and benchmarks, read from and
// written to engine meshes through the engine's C functions, and a quality
// report comparing a result with its input.
#ifndef OSTREL_TESTS_SUPPORT_SURFACE_QUALITY_H
#define OSTREL_TESTS_SUPPORT_SURFACE_QUALITY_H

#include <string>
#include <vector>

struct meshgems_context_t_;
struct meshgems_mesh_t_;

namespace surface_test {

// A triangle surface with 0-based indices (the engine numbers from 1).
struct plain_surface {
  std::vector<double> xyz;  // 3 per vertex
  std::vector<int> vertex_required;
  std::vector<int> vertex_corner;
  std::vector<int> triangles;  // 3 per triangle
  std::vector<int> triangle_tag;
  std::vector<int> triangle_required;
  std::vector<int> edges;  // 2 per edge
  std::vector<int> edge_tag;
  std::vector<int> edge_required;
  std::vector<int> edge_ridge;

  int vertex_count() const { return static_cast<int>(xyz.size() / 3); }
  int triangle_count() const { return static_cast<int>(triangles.size() / 3); }
  int edge_count() const { return static_cast<int>(edges.size() / 2); }
};

// Reads a mesh through meshgems_mesh_get_*.
plain_surface read_surface(meshgems_mesh_t_* mesh);
// Makes a new mesh on the context and fills it through meshgems_mesh_set_*.
// The caller deletes it (meshgems_mesh_delete).
meshgems_mesh_t_* make_mesh(meshgems_context_t_* context, const plain_surface& surface);

// A torus (radii R = 1, r = 0.4) on an nu x nv grid, two triangles per cell.
// jitter (0..0.5) moves grid points inside their cell (which makes slivers
// without turning any triangle over); noise moves them along the normal by
// up to that fraction of r. Closed; tag 1 everywhere.
plain_surface noisy_torus(int nu, int nv, double jitter, double noise, unsigned seed);
// The cube [0,1]^3, n x n cells per face, each face its own tag (1..6),
// triangles split along alternating diagonals. Closed; its 12 edges are
// sharp and its 8 corners are corners.
plain_surface tagged_cube(int n);

struct quality_report {
  int triangles = 0;
  double min_quality = 0.0;  // worst shape quality, 4*sqrt(3)*area / sum of squared sides
  double mean_quality = 0.0;
  double min_angle = 0.0;  // smallest triangle angle, degrees
  double max_angle = 0.0;  // largest triangle angle, degrees
  double mean_edge_length = 0.0;
  // One-sided distance from the result to the input (sampled at vertices and
  // centroids), over the input's bounding box diagonal.
  double hausdorff = 0.0;
  // |volume(result) - volume(input)| / |volume(input)|; 0 unless both are closed.
  double volume_change = 0.0;
  bool closed = false;  // every edge of the result has exactly two triangles
  int inverted = 0;     // triangles facing against the input where they lie
  int tag_changes = 0;  // triangles whose tag is not that of the input where they lie
};

quality_report measure(const plain_surface& result, const plain_surface& input);
// One line of figures, for benchmark and test logs.
std::string describe(const quality_report& report);

}  // namespace surface_test

#endif
