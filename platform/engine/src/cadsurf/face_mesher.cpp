#include "cadsurf/face_mesher.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_mesh_face_base_2.h>
#include <CGAL/Delaunay_mesher_no_edge_refinement_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>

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

double distance(const point3& a, const point3& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}
point3 minus(const point3& a, const point3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
point3 cross(const point3& a, const point3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const point3& a, const point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const point3& a) { return std::sqrt(dot(a, a)); }

// The face's parameters scaled so that one unit of either goes about as far
// in space: Delaunay triangles and circumcentres in these coordinates are
// then close to those of the mapped triangles, however stretched the CAD
// parameterisation is.
struct scaled_domain {
  double u0 = 0, v0 = 0, su = 1, sv = 1;
  CGAL::Epick::Point_2 to_plane(const point2& uv) const {
    return {(uv[0] - u0) * su, (uv[1] - v0) * sv};
  }
  point2 to_uv(double x, double y) const { return {u0 + x / su, v0 + y / sv}; }
};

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
struct small_feature {
  point3 xyz{};
  double size = 0;
};

class face_judge {
 public:
  face_judge(const cad::description& d, int id, const sizing& sizes, const scaled_domain& domain,
             std::vector<small_feature> features)
      : d_(d), id_(id), sizes_(sizes), domain_(domain), features_(std::move(features)) {
    floor_ = std::max(sizes.min, 1e-3 * sizes.target);
    cos_angle_ = std::cos(sizes.angle);
  }

  // The edge length wanted at a point of the face: the target, the size
  // callbacks and maps, and the small features of the boundary graded out.
  double size_at(const point2& uv, const point3& xyz) const {
    double h = cad::size_at(d_, d_.face_size, id_, xyz, sizes_.target);
    if (sizes_.field != nullptr) h = sizes_.field->face_size(id_, uv, xyz, h);
    const double grow = sizes_.gradation - 1;
    for (const small_feature& f : features_)
      if (f.size < h) h = std::min(h, f.size + grow * distance(f.xyz, xyz));
    return std::max(sizes_.min, std::min(sizes_.max, h));
  }

  // With `shape_too` false, only the size, normal and chordal criteria: what
  // a point inside the triangle can mend, wherever its circumcentre falls.
  double quality(const CGAL::Epick::Point_2 (&p)[3], bool shape_too = true) const {
    cad::surface_point s[3];
    for (int k = 0; k < 3; ++k) {
      const point2 uv = domain_.to_uv(p[k].x(), p[k].y());
      s[k] = cad::evaluate_face(d_, id_, uv[0], uv[1]);
    }
    const double l[3] = {distance(s[1].xyz, s[2].xyz), distance(s[2].xyz, s[0].xyz),
                         distance(s[0].xyz, s[1].xyz)};
    const double longest = std::max({l[0], l[1], l[2]});
    if (longest <= floor_) return 10;
    point3 centroid{};
    for (int c = 0; c < 3; ++c) centroid[c] = (s[0].xyz[c] + s[1].xyz[c] + s[2].xyz[c]) / 3;
    const point2 centre_uv =
        domain_.to_uv((p[0].x() + p[1].x() + p[2].x()) / 3, (p[0].y() + p[1].y() + p[2].y()) / 3);
    const double h = size_at(centre_uv, centroid);
    double q = 1.3 * h / longest;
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
    const cad::surface_point centre = cad::evaluate_face(d_, id_, centre_uv[0], centre_uv[1]);
    const double stretch = stretch_at(centre);
    if (shape_too) {
      q = std::min(q, plane_sine(p) / min_angle_sine);
      if (stretch < 10) q = std::min(q, sine_3d * stretch * stretch / min_angle_sine);
    } else if (std::max({stretch, stretch_at(s[0]), stretch_at(s[1]), stretch_at(s[2])}) > 3) {
      // Near a pole a split in (u, v) makes needles in space.
      return 10;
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
    if (area2 > 0 && (shape_too || sine_3d >= min_angle_sine))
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
    const double tolerance = std::max(sizes_.chordal, sizes_.relative_chordal * longest);
    if (tolerance > 0) {
      const double gap = distance(centre.xyz, centroid);
      if (gap > 0) q = std::min(q, tolerance / gap);
    }
    return q;
  }

 private:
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
  int id_;
  sizing sizes_;
  scaled_domain domain_;
  std::vector<small_feature> features_;
  double floor_ = 0;
  double cos_angle_ = 0;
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

// The sine of the triangle's smallest angle, 0 for a degenerate one.
double smallest_sine(const point3& a, const point3& b, const point3& c) {
  const point3 ab = minus(b, a), ac = minus(c, a), bc = minus(c, b);
  const double area2 = norm(cross(ab, ac));
  const double la = dot(bc, bc), lb = dot(ac, ac), lc = dot(ab, ab);
  if (la == 0 || lb == 0 || lc == 0) return 0;
  // The smallest angle faces the shortest side: twice the area over the
  // product of the other two.
  const double product = la <= lb && la <= lc ? lb * lc : lb <= lc ? lc * la : la * lb;
  return area2 / std::sqrt(product);
}

double shape(const point3& a, const point3& b, const point3& c) {
  const double area2 = norm(cross(minus(b, a), minus(c, a)));
  const double sum =
      dot(minus(b, a), minus(b, a)) + dot(minus(c, b), minus(c, b)) + dot(minus(a, c), minus(a, c));
  return sum > 0 ? 2 * std::sqrt(3.0) * area2 / sum : 0;
}

// True when the mapped triangle (local vertices a, b, c) faces the way the
// surface does at its centre: near a pole a triangle counter-clockwise in
// (u, v) may still be turned over in space.
using upright_test = std::function<bool(int, int, int)>;

// A triangle with two corners at a pole, dropped from the result: `point`
// has one number per point in space, shared by the copies of a pole.
bool at_pole(const std::vector<int>& point, const std::array<int, 3>& tri) {
  return point[tri[0]] == point[tri[1]] || point[tri[1]] == point[tri[2]] ||
         point[tri[2]] == point[tri[0]];
}

bool counter_clockwise(const std::vector<point2>& plane, const std::array<int, 3>& tri) {
  const point2 &a = plane[tri[0]], &b = plane[tri[1]], &c = plane[tri[2]];
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]) > 0;
}

// The triangles around each vertex of a face, and what a move of one vertex
// is judged by.
class vertex_rings {
 public:
  vertex_rings(const upright_test& upright, const std::vector<point2>& plane,
               const std::vector<point3>& xyz, const std::vector<int>& point,
               const std::vector<std::array<int, 3>>& triangles)
      : around(plane.size()),
        upright_(upright),
        plane_(plane),
        xyz_(xyz),
        point_(point),
        triangles_(triangles) {
    for (std::size_t t = 0; t < triangles.size(); ++t)
      for (int k = 0; k < 3; ++k)
        around[static_cast<std::size_t>(triangles[t][k])].push_back(static_cast<int>(t));
  }

  // The lowest of a measure over the triangles around v: shape() or
  // smallest_sine(), the measure the moves aim at.
  // With a `floor`, the search stops as soon as a triangle is at or below it.
  double lowest(std::size_t v, double (*measure)(const point3&, const point3&, const point3&),
                double floor = -1) const {
    double q = 1;
    for (const int t : around[v]) {
      const auto& tr = triangles_[static_cast<std::size_t>(t)];
      if (at_pole(point_, tr)) continue;
      q = std::min(q, measure(xyz_[tr[0]], xyz_[tr[1]], xyz_[tr[2]]));
      if (q <= floor) break;
    }
    return q;
  }
  double worst_shape(std::size_t v) const { return lowest(v, shape); }
  double worst_angle(std::size_t v, double floor = -1) const {
    return lowest(v, smallest_sine, floor);
  }

  // No triangle around v turned over in (u, v) or in space.
  bool acceptable(std::size_t v) const {
    for (const int t : around[v])
      if (!counter_clockwise(plane_, triangles_[static_cast<std::size_t>(t)])) return false;
    for (const int t : around[v]) {
      const auto& tr = triangles_[static_cast<std::size_t>(t)];
      if (!upright_(tr[0], tr[1], tr[2])) return false;
    }
    return true;
  }

  std::vector<std::vector<int>> around;

 private:
  const upright_test& upright_;
  const std::vector<point2>& plane_;
  const std::vector<point3>& xyz_;
  const std::vector<int>& point_;
  const std::vector<std::array<int, 3>>& triangles_;
};

// The step in the scaled parameters that goes `r` in space from the surface
// point `sp` to first order (least squares on the tangent plane); false where
// the surface is singular.
bool plane_step(const scaled_domain& domain, const cad::surface_point& sp, const point3& r,
                point2& step) {
  const point3 du{sp.du[0] / domain.su, sp.du[1] / domain.su, sp.du[2] / domain.su};
  const point3 dv{sp.dv[0] / domain.sv, sp.dv[1] / domain.sv, sp.dv[2] / domain.sv};
  const double e = dot(du, du), f = dot(du, dv), g = dot(dv, dv);
  const double det = e * g - f * f;
  if (!(det > 1e-12 * (e * g))) return false;
  const double a = dot(du, r), b = dot(dv, r);
  step = {(g * a - f * b) / det, (e * b - f * a) / det};
  return true;
}

// Moves each interior vertex towards the centre of its neighbours in the
// scaled parameters while no triangle around it turns over in (u, v) and the
// worst mapped shape around it does not get worse.
void smooth(const cad::description& d, int id, const scaled_domain& domain, int rounds,
            const upright_test& upright, std::vector<point2>& plane, std::vector<point3>& xyz,
            const std::vector<char>& fixed, const std::vector<int>& point,
            const std::vector<std::array<int, 3>>& triangles) {
  const std::size_t n = plane.size();
  const vertex_rings rings(upright, plane, xyz, point, triangles);
  const auto& around = rings.around;
  const auto worst = [&](std::size_t v) { return rings.worst_shape(v); };
  const auto worst_angle = [&](std::size_t v, double floor = -1) {
    return rings.worst_angle(v, floor);
  };
  const auto acceptable = [&](std::size_t v) { return rings.acceptable(v); };
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t v = 0; v < n; ++v) {
      if (fixed[v] || around[v].empty()) continue;
      // Two targets: the centre of the neighbours in the scaled parameters,
      // and their centre in space taken back to the parameters through the
      // surface's derivatives (one Gauss-Newton step), which follows the
      // surface where the parameters are distorted.
      point2 centre{0, 0};
      point3 centre_xyz{0, 0, 0};
      int count = 0;
      for (const int t : around[v])
        for (const int w : triangles[static_cast<std::size_t>(t)])
          if (static_cast<std::size_t>(w) != v) {
            centre[0] += plane[w][0];
            centre[1] += plane[w][1];
            for (int c = 0; c < 3; ++c) centre_xyz[c] += xyz[w][c];
            ++count;
          }
      centre = {centre[0] / count, centre[1] / count};
      for (double& c : centre_xyz) c /= count;
      std::vector<point2> targets{centre};
      {
        const point2 uv = domain.to_uv(plane[v][0], plane[v][1]);
        point2 step{};
        if (plane_step(domain, cad::evaluate_face(d, id, uv[0], uv[1]), minus(centre_xyz, xyz[v]),
                       step))
          targets.push_back({plane[v][0] + step[0], plane[v][1] + step[1]});
      }
      const double before_shape = worst(v);
      double best = worst_angle(v);
      const point2 old_plane = plane[v];
      const point3 old_xyz = xyz[v];
      point2 best_plane = old_plane;
      point3 best_xyz = old_xyz;
      for (const point2& target : targets)
        for (const double step : {1.0, 0.5}) {
          plane[v] = {old_plane[0] + step * (target[0] - old_plane[0]),
                      old_plane[1] + step * (target[1] - old_plane[1])};
          const point2 uv = domain.to_uv(plane[v][0], plane[v][1]);
          xyz[v] = cad::evaluate_face(d, id, uv[0], uv[1]).xyz;
          // Better in angle, not much worse in shape, and nothing turned
          // over (the dearest test last).
          const double q = worst_angle(v, best * 1.0001);
          if (q > best * 1.0001 && worst(v) >= 0.9 * before_shape && acceptable(v)) {
            best = q;
            best_plane = plane[v];
            best_xyz = xyz[v];
          }
        }
      plane[v] = best_plane;
      xyz[v] = best_xyz;
    }
  }
}

// Moves each interior vertex whose triangles have a small angle in space to
// where the smallest angle around it is largest: a compass search over
// directions of the tangent plane, each trial point taken back onto the face
// through its evaluator, kept only where no triangle around it turns over in
// (u, v) or in space and the smallest angle around it rises. Vertices whose
// angles are all wide enough are left as they are. Only the vertices marked
// in `pending` are looked at: a vertex looked at in vain stays where it is
// until its ring changes. On return `pending` marks the vertices whose ring
// changed since they were last looked at.
void raise_angles(const cad::description& d, int id, const scaled_domain& domain, int rounds,
                  const upright_test& upright, std::vector<point2>& plane, std::vector<point3>& xyz,
                  const std::vector<char>& fixed, const std::vector<int>& point,
                  const std::vector<std::array<int, 3>>& triangles, std::vector<char>& pending) {
  // sin 45 degrees: past it the gain is not worth the evaluations.
  constexpr double wide_enough = 0.7071067812;
  constexpr int directions = 8, halvings = 4, moves = 8;
  std::vector<std::pair<double, double>> compass;
  compass.reserve(directions);
  for (int k = 0; k < directions; ++k)
    compass.emplace_back(std::cos(2 * M_PI * k / directions), std::sin(2 * M_PI * k / directions));
  const vertex_rings rings(upright, plane, xyz, point, triangles);
  // Each round looks again only at the vertices next to one that moved.
  std::vector<char> active(plane.size(), 0);
  for (int round = 0; round < rounds; ++round) {
    active.swap(pending);
    std::fill(pending.begin(), pending.end(), 0);
    int moved = 0;
    for (std::size_t v = 0; v < plane.size(); ++v) {
      if (fixed[v] || !active[v] || rings.around[v].empty()) continue;
      double best = rings.worst_angle(v);
      if (best >= wide_enough) continue;
      // The first step: a quarter of the mean length of the sides at v.
      double length = 0;
      std::vector<int> near;
      for (const int t : rings.around[v])
        for (const int w : triangles[static_cast<std::size_t>(t)])
          if (static_cast<std::size_t>(w) != v) {
            length += distance(xyz[v], xyz[w]);
            near.push_back(w);
          }
      length /= static_cast<double>(near.size());
      double shortest = length;
      for (const int w : near) shortest = std::min(shortest, distance(xyz[v], xyz[w]));
      // The sides at v keep at least half their shortest length: the angle
      // alone would let a cluster of vertices shrink into a pole, where the
      // measure skips triangles with two corners on one point.
      const auto apart = [&] {
        for (const int w : near)
          if (distance(xyz[v], xyz[w]) < 0.5 * shortest) return false;
        return true;
      };
      double step = 0.25 * length;
      int halved = 0, taken = 0;
      while (halved < halvings && taken < moves) {
        const point2 uv = domain.to_uv(plane[v][0], plane[v][1]);
        const cad::surface_point sp = cad::evaluate_face(d, id, uv[0], uv[1]);
        const double ndu = norm(sp.du);
        const point3 normal = cross(sp.du, sp.dv);
        const double nn = norm(normal);
        if (ndu == 0 || nn == 0) break;
        const point3 e1{sp.du[0] / ndu, sp.du[1] / ndu, sp.du[2] / ndu};
        const point3 unit{normal[0] / nn, normal[1] / nn, normal[2] / nn};
        const point3 e2 = cross(unit, e1);
        const point2 old_plane = plane[v];
        const point3 old_xyz = xyz[v];
        point2 best_plane = old_plane;
        point3 best_xyz = old_xyz;
        for (const auto& [c, si] : compass) {
          const point3 r{step * (c * e1[0] + si * e2[0]), step * (c * e1[1] + si * e2[1]),
                         step * (c * e1[2] + si * e2[2])};
          point2 move{};
          if (!plane_step(domain, sp, r, move)) continue;
          plane[v] = {old_plane[0] + move[0], old_plane[1] + move[1]};
          const point2 trial = domain.to_uv(plane[v][0], plane[v][1]);
          xyz[v] = cad::evaluate_face(d, id, trial[0], trial[1]).xyz;
          const double q = rings.worst_angle(v, best * 1.0001);
          if (q > best * 1.0001 && apart() && rings.acceptable(v)) {
            best = q;
            best_plane = plane[v];
            best_xyz = xyz[v];
          }
        }
        plane[v] = best_plane;
        xyz[v] = best_xyz;
        if (best_plane == old_plane) {
          step /= 2;
          ++halved;
        } else {
          ++taken;
        }
      }
      if (taken == 0) continue;
      ++moved;
      for (const int w : near) pending[static_cast<std::size_t>(w)] = 1;
      // Stopped by the count of moves rather than at its best.
      if (taken == moves) pending[v] = 1;
    }
    if (moved == 0) return;
  }
}

// Flips the diagonal shared by two triangles of the face where the other
// diagonal makes the worse of the two mapped triangles better shaped and
// both stay counter-clockwise in (u, v). Sides with one triangle are the
// face's boundary and stay. A round stops when nothing improves. The
// corners of flipped triangles are marked in `touched`, if given.
void flip_edges(int rounds, const upright_test& upright, const std::vector<point2>& plane,
                const std::vector<point3>& xyz, std::vector<std::array<int, 3>>& triangles,
                std::vector<char>* touched = nullptr) {
  const auto ccw = [&](int a, int b, int c) { return counter_clockwise(plane, {a, b, c}); };
  const auto quality = [&](int a, int b, int c) { return smallest_sine(xyz[a], xyz[b], xyz[c]); };
  for (int round = 0; round < rounds; ++round) {
    // Each side (a, b) of a triangle with the triangle and the corner
    // opposite, in the order of the sides.
    std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> side_of;
    side_of.reserve(3 * triangles.size());
    for (std::size_t t = 0; t < triangles.size(); ++t)
      for (int k = 0; k < 3; ++k)
        side_of.push_back({{triangles[t][k], triangles[t][(k + 1) % 3]},
                           {static_cast<int>(t), triangles[t][(k + 2) % 3]}});
    std::sort(side_of.begin(), side_of.end());
    const auto find = [&](int a, int b) {
      const auto at =
          std::lower_bound(side_of.begin(), side_of.end(),
                           std::make_pair(std::make_pair(a, b), std::make_pair(-1, -1)));
      return at != side_of.end() && at->first == std::make_pair(a, b) ? at : side_of.end();
    };
    std::vector<char> changed(triangles.size(), 0);
    int flips = 0;
    for (const auto& [side, first] : side_of) {
      const auto [a, b] = side;
      if (a > b) continue;
      const auto other = find(b, a);
      if (other == side_of.end()) continue;
      const auto [t, c] = first;
      const auto [u, d] = other->second;
      if (changed[static_cast<std::size_t>(t)] || changed[static_cast<std::size_t>(u)] || c == d)
        continue;
      // (a, b, c) and (b, a, d) become (c, d, b) and (d, c, a).
      if (!ccw(c, d, b) || !ccw(d, c, a) || !upright(c, d, b) || !upright(d, c, a)) continue;
      const double before = std::min(quality(a, b, c), quality(b, a, d));
      const double after = std::min(quality(c, d, b), quality(d, c, a));
      if (after <= before * 1.0001) continue;
      triangles[static_cast<std::size_t>(t)] = {c, d, b};
      triangles[static_cast<std::size_t>(u)] = {d, c, a};
      changed[static_cast<std::size_t>(t)] = changed[static_cast<std::size_t>(u)] = 1;
      if (touched != nullptr)
        for (const int w : {a, b, c, d}) (*touched)[static_cast<std::size_t>(w)] = 1;
      ++flips;
    }
    if (flips == 0) return;
  }
}

// Merges interior vertices into a neighbour, keeping the triangles around
// each vertex up to date; merged vertices are marked in `removed` and their
// triangles dropped by finish().
class vertex_merger {
 public:
  vertex_merger(const upright_test& upright, const std::vector<point2>& plane,
                const std::vector<point3>& xyz, const std::vector<int>& point,
                std::vector<std::array<int, 3>>& triangles, std::vector<char>& removed)
      : around(plane.size()),
        upright_(upright),
        plane_(plane),
        xyz_(xyz),
        point_(point),
        triangles_(triangles),
        removed_(removed),
        dead_(triangles.size(), 0) {
    for (std::size_t t = 0; t < triangles.size(); ++t)
      for (int k = 0; k < 3; ++k)
        around[static_cast<std::size_t>(triangles[t][k])].push_back(static_cast<int>(t));
  }

  std::set<int> neighbours(std::size_t v) const {
    std::set<int> out;
    for (const int t : around[v])
      if (!dead_[static_cast<std::size_t>(t)])
        for (const int w : triangles_[static_cast<std::size_t>(t)])
          if (static_cast<std::size_t>(w) != v) out.insert(w);
    return out;
  }

  // The smallest angle's sine around v after merging it into `target`, or
  // -1 where the merge would not keep a surface (v and the target must share
  // exactly the two corners opposite their common side), would turn a
  // triangle over in (u, v) or in space, or where `allowed` refuses one of
  // the new triangles. Triangles at a pole are not measured.
  double after_merge(std::size_t v, int target,
                     const std::function<bool(const std::array<int, 3>&)>& allowed) const {
    const std::set<int> near = neighbours(v), other = neighbours(static_cast<std::size_t>(target));
    int common = 0;
    for (const int w : near) common += other.count(w) != 0 ? 1 : 0;
    if (common != 2) return -1;
    double after = 1;
    for (const int t : around[v]) {
      if (dead_[static_cast<std::size_t>(t)]) continue;
      std::array<int, 3> tri = moved(t, v, target);
      if (tri[0] == -1) continue;
      if (!counter_clockwise(plane_, tri) || !upright_(tri[0], tri[1], tri[2])) return -1;
      if (at_pole(point_, tri)) continue;
      if (!allowed(tri)) return -1;
      after = std::min(after, smallest_sine(xyz_[tri[0]], xyz_[tri[1]], xyz_[tri[2]]));
    }
    return after;
  }

  // The smallest angle's sine around v now, triangles at a pole aside.
  double before_merge(std::size_t v) const {
    double before = 1;
    for (const int t : around[v]) {
      const std::array<int, 3>& tri = triangles_[static_cast<std::size_t>(t)];
      if (!dead_[static_cast<std::size_t>(t)] && !at_pole(point_, tri))
        before = std::min(before, smallest_sine(xyz_[tri[0]], xyz_[tri[1]], xyz_[tri[2]]));
    }
    return before;
  }

  void merge(std::size_t v, int target) {
    for (const int t : around[v]) {
      if (dead_[static_cast<std::size_t>(t)]) continue;
      const std::array<int, 3> tri = moved(t, v, target);
      if (tri[0] == -1) {
        dead_[static_cast<std::size_t>(t)] = 1;
      } else {
        triangles_[static_cast<std::size_t>(t)] = tri;
        around[static_cast<std::size_t>(target)].push_back(t);
      }
    }
    removed_[v] = 1;
    any_ = true;
  }

  void finish() {
    if (!any_) return;
    std::vector<std::array<int, 3>> kept;
    for (std::size_t t = 0; t < triangles_.size(); ++t)
      if (!dead_[t]) kept.push_back(triangles_[t]);
    triangles_.swap(kept);
  }

  std::vector<std::vector<int>> around;

 private:
  // Triangle t with v moved onto the target; {-1, -1, -1} when it has both
  // and vanishes.
  std::array<int, 3> moved(int t, std::size_t v, int target) const {
    std::array<int, 3> tri = triangles_[static_cast<std::size_t>(t)];
    if (tri[0] == target || tri[1] == target || tri[2] == target) return {-1, -1, -1};
    for (int& w : tri)
      if (static_cast<std::size_t>(w) == v) w = target;
    return tri;
  }

  const upright_test& upright_;
  const std::vector<point2>& plane_;
  const std::vector<point3>& xyz_;
  const std::vector<int>& point_;
  std::vector<std::array<int, 3>>& triangles_;
  std::vector<char>& removed_;
  std::vector<char> dead_;
  bool any_ = false;
};

// Removes interior vertices that the refinement left close to a boundary
// vertex (nearer than 0.7 of the mean length of their sides), where no
// smoothing can open the thin triangles between them (the boundary vertex
// is fixed): the interior vertex merges into the boundary one when the mesh
// around stays a surface, counter-clockwise in (u, v) and upright in space,
// and the worst angle there gets better.
void merge_near_boundary(const upright_test& upright, const std::vector<point2>& plane,
                         const std::vector<point3>& xyz, const std::vector<char>& fixed,
                         const std::vector<int>& point, std::vector<std::array<int, 3>>& triangles,
                         std::vector<char>& removed) {
  vertex_merger merger(upright, plane, xyz, point, triangles, removed);
  const auto any = [](const std::array<int, 3>&) { return true; };
  for (std::size_t v = 0; v < plane.size(); ++v) {
    if (fixed[v] || removed[v]) continue;
    const std::set<int> near = merger.neighbours(v);
    if (near.empty()) continue;
    double mean = 0, shortest = -1;
    int target = -1;
    for (const int w : near) {
      const double l = distance(xyz[v], xyz[w]);
      mean += l;
      if (fixed[w] && (shortest < 0 || l < shortest)) {
        shortest = l;
        target = w;
      }
    }
    mean /= static_cast<double>(near.size());
    if (target < 0 || shortest >= 0.7 * mean) continue;
    if (merger.after_merge(v, target, any) > merger.before_merge(v)) merger.merge(v, target);
  }
  merger.finish();
}

// Removes interior vertices crowded among their neighbours, where moves
// alone cannot open a small angle (too many triangles meet at a pole or at
// a fixed vertex): a vertex whose worst angle in space is below about 30
// degrees merges into the neighbour that makes the new triangles' worst
// angle best, when that is better than now and every new triangle meets
// what the refinement asks of it in size, normal and chordal deviation
// (`within_bounds`). The vertices whose ring a merge changes are marked in
// `touched`.
void merge_crowded(const upright_test& upright, const std::vector<point2>& plane,
                   const std::vector<point3>& xyz, const std::vector<char>& fixed,
                   const std::vector<int>& point,
                   const std::function<bool(const std::array<int, 3>&)>& within_bounds,
                   std::vector<std::array<int, 3>>& triangles, std::vector<char>& removed,
                   std::vector<char>& touched) {
  constexpr double crowded = 0.5;  // sin 30 degrees
  vertex_merger merger(upright, plane, xyz, point, triangles, removed);
  for (std::size_t v = 0; v < plane.size(); ++v) {
    if (fixed[v] || removed[v]) continue;
    const double before = merger.before_merge(v);
    if (before >= crowded) continue;
    int target = -1;
    double best = before;
    for (const int w : merger.neighbours(v)) {
      const double after = merger.after_merge(v, w, within_bounds);
      if (after > best * 1.0001) {
        best = after;
        target = w;
      }
    }
    if (target < 0) continue;
    for (const int w : merger.neighbours(v)) touched[static_cast<std::size_t>(w)] = 1;
    merger.merge(v, target);
  }
  merger.finish();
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
      // shape than it gains.
      if (judge.quality(p, false) >= 0.8) continue;
      int longest = 0;
      double most = -1;
      for (int k = 0; k < 3; ++k) {
        const double l = CGAL::squared_distance(p[(k + 1) % 3], p[(k + 2) % 3]);
        if (l > most) {
          most = l;
          longest = k;
        }
      }
      if (cdt.is_constrained({f, longest})) continue;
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
  const scaled_domain domain = scale_of(d, id);
  triangulation cdt;
  for (const auto& loop : loops) {
    std::vector<triangulation::Vertex_handle> handles;
    for (const boundary_node& node : loop) {
      const auto vh = cdt.insert(domain.to_plane(node.uv));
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
  mark_by_nesting(cdt);
  const face_judge judge(d, id, sizes, domain, small_features(loops, vertices, sizes.target));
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
    xyz[v] = cad::evaluate_face(d, id, uv[0], uv[1]).xyz;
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
  const upright_test upright = [&](int a, int b, int c) {
    if (point[a] == point[b] || point[b] == point[c] || point[c] == point[a])
      return true;  // dropped
    const point3 n = cross(minus(xyz[b], xyz[a]), minus(xyz[c], xyz[a]));
    const point2 uv = domain.to_uv((plane[a][0] + plane[b][0] + plane[c][0]) / 3,
                                   (plane[a][1] + plane[b][1] + plane[c][1]) / 3);
    const cad::surface_point centre = cad::evaluate_face(d, id, uv[0], uv[1]);
    return dot(n, cross(centre.du, centre.dv)) > 0;
  };
  std::vector<char> removed(n, 0);
  merge_near_boundary(upright, plane, xyz, fixed, point, triangles, removed);
  // Flips and smoothing alternate: each opens moves for the other.
  for (int pass = 0; pass < 2; ++pass) {
    flip_edges(sizes.smoothing_rounds, upright, plane, xyz, triangles);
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
    flip_edges(sizes.smoothing_rounds, upright, plane, xyz, triangles, &pending);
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
