#include "cadsurf/feature_sizes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "cadsurf/face_improvement.h"

namespace mgs {
namespace cadsurf {
namespace {

// Features per group: few enough that a group near the point costs little,
// enough that the groups' tests cost less than the features'.
constexpr std::size_t group_size = 16;

// A group is passed over when its bound exceeds the size so far by this
// share: far more than the rounding of a distance and a sum, so that no
// feature that could still lower the size is passed over.
constexpr double margin = 1e-9;

}  // namespace

feature_sizes::feature_sizes(std::vector<small_feature> features, double gradation)
    : features_(std::move(features)), grow_(gradation - 1) {
  // Halves at the median along the longest side of the box, down to groups
  // of at most group_size.
  std::vector<std::pair<std::size_t, std::size_t>> ranges{{0, features_.size()}};
  while (!ranges.empty()) {
    const auto [begin, end] = ranges.back();
    ranges.pop_back();
    if (begin == end) continue;
    group g;
    g.lo = g.hi = features_[begin].xyz;
    g.smallest = features_[begin].size;
    for (std::size_t k = begin; k < end; ++k)
      for (int c = 0; c < 3; ++c) {
        g.lo[c] = std::min(g.lo[c], features_[k].xyz[c]);
        g.hi[c] = std::max(g.hi[c], features_[k].xyz[c]);
      }
    if (end - begin > group_size) {
      int axis = 0;
      for (int c = 1; c < 3; ++c)
        if (g.hi[c] - g.lo[c] > g.hi[axis] - g.lo[axis]) axis = c;
      const std::size_t middle = begin + (end - begin) / 2;
      std::nth_element(features_.begin() + static_cast<std::ptrdiff_t>(begin),
                       features_.begin() + static_cast<std::ptrdiff_t>(middle),
                       features_.begin() + static_cast<std::ptrdiff_t>(end),
                       [axis](const small_feature& a, const small_feature& b) {
                         return a.xyz[axis] < b.xyz[axis];
                       });
      ranges.emplace_back(begin, middle);
      ranges.emplace_back(middle, end);
      continue;
    }
    for (std::size_t k = begin; k < end; ++k) g.smallest = std::min(g.smallest, features_[k].size);
    g.begin = begin;
    g.end = end;
    groups_.push_back(g);
  }
}

double feature_sizes::lowest(double h, const point3& xyz) const {
  // Every feature of a group gives at least the group's smallest size plus
  // the growth over the distance to its box (the gradation is at least 1).
  // A feature no smaller than the size so far cannot lower it either: the
  // result is the smallest over all features, in whatever order they come.
  for (const group& g : groups_) {
    double squared = 0;
    for (int c = 0; c < 3; ++c) {
      const double gap = std::max({g.lo[c] - xyz[c], 0.0, xyz[c] - g.hi[c]});
      squared += gap * gap;
    }
    if (g.smallest + grow_ * std::sqrt(squared) > h * (1 + margin)) continue;
    for (std::size_t k = g.begin; k < g.end; ++k) {
      const small_feature& f = features_[k];
      if (f.size < h) h = std::min(h, f.size + grow_ * distance(f.xyz, xyz));
    }
  }
  return h;
}

}  // namespace cadsurf
}  // namespace mgs
