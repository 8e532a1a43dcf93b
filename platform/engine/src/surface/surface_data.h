// The surface a mesher works on, as plain arrays: the private copy a session
// takes of its input mesh, and the result it builds. Indices are 0-based here;
// the engine's 1-based numbering is converted where meshes are read and built.
#ifndef MGS_SURFACE_SURFACE_DATA_H
#define MGS_SURFACE_SURFACE_DATA_H

#include <string>
#include <vector>

struct meshgems_mesh_t_;

namespace mgs {
class run_monitor;
namespace surface {

struct surface_data {
  // Vertices: 3 coordinates each, then one value per vertex.
  std::vector<double> xyz;
  std::vector<int> vertex_tag;
  std::vector<int> vertex_required;
  std::vector<int> vertex_corner;
  // Triangles: 3 vertex indices each (0-based; -1 when the input left one unset).
  std::vector<int> triangles;
  std::vector<int> triangle_tag;
  std::vector<int> triangle_required;
  // Edges given with the surface: 2 vertex indices each.
  std::vector<int> edges;
  std::vector<int> edge_tag;
  std::vector<int> edge_required;
  std::vector<int> edge_ridge;
  int quadrangle_count = 0;  // quadrangles are not meshed; only counted to warn

  int vertex_count() const { return static_cast<int>(vertex_tag.size()); }
  int triangle_count() const { return static_cast<int>(triangle_tag.size()); }
  int edge_count() const { return static_cast<int>(edge_tag.size()); }
};

// Copies what the meshers use out of an engine mesh.
surface_data copy_surface(const meshgems_mesh_t_& mesh);

// Fills an empty engine mesh with the surface (vertices, triangles, edges,
// with their tags and properties).
void fill_mesh(meshgems_mesh_t_& mesh, const surface_data& surface);

// Why a mesher cannot work on the surface, or "" when it can. Checks what
// needs no topology: empty input, missing triangles, coordinates that are not
// numbers, indices out of range, triangles using a vertex twice, and edges
// that are shared by more than two triangles or run twice the same way.
// Polls `monitor`, when given, as it goes (throws run_interrupted on a stop).
std::string find_input_problem(const surface_data& surface, run_monitor* monitor = nullptr);

// Length of the diagonal of the surface's bounding box.
double bounding_box_diagonal(const surface_data& surface);

}  // namespace surface
}  // namespace mgs

#endif
