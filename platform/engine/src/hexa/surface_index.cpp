/*
 * Copies an input triangle mesh into CGAL lists and answers geometric queries through two
 * bounding-box trees, one over the triangles and one over the sharp edges. The constructor does
 * all the building: it sorts edges into sharp and smooth, derives the corners from them, then
 * fills the trees. The queries afterwards only read that state. A tree answers with an iterator
 * into its list, and the distance from the list's start gives back the 1-based input triangle.
 */
#include "hexa/surface_index.h"

#include <CGAL/AABB_segment_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace mgs {
namespace hexa {

namespace {
using kernel = CGAL::Simple_cartesian<double>;
using point3 = kernel::Point_3;
using triangle3 = kernel::Triangle_3;
using segment3 = kernel::Segment_3;
using triangle_list = std::vector<triangle3>;
using segment_list = std::vector<segment3>;
using triangle_tree = CGAL::AABB_tree<CGAL::AABB_traits<
    kernel, CGAL::AABB_triangle_primitive<kernel, triangle_list::const_iterator>>>;
using segment_tree = CGAL::AABB_tree<
    CGAL::AABB_traits<kernel, CGAL::AABB_segment_primitive<kernel, segment_list::const_iterator>>>;

point3 to_point(const vec3& p) { return {p[0], p[1], p[2]}; }
vec3 to_vec(const point3& p) { return {p.x(), p.y(), p.z()}; }
}  // namespace

// The trees keep iterators into the two lists, so neither list may grow or move once its tree is
// filled. Entry i of segment_triangle belongs to entry i of segments.
struct surface_index::trees {
  triangle_list triangles;
  segment_list segments;
  std::vector<int> segment_triangle;  // 1-based input triangle beside each sharp edge
  std::vector<surface_point> corners;
  triangle_tree triangle_search;
  segment_tree segment_search;
};

surface_index::surface_index(const input_view& in, double feature_angle)
    : trees_(std::make_unique<trees>()) {
  trees& t = *trees_;
  auto vertex = [&](int v) {
    const double* p = in.xyz + 3 * static_cast<std::size_t>(v - 1);
    return point3(p[0], p[1], p[2]);
  };
  t.triangles.reserve(static_cast<std::size_t>(in.triangle_count));
  std::vector<kernel::Vector_3> normals;
  std::map<std::pair<int, int>, std::vector<int>> edge_triangles;
  for (int f = 0; f < in.triangle_count; ++f) {
    const int* v = in.triangles + 3 * static_cast<std::size_t>(f);
    t.triangles.emplace_back(vertex(v[0]), vertex(v[1]), vertex(v[2]));
    kernel::Vector_3 n =
        CGAL::cross_product(vertex(v[1]) - vertex(v[0]), vertex(v[2]) - vertex(v[0]));
    const double length = std::sqrt(n.squared_length());
    // A triangle without area keeps a zero normal instead of dividing by zero.
    normals.push_back(length > 0 ? n / length : n);
    for (int k = 0; k < 3; ++k) {
      // The smaller vertex goes first, so neighbours running along an edge in opposite directions
      // share one key: 5 to 2 and 2 to 5 both become {2, 5}.
      const int a = std::min(v[k], v[(k + 1) % 3]), b = std::max(v[k], v[(k + 1) % 3]);
      edge_triangles[{a, b}].push_back(f);
    }
  }
  // Cosine falls as the angle grows, so a product below the limit means a larger angle: at 60
  // degrees the limit is 0.5, and faces at right angles give 0, hence sharp.
  const double limit = std::cos(feature_angle * M_PI / 180.0);
  std::map<int, int> sharp_at;  // vertex -> sharp edges there
  std::map<int, int> triangle_at;
  // An open border edge, with a single triangle, is sharp too; testing the size first also keeps
  // faces[1] from being read there.
  for (const auto& [edge, faces] : edge_triangles) {
    // An edge of more than two triangles (an internal wall) is always kept.
    const bool sharp = faces.size() != 2 || normals[faces[0]] * normals[faces[1]] < limit;
    if (!sharp) continue;
    t.segments.emplace_back(vertex(edge.first), vertex(edge.second));
    t.segment_triangle.push_back(faces[0] + 1);
    for (const int v : {edge.first, edge.second}) {
      ++sharp_at[v];
      triangle_at[v] = faces[0] + 1;
    }
  }
  // Two sharp edges mean a line passing through the vertex, as halfway along a cube's edge; a
  // cube's corner has three.
  for (const auto& [v, count] : sharp_at)
    if (count != 2) t.corners.push_back({to_vec(vertex(v)), triangle_at[v]});
  t.triangle_search.insert(t.triangles.cbegin(), t.triangles.cend());
  t.triangle_search.accelerate_distance_queries();
  if (!t.segments.empty()) {
    t.segment_search.insert(t.segments.cbegin(), t.segments.cend());
    t.segment_search.accelerate_distance_queries();
  }
}

// Defined here because unique_ptr can delete trees only where that type is complete.
surface_index::~surface_index() = default;

surface_point surface_index::closest(const vec3& p) const {
  const auto found = trees_->triangle_search.closest_point_and_primitive(to_point(p));
  return {to_vec(found.first), static_cast<int>(found.second - trees_->triangles.cbegin()) + 1};
}

double surface_index::squared_distance(const vec3& p) const {
  return trees_->triangle_search.squared_distance(to_point(p));
}

// The direction need not have unit length, since reach is compared with the true distance from p
// to the hit.
surface_point surface_index::first_hit(const vec3& p, const vec3& direction, double reach) const {
  const kernel::Ray_3 ray(to_point(p), kernel::Vector_3(direction[0], direction[1], direction[2]));
  const auto hit = trees_->triangle_search.first_intersection(ray);
  if (!hit) return {};
  // A ray lying in a triangle's plane meets it in a segment, not a point, and the pointer is then
  // null.
  const point3* at = boost::get<point3>(&hit->first);
  if (at == nullptr || CGAL::squared_distance(*at, to_point(p)) > reach * reach) return {};
  return {to_vec(*at), static_cast<int>(hit->second - trees_->triangles.cbegin()) + 1};
}

// Only the triangles count, not the volume they enclose: a box wholly inside a closed surface
// gives false.
bool surface_index::meets_box(const vec3& lo, const vec3& hi) const {
  return trees_->triangle_search.do_intersect(
      CGAL::Bbox_3(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]));
}

// A surface without sharp edges leaves the segment tree empty, so it must not be queried.
surface_point surface_index::closest_on_sharp_edges(const vec3& p) const {
  if (trees_->segments.empty()) return {};
  const auto found = trees_->segment_search.closest_point_and_primitive(to_point(p));
  const auto index = static_cast<std::size_t>(found.second - trees_->segments.cbegin());
  return {to_vec(found.first), trees_->segment_triangle[index]};
}

const std::vector<surface_point>& surface_index::corners() const { return trees_->corners; }

int surface_index::sharp_edge_count() const { return static_cast<int>(trees_->segments.size()); }

}  // namespace hexa
}  // namespace mgs
