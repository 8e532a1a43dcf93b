// Private to the surface meshers: putting points back onto the input surface.
// A vertex of the working surface that moves or appears goes onto the input
// triangles of its own patch (same tag), or onto the input's constrained
// edges when it lies on a ridge or a patch boundary, so that no point of the
// result changes patch.
//
// A point that moves a little from where it was projected last is found
// again by walking the input's triangles from its last foot, towards closer
// ones, which costs a few triangles instead of a tree search and stays on
// the sheet the point came from. CGAL's search trees answer the points that
// have no foot yet and the walks that go too far.
#ifndef MGS_SURFACE_INPUT_PROJECTION_H
#define MGS_SURFACE_INPUT_PROJECTION_H

#include <map>
#include <memory>
#include <vector>

#include <CGAL/AABB_segment_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include "core/engine.h"
#include "surface/surface_data.h"

namespace mgs {
namespace surface {

using kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using point = kernel::Point_3;
using vec = kernel::Vector_3;

class input_projection {
 public:
  // \pre `input` outlives the projection.
  explicit input_projection(const surface_data& input) : input_(input) {}
  input_projection(const input_projection&) = delete;
  input_projection& operator=(const input_projection&) = delete;

  // Builds the search trees over the input's triangles, patch by patch, and
  // over the constrained edges given. Polls `monitor` between pieces; throws
  // run_interrupted when a stop is requested.
  void build(std::vector<kernel::Segment_3> constrained_edges, run_monitor& monitor);

  // Closest point of the input patch `tag` (p itself when the patch has no
  // triangle with an area). *foot is the input triangle (0-based) where the
  // search starts, -1 for none; it becomes the triangle that holds the
  // answer (unchanged when there is none). The answer is the closest point
  // of the whole patch, except where a walk from the start ends within a
  // twentieth of its triangle's smallest height from p: that point stands, and
  // the closest one is then no farther from it than twice that distance. When
  // `sizes` holds a size per input vertex and `size` is not null, *size gets
  // the size interpolated there.
  point on_patch(const point& p, int tag, int* foot, const std::vector<double>& sizes,
                 double* size) const;
  // An input triangle (0-based) with an area that uses input vertex i
  // (0-based), or -1.
  int triangle_at_vertex(int i) const;
  // Closest point of the constrained edges (p itself when there are none).
  point on_features(const point& p) const;

 private:
  using triangle_list = std::vector<kernel::Triangle_3>;
  using triangle_tree = CGAL::AABB_tree<CGAL::AABB_traits<
      kernel, CGAL::AABB_triangle_primitive<kernel, triangle_list::const_iterator>>>;
  using segment_list = std::vector<kernel::Segment_3>;
  using segment_tree = CGAL::AABB_tree<CGAL::AABB_traits<
      kernel, CGAL::AABB_segment_primitive<kernel, segment_list::const_iterator>>>;

  // A piece of the input triangles of one tag. Patches are cut into pieces
  // of a bounded size, in input order (which is mostly spatially coherent),
  // so that building their trees can be interrupted between pieces.
  struct patch {
    triangle_list triangles;
    std::vector<int> input_index;  // input triangle of each entry
    triangle_tree tree;
  };

  // The closest point of patch `tag` near p found by walking from input
  // triangle `start` to where no neighbour is closer, with the triangle that
  // holds it in *at; false when the walk cannot start, meets a star too
  // large to look through, or goes on too long.
  bool walk(const point& p, int tag, int start, point* closest, int* at) const;
  // Closest point of the whole patch `tag`, searched from the input
  // triangle *at when it is not -1; *at becomes the triangle that holds it.
  point from_trees(const point& p, int tag, int* at) const;
  // Squared distance below which a walk's answer on input triangle
  // `triangle` stands.
  double near_enough2(int triangle) const;
  void interpolate_size(const point& at, int triangle, const std::vector<double>& sizes,
                        double* size) const;

  const surface_data& input_;
  // The triangles around each input vertex that have an area, in CSR form:
  // star_[star_start_[i] .. star_start_[i + 1]).
  std::vector<int> star_start_;
  std::vector<int> star_;
  std::vector<char> has_area_;  // per input triangle
  // Where each input triangle with an area sits in the pieces below (null
  // and -1 for the others).
  std::vector<const patch*> piece_of_;
  std::vector<int> place_in_piece_;
  std::map<int, std::vector<std::unique_ptr<patch>>> patches_;  // pieces per tag
  segment_list feature_segments_;
  segment_tree feature_tree_;
};

}  // namespace surface
}  // namespace mgs

#endif
