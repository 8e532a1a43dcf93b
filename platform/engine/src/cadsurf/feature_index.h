// The small features of a face's boundary, found by where they are: the
// size at a point of the face is the least that any feature, grown by the
// gradation over its distance, allows there, and a face with thousands of
// them (a plate with many holes, a long seam split by its curvature) would
// otherwise compare every point it judges with every one of them.
#ifndef MGS_CADSURF_FEATURE_INDEX_H
#define MGS_CADSURF_FEATURE_INDEX_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cadsurf/cadsurf_run.h"

namespace mgs {
namespace cadsurf {

class feature_index {
 public:
  // `largest`: no size above it is asked of the index; `grow`: the
  // gradation less one (> 0).
  feature_index(std::vector<graded_point> features, double largest, double grow)
      : features_(std::move(features)), grow_(grow) {
    if (features_.size() < few || !(grow_ > 0)) return;
    point3 lo = features_[0].xyz, hi = lo;
    smallest_ = features_[0].size;
    for (const graded_point& f : features_) {
      smallest_ = std::min(smallest_, f.size);
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], f.xyz[c]);
        hi[c] = std::max(hi[c], f.xyz[c]);
      }
    }
    // Cells a quarter of the farthest reach of a feature, and no more than
    // about 64 along the features' extent.
    const double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    cell_ = std::max((largest - smallest_) / grow_ / 4, extent / 64);
    if (!(cell_ > 0)) return;
    origin_ = lo;
    for (std::size_t i = 0; i < features_.size(); ++i)
      cells_[key(cell_of(features_[i].xyz))].push_back(static_cast<int>(i));
    hi_ = cell_of(hi);
  }

  // The least of `h` and of every feature's size grown to `x`.
  double limit(const point3& x, double h) const {
    if (cells_.empty()) {
      for (const graded_point& f : features_) h = std::min(h, grown(f, x));
      return h;
    }
    const std::array<std::int64_t, 3> at = cell_of(x);
    // Rings of cells around x, nearest first; a feature in ring k is at
    // least (k - 1) cells away, so the rings stop where no feature so far
    // off can ask for less than what the nearer ones did.
    std::int64_t rings = 0;
    for (int c = 0; c < 3; ++c)
      rings = std::max({rings, std::abs(at[c]), std::abs(at[c] - hi_[c])});
    for (std::int64_t k = 0; k <= rings; ++k) {
      if (k >= 1 && static_cast<double>(k - 1) * cell_ * grow_ > h - smallest_) break;
      // Far from every feature, with a size far above theirs, the rings
      // would hold more cells than there are features: they are looked
      // through one by one instead.
      const double side = 2.0 * static_cast<double>(k) + 1;
      if (side * side * side > static_cast<double>(features_.size())) {
        for (const graded_point& f : features_) h = std::min(h, grown(f, x));
        return h;
      }
      for (std::int64_t i = -k; i <= k; ++i)
        for (std::int64_t j = -k; j <= k; ++j)
          for (std::int64_t l = -k; l <= k; ++l) {
            if (std::max({std::abs(i), std::abs(j), std::abs(l)}) != k) continue;
            const auto found = cells_.find(key({at[0] + i, at[1] + j, at[2] + l}));
            if (found == cells_.end()) continue;
            for (const int f : found->second)
              h = std::min(h, grown(features_[static_cast<std::size_t>(f)], x));
          }
    }
    return h;
  }

 private:
  static constexpr std::size_t few = 256;  // looked through one by one

  double grown(const graded_point& f, const point3& x) const {
    const double a = f.xyz[0] - x[0], b = f.xyz[1] - x[1], c = f.xyz[2] - x[2];
    return f.size + grow_ * std::sqrt(a * a + b * b + c * c);
  }
  // Counted from the corner of the features' box, and bounded: a point
  // however far away falls in a cell of its own direction.
  std::array<std::int64_t, 3> cell_of(const point3& x) const {
    std::array<std::int64_t, 3> c{};
    for (int k = 0; k < 3; ++k) {
      const double at = std::floor((x[k] - origin_[k]) / cell_);
      c[k] = static_cast<std::int64_t>(std::max(-1e9, std::min(1e9, at)));
    }
    return c;
  }
  static std::uint64_t key(const std::array<std::int64_t, 3>& c) {
    return (static_cast<std::uint64_t>(c[0]) * 73856093u) ^
           (static_cast<std::uint64_t>(c[1]) * 19349663u) ^
           (static_cast<std::uint64_t>(c[2]) * 83492791u);
  }

  std::vector<graded_point> features_;
  double grow_ = 0;
  double smallest_ = 0;
  double cell_ = 0;
  point3 origin_{};
  std::array<std::int64_t, 3> hi_{};
  std::unordered_map<std::uint64_t, std::vector<int>> cells_;
};

}  // namespace cadsurf
}  // namespace mgs

#endif
