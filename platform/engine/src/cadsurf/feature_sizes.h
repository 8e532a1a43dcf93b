// Sizes graded out from the small features of a face's boundary: the edge
// length wanted at a point is the smallest, over the boundary points whose
// edges are shorter than the target, of that length plus the gradation's
// growth over the distance to the point.
#ifndef MGS_CADSURF_FEATURE_SIZES_H
#define MGS_CADSURF_FEATURE_SIZES_H

#include <vector>

#include "cad/cad_description.h"

namespace mgs {
namespace cadsurf {

using cad::point3;

// A point of the face's boundary where the boundary's edges are shorter
// than the target: sizes inside the face grow from it by the gradation.
struct small_feature {
  point3 xyz{};
  double size = 0;
};

// The features in groups of neighbours, each with its box and its smallest
// size, so that a group too far to lower a size is passed over whole. The
// result is the one a pass over every feature gives, to the bit: a feature
// is passed over only when its size plus the growth to the point is
// plainly above the size found so far.
class feature_sizes {
 public:
  feature_sizes(std::vector<small_feature> features, double gradation);

  // The smallest of `h` and of every feature's size graded out to `xyz`.
  double lowest(double h, const point3& xyz) const;

 private:
  struct group {
    point3 lo{}, hi{};
    double smallest = 0;
    std::size_t begin = 0, end = 0;
  };
  std::vector<small_feature> features_;
  std::vector<group> groups_;
  double grow_ = 0;
};

}  // namespace cadsurf
}  // namespace mgs

#endif
