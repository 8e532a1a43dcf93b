/*
 * Rates hexahedra by their scaled Jacobian and words the outcome for messages. One overload takes
 * eight corner pointers and does the arithmetic; the other looks the corners up in a mesh and
 * hands them on. The summary runs that second overload over the whole mesh and keeps the position
 * of the worst, which can then be turned into text.
 */
#include "hexa/hex_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mgs {
namespace hexa {
namespace {

// Each corner: the corner vertex, then the far ends of its three edges, so
// that a positive hexahedron gives a positive determinant at every corner.
constexpr int corners[8][4] = {{0, 1, 3, 4}, {1, 2, 0, 5}, {2, 3, 1, 6}, {3, 0, 2, 7},
                               {4, 7, 5, 0}, {5, 4, 6, 1}, {6, 5, 7, 2}, {7, 6, 4, 3}};

}  // namespace

double scaled_jacobian(const double* const p[8]) noexcept {
  double worst = 1;
  for (const auto& c : corners) {
    double e[3][3];
    double length = 1;
    for (int k = 0; k < 3; ++k) {
      for (int d = 0; d < 3; ++d) e[k][d] = p[c[k + 1]][d] - p[c[0]][d];
      length *= std::sqrt(e[k][0] * e[k][0] + e[k][1] * e[k][1] + e[k][2] * e[k][2]);
    }
    // Dividing by the lengths leaves only the angles: edges (2,0,0), (0,3,0), (0,0,4) give 24 / 24
    // = 1, so a long box scores as well as a cube.
    const double det = e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                       e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                       e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
    // A corner with a zero-length edge is flat.
    const double j = length > 0 ? det / length : 0;
    worst = std::min(worst, j);
  }
  return worst;
}

double scaled_jacobian(const hex_mesh& mesh, int hexahedron) noexcept {
  const double* p[8];
  for (int k = 0; k < 8; ++k)
    p[k] = &mesh.xyz[3 * static_cast<std::size_t>(mesh.hexahedra[8 * hexahedron + k] - 1)];
  return scaled_jacobian(p);
}

quality_summary summarise(const hex_mesh& mesh) {
  quality_summary s;
  const int n = mesh.hexahedron_count();
  // An empty mesh keeps the defaults, and the division by n below is never reached.
  if (n == 0) return s;
  double sum = 0;
  // Above the measure's maximum of 1, so the first hexahedron is always recorded, even among
  // perfect cubes.
  s.worst = 2;
  for (int h = 0; h < n; ++h) {
    const double j = scaled_jacobian(mesh, h);
    sum += j;
    if (j <= 0) ++s.inverted;
    if (j < s.worst) {
      s.worst = j;
      s.worst_at = h;
    }
  }
  s.mean = sum / n;
  return s;
}

std::string number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", x);
  return text;
}

std::string where(const hex_mesh& mesh, int hexahedron) {
  vec3 c{0, 0, 0};
  for (int k = 0; k < 8; ++k) {
    const vec3 p = mesh.point(mesh.hexahedra[8 * hexahedron + k]);
    for (int d = 0; d < 3; ++d) c[d] += p[d] / 8;
  }
  // The argument is 0-based, the printed number 1-based.
  return "hexahedron " + std::to_string(hexahedron + 1) + ", near (" + number(c[0]) + ", " +
         number(c[1]) + ", " + number(c[2]) + ")";
}

}  // namespace hexa
}  // namespace mgs
