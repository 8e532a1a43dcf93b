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
  for (int t = 0; t < nt; ++t) {
    const int* tv = &input_.triangles[static_cast<std::size_t>(3 * t)];
    const point a(xyz[3 * tv[0]], xyz[3 * tv[0] + 1], xyz[3 * tv[0] + 2]);
    const point b(xyz[3 * tv[1]], xyz[3 * tv[1] + 1], xyz[3 * tv[1] + 2]);
    const point c(xyz[3 * tv[2]], xyz[3 * tv[2] + 1], xyz[3 * tv[2] + 2]);
    if (CGAL::collinear(a, b, c)) continue;  // no closest point to offer
    auto& pieces = patches_[input_.triangle_tag[static_cast<std::size_t>(t)]];
    if (pieces.empty() || pieces.back()->triangles.size() >= piece_size) {
      pieces.push_back(std::make_unique<patch>());
      pieces.back()->triangles.reserve(piece_size);
    }
    pieces.back()->triangles.emplace_back(a, b, c);
    pieces.back()->input_index.push_back(t);
    if ((t + 1) % poll_interval == 0) check_stop();
  }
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

point input_projection::on_patch(const point& p, int tag, const std::vector<double>& sizes,
                                 double* size) const {
  const auto found = patches_.find(tag);
  if (found == patches_.end() || found->second.empty()) return p;
  // The closest of the pieces' closest points, nearest box first; a piece
  // whose box is farther than the best point so far cannot hold a closer one.
  const auto& pieces = found->second;
  std::vector<std::pair<double, const patch*>> order;
  order.reserve(pieces.size());
  for (const auto& piece : pieces) {
    order.emplace_back(squared_distance_to_box(p, piece->tree.bbox()), piece.get());
  }
  std::sort(order.begin(), order.end(),
            [](const auto& x, const auto& y) { return x.first < y.first; });
  const patch* best_piece = nullptr;
  triangle_tree::Point_and_primitive_id hit;
  double best = 0.0;
  for (const auto& entry : order) {
    if (best_piece != nullptr && entry.first >= best) break;
    const auto candidate = entry.second->tree.closest_point_and_primitive(p);
    const double d = CGAL::squared_distance(p, candidate.first);
    if (best_piece == nullptr || d < best) {
      best_piece = entry.second;
      hit = candidate;
      best = d;
    }
  }
  const patch& pa = *best_piece;
  if (size != nullptr && !sizes.empty()) {
    const auto k = static_cast<std::size_t>(hit.second - pa.triangles.begin());
    const int* tv = &input_.triangles[3 * static_cast<std::size_t>(pa.input_index[k])];
    const kernel::Triangle_3& t = pa.triangles[k];
    // Barycentric weights from the sub-triangle areas.
    double w[3];
    double total = 0.0;
    for (int i = 0; i < 3; ++i) {
      w[i] = std::sqrt(CGAL::cross_product(t.vertex(i + 1) - hit.first, t.vertex(i + 2) - hit.first)
                           .squared_length());
      total += w[i];
    }
    if (total > 0.0) {
      double s = 0.0;
      for (int i = 0; i < 3; ++i) s += w[i] / total * sizes[static_cast<std::size_t>(tv[i])];
      *size = s;
    }
  }
  return hit.first;
}

point input_projection::on_features(const point& p) const {
  if (feature_segments_.empty()) return p;
  return feature_tree_.closest_point(p);
}

}  // namespace surface
}  // namespace mgs
