#include "cadsurf/edge_discretisation.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "cadsurf/pole_sizing.h"
#include "cadsurf/sizemaps.h"

namespace mgs {
namespace cadsurf {
namespace {

constexpr int samples = 128;      // pieces of the fine polyline that measures an edge
constexpr int across_every = 8;   // samples between two looks at the faces' curvature
constexpr int max_halvings = 24;  // of the step into a face that measures its curvature

double distance(const point3& a, const point3& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

double norm(const point3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// The angle between two vectors, 0 when either vanishes.
double angle_between(const point3& a, const point3& b) {
  const double na = norm(a), nb = norm(b);
  if (na == 0 || nb == 0) return 0;
  const double c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (na * nb);
  return std::acos(std::max(-1.0, std::min(1.0, c)));
}

// The size allowed by curvature where the tangent turns by `turn` over a
// length `length` (radius of curvature length / turn), for a largest turn
// `angle` across one mesh edge.
double curvature_size(const sizing& sizes, double angle, double length, double turn) {
  if (turn <= 1e-12 || length <= 0) return sizes.max;
  const double radius = length / turn;
  double h = radius * angle;
  // A chord of length c on a circle of radius R deviates by about c^2 / (8 R).
  if (sizes.chordal > 0) h = std::min(h, std::sqrt(8 * radius * sizes.chordal));
  if (sizes.relative_chordal > 0) h = std::min(h, 8 * radius * sizes.relative_chordal);
  return h;
}

point3 unit_cross(const point3& a, const point3& b) {
  const point3 c{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const double n = norm(c);
  return n > 0 ? point3{c[0] / n, c[1] / n, c[2] / n} : point3{0, 0, 0};
}

// Each use of an edge by a face, with the face's id.
using face_use = std::pair<int, const cad::edge_use*>;

std::vector<face_use> uses_of(const cad::description& d, int id) {
  std::vector<face_use> uses;
  for (const auto& [face_id, f] : d.faces)
    for (const auto& entry : f.loops)
      for (const cad::edge_use& use : entry.second.uses)
        if (use.edge == id) uses.emplace_back(face_id, &use);
  return uses;
}

// The size that the curvature of the faces using an edge (`uses`) allows
// across it at parameter t: the face mesher sizes triangles by the
// surface's curvature in every direction, the edge's own curve bends only
// along it, and an edge left coarser than the faces beside it (a torus's
// seams, a fillet's ends) makes thin triangles against its segments. The
// normal is compared a short step `step` into the face, at right angles to
// the edge, on each side that stays inside the face's parameter box.
double across_size(const cad::description& d, const std::vector<face_use>& uses, double t,
                   const sizing& sizes, double angle, double step) {
  double h = sizes.max;
  for (const auto& [face_id, use] : uses) {
    const cad::face& f = d.faces.at(face_id);
    point2 uv{}, duv{};
    cad::evaluate_pcurve(*use, face_id, t, uv, duv);
    const cad::surface_point at = cad::evaluate_face(d, face_id, uv[0], uv[1]);
    const point3 n0 = unit_cross(at.du, at.dv);
    // At right angles to the edge in (u, v), scaled to `step` in space.
    const point2 across{-duv[1], duv[0]};
    const point3 w{at.du[0] * across[0] + at.dv[0] * across[1],
                   at.du[1] * across[0] + at.dv[1] * across[1],
                   at.du[2] * across[0] + at.dv[2] * across[1]};
    const double length = norm(w);
    if (!(length > 0) || norm(n0) == 0) continue;
    // Next to a point where the face collapses and its normal turns around
    // it, the turn cannot be met by any length.
    const double floor = curvature_floor(sizes.poles, face_id, at.xyz, true);
    for (const double side : {1.0, -1.0}) {
      // A face narrower than the step (a small hole's cylinder, whose
      // parameter box the step overshoots or wraps around) or bending more
      // over it than a radius can be read from (the point landing away
      // from the reach that the derivatives promise, the normal turning
      // past a half radian) is looked at again over half the step, until
      // it fits.
      double reach = step;
      for (int halving = 0; halving < max_halvings; ++halving, reach *= 0.5) {
        const double u = uv[0] + side * reach * across[0] / length;
        const double v = uv[1] + side * reach * across[1] / length;
        if (u < f.box[0] || u > f.box[1] || v < f.box[2] || v > f.box[3]) continue;
        const cad::surface_point there = cad::evaluate_face(d, face_id, u, v);
        const point3 n1 = unit_cross(there.du, there.dv);
        if (norm(n1) == 0) break;
        const double turn = angle_between(n0, n1);
        const double landed = distance(there.xyz, at.xyz);
        const bool linear = turn <= 0.5 && landed > 0.8 * reach && landed < 1.25 * reach;
        if (!linear && halving + 1 < max_halvings) continue;
        h = std::min(h, std::max(floor, curvature_size(sizes, angle, reach, turn)));
        break;
      }
    }
  }
  return h;
}

}  // namespace

double description_diagonal(const cad::description& d) {
  point3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
  const auto take = [&](const point3& p) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  };
  for (const auto& entry : d.vertices) take(entry.second.xyz);
  for (const auto& [id, e] : d.edges) {
    if (!e.added || e.degenerate) continue;
    point3 p{}, dp{};
    for (int k = 0; k <= 16; ++k) {
      cad::evaluate_edge(d, id, e.t0 + (e.t1 - e.t0) * k / 16.0, p, dp);
      take(p);
    }
  }
  if (lo[0] > hi[0]) return 0;
  return distance(lo, hi);
}

edge_points discretise_edge(const cad::description& d, int id, const sizing& sizes,
                            const std::map<int, int>& vertex_of, int degenerate_pieces,
                            vertex_table& vertices) {
  const cad::edge& e = d.edges.at(id);
  edge_points out;
  const int first = vertex_of.at(e.start), last = vertex_of.at(e.end);
  if (e.degenerate) {
    for (int k = 0; k <= degenerate_pieces; ++k) {
      out.t.push_back(e.t0 + (e.t1 - e.t0) * k / degenerate_pieces);
      out.vertex.push_back(first);
    }
    return out;
  }
  std::vector<point3> p(samples + 1), dp(samples + 1);
  std::vector<double> t(samples + 1);
  for (int k = 0; k <= samples; ++k) {
    t[k] = e.t0 + (e.t1 - e.t0) * k / samples;
    cad::evaluate_edge(d, id, t[k], p[k], dp[k]);
  }
  // Local size at each sample, then limited by the gradation both ways.
  std::vector<double> s(samples + 1, 0.0), h(samples + 1, sizes.target);
  for (int k = 1; k <= samples; ++k) s[k] = s[k - 1] + distance(p[k - 1], p[k]);
  if (s[samples] <= 0)
    throw meshing_problem("edge " + std::to_string(id) +
                          ": its curve has no length; mark it degenerate if it is a pole");
  const size_field* field = sizes.field;
  std::vector<double> turn(samples + 1, 0.0);
  const auto span = [&](int k) { return s[std::min(samples, k + 1)] - s[std::max(0, k - 1)]; };
  // The faces' curvature across the edge, at every across_every-th sample
  // (it costs evaluations of each face), held until the next.
  std::vector<double> across(samples / across_every + 1, sizes.max);
  const std::vector<face_use> uses = uses_of(d, id);
  const std::vector<graded_point>* features = nullptr;
  if (sizes.edge_features != nullptr) {
    const auto found = sizes.edge_features->find(id);
    if (found != sizes.edge_features->end()) features = &found->second;
  }
  for (int k = 0; k <= samples; ++k) {
    const int a = std::max(0, k - 1), b = std::min(samples, k + 1);
    turn[k] = angle_between(dp[a], dp[b]);
    const double angle =
        field != nullptr ? field->edge_angle(id, t[k], p[k], sizes.angle) : sizes.angle;
    double hk = std::min(sizes.target, curvature_size(sizes, angle, span(k), turn[k]));
    if (k % across_every == 0)
      across[k / across_every] = across_size(d, uses, t[k], sizes, angle, 0.05 * sizes.target);
    hk = std::min(hk, across[k / across_every]);
    for (const auto& use : uses)
      hk = std::min(hk, pole_side_cap(sizes.poles, use.first, p[k], true));
    hk = cad::size_at(d, d.edge_size, id, p[k], hk);
    if (field != nullptr) hk = field->edge_size(id, t[k], p[k], hk);
    if (features != nullptr)
      for (const graded_point& g : *features)
        hk = std::min(hk, g.size + (sizes.gradation - 1) * distance(g.xyz, p[k]));
    h[k] = std::max(sizes.min, std::min(sizes.max, hk));
  }
  for (const auto& [end, at] : {std::pair<int, int>{e.start, 0}, {e.end, samples}}) {
    const point3& xyz = d.vertices.at(end).xyz;
    double hv = cad::size_at(d, d.vertex_size, end, xyz, h[at]);
    if (sizes.vertex_sizes != nullptr) {
      const auto found = sizes.vertex_sizes->find(end);
      if (found != sizes.vertex_sizes->end()) hv = std::min(hv, found->second);
    }
    if (field != nullptr) {
      hv = field->vertex_size(end, xyz, hv);
      const double angle = field->vertex_angle(end, xyz, sizes.angle);
      if (angle < sizes.angle) hv = std::min(hv, curvature_size(sizes, angle, span(at), turn[at]));
    }
    h[at] = std::max(sizes.min, std::min(h[at], hv));
  }
  const double grow = sizes.gradation - 1;
  for (int k = 1; k <= samples; ++k) h[k] = std::min(h[k], h[k - 1] + grow * (s[k] - s[k - 1]));
  for (int k = samples - 1; k >= 0; --k) h[k] = std::min(h[k], h[k + 1] + grow * (s[k + 1] - s[k]));
  // Pieces where the integral of ds / h grows by one.
  std::vector<double> w(samples + 1, 0.0);
  for (int k = 1; k <= samples; ++k)
    w[k] = w[k - 1] + (s[k] - s[k - 1]) * 0.5 * (1 / h[k - 1] + 1 / h[k]);
  const int minimum = e.start == e.end ? 3 : 1;
  // Where the size varies along the edge (graded from a short edge at its
  // end, or by curvature) the count is rounded up: rounded down, every piece
  // is longer than its size, and the longest, midway, is where a narrow face
  // between two such edges (a rib between two short edges) gets its flattest
  // triangle. Less a tenth, so that a hair over a whole count adds no piece;
  // an edge of one size keeps the nearest count.
  const auto [low, high] = std::minmax_element(h.begin(), h.end());
  const double count = *low < 0.95 * *high ? std::ceil(w[samples] - 0.1) : std::round(w[samples]);
  int pieces = std::max(minimum, static_cast<int>(count));
  const int asked = field != nullptr ? field->edge_vertex_count(id) : 0;
  if (asked > 0) {
    if (asked - 1 < minimum)
      throw meshing_problem("edge " + std::to_string(id) + ": a size map asks for " +
                            std::to_string(asked) +
                            " vertices on it, but a closed edge needs at least 4");
    // The points keep the spacing of the size field, stretched to the count.
    pieces = asked - 1;
  }
  // The parameters where the pieces end: equal steps of the integral.
  std::vector<double> inner;
  for (int piece = 1, k = 1; piece < pieces; ++piece) {
    const double goal = w[samples] * piece / pieces;
    while (w[k] < goal) ++k;
    const double f = (goal - w[k - 1]) / (w[k] - w[k - 1]);
    inner.push_back(t[k - 1] + f * (t[k] - t[k - 1]));
  }
  // Rounding the count down stretches every piece, the end pieces too, so
  // an end piece can come out a tenth longer than the size asked at its CAD
  // vertex (by the finer edges meeting there); the triangle in that corner
  // has only fixed corners and keeps the mismatch as a small angle. The
  // point next to the vertex is moved in to that size; the piece after it
  // takes up the difference.
  if (sizes.vertex_sizes != nullptr && asked == 0 && inner.size() > 1 && pieces < w[samples])
    for (const auto& [end, at] : {std::pair<int, int>{e.start, 0}, {e.end, samples}}) {
      const auto found = sizes.vertex_sizes->find(end);
      if (found == sizes.vertex_sizes->end()) continue;
      const double wanted = std::max(sizes.min, found->second);
      double& next = at == 0 ? inner.front() : inner.back();
      point3 q{}, dq{};
      cad::evaluate_edge(d, id, next, q, dq);
      if (distance(p[at], q) <= 1.05 * wanted) continue;
      // The point at that distance from the vertex, by halving: the curve's
      // distance from its end grows along its first piece.
      double near = t[at], far = next;
      for (int halving = 0; halving < 30; ++halving) {
        const double mid = 0.5 * (near + far);
        cad::evaluate_edge(d, id, mid, q, dq);
        (distance(p[at], q) < wanted ? near : far) = mid;
      }
      next = 0.5 * (near + far);
    }
  out.t.push_back(e.t0);
  out.vertex.push_back(first);
  for (const double tp : inner) {
    point3 q{}, dq{};
    cad::evaluate_edge(d, id, tp, q, dq);
    out.t.push_back(tp);
    out.vertex.push_back(vertices.add(q));
  }
  out.t.push_back(e.t1);
  out.vertex.push_back(last);
  return out;
}

}  // namespace cadsurf
}  // namespace mgs
