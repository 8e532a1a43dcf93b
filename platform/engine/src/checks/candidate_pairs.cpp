#include "checks/candidate_pairs.h"

#include "checks/oriented_box.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace mgs {
namespace checks {
namespace {

using geometry::box;
using geometry::vec3;

// Steps between two polls of the caller.
constexpr int poll_interval = 4096;
// Triangles in a leaf of the hierarchy.
constexpr int leaf_size = 8;
// Nodes of at most this many triangles have their oriented boxes fitted to
// the triangles themselves.
constexpr int fitted_from_corners = 512;
// A node is thin when its triangles' area is below this share of the sum
// of their longest sides squared (an equilateral triangle has 0.43).
constexpr double thin_share = 0.05;
// Below this many triangles at a point, every pair of them is a candidate.
constexpr std::size_t small_star = 8;

using corner_set = std::array<int, 3>;  // points by number, -1 for none
constexpr corner_set no_corners{-1, -1, -1};

bool holds(const corner_set& s, int p) { return p >= 0 && (s[0] == p || s[1] == p || s[2] == p); }

corner_set common(const corner_set& a, const corner_set& b) {
  corner_set out = no_corners;
  int n = 0;
  for (int p : a)
    if (holds(b, p)) out[n++] = p;
  return out;
}

bool share_any(const corner_set& a, const corner_set& b) {
  return holds(b, a[0]) || holds(b, a[1]) || holds(b, a[2]);
}

class poller {
 public:
  explicit poller(const std::function<void()>& poll) : poll_(poll) {}
  void step() {
    if (++steps_ % poll_interval == 0 && poll_) poll_();
  }

 private:
  const std::function<void()>& poll_;
  long long steps_ = 0;
};

struct node {
  box bounds;
  int first = 0, count = 0;  // range of the hierarchy's triangle order
  int left = -1, right = -1;
  corner_set shared = no_corners;  // points every triangle below has a corner at
  bool leaf() const { return left < 0; }
};

// A hierarchy of boxes over the usable triangles, halved by the median of
// the centroids along their longest extent, so its depth is about
// log2(n / leaf_size) whatever the input. Built and walked without
// recursion.
class hierarchy {
 public:
  hierarchy(const triangle_soup& soup, const std::vector<double>& grow,
            const std::vector<box>& boxes, const std::vector<corner_set>& corners,
            std::vector<int> triangles)
      : soup_(soup), grow_(grow), boxes_(boxes), corners_(corners), order_(std::move(triangles)) {
    if (order_.empty()) return;
    std::vector<vec3> centre(boxes.size());
    for (int t : order_)
      for (int a = 0; a < 3; ++a) centre[t][a] = 0.5 * (boxes[t].lo[a] + boxes[t].hi[a]);
    nodes_.push_back({box{}, 0, static_cast<int>(order_.size())});
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      const int first = nodes_[i].first, count = nodes_[i].count;
      if (count <= leaf_size) continue;
      box spread = box::around(centre[order_[first]]);
      for (int k = first + 1; k < first + count; ++k) spread.extend(centre[order_[k]]);
      int axis = 0;
      for (int a = 1; a < 3; ++a)
        if (spread.hi[a] - spread.lo[a] > spread.hi[axis] - spread.lo[axis]) axis = a;
      const int half = count / 2;
      std::nth_element(order_.begin() + first, order_.begin() + first + half,
                       order_.begin() + first + count,
                       [&](int x, int y) { return centre[x][axis] < centre[y][axis]; });
      nodes_[i].left = static_cast<int>(nodes_.size());
      nodes_[i].right = nodes_[i].left + 1;
      nodes_.push_back({box{}, first, half});
      nodes_.push_back({box{}, first + half, count - half});
    }
    // Children follow their parents, so going backwards settles them first.
    for (std::size_t i = nodes_.size(); i-- > 0;) {
      node& n = nodes_[i];
      if (n.leaf()) {
        n.bounds = boxes[order_[n.first]];
        n.shared = corners[order_[n.first]];
        for (int k = n.first + 1; k < n.first + n.count; ++k) {
          const int t = order_[k];
          for (int a = 0; a < 3; ++a) {
            n.bounds.lo[a] = std::min(n.bounds.lo[a], boxes[t].lo[a]);
            n.bounds.hi[a] = std::max(n.bounds.hi[a], boxes[t].hi[a]);
          }
          n.shared = common(n.shared, corners[t]);
        }
      } else {
        const node& l = nodes_[n.left];
        const node& r = nodes_[n.right];
        n.bounds = l.bounds;
        n.bounds.extend(r.bounds.lo);
        n.bounds.extend(r.bounds.hi);
        n.shared = common(l.shared, r.shared);
      }
    }
    fit_boxes();
  }

  // Fits each node's oriented box: small nodes around their triangles'
  // corners, larger ones around their children's boxes (looser, as the
  // children's axes differ), so that the cost stays a few passes over the
  // triangles.
  void fit_boxes() {
    std::vector<shape_sums> sums(nodes_.size());
    std::vector<double> area(nodes_.size(), 0), longest(nodes_.size(), 0);
    fitted_.resize(nodes_.size());
    thin_.resize(nodes_.size());
    for (std::size_t i = nodes_.size(); i-- > 0;) {
      const node& n = nodes_[i];
      if (n.leaf()) {
        for (int k = n.first; k < n.first + n.count; ++k) {
          const geometry::triangle c = soup_.corners(order_[k]);
          area[i] += geometry::area(c);
          double side = 0;
          for (int e = 0; e < 3; ++e)
            side = std::max(side, geometry::squared_norm(geometry::sub(c[(e + 1) % 3], c[e])));
          longest[i] += side;
        }
      } else {
        area[i] = area[n.left] + area[n.right];
        longest[i] = longest[n.left] + longest[n.right];
      }
      thin_[i] = area[i] < thin_share * longest[i];
      if (!n.leaf()) {
        sums[i] = sums[n.left];
        sums[i].add(sums[n.right]);
        fitted_[i] = oriented_box::along(sums[i]);
        if (n.count > fitted_from_corners) {
          fitted_[i].extend(fitted_[n.left]);
          fitted_[i].extend(fitted_[n.right]);
          fitted_[i].grow(0);
          continue;
        }
      } else {
        for (int k = n.first; k < n.first + n.count; ++k) sums[i].add(soup_.corners(order_[k]));
        fitted_[i] = oriented_box::along(sums[i]);
      }
      double margin = 0;
      for (int k = n.first; k < n.first + n.count; ++k)
        if (!grow_.empty()) margin = std::max(margin, grow_[order_[k]]);
      for (int k = n.first; k < n.first + n.count; ++k)
        for (const vec3& p : soup_.corners(order_[k])) fitted_[i].extend(p);
      fitted_[i].grow(margin);
    }
  }

  // Calls found(t, u) for each pair with no corner at a common point whose
  // boxes meet. Node pairs whose triangles all have a corner at one point
  // hold no such pair and are passed over whole.
  void pairs_apart(poller& progress, const std::function<void(int, int)>& found) const {
    if (nodes_.empty()) return;
    std::vector<std::pair<int, int>> stack{{0, 0}};
    while (!stack.empty()) {
      const auto [a, b] = stack.back();
      stack.pop_back();
      progress.step();
      const node& x = nodes_[a];
      const node& y = nodes_[b];
      if (a == b) {
        if (x.shared[0] >= 0) continue;
        if (x.leaf()) {
          leaf_pairs(x, x, found);
        } else {
          stack.push_back({x.left, x.left});
          stack.push_back({x.right, x.right});
          stack.push_back({x.left, x.right});
        }
        continue;
      }
      if (!x.bounds.meets(y.bounds) || share_any(x.shared, y.shared) ||
          ((thin_[a] || thin_[b]) && fitted_[a].plainly_apart(fitted_[b])))
        continue;
      if (x.leaf() && y.leaf()) {
        leaf_pairs(x, y, found);
      } else if (y.leaf() || (!x.leaf() && x.count >= y.count)) {
        stack.push_back({x.left, b});
        stack.push_back({x.right, b});
      } else {
        stack.push_back({a, y.left});
        stack.push_back({a, y.right});
      }
    }
  }

 private:
  void leaf_pairs(const node& x, const node& y, const std::function<void(int, int)>& found) const {
    for (int i = x.first; i < x.first + x.count; ++i) {
      const int t = order_[i];
      for (int j = (&x == &y ? i + 1 : y.first); j < y.first + y.count; ++j) {
        const int u = order_[j];
        if (share_any(corners_[t], corners_[u]) || !boxes_[t].meets(boxes_[u])) continue;
        found(std::min(t, u), std::max(t, u));
      }
    }
  }

  const triangle_soup& soup_;
  const std::vector<double>& grow_;
  const std::vector<box>& boxes_;
  const std::vector<corner_set>& corners_;
  std::vector<int> order_;
  std::vector<node> nodes_;
  std::vector<oriented_box> fitted_;
  // Whether a node's triangles are mostly needles, whose axis-aligned boxes
  // overlap far beyond the triangles: only then are oriented boxes tried.
  std::vector<char> thin_;
};

// The unit vector along d, scaled first so that tiny or huge differences of
// coordinates neither underflow nor overflow; false when it cannot be had.
bool direction(vec3 d, vec3& unit) {
  const double largest = std::max({std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2])});
  if (!(largest > 0) || !std::isfinite(largest)) return false;
  d = geometry::scaled(d, 1 / largest);
  unit = geometry::scaled(d, 1 / geometry::norm(d));
  return std::isfinite(unit[0]) && std::isfinite(unit[1]) && std::isfinite(unit[2]);
}

// A box holding every direction from p into triangle t, whose corner at p
// is its corner k: the arc of the great circle between the directions of
// its two sides at p. Each point of the arc lies within the sagitta
// 1 - |d1 + d2| / 2 of the chord between them; the margin covers rounding.
// Where the directions cannot be had, the box holds every direction.
box sector_box(const geometry::triangle& t, int k) {
  const vec3& p = t[k];
  vec3 d1{}, d2{};
  if (!direction(geometry::sub(t[(k + 1) % 3], p), d1) ||
      !direction(geometry::sub(t[(k + 2) % 3], p), d2))
    return box{{-2, -2, -2}, {2, 2, 2}};
  const double sagitta = std::max(0.0, 1 - 0.5 * geometry::norm(geometry::add(d1, d2)));
  box b = box::around(d1);
  b.extend(d2);
  return b.grown(sagitta + 1e-9);
}

// The lowest-numbered point at which both triangles have a corner.
int lowest_shared(const corner_set& a, const corner_set& b) {
  int lowest = -1;
  for (int p : a)
    if (holds(b, p) && (lowest < 0 || p < lowest)) lowest = p;
  return lowest;
}

// Calls found(t, u) for each pair with corners at a common point whose
// sectors at their lowest such point share a direction (or may: the boxes
// of the sectors meet). Each pair is offered at that one point only.
void pairs_at_points(const triangle_soup& soup, const std::vector<int>& triangles,
                     const std::vector<corner_set>& corners, poller& progress,
                     const std::function<void(int, int)>& found) {
  std::vector<int> start(static_cast<std::size_t>(soup.vertex_count()) + 1, 0);
  for (int t : triangles)
    for (int p : corners[t]) ++start[static_cast<std::size_t>(p) + 1];
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  std::vector<int> around(static_cast<std::size_t>(start.back()));
  std::vector<int> next(start.begin(), start.end() - 1);
  for (int t : triangles)
    for (int p : corners[t]) around[static_cast<std::size_t>(next[p]++)] = t;

  const auto offer = [&](int t, int u, int p) {
    if (lowest_shared(corners[t], corners[u]) == p) found(std::min(t, u), std::max(t, u));
  };
  std::vector<box> sectors;
  for (int p = 0; p + 1 < static_cast<int>(start.size()); ++p) {
    const int first = start[p], last = start[p + 1];
    const std::size_t count = static_cast<std::size_t>(last - first);
    if (count < 2) continue;
    progress.step();
    if (count <= small_star) {
      for (int i = first; i < last; ++i)
        for (int j = i + 1; j < last; ++j) offer(around[i], around[j], p);
      continue;
    }
    sectors.clear();
    for (int i = first; i < last; ++i) {
      const int t = around[i];
      const int k = corners[t][0] == p ? 0 : corners[t][1] == p ? 1 : 2;
      sectors.push_back(sector_box(soup.corners(t), k));
    }
    geometry::for_each_meeting_pair(sectors, [&](int i, int j) {
      progress.step();
      offer(around[first + i], around[first + j], p);
    });
  }
}

}  // namespace

void for_each_candidate_pair(const triangle_soup& soup, const std::vector<char>& usable,
                             const std::vector<double>& grow, const std::function<void()>& poll,
                             const std::function<void(int, int)>& found) {
  const int n = soup.count();
  std::vector<box> boxes(static_cast<std::size_t>(n));
  std::vector<corner_set> corners(static_cast<std::size_t>(n), no_corners);
  std::vector<int> triangles;
  for (int t = 0; t < n; ++t) {
    if (!usable[t]) continue;
    triangles.push_back(t);
    boxes[t] = soup.box_of(t, grow.empty() ? 0 : grow[t]);
    for (int k = 0; k < 3; ++k) corners[t][k] = soup.same_point(soup.corner(t, k)) - 1;
  }
  poller progress(poll);
  pairs_at_points(soup, triangles, corners, progress, found);
  hierarchy(soup, grow, boxes, corners, std::move(triangles)).pairs_apart(progress, found);
}

}  // namespace checks
}  // namespace mgs
