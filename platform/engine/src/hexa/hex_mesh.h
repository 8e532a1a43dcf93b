// The hexahedral mesher's working mesh and the measures it is judged by.
#ifndef MGS_HEXA_HEX_MESH_H
#define MGS_HEXA_HEX_MESH_H

#include <array>
#include <string>
#include <vector>

struct meshgems_mesh_t_;

namespace mgs {
namespace hexa {

using vec3 = std::array<double, 3>;

// A hexahedral mesh over boundary quadrangles. Vertex indices are 1-based;
// hexahedra follow the engine's numbering (1-2-3-4 one face, counter-
// clockwise seen from 5-6-7-8, vertex 5 joined to 1, ...), positive.
struct hex_mesh {
  std::vector<double> xyz;     // 3 per vertex
  std::vector<int> hexahedra;  // 8 per hexahedron
  std::vector<int> hexahedron_tags;
  std::vector<int> quadrangles;  // 4 per boundary quadrangle, turned outwards
  std::vector<int> quadrangle_tags;
  std::vector<int> quadrangle_parents;  // 1-based input triangle each is tagged from
  // 1-based input triangle each vertex was placed on; 0 off the boundary.
  std::vector<int> vertex_parents;

  int vertex_count() const { return static_cast<int>(xyz.size() / 3); }
  int hexahedron_count() const { return static_cast<int>(hexahedra.size() / 8); }
  vec3 point(int v) const {
    const double* p = &xyz[3 * static_cast<std::size_t>(v - 1)];
    return {p[0], p[1], p[2]};
  }
};

// The scaled Jacobian of a hexahedron: at each of its eight corners, the
// determinant of its three edges (in the order of the engine's numbering)
// divided by the product of their lengths, and the smallest of the eight.
// 1 for a cube, 0 for a flat corner, negative for an inverted one; no unit.
double scaled_jacobian(const double* const corners[8]) noexcept;
double scaled_jacobian(const hex_mesh& mesh, int hexahedron) noexcept;  // 0-based

// Worst and mean scaled Jacobian, and where the worst is.
struct quality_summary {
  double worst = 1;
  double mean = 1;
  int worst_at = 0;  // 0-based hexahedron
  int inverted = 0;  // hexahedra at or below 0
};
quality_summary summarise(const hex_mesh& mesh);

// "the first: hexahedron 12, near (x, y, z)": for messages.
std::string where(const hex_mesh& mesh, int hexahedron);
std::string number(double x);

// The input surface as the meshers read it (1-based triangles).
struct input_view {
  const double* xyz;
  int vertex_count;
  const int* triangles;
  const int* tags;
  int triangle_count;
};

}  // namespace hexa
}  // namespace mgs

#endif
