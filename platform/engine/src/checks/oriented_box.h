// A box along axes of its own, fitted to a set of triangles: for long thin
// triangles (the needles of a fanned polygon, the side of a finely divided
// cylinder) far tighter than the axis-aligned box, whose diagonal spans
// their length whatever way they lie.
#ifndef MGS_CHECKS_ORIENTED_BOX_H
#define MGS_CHECKS_ORIENTED_BOX_H

#include "core/geometry.h"

namespace mgs {
namespace checks {

// What a set of triangles' box is oriented by, summed so that a set's
// shape follows from its parts': the triangles' normals, turned alike
// (they add up to the direction in which a nearly flat set is thinnest),
// and the first and second moments of their corners (their spread across
// that direction).
struct shape_sums {
  geometry::vec3 normal{0, 0, 0};
  geometry::vec3 first{0, 0, 0};
  double second[6] = {0, 0, 0, 0, 0, 0};  // xx, xy, xz, yy, yz, zz
  double points = 0;

  void add(const geometry::triangle& t);
  void add(const shape_sums& other);
};

struct oriented_box {
  geometry::vec3 axis[3];  // unit, at right angles up to rounding
  double lo[3], hi[3];     // the range of each axis's dot product over the box

  // Axes from the sums: the first along the summed normal, the second along
  // the widest spread across it. Ranges are empty until extended.
  static oriented_box along(const shape_sums& sums);
  void extend(const geometry::vec3& p);
  void extend(const oriented_box& inner);  // by its eight corners
  // Grown by `margin` and by enough that rounding leaves nothing it held
  // outside.
  void grow(double margin);

  // One of either box's axes, or a cross product of one of each, separates
  // them with a margin that rounding cannot close: then no point of one lies
  // in the other. False says nothing.
  bool plainly_apart(const oriented_box& other) const;
};

}  // namespace checks
}  // namespace mgs

#endif
