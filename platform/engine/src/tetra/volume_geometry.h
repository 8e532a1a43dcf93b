// Small geometry on the tetrahedral mesher's flat arrays: points by 1-based
// index, signed volumes, and faces keyed by their vertex set.
#ifndef MGS_TETRA_VOLUME_GEOMETRY_H
#define MGS_TETRA_VOLUME_GEOMETRY_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mgs {
namespace tetra {

using vec3 = std::array<double, 3>;

// Vertex v (1-based) of a 3-per-vertex coordinate array.
inline vec3 point(const std::vector<double>& xyz, int v) {
  const double* p = &xyz[3 * static_cast<std::size_t>(v - 1)];
  return {p[0], p[1], p[2]};
}

// Six times the signed volume of (a, b, c, d): positive when d lies on the
// side of the normal (b - a) x (c - a). Rounded: use orient3d for its sign.
inline double volume6(const vec3& a, const vec3& b, const vec3& c, const vec3& d) {
  const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
  const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
  const double wx = d[0] - a[0], wy = d[1] - a[1], wz = d[2] - a[2];
  return (uy * vz - uz * vy) * wx + (uz * vx - ux * vz) * wy + (ux * vy - uy * vx) * wz;
}

inline double distance(const vec3& a, const vec3& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// Face k of a positively oriented tetrahedron is the one opposite its
// vertex k, ordered so that its normal points out of the tetrahedron.
constexpr int tet_faces[4][3] = {{1, 2, 3}, {0, 3, 2}, {0, 1, 3}, {0, 2, 1}};

// A face by its vertex set, for hashing.
struct sorted_face {
  std::array<int, 3> v;
  explicit sorted_face(std::array<int, 3> f) : v(f) { std::sort(v.begin(), v.end()); }
  bool operator==(const sorted_face& o) const { return v == o.v; }
};
struct sorted_face_hash {
  std::size_t operator()(const sorted_face& f) const {
    std::uint64_t h = static_cast<std::uint32_t>(f.v[0]);
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(f.v[1]);
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(f.v[2]);
    return static_cast<std::size_t>(h);
  }
};

}  // namespace tetra
}  // namespace mgs

#endif
