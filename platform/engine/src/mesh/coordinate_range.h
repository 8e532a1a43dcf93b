// The range of vertex coordinates the engine accepts. Every mesher squares
// and multiplies coordinates (lengths, areas, distance comparisons inside its
// search trees); beyond this magnitude the squares overflow to infinity and
// the comparisons turn into NaN, which stalls searches instead of failing.
#ifndef MGS_MESH_COORDINATE_RANGE_H
#define MGS_MESH_COORDINATE_RANGE_H

#include <cmath>
#include <cstdio>
#include <string>

namespace mgs {

// Largest accepted |coordinate|: its square, 1e300, is still a finite double.
constexpr double coordinate_limit = 1e150;

// False for NaN and infinities as well.
inline bool coordinate_in_range(double x) noexcept { return std::fabs(x) <= coordinate_limit; }

inline bool coordinates_in_range(const double* xyz) noexcept {
  return coordinate_in_range(xyz[0]) && coordinate_in_range(xyz[1]) && coordinate_in_range(xyz[2]);
}

// "vertex 7 has coordinate 1e+308, beyond the accepted magnitude 1e+150"
// (vertex 1-based), or the same with "a non-finite coordinate".
inline std::string coordinate_range_reason(long long vertex, const double* xyz) {
  for (int c = 0; c < 3; ++c) {
    if (coordinate_in_range(xyz[c])) continue;
    const std::string head = "vertex " + std::to_string(vertex) + " has ";
    if (!std::isfinite(xyz[c])) return head + "a non-finite coordinate";
    char value[32];
    (void)std::snprintf(value, sizeof value, "%g", xyz[c]);
    return head + "coordinate " + value + ", beyond the accepted magnitude 1e+150";
  }
  return {};
}

}  // namespace mgs

#endif
