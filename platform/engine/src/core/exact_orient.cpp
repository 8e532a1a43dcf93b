/*
 * Adapts plain coordinate arrays to the geometry module's orientation predicate, reading three
 * doubles through each pointer, so none may be null.
 */
#include "core/exact_orient.h"

#include "core/geometry.h"

namespace mgs {

int orient3d(const double* a, const double* b, const double* c, const double* d) noexcept {
  using geometry::vec3;
  return geometry::orientation(vec3{a[0], a[1], a[2]}, vec3{b[0], b[1], b[2]},
                               vec3{c[0], c[1], c[2]}, vec3{d[0], d[1], d[2]});
}

}  // namespace mgs
