// The index of a face's small features gives the same size at every point
// as comparing the point with each feature: it only skips the features too
// far away to ask for less, wherever the point is (among the features, in
// a gap between clusters, far outside them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "cadsurf/feature_index.h"

namespace {

using mgs::cadsurf::feature_index;
using mgs::cadsurf::graded_point;
using mgs::cadsurf::point3;

double scan(const std::vector<graded_point>& features, const point3& x, double h, double grow) {
  for (const graded_point& f : features) {
    const double a = f.xyz[0] - x[0], b = f.xyz[1] - x[1], c = f.xyz[2] - x[2];
    h = std::min(h, f.size + grow * std::sqrt(a * a + b * b + c * c));
  }
  return h;
}

TEST(cadsurf_feature_index, gives_the_sizes_of_a_scan_of_every_feature) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  const struct {
    const char* name;
    int count;
    point3 extent;   // the features lie in [0, extent]
    double largest;  // the target size
    double spread;   // queries within `spread` extents around the features
    double above;    // sizes asked up to this many times the target
  } cases[] = {
      {"few", 40, {10, 10, 1}, 5, 1, 1},  // looked through one by one
      {"along_a_long_seam", 6000, {1000, 0.5, 0.5}, 20, 1, 1},
      {"over_a_plate", 5000, {200, 100, 2}, 5, 1, 1},
      {"in_a_small_box", 3000, {1, 1, 1}, 100, 1, 1},  // the reach far beyond the extent
      {"far_from_a_cluster", 3000, {1, 1, 0.1}, 0.5, 500, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<graded_point> features;
    for (int i = 0; i < c.count; ++i)
      features.push_back(
          {{unit(random) * c.extent[0], unit(random) * c.extent[1], unit(random) * c.extent[2]},
           0.01 * c.largest + 0.5 * c.largest * unit(random)});
    const double grow = 0.3;
    const feature_index index(features, c.largest, grow);
    for (int q = 0; q < 2000; ++q) {
      // Points among the features and around them.
      point3 x{};
      for (int k = 0; k < 3; ++k)
        x[k] = ((2 * c.spread + 1) * unit(random) - c.spread) * c.extent[k];
      const double h = c.largest * (0.5 + c.above * unit(random));
      ASSERT_EQ(index.limit(x, h), scan(features, x, h, grow))
          << x[0] << ", " << x[1] << ", " << x[2];
    }
  }
}

}  // namespace
