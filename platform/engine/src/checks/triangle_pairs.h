// How two triangles of a surface meet: the one judgement the surface
// cleaner's lists and every volume mesher's pre-check are made of, so that
// the two never disagree on whether a surface intersects itself. Decided by
// the exact predicates of core/geometry.h: touching counts as meeting.
#ifndef MGS_CHECKS_TRIANGLE_PAIRS_H
#define MGS_CHECKS_TRIANGLE_PAIRS_H

#include <functional>
#include <vector>

#include "core/geometry.h"

struct meshgems_mesh_t_;

namespace mgs {
namespace checks {

// The triangles of a mesh with their corners identified by position:
// vertices at exactly the same point are one corner, so that a surface whose
// copies of a vertex were never merged is judged by where its triangles are,
// not by how they are numbered. Triangle numbers are 0-based positions in
// the triangle block; vertex numbers 1-based, as stored.
// \pre every vertex number of a triangle lies in 1..vertex count, and the
// mesh outlives the view and is not changed while it is used.
class triangle_soup {
 public:
  explicit triangle_soup(const meshgems_mesh_t_& mesh);
  // The same over arrays: `count` triangles of three 1-based vertex numbers
  // and `vertex_count` points of three coordinates, kept by the caller.
  triangle_soup(const int* corners, int count, const double* xyz, int vertex_count);

  int count() const { return count_; }
  int vertex_count() const { return static_cast<int>(same_point_.size()); }
  int corner(int t, int k) const { return corners_[3 * static_cast<std::size_t>(t) + k]; }
  geometry::vec3 point(int v) const {
    const double* p = xyz_ + 3 * static_cast<std::size_t>(v - 1);
    return {p[0], p[1], p[2]};
  }
  geometry::triangle corners(int t) const {
    return {point(corner(t, 0)), point(corner(t, 1)), point(corner(t, 2))};
  }
  // The lowest-numbered vertex at the same point as vertex v (both 1-based).
  int same_point(int v) const { return same_point_[static_cast<std::size_t>(v - 1)]; }
  // Its corners lie on one line, or two of them at one point.
  bool degenerate(int t) const;
  // Triangle t's box, grown by `margin` on every side.
  geometry::box box_of(int t, double margin = 0) const;

 private:
  const int* corners_;
  const double* xyz_;
  int count_;
  std::vector<int> same_point_;
};

enum class contact {
  none,      // they meet only where the surface joins them, or not at all
  crossing,  // they meet elsewhere: they cross, or touch at a point or a line
  overlap,   // they lie on each other over an area
};

// How triangles t and u meet beyond the corners (by position) and the side
// they share. Triangles sharing a side meet there only, unless they fold onto
// each other. \pre neither is degenerate.
contact judge(const triangle_soup& soup, int t, int u);

struct meeting_pair {
  int t, u;  // 0-based, t < u
  contact kind;
};
// Every pair of non-degenerate triangles that cross or overlap, in order of
// (t, u). Candidates come from checks/candidate_pairs.h, so the cost follows
// the number of triangles near one another, not the number of pairs, even
// around a corner that many triangles share; `poll` is called every few
// thousand steps and may throw to stop the search.
std::vector<meeting_pair> meeting_pairs(const triangle_soup& soup,
                                        const std::function<void()>& poll);

}  // namespace checks
}  // namespace mgs

#endif
