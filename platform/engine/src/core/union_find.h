// Disjoint sets over 0..n-1, for grouping triangles into components and
// vertices into merge classes.
#ifndef MGS_CORE_UNION_FIND_H
#define MGS_CORE_UNION_FIND_H

#include <numeric>
#include <vector>

namespace mgs {

class union_find {
 public:
  explicit union_find(int n) : parent_(static_cast<std::size_t>(n)) {
    std::iota(parent_.begin(), parent_.end(), 0);
  }
  // The representative of x's set (path halving keeps later finds short).
  int find(int x) {
    while (parent_[x] != x) x = parent_[x] = parent_[parent_[x]];
    return x;
  }
  // Joins the sets of a and b under the lower representative, so that each
  // set is represented by its lowest member.
  void join(int a, int b) {
    const int ra = find(a), rb = find(b);
    if (ra < rb) parent_[rb] = ra;
    if (rb < ra) parent_[ra] = rb;
  }

 private:
  std::vector<int> parent_;
};

}  // namespace mgs

#endif
