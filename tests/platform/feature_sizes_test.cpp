// The grouped search of the sizes graded out from a face's small features
// against a pass over every feature: the same size to the bit, for sparse
// and crowded features, points near and far, and every gradation.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "cadsurf/face_improvement.h"
#include "cadsurf/feature_sizes.h"

namespace {

using mgs::cadsurf::feature_sizes;
using mgs::cadsurf::point3;
using mgs::cadsurf::small_feature;

double every_feature(const std::vector<small_feature>& features, double gradation, double h,
                     const point3& xyz) {
  const double grow = gradation - 1;
  for (const small_feature& f : features)
    if (f.size < h) h = std::min(h, f.size + grow * mgs::cadsurf::distance(f.xyz, xyz));
  return h;
}

std::uint64_t bits(double x) {
  std::uint64_t b = 0;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

TEST(FeatureSizes, GivesThePassOverEveryFeatureToTheBit) {
  struct layout {
    const char* name;
    int count;
    double spread;  // of the features' positions
    double sizes;   // largest feature size, the smallest is a tenth of it
  };
  const layout layouts[] = {{"none", 0, 1, 1},         {"one", 1, 1, 1},
                            {"a few", 7, 10, 0.5},     {"one group and one more", 17, 10, 0.9},
                            {"crowded", 600, 0.01, 1}, {"spread", 2000, 100, 0.8}};
  std::mt19937_64 random(7);
  for (const layout& l : layouts)
    for (const double gradation : {1.0, 1.05, 1.3, 3.0}) {
      std::uniform_real_distribution<double> position(-l.spread, l.spread);
      std::uniform_real_distribution<double> size(0.1 * l.sizes, l.sizes);
      std::vector<small_feature> features(static_cast<std::size_t>(l.count));
      for (small_feature& f : features) {
        f.xyz = {position(random), position(random), position(random)};
        f.size = size(random);
      }
      // Features on one point, and one on a corner of the others' box.
      if (l.count > 2) {
        features[1].xyz = features[0].xyz;
        features[2].xyz = {l.spread, l.spread, l.spread};
      }
      const feature_sizes grouped(features, gradation);
      std::uniform_real_distribution<double> query(-3 * l.spread, 3 * l.spread);
      for (int q = 0; q < 400; ++q) {
        point3 at = {query(random), query(random), query(random)};
        if (q % 50 == 0 && l.count > 0)
          at = features[static_cast<std::size_t>(q) % features.size()].xyz;
        const double h = q % 3 == 0 ? 1.0 : q % 3 == 1 ? 0.05 : 1e9;
        ASSERT_EQ(bits(grouped.lowest(h, at)), bits(every_feature(features, gradation, h, at)))
            << l.name << ", gradation " << gradation << ", query " << q;
      }
    }
}

}  // namespace
