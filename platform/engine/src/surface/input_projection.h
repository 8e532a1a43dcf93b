// Private to the surface meshers: putting points back onto the input surface.
// A vertex of the working surface that moves or appears goes onto the input
// triangles of its own patch (same tag), or onto the input's constrained
// edges when it lies on a ridge or a patch boundary, so that no point of the
// result changes patch. CGAL's search trees do the closest-point queries.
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
  // triangle with an area). When `sizes` holds a size per input vertex and
  // `size` is not null, *size gets the size interpolated there.
  point on_patch(const point& p, int tag, const std::vector<double>& sizes, double* size) const;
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

  const surface_data& input_;
  std::map<int, std::vector<std::unique_ptr<patch>>> patches_;  // pieces per tag
  segment_list feature_segments_;
  segment_tree feature_tree_;
};

}  // namespace surface
}  // namespace mgs

#endif
