#include "surface/input_projection.h"

#include "surface/projection_hints.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace mgs {
namespace surface {
namespace {

// Input triangles per piece of a patch.
constexpr std::size_t piece_size = 131072;
// Triangles between two polls while the pieces are filled.
constexpr int poll_interval = 1024;
// Steps a walk may take before the trees are asked instead: a point moved
// by about an edge length crosses a few input triangles, and even slivers
// of a raw scan keep that to a few dozen.
constexpr int walk_limit = 96;
// A walk's answer stands without the trees when the point is within this
// fraction of the smallest height of the triangle it ends on: a needle's
// answer is checked by the trees unless the point is on it.
constexpr double near_fraction = 0.05;
// A walk looks at the triangles around an input vertex only up to this
// many: past it (the centre of a fan of thousands) the trees are cheaper.
constexpr int star_limit = 64;

// Where the closest point of a triangle to a point lies: inside, on the
// side opposite corner k (side_0 + k), or at corner k (corner_0 + k).
enum class region { inside, side_0, side_1, side_2, corner_0, corner_1, corner_2 };

struct triangle_foot {
  point at;
  region where;
};

// Closest point of triangle (a, b, c), which has an area, to p, by the
// Voronoi regions of its corners and sides.
triangle_foot closest_on_triangle(const point& p, const point& a, const point& b, const point& c) {
  const vec ab = b - a, ac = c - a, ap = p - a;
  const double d1 = ab * ap, d2 = ac * ap;
  if (d1 <= 0.0 && d2 <= 0.0) return {a, region::corner_0};
  const vec bp = p - b;
  const double d3 = ab * bp, d4 = ac * bp;
  if (d3 >= 0.0 && d4 <= d3) return {b, region::corner_1};
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return {a + (d1 / (d1 - d3)) * ab, region::side_2};
  const vec cp = p - c;
  const double d5 = ab * cp, d6 = ac * cp;
  if (d6 >= 0.0 && d5 <= d6) return {c, region::corner_2};
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return {a + (d2 / (d2 - d6)) * ac, region::side_1};
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0) {
    return {b + ((d4 - d3) / ((d4 - d3) + (d5 - d6))) * (c - b), region::side_0};
  }
  const double denominator = 1.0 / (va + vb + vc);
  return {a + ab * (vb * denominator) + ac * (vc * denominator), region::inside};
}

double squared_distance_to_box(const point& p, const CGAL::Bbox_3& box) {
  double d = 0.0;
  const double x[3] = {p.x(), p.y(), p.z()};
  for (int k = 0; k < 3; ++k) {
    const double below = box.min(k) - x[k];
    const double above = x[k] - box.max(k);
    const double out = std::max({below, above, 0.0});
    d += out * out;
  }
  return d;
}

}  // namespace

void input_projection::build(std::vector<kernel::Segment_3> constrained_edges,
                             run_monitor& monitor) {
  const auto check_stop = [&] {
    if (!monitor.poll()) throw run_interrupted{};
  };
  const int nt = input_.triangle_count();
  const auto& xyz = input_.xyz;
  has_area_.assign(static_cast<std::size_t>(nt), 0);
  piece_of_.assign(static_cast<std::size_t>(nt), nullptr);
  place_in_piece_.assign(static_cast<std::size_t>(nt), -1);
  for (int t = 0; t < nt; ++t) {
    const int* tv = &input_.triangles[static_cast<std::size_t>(3 * t)];
    const point a(xyz[3 * tv[0]], xyz[3 * tv[0] + 1], xyz[3 * tv[0] + 2]);
    const point b(xyz[3 * tv[1]], xyz[3 * tv[1] + 1], xyz[3 * tv[1] + 2]);
    const point c(xyz[3 * tv[2]], xyz[3 * tv[2] + 1], xyz[3 * tv[2] + 2]);
    if (CGAL::collinear(a, b, c)) continue;  // no closest point to offer
    has_area_[static_cast<std::size_t>(t)] = 1;
    auto& pieces = patches_[input_.triangle_tag[static_cast<std::size_t>(t)]];
    if (pieces.empty() || pieces.back()->triangles.size() >= piece_size) {
      pieces.push_back(std::make_unique<patch>());
      pieces.back()->triangles.reserve(piece_size);
    }
    piece_of_[static_cast<std::size_t>(t)] = pieces.back().get();
    place_in_piece_[static_cast<std::size_t>(t)] =
        static_cast<int>(pieces.back()->triangles.size());
    pieces.back()->triangles.emplace_back(a, b, c);
    pieces.back()->input_index.push_back(t);
    if ((t + 1) % poll_interval == 0) check_stop();
  }
  // Stars of the input vertices, by counting then filling.
  star_start_.assign(static_cast<std::size_t>(input_.vertex_count()) + 1, 0);
  for (int t = 0; t < nt; ++t) {
    if (!has_area_[static_cast<std::size_t>(t)]) continue;
    for (int k = 0; k < 3; ++k)
      ++star_start_[static_cast<std::size_t>(input_.triangles[3 * t + k]) + 1];
  }
  for (std::size_t i = 1; i < star_start_.size(); ++i) star_start_[i] += star_start_[i - 1];
  star_.resize(static_cast<std::size_t>(star_start_.back()));
  {
    std::vector<int> next(star_start_.begin(), star_start_.end() - 1);
    for (int t = 0; t < nt; ++t) {
      if (!has_area_[static_cast<std::size_t>(t)]) continue;
      for (int k = 0; k < 3; ++k) {
        star_[static_cast<std::size_t>(
            next[static_cast<std::size_t>(input_.triangles[3 * t + k])]++)] = t;
      }
    }
  }
  check_stop();
  for (auto& entry : patches_) {
    for (auto& piece : entry.second) {
      patch& p = *piece;
      p.tree.insert(p.triangles.begin(), p.triangles.end());
      p.tree.build();
      check_stop();
      accelerate_with_grid_hints(p.tree, p.triangles.cbegin(), p.triangles.cend(), 3);
      check_stop();
    }
  }
  feature_segments_ = std::move(constrained_edges);
  if (!feature_segments_.empty()) {
    feature_tree_.insert(feature_segments_.begin(), feature_segments_.end());
    feature_tree_.build();
    accelerate_with_grid_hints(feature_tree_, feature_segments_.cbegin(), feature_segments_.cend(),
                               2);
  }
  check_stop();
}

double input_projection::near_enough2(int triangle) const {
  const patch& piece = *piece_of_[static_cast<std::size_t>(triangle)];
  const kernel::Triangle_3& t =
      piece
          .triangles[static_cast<std::size_t>(place_in_piece_[static_cast<std::size_t>(triangle)])];
  const double longest = std::max({CGAL::squared_distance(t.vertex(0), t.vertex(1)),
                                   CGAL::squared_distance(t.vertex(1), t.vertex(2)),
                                   CGAL::squared_distance(t.vertex(2), t.vertex(0))});
  // Smallest height = twice the area over the longest side.
  const double height2 =
      CGAL::cross_product(t.vertex(1) - t.vertex(0), t.vertex(2) - t.vertex(0)).squared_length() /
      longest;
  return near_fraction * near_fraction * height2;
}

int input_projection::triangle_at_vertex(int i) const {
  const auto k = static_cast<std::size_t>(i);
  if (k + 1 >= star_start_.size() || star_start_[k] == star_start_[k + 1]) return -1;
  return star_[static_cast<std::size_t>(star_start_[k])];
}

bool input_projection::walk(const point& p, int tag, int start, point* closest, int* at) const {
  const auto& xyz = input_.xyz;
  const auto vertex_of = [&](int t, int k) {
    return input_.triangles[3 * static_cast<std::size_t>(t) + static_cast<std::size_t>(k)];
  };
  const auto corner = [&](int t, int k) {
    const auto i = 3 * static_cast<std::size_t>(vertex_of(t, k));
    return point(xyz[i], xyz[i + 1], xyz[i + 2]);
  };
  const auto foot_on = [&](int t) {
    return closest_on_triangle(p, corner(t, 0), corner(t, 1), corner(t, 2));
  };
  const auto on_patch = [&](int t) {
    return has_area_[static_cast<std::size_t>(t)] &&
           input_.triangle_tag[static_cast<std::size_t>(t)] == tag;
  };
  const auto star_too_large = [&](std::size_t v) {
    return star_start_[v + 1] - star_start_[v] > star_limit;
  };
  // A start on another patch (the point's vertex sits on a patch boundary)
  // moves to a triangle of `tag` around one of its corners.
  int current = -1;
  if (start >= 0 && on_patch(start)) current = start;
  for (int k = 0; k < 3 && current < 0 && start >= 0; ++k) {
    const auto v = static_cast<std::size_t>(vertex_of(start, k));
    if (star_too_large(v)) return false;
    for (int s = star_start_[v]; s < star_start_[v + 1] && current < 0; ++s) {
      if (on_patch(star_[static_cast<std::size_t>(s)]))
        current = star_[static_cast<std::size_t>(s)];
    }
  }
  if (current < 0) return false;
  triangle_foot best = foot_on(current);
  double best_distance = CGAL::squared_distance(p, best.at);
  // Each step goes to a strictly closer triangle beside the closest point
  // (across its side, or around its corner), so a walk never comes back.
  for (int step = 0; step < walk_limit && best.where != region::inside; ++step) {
    const bool at_corner = best.where >= region::corner_0;
    const int k = static_cast<int>(best.where) -
                  static_cast<int>(at_corner ? region::corner_0 : region::side_0);
    // Around a corner: its star; across a side: the triangles of the star
    // of one end (the smaller) that use the other end too.
    std::size_t pivot = 0;
    int other = -1;
    if (at_corner) {
      pivot = static_cast<std::size_t>(vertex_of(current, k));
    } else {
      const int end_1 = vertex_of(current, (k + 1) % 3), end_2 = vertex_of(current, (k + 2) % 3);
      const auto star_size = [&](int v) {
        return star_start_[static_cast<std::size_t>(v) + 1] -
               star_start_[static_cast<std::size_t>(v)];
      };
      const bool first = star_size(end_1) <= star_size(end_2);
      pivot = static_cast<std::size_t>(first ? end_1 : end_2);
      other = first ? end_2 : end_1;
    }
    if (star_too_large(pivot)) return false;
    int next = -1;
    triangle_foot next_foot = best;
    double next_distance = best_distance;
    for (int s = star_start_[pivot]; s < star_start_[pivot + 1]; ++s) {
      const int t = star_[static_cast<std::size_t>(s)];
      if (t == current || !on_patch(t)) continue;
      if (other >= 0 && vertex_of(t, 0) != other && vertex_of(t, 1) != other &&
          vertex_of(t, 2) != other) {
        continue;
      }
      const triangle_foot candidate = foot_on(t);
      const double d = CGAL::squared_distance(p, candidate.at);
      if (d < next_distance) {
        next = t;
        next_foot = candidate;
        next_distance = d;
      }
    }
    if (next < 0) break;
    current = next;
    best = next_foot;
    best_distance = next_distance;
    if (step + 1 == walk_limit) return false;
  }
  *closest = best.at;
  *at = current;
  return true;
}

point input_projection::from_trees(const point& p, int tag, int* at) const {
  const auto found = patches_.find(tag);
  if (found == patches_.end() || found->second.empty()) return p;
  // The closest of the pieces' closest points, nearest box first; a piece
  // whose box is farther than the best point so far cannot hold a closer one.
  // A foot in *at starts the search of its piece there, which leaves the
  // trees only the nodes nearer than it to visit.
  const patch* hinted = nullptr;
  triangle_tree::Point_and_primitive_id hint;
  if (*at >= 0) {
    hinted = piece_of_[static_cast<std::size_t>(*at)];
    hint.second = hinted->triangles.begin() + place_in_piece_[static_cast<std::size_t>(*at)];
    hint.first = closest_on_triangle(p, hint.second->vertex(0), hint.second->vertex(1),
                                     hint.second->vertex(2))
                     .at;
  }
  const auto& pieces = found->second;
  std::vector<std::pair<double, const patch*>> order;
  order.reserve(pieces.size());
  for (const auto& piece : pieces) {
    const double d = piece.get() == hinted ? -1.0 : squared_distance_to_box(p, piece->tree.bbox());
    order.emplace_back(d, piece.get());
  }
  std::sort(order.begin(), order.end(),
            [](const auto& x, const auto& y) { return x.first < y.first; });
  const patch* best_piece = nullptr;
  triangle_tree::Point_and_primitive_id hit;
  double best = 0.0;
  for (const auto& entry : order) {
    if (best_piece != nullptr && entry.first >= best) break;
    const auto candidate = entry.second == hinted
                               ? entry.second->tree.closest_point_and_primitive(p, hint)
                               : entry.second->tree.closest_point_and_primitive(p);
    const double d = CGAL::squared_distance(p, candidate.first);
    if (best_piece == nullptr || d < best) {
      best_piece = entry.second;
      hit = candidate;
      best = d;
    }
  }
  const auto k = static_cast<std::size_t>(hit.second - best_piece->triangles.begin());
  *at = best_piece->input_index[k];
  return hit.first;
}

void input_projection::interpolate_size(const point& at, int triangle,
                                        const std::vector<double>& sizes, double* size) const {
  const int* tv = &input_.triangles[3 * static_cast<std::size_t>(triangle)];
  const auto& xyz = input_.xyz;
  point corners[3];
  for (int i = 0; i < 3; ++i) {
    const auto j = 3 * static_cast<std::size_t>(tv[i]);
    corners[i] = point(xyz[j], xyz[j + 1], xyz[j + 2]);
  }
  // Barycentric weights from the sub-triangle areas.
  double w[3];
  double total = 0.0;
  for (int i = 0; i < 3; ++i) {
    w[i] = std::sqrt(
        CGAL::cross_product(corners[(i + 1) % 3] - at, corners[(i + 2) % 3] - at).squared_length());
    total += w[i];
  }
  if (!(total > 0.0)) return;
  double s = 0.0;
  for (int i = 0; i < 3; ++i) s += w[i] / total * sizes[static_cast<std::size_t>(tv[i])];
  *size = s;
}

point input_projection::on_patch(const point& p, int tag, int* foot,
                                 const std::vector<double>& sizes, double* size) const {
  point closest = p;
  int at = -1;
  const bool walked = walk(p, tag, *foot, &closest, &at);
  // A walk ends where no neighbour is closer, which on a noisy input may be
  // a dimple beside the closest point. Its answer stands when p is so near
  // it, for the size of the triangle there, that the closest point cannot
  // be far from it either (within twice that distance); otherwise the
  // trees decide, started from it.
  if (!walked || CGAL::squared_distance(p, closest) > near_enough2(at)) {
    closest = from_trees(p, tag, &at);
  }
  if (at < 0) return p;
  *foot = at;
  if (size != nullptr && !sizes.empty()) interpolate_size(closest, at, sizes, size);
  return closest;
}

point input_projection::on_features(const point& p) const {
  if (feature_segments_.empty()) return p;
  return feature_tree_.closest_point(p);
}

}  // namespace surface
}  // namespace mgs
