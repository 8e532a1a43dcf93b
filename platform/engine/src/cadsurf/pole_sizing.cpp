#include "cadsurf/pole_sizing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "cadsurf/face_improvement.h"
#include "cadsurf/sizemaps.h"

namespace mgs {
namespace cadsurf {

bool beside_pole(const cad::description& d, int face, const cad::edge_use& use, double t, double h,
                 point2& uv, cad::surface_point& at, bool exact) {
  const cad::face& f = d.faces.at(face);
  point2 start{}, duv{};
  cad::evaluate_pcurve(use, face, t, start, duv);
  const double n = std::hypot(duv[0], duv[1]);
  if (n == 0) return false;
  point2 across{-duv[1] / n, duv[0] / n};
  const double mid_u = (f.box[0] + f.box[1]) / 2, mid_v = (f.box[2] + f.box[3]) / 2;
  if (across[0] * (mid_u - start[0]) + across[1] * (mid_v - start[1]) < 0)
    across = {-across[0], -across[1]};
  const point3 pole = cad::evaluate_face(d, face, start[0], start[1]).xyz;
  const auto at_step = [&](double step) {
    uv = {start[0] + step * across[0], start[1] + step * across[1]};
    at = cad::evaluate_face(d, face, uv[0], uv[1]);
    return distance(at.xyz, pole);
  };
  // Out from the point by growing steps until the surface is h away, then,
  // if asked, halving the last step.
  const double span = std::max(f.box[1] - f.box[0], f.box[3] - f.box[2]);
  double inside = 0, step = 1e-6 * span;
  for (int i = 0; i < 60 && step < span && at_step(step) < h; ++i) {
    inside = step;
    step *= 1.5;
  }
  step = std::min(step, span);
  for (int i = 0; exact && i < 12; ++i) {
    const double middle = (inside + step) / 2;
    if (at_step(middle) < h)
      inside = middle;
    else
      step = middle;
  }
  at_step(step);
  return true;
}

namespace {

point3 unit_normal(const cad::surface_point& s) {
  const point3 c = cross(s.du, s.dv);
  const double n = norm(c);
  return n > 0 ? point3{c[0] / n, c[1] / n, c[2] / n} : point3{0, 0, 0};
}

double angle_between(const point3& a, const point3& b) {
  return std::acos(std::max(-1.0, std::min(1.0, dot(a, b))));
}

// True where face `face` closes around the point of degenerate edge
// `use.edge` by itself (through a seam that ends there): its triangles alone
// then make the ring around the point; else its neighbours share it.
bool encircles(const cad::description& d, int face, const cad::edge_use& use) {
  const int point = d.edges.at(use.edge).start;
  std::map<int, int> used;
  for (const auto& entry : d.faces.at(face).loops)
    for (const cad::edge_use& u : entry.second.uses) ++used[u.edge];
  for (const auto& [edge, count] : used) {
    const cad::edge& other = d.edges.at(edge);
    if (count > 1 && !other.degenerate && (other.start == point || other.end == point)) return true;
  }
  return false;
}

// The edge length wanted at the point of a degenerate edge, curvature aside.
double size_at_point(const cad::description& d, const sizing& sizes, int face, int vertex,
                     const point2& uv, const point3& xyz) {
  double h = cad::size_at(d, d.vertex_size, vertex, xyz, sizes.target);
  h = cad::size_at(d, d.face_size, face, xyz, h);
  if (sizes.field != nullptr) {
    h = sizes.field->vertex_size(vertex, xyz, h);
    h = sizes.field->face_size(face, uv, xyz, h);
  }
  return std::max(sizes.min, std::min(sizes.max, h));
}

// True where the point of degenerate edge `use.edge` on face `face` is
// conical for the angle (and relative chordal error) asked: the size the
// curvature asks for on a small ring around the point is smaller than the
// ring's distance, and stays so however small the ring, since both shrink
// together. Around a smooth point the normal settles and the size the
// curvature asks for stays put.
bool is_conical(const cad::description& d, const sizing& sizes, int face, const cad::edge_use& use,
                double h, double angle) {
  const cad::edge& e = d.edges.at(use.edge);
  constexpr int samples = 16;
  const double small = 1e-3 * h;
  double turn = 0, length = 0;
  point3 previous_xyz{}, previous_normal{};
  for (int k = 0; k <= samples; ++k) {
    point2 uv{};
    cad::surface_point s;
    if (!beside_pole(d, face, use, e.t0 + (e.t1 - e.t0) * k / samples, small, uv, s, true))
      return false;
    const point3 normal = unit_normal(s);
    if (norm(normal) == 0) return false;
    if (k > 0) {
      turn += angle_between(previous_normal, normal);
      length += distance(previous_xyz, s.xyz);
    }
    previous_xyz = s.xyz;
    previous_normal = normal;
  }
  if (!(turn > 0) || !(length > 0)) return false;
  // An absolute chordal error is met by small enough edges anyway.
  const double radius = length / turn;
  double wanted = radius * angle;
  if (sizes.relative_chordal > 0) wanted = std::min(wanted, 8 * radius * sizes.relative_chordal);
  return wanted < small;
}

// The length of the ring of points `h` from the point of degenerate edge
// `use.edge` on face `face`; 0 where its pcurve does not move in (u, v).
double ring_length(const cad::description& d, int face, const cad::edge_use& use, double h,
                   bool exact) {
  const cad::edge& e = d.edges.at(use.edge);
  constexpr int samples = 32;
  double length = 0;
  point3 previous{};
  for (int k = 0; k <= samples; ++k) {
    point2 uv{};
    cad::surface_point s;
    if (!beside_pole(d, face, use, e.t0 + (e.t1 - e.t0) * k / samples, h, uv, s, exact)) return 0;
    if (k > 0) length += distance(previous, s.xyz);
    previous = s.xyz;
  }
  return length;
}

}  // namespace

std::vector<pole> find_poles(const cad::description& d, const sizing& sizes) {
  std::vector<pole> out;
  for (const auto& [id, f] : d.faces)
    for (const auto& entry : f.loops)
      for (const cad::edge_use& use : entry.second.uses) {
        const cad::edge& e = d.edges.at(use.edge);
        if (!e.degenerate) continue;
        pole p;
        p.face = id;
        p.vertex = e.start;
        p.xyz = d.vertices.at(e.start).xyz;
        point2 uv{}, duv{};
        cad::evaluate_pcurve(use, id, e.t0, uv, duv);
        p.size = size_at_point(d, sizes, id, e.start, uv, p.xyz);
        p.tolerance = std::max(d.tolerance_of(d.vertices.at(e.start)), 1e-9 * p.size);
        // A side spanning more than about a third of the way around the
        // point cuts across the surface: a third of a turn has a chord of
        // 0.28 of the ring, half a turn 0.32. On a face that shares the
        // point with others, its own share of the ring is all it may span.
        const double ring = ring_length(d, id, use, p.size, true);
        p.side = encircles(d, id, use) ? 0.3 * ring : ring;
        double angle = sizes.angle;
        if (sizes.field != nullptr) angle = sizes.field->face_angle(id, uv, p.xyz, angle);
        p.conical = is_conical(d, sizes, id, use, p.size, angle);
        p.slope = std::max(0.1, sizes.gradation - 1);
        out.push_back(p);
      }
  return out;
}

double pole_side_cap(const std::vector<pole>* poles, int face, const point3& xyz, bool along_edge) {
  double cap = std::numeric_limits<double>::infinity();
  if (poles == nullptr) return cap;
  for (const pole& p : *poles) {
    const double away = distance(p.xyz, xyz);
    if (p.face == face && p.side > 0 && !(along_edge && away < p.size))
      cap = std::min(cap, p.side * away / p.size);
  }
  return cap;
}

double curvature_floor(const std::vector<pole>* poles, int face, const point3& xyz,
                       bool along_edge) {
  if (poles == nullptr) return 0;
  double floor = 0;
  for (const pole& p : *poles) {
    if (p.face != face || !p.conical) continue;
    const double beyond = distance(p.xyz, xyz) / p.size - 1;
    floor = std::max(floor, p.size * std::max(0.0, std::min(1.0, 1 - p.slope * beyond)));
  }
  return std::min(floor, pole_side_cap(poles, face, xyz, along_edge));
}

const pole* pole_of(const std::vector<pole>& poles, int face, int vertex) {
  for (const pole& p : poles)
    if (p.face == face && p.vertex == vertex) return &p;
  return nullptr;
}

const pole* pole_at(const std::vector<pole>* poles, int face, const point3& xyz) {
  if (poles == nullptr) return nullptr;
  for (const pole& p : *poles)
    if (p.face == face && distance(p.xyz, xyz) <= p.tolerance) return &p;
  return nullptr;
}

int ring_pieces(const cad::description& d, int face, const cad::edge_use& use, double h,
                bool exact) {
  const int least = encircles(d, face, use) ? 3 : 1;
  const double length = ring_length(d, face, use, h, exact);
  return std::max(least, static_cast<int>(std::lround(length / h)));
}

}  // namespace cadsurf
}  // namespace mgs
