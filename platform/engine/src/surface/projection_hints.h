// The hints that speed up closest-point queries on an AABB tree, chosen so
// that the input cannot control how deep building them recurses.
//
// By default CGAL samples one reference point per primitive (a triangle's
// first corner) and builds a recursive k-d tree on them. Many primitives on
// one point (the fan of a polygon with 100,000 sides) make that tree a chain
// of one frame per few points, deep enough to overflow a host thread's stack.
// Here the samples are the primitives' corners thinned to one per cell of a
// fixed grid over their box, so the k-d tree's depth is bounded by the
// grid's resolution whatever the input. Hints only start a query's search,
// which stays exact; they must lie on the primitives, which corners do.
#ifndef MGS_SURFACE_PROJECTION_HINTS_H
#define MGS_SURFACE_PROJECTION_HINTS_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace mgs {
namespace surface {

// Builds tree's hint search tree from the corners of the primitives in
// [first, last), the range the tree was built on (its primitive ids are
// these iterators). `corners` is 3 for triangles, 2 for segments.
template <class Tree, class Iterator>
void accelerate_with_grid_hints(Tree& tree, Iterator first, Iterator last, int corners) {
  using hint = typename Tree::Point_and_primitive_id;
  constexpr int cells = 64;  // per axis
  if (first == last) return;
  double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
  double high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (Iterator it = first; it != last; ++it) {
    for (int c = 0; c < corners; ++c) {
      const auto& p = it->vertex(c);
      for (int k = 0; k < 3; ++k) {
        low[k] = std::min(low[k], p[k]);
        high[k] = std::max(high[k], p[k]);
      }
    }
  }
  std::unordered_map<std::uint32_t, hint> thinned;
  for (Iterator it = first; it != last; ++it) {
    for (int c = 0; c < corners; ++c) {
      const auto& p = it->vertex(c);
      std::uint32_t key = 0;
      for (int k = 0; k < 3; ++k) {
        const double extent = high[k] - low[k];
        const double at = extent > 0 ? (p[k] - low[k]) / extent * cells : 0.0;
        key = key * cells + static_cast<std::uint32_t>(std::clamp(at, 0.0, cells - 1.0));
      }
      thinned.emplace(key, hint(p, it));
    }
  }
  std::vector<hint> hints;
  hints.reserve(thinned.size());
  for (const auto& entry : thinned) hints.push_back(entry.second);
  tree.accelerate_distance_queries(hints.begin(), hints.end());
}

}  // namespace surface
}  // namespace mgs

#endif
