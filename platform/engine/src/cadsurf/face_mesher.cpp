#include "cadsurf/face_mesher.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_mesh_face_base_2.h>
#include <CGAL/Delaunay_mesher_no_edge_refinement_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "cadsurf/face_improvement.h"
#include "cadsurf/feature_index.h"
#include "cadsurf/pole_sizing.h"
#include "cadsurf/sizemaps.h"

namespace mgs {
namespace cadsurf {
namespace {

using kernel = CGAL::Exact_predicates_inexact_constructions_kernel;

struct node_info {
  int vertex = -1;  // result vertex, -1 for points the refinement added
};

using vertex_base = CGAL::Triangulation_vertex_base_with_info_2<node_info, kernel>;
using face_base = CGAL::Delaunay_mesh_face_base_2<kernel>;
using data_structure = CGAL::Triangulation_data_structure_2<vertex_base, face_base>;
// Exact predicates with intersection points: loops that cross are met
// with new vertices on the constraints, which are then reported, rather
// than with a failed assertion.
using triangulation =
    CGAL::Constrained_Delaunay_triangulation_2<kernel, data_structure, CGAL::Exact_predicates_tag>;
using face_handle = triangulation::Face_handle;

CGAL::Epick::Point_2 to_plane(const scaled_domain& s, const point2& uv) {
  return {(uv[0] - s.u0) * s.su, (uv[1] - s.v0) * s.sv};
}

scaled_domain scale_of(const cad::description& d, int id) {
  const cad::face& f = d.faces.at(id);
  scaled_domain s;
  s.u0 = f.box[0];
  s.v0 = f.box[2];
  double lu = 0, lv = 0;
  constexpr int n = 5;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double u = f.box[0] + (f.box[1] - f.box[0]) * (i + 0.5) / n;
      const double v = f.box[2] + (f.box[3] - f.box[2]) * (j + 0.5) / n;
      const cad::surface_point p = cad::evaluate_face(d, id, u, v);
      lu += norm(p.du);
      lv += norm(p.dv);
    }
  if (lu > 0 && lv > 0) {
    s.su = lu / (n * n);
    s.sv = lv / (n * n);
  }
  return s;
}

// How a mapped triangle measures up: the smallest of the ratios below, each
// 1 where the triangle is just acceptable, so that < 1 is bad and the worst
// triangles are refined first.
// A point of the face's boundary where the boundary's edges are shorter
// than the target: sizes inside the face grow from it by the gradation.
using small_feature = graded_point;

// The ring of triangles around a conical point of the face: a point the
// refinement adds nearer the pole than the ring would only start a fan of
// ever thinner triangles around it.
struct fan_zone {
  point3 pole{};
  double radius = 0;
};

class face_judge {
 public:
  face_judge(const cad::description& d, int id, const sizing& sizes, const scaled_domain& domain,
             std::vector<small_feature> features)
      : d_(d),
        face_(d.faces.at(id)),
        id_(id),
        sizes_(sizes),
        domain_(domain),
        features_(std::move(features), sizes.max, sizes.gradation - 1) {
    floor_ = std::max(sizes.min, 1e-3 * sizes.target);
    cos_angle_ = std::cos(sizes.angle);
  }

  void keep_out(std::vector<fan_zone> zones) { zones_ = std::move(zones); }

  // True where the point p of the scaled parameters lies within a fan zone.
  bool in_fan_zone(const CGAL::Epick::Point_2& p) const {
    if (zones_.empty()) return false;
    const point2 uv = domain_.to_uv(p.x(), p.y());
    const point3 xyz = cad::evaluate_face(face_, id_, uv[0], uv[1]).xyz;
    for (const fan_zone& z : zones_)
      if (distance(xyz, z.pole) < z.radius) return true;
    return false;
  }

  // The edge length wanted at a point of the face: the target, the size
  // callbacks and maps, and the small features of the boundary graded out.
  double size_at(const point2& uv, const point3& xyz) const {
    double h = cad::size_at(d_, d_.face_size, id_, xyz, sizes_.target);
    if (sizes_.field != nullptr) h = sizes_.field->face_size(id_, uv, xyz, h);
    h = features_.limit(xyz, h);
    return std::max(sizes_.min, std::min(sizes_.max, h));
  }

  // With `shape_too` false, only the size, normal and chordal criteria: what
  // a point inside the triangle can mend, wherever its circumcentre falls.
  // `size_slack` lets the sides be that much longer than the size asks.
  double quality(const CGAL::Epick::Point_2 (&p)[3], bool shape_too = true,
                 double size_slack = 1) const {
    const cad::surface_point s[3] = {corner(p[0]), corner(p[1]), corner(p[2])};
    const double l[3] = {distance(s[1].xyz, s[2].xyz), distance(s[2].xyz, s[0].xyz),
                         distance(s[0].xyz, s[1].xyz)};
    const double longest = std::max({l[0], l[1], l[2]});
    if (longest <= floor_) return 10;
    point3 centroid{};
    for (int c = 0; c < 3; ++c) centroid[c] = (s[0].xyz[c] + s[1].xyz[c] + s[2].xyz[c]) / 3;
    const point2 centre_uv =
        domain_.to_uv((p[0].x() + p[1].x() + p[2].x()) / 3, (p[0].y() + p[1].y() + p[2].y()) / 3);
    const double h = size_at(centre_uv, centroid);
    double q = 1.3 * size_slack * h / longest;
    const point3 n = cross(minus(s[1].xyz, s[0].xyz), minus(s[2].xyz, s[0].xyz));
    const double area2 = norm(n);
    const double shortest = std::min({l[0], l[1], l[2]});
    // Two corners on one point: a triangle at a pole, judged by size only.
    if (shortest <= 1e-9 * longest) return q;
    // Smallest angle: its sine is 2 * area / (product of its two sides),
    // in the scaled parameters, where the refinement's circumcentres make
    // it good, and in space, where it counts. Where the parameterisation
    // stretches one way more than the other (near a pole) no (u, v)
    // circumcentre can make a mapped triangle well shaped, so the bound in
    // space is lowered by the local stretch.
    const double sine_3d =
        std::min({area2 / (l[1] * l[2]), area2 / (l[2] * l[0]), area2 / (l[0] * l[1])});
    const cad::surface_point centre = cad::evaluate_face(face_, id_, centre_uv[0], centre_uv[1]);
    const double stretch = stretch_at(centre);
    // Around a pole, the sides off it stay short enough to go around it in
    // three or more. A triangle with a corner on a conical point (where the
    // face's normal turns around it) has the shape and normal the cone
    // gives it at any size: refining it only makes more, thinner triangles
    // around the point, so it is judged by its size and the absolute
    // chordal error alone.
    const pole* on_pole[3];
    bool conical_fan = false;
    for (int k = 0; k < 3; ++k) {
      on_pole[k] = pole_at(sizes_.poles, id_, s[k].xyz);
      if (on_pole[k] != nullptr && on_pole[k]->conical) conical_fan = true;
    }
    double side_q = 10;
    for (int k = 0; k < 3; ++k) {
      const int a = (k + 1) % 3, b = (k + 2) % 3;
      if (on_pole[a] != nullptr || on_pole[b] != nullptr) continue;
      const double cap = std::max(pole_side_cap(sizes_.poles, id_, s[a].xyz),
                                  pole_side_cap(sizes_.poles, id_, s[b].xyz));
      side_q = std::min(side_q, cap / l[k]);
    }
    q = std::min(q, side_q);
    if (conical_fan) {
      if (sizes_.chordal > 0) {
        const double gap = distance(centre.xyz, centroid);
        if (gap > 0) q = std::min(q, sizes_.chordal / gap);
      }
      return q;
    }
    if (shape_too) {
      q = std::min(q, plane_sine(p) / min_angle_sine);
      if (stretch < 10) q = std::min(q, sine_3d * stretch * stretch / min_angle_sine);
    } else if (std::max({stretch, stretch_at(s[0]), stretch_at(s[1]), stretch_at(s[2])}) > 3) {
      // Near a pole a split in (u, v) makes needles in space. A side far
      // too long to go around the pole in three is split all the same: such
      // a side, from one side of a seam to the other, folds the ring.
      return side_q < 0.6 ? side_q : 10;
    }
    // The triangle's normal against the surface's at its corners. A
    // sliver's normal says little: without the shape criteria, only a
    // well-shaped triangle is judged by it.
    double cos_angle = cos_angle_;
    if (sizes_.field != nullptr) {
      const double angle = sizes_.field->face_angle(id_, centre_uv, centroid, sizes_.angle);
      // A finer angle is not sought below the smallest size.
      if (angle < sizes_.angle && longest > sizes_.min) cos_angle = std::cos(angle);
    }
    // Next to a conical point no size meets the normal and relative chordal
    // criteria: they ask for nothing below the size wanted at the point.
    const bool curvature = longest > curvature_floor(sizes_.poles, id_, centroid);
    if (curvature && area2 > 0 && (shape_too || sine_3d >= min_angle_sine))
      for (const cad::surface_point& c : s) {
        const point3 m = cross(c.du, c.dv);
        const double nm = norm(m);
        if (nm == 0) continue;
        const double cosine = dot(m, n) / (nm * area2);
        q = std::min(q, (1 + cosine) / (1 + cos_angle));
        // The ratio stays near 1; for the splits a violation counts fully.
        if (!shape_too && cosine < cos_angle) q = std::min(q, 0.5);
      }
    // Chordal deviation at the centroid.
    const double tolerance =
        std::max(sizes_.chordal, curvature ? sizes_.relative_chordal * longest : 0.0);
    if (tolerance > 0) {
      const double gap = distance(centre.xyz, centroid);
      if (gap > 0) q = std::min(q, tolerance / gap);
    }
    return q;
  }

  // A triangle's shape in space: the corner with its smallest angle, that
  // angle's sine (0 for a degenerate triangle), its shortest side over its
  // longest, and the corner with its largest angle and that angle's cosine.
  struct corner_shape {
    int corner = 0, widest = 0;
    double sine = 0, ratio = 0, largest_cosine = 1;
  };
  corner_shape shape_in_space(const CGAL::Epick::Point_2 (&p)[3]) const {
    const point3 x[3] = {corner(p[0]).xyz, corner(p[1]).xyz, corner(p[2]).xyz};
    const double l[3] = {distance(x[1], x[2]), distance(x[2], x[0]), distance(x[0], x[1])};
    corner_shape out;
    const int k = l[0] <= l[1] && l[0] <= l[2] ? 0 : l[1] <= l[2] ? 1 : 2;
    const int m = l[0] >= l[1] && l[0] >= l[2] ? 0 : l[1] >= l[2] ? 1 : 2;
    out.corner = k;
    out.widest = m;
    const double sides = l[(k + 1) % 3] * l[(k + 2) % 3];
    out.sine = sides > 0 ? norm(cross(minus(x[1], x[0]), minus(x[2], x[0]))) / sides : 0;
    out.ratio = l[m] > 0 ? l[k] / l[m] : 0;
    const double a = l[(m + 1) % 3], b = l[(m + 2) % 3];
    if (a > 0 && b > 0) out.largest_cosine = (a * a + b * b - l[m] * l[m]) / (2 * a * b);
    return out;
  }

 private:
  // The face at a corner. The refinement judges each triangle again as its
  // neighbours change and every corner is shared by several triangles: the
  // face is evaluated once per point, the same answer being given again.
  cad::surface_point corner(const CGAL::Epick::Point_2& p) const {
    const auto [found, added] = corners_.try_emplace(point_key{p.x(), p.y()});
    if (added) {
      const point2 uv = domain_.to_uv(p.x(), p.y());
      try {
        found->second = cad::evaluate_face(face_, id_, uv[0], uv[1]);
      } catch (...) {
        corners_.erase(found);
        throw;
      }
    }
    return found->second;
  }

  // A point of the scaled parameters by the bits of its coordinates (-0 is
  // not +0 for every evaluator).
  struct point_key {
    std::uint64_t x, y;
    point_key(double px, double py) {
      std::memcpy(&x, &px, sizeof x);
      std::memcpy(&y, &py, sizeof y);
    }
    bool operator==(const point_key& o) const { return x == o.x && y == o.y; }
  };
  struct point_hash {
    std::size_t operator()(const point_key& k) const {
      const std::uint64_t h = (k.x ^ (k.y * 0x9e3779b97f4a7c15ULL)) * 0xff51afd7ed558ccdULL;
      return static_cast<std::size_t>(h ^ (h >> 32));
    }
  };

  // The smallest angle's sine of the triangle in the scaled parameters.
  static double plane_sine(const CGAL::Epick::Point_2 (&p)[3]) {
    const double a = std::hypot(p[1].x() - p[2].x(), p[1].y() - p[2].y());
    const double b = std::hypot(p[2].x() - p[0].x(), p[2].y() - p[0].y());
    const double c = std::hypot(p[0].x() - p[1].x(), p[0].y() - p[1].y());
    const double area2 = std::fabs((p[1].x() - p[0].x()) * (p[2].y() - p[0].y()) -
                                   (p[1].y() - p[0].y()) * (p[2].x() - p[0].x()));
    if (a == 0 || b == 0 || c == 0) return 0;
    return std::min({area2 / (b * c), area2 / (c * a), area2 / (a * b)});
  }

  // How much more one unit of the scaled parameters goes in space one way
  // than another at this point: 1 for a conformal map, infinite at a pole.
  double stretch_at(const cad::surface_point& s) const {
    const point3 du{s.du[0] / domain_.su, s.du[1] / domain_.su, s.du[2] / domain_.su};
    const point3 dv{s.dv[0] / domain_.sv, s.dv[1] / domain_.sv, s.dv[2] / domain_.sv};
    // Singular values of [du dv] from its first fundamental form.
    const double e = dot(du, du), f = dot(du, dv), g = dot(dv, dv);
    const double mean = (e + g) / 2, root = std::sqrt(std::max(0.0, mean * mean - (e * g - f * f)));
    const double small = mean - root, large = mean + root;
    if (small <= 0) return std::numeric_limits<double>::infinity();
    return std::sqrt(large / small);
  }

  // sin 24 degrees. Delaunay refinement is proven to end for bounds up to
  // about 20.7 degrees and ends in practice well beyond; the refinement's
  // step limit stops a run that would not. Above about 25 degrees the points
  // it adds near fixed boundary points cost more than they gain.
  static constexpr double min_angle_sine = 0.4067366431;
  const cad::description& d_;
  const cad::face& face_;
  int id_;
  sizing sizes_;
  scaled_domain domain_;
  feature_index features_;
  std::vector<fan_zone> zones_;
  double floor_ = 0;
  double cos_angle_ = 0;
  mutable std::unordered_map<point_key, cad::surface_point, point_hash> corners_;
};

// The boundary points whose neighbouring boundary edges are shorter than
// the target, with the mean length of those edges.
std::vector<small_feature> small_features(const std::vector<std::vector<boundary_node>>& loops,
                                          const vertex_table& vertices, double target) {
  std::vector<small_feature> out;
  for (const auto& loop : loops) {
    const std::size_t n = loop.size();
    if (n < 2) continue;
    const auto at = [&](std::size_t k) {
      return vertices.xyz[static_cast<std::size_t>(loop[k % n].vertex - 1)];
    };
    for (std::size_t k = 0; k < n; ++k) {
      const point3 here = at(k);
      // The mean of the sides that have a length: the nodes of a pole are
      // all on one point.
      double sum = 0;
      int count = 0;
      for (const double l : {distance(at(k + n - 1), here), distance(here, at(k + 1))})
        if (l > 0) {
          sum += l;
          ++count;
        }
      if (count > 0 && sum / count < target) out.push_back({here, sum / count});
    }
  }
  return out;
}

// Points of a ring around each point where the face collapses (the nodes of
// a degenerate edge, all on one vertex): one across from each piece of the
// edge, as far from the point as its nearest neighbours along the loop. The
// triangles around the point then close up as a fan of one triangle per
// piece; without them the refinement, which keeps the boundary as it is and
// finds no circumcentre inside the face there, may leave one or two points
// next to the point, whose triangles fold over it.
std::vector<point2> ring_seeds(const cad::description& d, int id,
                               const std::vector<std::vector<boundary_node>>& loops,
                               const vertex_table& vertices, const sizing& sizes,
                               std::vector<fan_zone>& zones) {
  std::vector<point2> out;
  const auto xyz = [&](const boundary_node& node) {
    return vertices.xyz[static_cast<std::size_t>(node.vertex - 1)];
  };
  const auto use_of = [&](int edge) -> const cad::edge_use* {
    for (const auto& entry : d.faces.at(id).loops)
      for (const cad::edge_use& u : entry.second.uses)
        if (u.edge == edge) return &u;
    return nullptr;
  };
  for (const auto& loop : loops) {
    const std::size_t n = loop.size();
    for (std::size_t k = 0; k < n; ++k) {
      const boundary_node& a = loop[k];
      const boundary_node& b = loop[(k + 1) % n];
      const cad::edge& e = d.edges.at(a.edge);
      if (!e.degenerate || b.vertex != a.vertex) continue;
      const cad::edge_use* use = use_of(a.edge);
      if (use == nullptr) continue;
      const pole* p = pole_at(sizes.poles, id, xyz(a));
      if (p == nullptr || !p->conical) continue;
      // The nearest nodes of the loop off the point, before it and after.
      double h = 0;
      for (const bool forward : {false, true})
        for (std::size_t i = 1; i < n; ++i) {
          const boundary_node& c = loop[forward ? (k + 1 + i) % n : (k + n - i) % n];
          if (c.vertex == a.vertex) continue;
          const double l = distance(xyz(c), xyz(a));
          if (h == 0 || l < h) h = l;
          break;
        }
      if (!(h > 0)) continue;
      const double t_next = b.edge == a.edge ? b.t : use->sense > 0 ? e.t1 : e.t0;
      point2 uv{};
      cad::surface_point at;
      if (beside_pole(d, id, *use, (a.t + t_next) / 2, h, uv, at)) out.push_back(uv);
      if (zones.empty() || zones.back().pole != xyz(a)) zones.push_back({xyz(a), 0.8 * h});
    }
  }
  return out;
}

// The criteria the CGAL refinement asks about each triangle.
class mapped_criteria {
 public:
  using Quality = double;
  using Face_handle = face_handle;
  explicit mapped_criteria(const face_judge* judge) : judge_(judge) {}

  class Is_bad {
   public:
    explicit Is_bad(const face_judge* judge) : judge_(judge) {}
    CGAL::Mesh_2::Face_badness operator()(Quality q) const {
      return q < 1 ? CGAL::Mesh_2::BAD : CGAL::Mesh_2::NOT_BAD;
    }
    CGAL::Mesh_2::Face_badness operator()(const Face_handle& fh, Quality& q) const {
      const CGAL::Epick::Point_2 p[3] = {fh->vertex(0)->point(), fh->vertex(1)->point(),
                                         fh->vertex(2)->point()};
      q = judge_->quality(p);
      if (q < 1 && judge_->in_fan_zone(CGAL::circumcenter(p[0], p[1], p[2])))
        return CGAL::Mesh_2::NOT_BAD;  // its longest side is split instead
      return (*this)(q);
    }

   private:
    const face_judge* judge_;
  };
  Is_bad is_bad_object() const { return Is_bad(judge_); }

 private:
  const face_judge* judge_;
};

// Marks the faces enclosed an odd number of times by the constraints as the
// domain: the outer loop's inside, minus holes, plus islands in holes.
void mark_by_nesting(triangulation& cdt) {
  for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f) f->set_in_domain(false);
  std::map<const void*, int> level;
  std::deque<std::pair<face_handle, int>> next;
  next.emplace_back(cdt.infinite_face(), 0);
  while (!next.empty()) {
    // Flood one nesting level without crossing a constraint; the faces
    // across a constraint wait for the next level.
    auto [start, depth] = next.front();
    next.pop_front();
    if (level.count(&*start) != 0) continue;
    std::deque<face_handle> queue{start};
    level[&*start] = depth;
    while (!queue.empty()) {
      const face_handle f = queue.front();
      queue.pop_front();
      f->set_in_domain(depth % 2 == 1);
      for (int i = 0; i < 3; ++i) {
        const face_handle g = f->neighbor(i);
        if (level.count(&*g) != 0) continue;
        if (cdt.is_constrained({f, i})) {
          next.emplace_back(g, depth + 1);
        } else {
          level[&*g] = depth;
          queue.push_back(g);
        }
      }
    }
  }
}

// Delaunay refinement in rounds. The refinement leaves a bad triangle alone
// when its circumcentre would fall on the far side of a constraint (the
// boundary points are fixed), which leaves long triangles along the loops
// of narrow or strongly curved faces; each round then splits the inner
// longest side of each triangle still too large or too far from the
// surface at its midpoint, and refines again.
void refine(triangulation& cdt, const face_judge& judge, const std::string& name,
            run_monitor& monitor) {
  constexpr long step_limit = 4000000;
  constexpr int rounds = 12;
  constexpr double strip_sine = 0.6427876097;  // sin 40 degrees
  // A strip far narrower than its boundary pieces (a thin plate's side)
  // gains nothing from a point inside: its angles are set by those pieces.
  // Nor does a right or acute triangle across a strip narrower than its
  // pieces (its shortest side runs across, from loop to loop): a point on
  // its longest side makes two triangles no wider and a flat angle between
  // them. An obtuse one (pieces out of step, as beside a sharp corner)
  // gains, and so does one whose shortest side is a piece of the loops
  // (a strip wider than its pieces). A triangle whose largest angle is a
  // corner of the face (unequal end pieces at a vertex) is left: a point
  // on its far side crowds the vertex and comes out worse.
  constexpr double narrowest = 1.0 / 3;
  constexpr double obtuse_cosine = -0.05;  // about 93 degrees
  const auto on_loops = [](face_handle f) {
    for (int k = 0; k < 3; ++k)
      if (f->vertex(k)->info().vertex == -1) return false;
    return true;
  };
  // The triangle's longest side in the scaled parameters, of those inside
  // the face alone with `inner_only` (-1 where there is none).
  const auto longest_side = [&cdt](face_handle f, const CGAL::Epick::Point_2(&p)[3],
                                   bool inner_only) {
    int longest = -1;
    double most = -1;
    for (int k = 0; k < 3; ++k) {
      const double l = CGAL::squared_distance(p[(k + 1) % 3], p[(k + 2) % 3]);
      if (l > most && !(inner_only && cdt.is_constrained({f, k}))) {
        most = l;
        longest = k;
      }
    }
    return longest;
  };
  long steps = 0;
  for (int round = 0; round < rounds; ++round) {
    {
      CGAL::Delaunay_mesher_no_edge_refinement_2<triangulation, mapped_criteria> mesher(
          cdt, mapped_criteria(&judge));
      mesher.init(true);
      while (!mesher.is_refinement_done()) {
        mesher.step_by_step_refine_mesh();
        if (++steps % 512 == 0 && !monitor.poll()) throw run_interrupted{};
        if (steps > step_limit)
          throw meshing_problem(name + ": refining its triangles did not finish after " +
                                std::to_string(step_limit) + " points");
      }
    }
    if (round + 1 == rounds) return;
    // The midpoints of the longest sides of the triangles still bad, where
    // such a side is not on the face's loops.
    std::vector<CGAL::Epick::Point_2> midpoints;
    std::set<std::pair<const void*, const void*>> split;
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
      if (!f->is_in_domain()) continue;
      const CGAL::Epick::Point_2 p[3] = {f->vertex(0)->point(), f->vertex(1)->point(),
                                         f->vertex(2)->point()};
      // Only the clearly bad: a split of a borderline triangle costs more in
      // shape than it gains. Or a triangle whose three corners are all on
      // the loops, whose smallest angle no later move can open (a strip
      // beside a sharp corner of the face, a strip wider than its pieces),
      // unless both sides of that angle are on the loops and the face's own
      // corner bounds it: its longest side inside the face is split, which
      // gives the moves a vertex there.
      int longest = -1;
      if (judge.quality(p, false) >= 0.8) {
        if (!on_loops(f)) continue;
        const auto shape = judge.shape_in_space(p);
        const auto between_loops = [&](int k) {
          return cdt.is_constrained({f, (k + 1) % 3}) && cdt.is_constrained({f, (k + 2) % 3});
        };
        if (shape.sine >= strip_sine || shape.ratio < narrowest || between_loops(shape.corner) ||
            between_loops(shape.widest) ||
            (shape.largest_cosine > obtuse_cosine && !cdt.is_constrained({f, shape.corner})))
          continue;
        longest = longest_side(f, p, true);
        if (longest < 0) continue;
      } else {
        longest = longest_side(f, p, false);
        if (cdt.is_constrained({f, longest})) continue;
      }
      const void* a = &*f->vertex((longest + 1) % 3);
      const void* b = &*f->vertex((longest + 2) % 3);
      if (!split.insert({std::min(a, b), std::max(a, b)}).second) continue;
      midpoints.push_back(CGAL::midpoint(p[(longest + 1) % 3], p[(longest + 2) % 3]));
    }
    if (midpoints.empty()) return;
    steps += static_cast<long>(midpoints.size());
    for (const auto& m : midpoints) cdt.insert(m);
    mark_by_nesting(cdt);
    if (!monitor.poll()) throw run_interrupted{};
  }
}

}  // namespace

face_mesh mesh_face(const cad::description& d, int id,
                    const std::vector<std::vector<boundary_node>>& loops, const sizing& sizes,
                    vertex_table& vertices, run_monitor& monitor) {
  const std::string name = "face " + std::to_string(id);
  const cad::face& face = d.faces.at(id);
  const scaled_domain domain = scale_of(d, id);
  triangulation cdt;
  for (const auto& loop : loops) {
    std::vector<triangulation::Vertex_handle> handles;
    for (const boundary_node& node : loop) {
      const auto vh = cdt.insert(to_plane(domain, node.uv));
      if (vh->info().vertex != -1 && vh->info().vertex != node.vertex)
        throw meshing_problem(name +
                              ": two boundary points of its loops fall on one (u, v) "
                              "point; its pcurves overlap");
      vh->info().vertex = node.vertex;
      handles.push_back(vh);
    }
    for (std::size_t k = 0; k < handles.size(); ++k) {
      const auto a = handles[k], b = handles[(k + 1) % handles.size()];
      if (a != b) cdt.insert_constraint(a, b);
    }
  }
  std::vector<fan_zone> zones;
  for (const point2& uv : ring_seeds(d, id, loops, vertices, sizes, zones))
    cdt.insert(to_plane(domain, uv));
  mark_by_nesting(cdt);
  face_judge judge(d, id, sizes, domain, small_features(loops, vertices, sizes.target));
  judge.keep_out(std::move(zones));
  refine(cdt, judge, name, monitor);
  // Local numbering of the face's vertices, the boundary ones fixed.
  std::map<const void*, int> local;
  std::vector<triangulation::Vertex_handle> handles;
  std::vector<std::array<int, 3>> triangles;
  for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
    if (!f->is_in_domain()) continue;
    std::array<int, 3> tri{};
    for (int k = 0; k < 3; ++k) {
      const auto vh = f->vertex(k);
      auto found = local.find(&*vh);
      if (found == local.end()) {
        found = local.emplace(&*vh, static_cast<int>(handles.size())).first;
        handles.push_back(vh);
      }
      tri[k] = found->second;
    }
    triangles.push_back(tri);
  }
  if (triangles.empty()) throw meshing_problem(name + ": its loops enclose no area in (u, v)");
  const std::size_t n = handles.size();
  std::vector<point2> plane(n);
  std::vector<point3> xyz(n);
  std::vector<char> fixed(n, 0);
  std::vector<int> point(n);
  for (std::size_t v = 0; v < n; ++v) {
    const auto vh = handles[v];
    plane[v] = {vh->point().x(), vh->point().y()};
    const point2 uv = domain.to_uv(plane[v][0], plane[v][1]);
    xyz[v] = cad::evaluate_face(face, id, uv[0], uv[1]).xyz;
    fixed[v] = vh->info().vertex != -1;
    point[v] = fixed[v] ? vh->info().vertex : -static_cast<int>(v) - 1;
    if (fixed[v]) continue;
    // A new vertex on a constraint is where two loops cross.
    auto e = cdt.incident_edges(vh), end = e;
    do {
      if (!cdt.is_infinite(e) && cdt.is_constrained(*e))
        throw meshing_problem(name + ": its loops cross each other in (u, v) near (" +
                              std::to_string(uv[0]) + ", " + std::to_string(uv[1]) + ")");
    } while (++e != end);
  }
  if (!monitor.poll()) throw run_interrupted{};
  // The vertices on the point of a degenerate edge: each has copies along
  // the side of the parameter box that collapses.
  std::set<int> pole_points;
  for (const auto& loop : loops)
    for (const boundary_node& node : loop)
      if (d.edges.at(node.edge).degenerate) pole_points.insert(node.vertex);
  const upright_test upright = [&](int a, int b, int c) {
    if (point[a] == point[b] || point[b] == point[c] || point[c] == point[a])
      return true;  // dropped
    const point3 n = cross(minus(xyz[b], xyz[a]), minus(xyz[c], xyz[a]));
    // The surface's normal at the triangle's centre in (u, v); for a
    // triangle with a corner on a pole, at each of its two other corners:
    // the centre would move with that corner's copy along the collapsed
    // side, which says nothing of the triangle in space, and across a seam
    // both triangles of a fan folded over the pole would pass.
    const int corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k)
      if (fixed[corners[k]] && pole_points.count(point[corners[k]]) != 0) {
        for (const int w : {corners[(k + 1) % 3], corners[(k + 2) % 3]}) {
          const point2 uv = domain.to_uv(plane[w][0], plane[w][1]);
          const cad::surface_point at = cad::evaluate_face(face, id, uv[0], uv[1]);
          if (!(dot(n, cross(at.du, at.dv)) > 0)) return false;
        }
        return true;
      }
    const point2 uv = domain.to_uv((plane[a][0] + plane[b][0] + plane[c][0]) / 3,
                                   (plane[a][1] + plane[b][1] + plane[c][1]) / 3);
    const cad::surface_point centre = cad::evaluate_face(face, id, uv[0], uv[1]);
    return dot(n, cross(centre.du, centre.dv)) > 0;
  };
  std::vector<char> removed(n, 0);
  merge_near_boundary(upright, plane, xyz, fixed, point, triangles, removed);
  // Flips and smoothing alternate: each opens moves for the other.
  for (int pass = 0; pass < 2; ++pass) {
    flip_edges(sizes.smoothing_rounds, upright, plane, xyz, triangles, nullptr, &point);
    smooth(d, id, domain, sizes.smoothing_rounds, upright, plane, xyz, fixed, point, triangles);
  }
  // Then the smallest angles in space, flips opening moves as above.
  // A merge of a crowded vertex between the passes opens what moves could
  // not.
  const auto within_bounds = [&](const std::array<int, 3>& t) {
    const CGAL::Epick::Point_2 p[3] = {{plane[t[0]][0], plane[t[0]][1]},
                                       {plane[t[1]][0], plane[t[1]][1]},
                                       {plane[t[2]][0], plane[t[2]][1]}};
    return judge.quality(p, false) >= 1;
  };
  // Each pass looks only at the vertices whose ring changed since the last;
  // a third pass still gains a degree here and there.
  std::vector<char> pending(n, 1);
  constexpr int passes = 3;
  for (int pass = 0; pass < passes && sizes.smoothing_rounds > 0; ++pass) {
    if (!monitor.poll()) throw run_interrupted{};
    if (pass == 1)
      merge_crowded(upright, plane, xyz, fixed, point, within_bounds, triangles, removed, pending);
    raise_angles(d, id, domain, sizes.smoothing_rounds, upright, plane, xyz, fixed, point,
                 triangles, pending);
    flip_edges(sizes.smoothing_rounds, upright, plane, xyz, triangles, &pending, &point);
  }
  // Last, the worst triangles alone: the vertices of those below 42 degrees
  // searched down to finer steps, after merging the vertices still crowded
  // below 40 degrees (a vertex with four triangles next to one with eight).
  // Such a merge may leave a side a fifth longer than the refinement's
  // bound (a crowded vertex sits where the refinement put one too many),
  // never a coarser normal or chordal deviation. Few vertices of a face
  // take part, so the finer search costs little.
  if (sizes.smoothing_rounds > 0) {
    constexpr double polished = 0.6691306064;  // sin 42 degrees
    constexpr double crowded = 0.6427876097;   // sin 40 degrees
    std::fill(pending.begin(), pending.end(), 0);
    const double lowest = mark_below(polished, xyz, point, triangles, pending);
    if (lowest < polished) {
      if (!monitor.poll()) throw run_interrupted{};
      const auto within_looser_size = [&](const std::array<int, 3>& t) {
        const CGAL::Epick::Point_2 p[3] = {{plane[t[0]][0], plane[t[0]][1]},
                                           {plane[t[1]][0], plane[t[1]][1]},
                                           {plane[t[2]][0], plane[t[2]][1]}};
        return judge.quality(p, false, 1.2) >= 1;
      };
      if (lowest < crowded)
        merge_crowded(upright, plane, xyz, fixed, point, within_looser_size, triangles, removed,
                      pending, crowded);
      compass_effort fine;
      fine.halvings = 6;
      fine.wide_enough = polished;
      raise_angles(d, id, domain, sizes.smoothing_rounds, upright, plane, xyz, fixed, point,
                   triangles, pending, fine);
      // Where angles stay under 40 degrees, too many triangles at a vertex
      // may cap them: flips towards the natural counts, then the moves
      // again, kept only where the face's smallest angle rises.
      constexpr int valence_rounds = 3;
      for (int round = 0; round < valence_rounds; ++round) {
        std::fill(pending.begin(), pending.end(), 0);
        const double still = mark_below(crowded, xyz, point, triangles, pending);
        if (still >= crowded) break;
        const std::vector<point2> kept_plane = plane;
        const std::vector<point3> kept_xyz = xyz;
        const std::vector<std::array<int, 3>> kept_triangles = triangles;
        std::vector<char> touched(n, 0);
        if (flip_to_valence(upright, plane, xyz, fixed, point, pending, 0.5 * still, triangles,
                            touched) == 0)
          break;
        raise_angles(d, id, domain, sizes.smoothing_rounds, upright, plane, xyz, fixed, point,
                     triangles, touched, fine);
        std::fill(pending.begin(), pending.end(), 0);
        if (mark_below(crowded, xyz, point, triangles, pending) <= still) {
          plane = kept_plane;
          xyz = kept_xyz;
          triangles = kept_triangles;
          break;
        }
      }
    }
  }
  face_mesh out;
  std::vector<int> result_vertex(n);
  for (std::size_t v = 0; v < n; ++v) {
    if (removed[v]) continue;
    result_vertex[v] = fixed[v] ? handles[v]->info().vertex : vertices.add(xyz[v]);
    out.vertices.push_back(result_vertex[v]);
    out.uv.push_back(domain.to_uv(plane[v][0], plane[v][1]));
    out.on_boundary.push_back(fixed[v]);
  }
  for (const auto& t : triangles)
    out.triangles.push_back({result_vertex[t[0]], result_vertex[t[1]], result_vertex[t[2]]});
  return out;
}

}  // namespace cadsurf
}  // namespace mgs
