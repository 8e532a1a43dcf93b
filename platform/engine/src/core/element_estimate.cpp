/*
 * Sums area and signed volume over a mesh's triangles, turns such a measure and an element size
 * into the log10 of an element count, and words that count for a message. The count stays a
 * logarithm until the text is made, so huge values do not overflow.
 */
#include "core/element_estimate.h"

#include <cmath>
#include <cstdio>

#include "core/mesh_store.h"

namespace mgs {

surface_measure measure_triangles(const meshgems_mesh_t_& mesh) {
  surface_measure m;
  const auto& xyz = mesh.vertices.xyz;
  const auto& tv = mesh.triangles.vertices;
  const std::size_t vertex_count = xyz.size() / 3;
  double volume6 = 0.0;
  for (std::size_t t = 0; t + 2 < tv.size(); t += 3) {
    const int a = tv[t], b = tv[t + 1], c = tv[t + 2];
    // Vertex numbers start at 1. Testing the sign first matters: a negative number cast to size_t
    // would become huge. A triangle with a bad number adds nothing to either sum.
    if (a < 1 || b < 1 || c < 1) continue;
    if (static_cast<std::size_t>(a) > vertex_count || static_cast<std::size_t>(b) > vertex_count ||
        static_cast<std::size_t>(c) > vertex_count) {
      continue;
    }
    const double* p = &xyz[3 * static_cast<std::size_t>(a - 1)];
    const double* q = &xyz[3 * static_cast<std::size_t>(b - 1)];
    const double* r = &xyz[3 * static_cast<std::size_t>(c - 1)];
    const double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const double v[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                         u[0] * v[1] - u[1] * v[0]};
    m.area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Adds p . (q x r), six times the signed volume of the tetrahedron from the origin; parts
    // outside a closed surface cancel.
    volume6 += p[0] * (q[1] * r[2] - q[2] * r[1]) + p[1] * (q[2] * r[0] - q[0] * r[2]) +
               p[2] * (q[0] * r[1] - q[1] * r[0]);
  }
  m.volume = std::fabs(volume6) / 6.0;
  return m;
}

double log10_tetrahedra(double volume, double size) {
  // The negated tests also catch NaN.
  if (!(volume > 0) || !(size > 0)) return -HUGE_VAL;
  // Volume 1 and size 0.1 give 0 + 3 + 0.93 = 3.93, about 8485 tetrahedra.
  return std::log10(volume) - 3.0 * std::log10(size) + std::log10(6.0 * std::sqrt(2.0));
}

double log10_triangles(double area, double size) {
  if (!(area > 0) || !(size > 0)) return -HUGE_VAL;
  return std::log10(area) - 2.0 * std::log10(size) + std::log10(4.0 / std::sqrt(3.0));
}

std::string about_count(double log10_count) {
  if (!std::isfinite(log10_count)) return "about 0";
  double exponent = std::floor(log10_count);
  double mantissa = std::round(std::pow(10.0, log10_count - exponent));
  // A log of 6.98 gives mantissa 9.55, rounded to 10, so it is carried to 1e7.
  if (mantissa >= 10) {
    mantissa = 1;
    exponent += 1;
  }
  char text[64];
  if (exponent < 6) {
    (void)std::snprintf(text, sizeof text, "about %.0f", std::pow(10.0, log10_count));
  } else {
    (void)std::snprintf(text, sizeof text, "about %.0fe%.0f", mantissa, exponent);
  }
  return text;
}

}  // namespace mgs
