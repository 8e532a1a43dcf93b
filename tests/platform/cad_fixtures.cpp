/*
 * Builds small solids with exact formulas for their curves and surfaces and hands them to the
 * engine as CAD descriptions. The engine takes plain C callbacks with a user pointer, so
 * analytic_cad stores each function object and passes its address, and the eval functions cast it
 * back and call it. The stored objects must therefore keep their addresses for as long as the
 * description may be evaluated. Each builder adds vertices, then edges, then faces with a loop of
 * edge uses. A use's pcurve runs on the parameter of its edge, so at equal t the pcurve mapped
 * through the surface must meet the edge's curve.
 */
#include "cad_fixtures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace ostrel_test {
namespace {

// The user pointer must be the address of a surface_fn, as analytic_cad::surface passes it.
// Position and derivatives come from two separate functions, so a new surface has to keep them
// consistent by hand.
int eval_surface(double u, double v, double xyz[3], double du[3], double dv[3], void* user) {
  const auto& fn = *static_cast<const surface_fn*>(user);
  const point3 p = fn.at(u, v);
  point3 a{}, b{};
  fn.derivatives(u, v, a, b);
  for (int k = 0; k < 3; ++k) {
    xyz[k] = p[k];
    du[k] = a[k];
    dv[k] = b[k];
  }
  return 0;
}

int eval_curve(double t, double xyz[3], double d[3], void* user) {
  point3 p{}, dp{};
  static_cast<const curve_fn*>(user)->at(t, p, dp);
  for (int k = 0; k < 3; ++k) {
    xyz[k] = p[k];
    d[k] = dp[k];
  }
  return 0;
}

int eval_pcurve(double t, double uv[2], double duv[2], void* user) {
  const auto& fn = *static_cast<const pcurve_fn*>(user);
  // A stored function takes precedence. Without one the pcurve is straight: start (0, 2) and
  // direction (1, 0) give (3, 2) at t = 3, with the direction as the constant derivative.
  if (fn.at) {
    fn.at(t, uv, duv);
    return 0;
  }
  for (int k = 0; k < 2; ++k) {
    uv[k] = fn.start[k] + t * fn.direction[k];
    duv[k] = fn.direction[k];
  }
  return 0;
}

constexpr double pi = 3.14159265358979323846;

}  // namespace

int analytic_cad::vertex(int id, const point3& p) {
  return meshgems_cad_add_vertex(cad_, id, p.data(), 0);
}

// The curve runs over t in [0, 1], so a must be where vertex `from` lies and b where vertex `to`
// lies. Both points are captured by value because callers pass temporaries, which are gone when
// the engine evaluates the curve.
int analytic_cad::line(int id, int from, int to, const point3& a, const point3& b) {
  return curve(id, from, to, 0, 1, curve_fn{[a, b](double t, point3& p, point3& d) {
                 for (int k = 0; k < 3; ++k) {
                   p[k] = a[k] + t * (b[k] - a[k]);
                   d[k] = b[k] - a[k];
                 }
               }});
}

int analytic_cad::curve(int id, int from, int to, double t0, double t1, curve_fn fn) {
  // Stored before the edge is added, because the address handed over must be that of the stored
  // copy and not of the parameter, which ends with this call.
  curves_.push_back(std::move(fn));
  return meshgems_cad_add_edge(cad_, id, t0, t1, from, to, &eval_curve, &curves_.back());
}

// A point is o + u du + v dv. The axes need not have unit length: build_box passes whole sides and
// keeps u and v in [0, 1]. The normal is du x dv, and an orientation of -1 says that it points
// into the solid.
int analytic_cad::plane(int id, const point3& o, const point3& du, const point3& dv,
                        const double box[4], int orientation) {
  return surface(id, box, orientation,
                 surface_fn{[o, du, dv](double u, double v) {
                              return point3{o[0] + u * du[0] + v * dv[0],
                                            o[1] + u * du[1] + v * dv[1],
                                            o[2] + u * du[2] + v * dv[2]};
                            },
                            [du, dv](double, double, point3& a, point3& b) {
                              a = du;
                              b = dv;
                            }});
}

int analytic_cad::surface(int id, const double box[4], int orientation, surface_fn fn) {
  surfaces_.push_back(std::move(fn));
  return meshgems_cad_add_face(cad_, id, box, orientation, &eval_surface, &surfaces_.back());
}

// `start` and `direction` follow the edge's own parameter even when sense is -1. `start` is the
// point at t = 0, not the point where the loop enters the edge. The empty function selects the
// straight branch of eval_pcurve.
int analytic_cad::straight_use(int face, int loop, int edge, int sense, std::array<double, 2> start,
                               std::array<double, 2> direction) {
  pcurves_.push_back(pcurve_fn{start, direction, {}});
  return meshgems_cad_add_edge_use(cad_, face, loop, edge, sense, &eval_pcurve, &pcurves_.back());
}

// The two zero pairs are placeholders that eval_pcurve does not read as long as `at` holds a
// function.
int analytic_cad::curved_use(int face, int loop, int edge, int sense,
                             std::function<void(double, double*, double*)> at) {
  pcurves_.push_back(pcurve_fn{{0, 0}, {0, 0}, std::move(at)});
  return meshgems_cad_add_edge_use(cad_, face, loop, edge, sense, &eval_pcurve, &pcurves_.back());
}

namespace {

point3 scaled(const point3& p, const point3& sides) {
  return {p[0] * sides[0], p[1] * sides[1], p[2] * sides[2]};
}

// Leaves out the fourth edge use of the face with id skip_use_of_face, so its loop stays open.
// Face ids start at 1, so 0 skips nothing.
void build_box(analytic_cad& cad, const point3& sides, int skip_use_of_face) {
  // Vertex i - 1 = (x, y, z) with x, y, z the bits of i - 1.
  for (int i = 0; i < 8; ++i)
    cad.vertex(i + 1, scaled({double(i & 1), double((i >> 1) & 1), double((i >> 2) & 1)}, sides));
  // The inverse of the vertex numbering: vertex 6 gives 5, binary 101, so x = 1, y = 0, z = 1
  // before scaling.
  const auto position = [&](int v) {
    return scaled({double((v - 1) & 1), double(((v - 1) >> 1) & 1), double(((v - 1) >> 2) & 1)},
                  sides);
  };
  // Keyed by the lower and the higher vertex id, so the two faces that meet in an edge find the
  // same id instead of adding it twice.
  std::map<std::pair<int, int>, int> edge_of;
  int next_edge = 1;
  // Each face: origin vertex, then u and v axes; the normal du x dv points out
  // when `orientation` is +1.
  struct face_spec {
    point3 origin, du, dv;
    int orientation;
  };
  const face_spec faces[6] = {
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 1},  // z = 0, normal -z
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 1},  // z = 1
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 1},  // y = 0, normal -y
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 1},  // y = 1
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1},  // x = 0, normal -x
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1},  // x = 1
  };
  const double box[4] = {0, 1, 0, 1};
  const std::array<double, 2> corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int f = 0; f < 6; ++f) {
    const face_spec& s = faces[f];
    // Scaling the axes along with the origin keeps the parameter box at [0, 1] x [0, 1] whatever
    // the sides are.
    cad.plane(f + 1, scaled(s.origin, sides), scaled(s.du, sides), scaled(s.dv, sides), box,
              s.orientation);
    meshgems_cad_add_loop(cad.get(), f + 1, 1, 1);
    int ids[4];
    for (int k = 0; k < 4; ++k) {
      point3 p{};
      for (int c = 0; c < 3; ++c)
        p[c] = s.origin[c] + corners[k][0] * s.du[c] + corners[k][1] * s.dv[c];
      // Works on the unscaled corner, whose coordinates are exactly 0 or 1. The third corner of
      // face 2 is (1, 1, 1), which gives 1 + 1 + 2 + 4 = 8.
      ids[k] = 1 + int(p[0]) + 2 * int(p[1]) + 4 * int(p[2]);
    }
    for (int k = 0; k < 4; ++k) {
      // Leaving before the edge is looked up loses no edge, since the neighbouring face adds it.
      if (f + 1 == skip_use_of_face && k == 3) break;
      const int a = ids[k], b = ids[(k + 1) % 4];
      const std::pair<int, int> key{std::min(a, b), std::max(a, b)};
      if (edge_of.count(key) == 0) {
        edge_of[key] = next_edge;
        cad.line(next_edge++, key.first, key.second, position(key.first), position(key.second));
      }
      // Edges run from the lower to the higher id. Face 1 visits vertices 1, 3, 4, 2, so its third
      // side goes 4 to 2 against edge (2, 4). The sense is -1, and the pcurve starts at vertex 2's
      // corner (0, 1) with direction (1, 0).
      const int sense = a == key.first ? 1 : -1;
      const auto& from = corners[sense > 0 ? k : (k + 1) % 4];
      const auto& to = corners[sense > 0 ? (k + 1) % 4 : k];
      cad.straight_use(f + 1, 1, edge_of[key], sense, from, {to[0] - from[0], to[1] - from[1]});
    }
  }
}

point3 sub(const point3& a, const point3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const point3& a, const point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// The vector must not be zero, as its length is the divisor.
point3 unit(const point3& a) {
  const double n = std::sqrt(dot(a, a));
  return {a[0] / n, a[1] / n, a[2] / n};
}
point3 cross(const point3& a, const point3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A solid of planar faces, each given by its corners (vertex ids from 1)
// counter-clockwise seen from outside: each face's plane has its origin at
// the first corner and its u axis along the first side.
void build_planar_solid(analytic_cad& cad, const std::vector<point3>& corners,
                        const std::vector<std::vector<int>>& faces) {
  for (std::size_t i = 0; i < corners.size(); ++i) cad.vertex(int(i) + 1, corners[i]);
  std::map<std::pair<int, int>, int> edge_of;
  int next_edge = 1;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const std::vector<int>& ids = faces[f];
    const std::size_t n = ids.size();
    const point3 o = corners[ids[0] - 1];
    const point3 du = unit(sub(corners[ids[1] - 1], o));
    // The inner product is the face normal and the outer one turns du by a right angle within the
    // plane. The first three corners must not lie on one line, and the turn at the second must be
    // convex, or du x dv would not point outwards as the orientation +1 below says.
    const point3 dv = unit(cross(cross(du, sub(corners[ids[2] - 1], o)), du));
    std::vector<std::array<double, 2>> uv(n);
    // Starts inside out, so the first corner sets all four bounds.
    double box[4] = {1e300, -1e300, 1e300, -1e300};
    for (std::size_t k = 0; k < n; ++k) {
      const point3 r = sub(corners[ids[k] - 1], o);
      // Both axes have unit length, so u and v are true distances: the first corner is (0, 0) and
      // the second is (length of the first side, 0).
      uv[k] = {dot(r, du), dot(r, dv)};
      box[0] = std::min(box[0], uv[k][0]);
      box[1] = std::max(box[1], uv[k][0]);
      box[2] = std::min(box[2], uv[k][1]);
      box[3] = std::max(box[3], uv[k][1]);
    }
    const int id = int(f) + 1;
    cad.plane(id, o, du, dv, box, 1);
    meshgems_cad_add_loop(cad.get(), id, 1, 1);
    for (std::size_t k = 0; k < n; ++k) {
      const int a = ids[k], b = ids[(k + 1) % n];
      const std::pair<int, int> key{std::min(a, b), std::max(a, b)};
      // The first face to reach a side adds its edge, from the lower id to the higher. In the
      // wedge, face {1, 3, 2} passes 3 to 2 and so uses edge (2, 3) with sense -1.
      if (edge_of.count(key) == 0) {
        edge_of[key] = next_edge;
        cad.line(next_edge++, key.first, key.second, corners[key.first - 1],
                 corners[key.second - 1]);
      }
      const int sense = a == key.first ? 1 : -1;
      const auto& from = uv[sense > 0 ? k : (k + 1) % n];
      const auto& to = uv[sense > 0 ? (k + 1) % n : k];
      cad.straight_use(id, 1, edge_of[key], sense, from, {to[0] - from[0], to[1] - from[1]});
    }
  }
}

}  // namespace

void build_unit_cube(analytic_cad& cad, int skip_use_of_face) {
  build_box(cad, {1, 1, 1}, skip_use_of_face);
}

void build_box(analytic_cad& cad, const point3& sides) { build_box(cad, sides, 0); }

// Radius 1 and height 2, with the side cut open along the seam, edge 3. `stretched` keeps the
// shape but changes the side's parameters: u covers [0, 1] and v covers [0, 200] instead of [0, 2
// pi] and [0, 2].
void build_cylinder(analytic_cad& cad, bool stretched) {
  cad.vertex(1, {1, 0, 0});
  cad.vertex(2, {1, 0, 2});
  for (const int level : {0, 1}) {
    const double z = 2.0 * level;
    // Each circle is a closed edge, with the same vertex at both ends and the angle as its
    // parameter.
    cad.curve(1 + level, 1 + level, 1 + level, 0, 2 * pi,
              curve_fn{[z](double t, point3& p, point3& d) {
                p = {std::cos(t), std::sin(t), z};
                d = {-std::sin(t), std::cos(t), 0};
              }});
  }
  cad.line(3, 1, 2, {1, 0, 0}, {1, 0, 2});
  // Side: angle = a * u, z = b * v.
  const double a = stretched ? 2 * pi : 1, b = stretched ? 0.01 : 1;
  const double side_box[4] = {0, 2 * pi / a, 0, 2 / b};
  cad.surface(1, side_box, 1,
              surface_fn{[a, b](double u, double v) {
                           return point3{std::cos(a * u), std::sin(a * u), b * v};
                         },
                         [a, b](double u, double, point3& du, point3& dv) {
                           du = {-a * std::sin(a * u), a * std::cos(a * u), 0};
                           dv = {0, 0, b};
                         }});
  meshgems_cad_add_loop(cad.get(), 1, 1, 1);
  // Round the parameter box: bottom circle, seam up at the far side, top circle back, seam down at
  // u = 0. The seam is used twice with opposite senses. Dividing by a and b undoes the surface's
  // scaling: stretched, the seam has v = 200 t and so z = 2 t, as on its line.
  cad.straight_use(1, 1, 1, 1, {0, 0}, {1 / a, 0});
  cad.straight_use(1, 1, 3, 1, {2 * pi / a, 0}, {0, 2 / b});
  cad.straight_use(1, 1, 2, -1, {0, 2 / b}, {1 / a, 0});
  cad.straight_use(1, 1, 3, -1, {0, 0}, {0, 2 / b});
  const double disc_box[4] = {-1, 1, -1, 1};
  // The discs are planes z = 0 (normal du x dv = +z, so inward) and z = 2.
  cad.plane(2, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, disc_box, -1);
  cad.plane(3, {0, 0, 2}, {1, 0, 0}, {0, 1, 0}, disc_box, 1);
  for (const int face : {2, 3}) {
    meshgems_cad_add_loop(cad.get(), face, 1, 1);
    // face - 1 pairs face 2 with circle 1 and face 3 with circle 2. The sense is +1 on both, since
    // the loop goes counter-clockwise in (u, v) and the inward normal of face 2 is left to its
    // orientation.
    cad.curved_use(face, 1, face - 1, 1, [](double t, double* uv, double* duv) {
      uv[0] = std::cos(t);
      uv[1] = std::sin(t);
      duv[0] = -std::sin(t);
      duv[1] = std::cos(t);
    });
  }
}

// A unit sphere as a single face, with u the longitude and v the latitude. Each pole is one point
// in space but a whole side of the parameter box, so a degenerate edge without a curve closes the
// loop there.
void build_sphere(analytic_cad& cad) {
  cad.vertex(1, {0, 0, -1});
  cad.vertex(2, {0, 0, 1});
  meshgems_cad_add_edge(cad.get(), 1, 0, 2 * pi, 1, 1, nullptr, nullptr);
  meshgems_cad_set_edge_degenerate(cad.get(), 1, 1);
  // The seam is the meridian at longitude 0, with the latitude as its parameter, from the south
  // pole to the north pole.
  cad.curve(2, 1, 2, -pi / 2, pi / 2, curve_fn{[](double t, point3& p, point3& d) {
              p = {std::cos(t), 0, std::sin(t)};
              d = {-std::sin(t), 0, std::cos(t)};
            }});
  meshgems_cad_add_edge(cad.get(), 3, 0, 2 * pi, 2, 2, nullptr, nullptr);
  meshgems_cad_set_edge_degenerate(cad.get(), 3, 1);
  const double box[4] = {0, 2 * pi, -pi / 2, pi / 2};
  cad.surface(
      1, box, 1,
      surface_fn{[](double u, double v) {
                   return point3{std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v)};
                 },
                 [](double u, double v, point3& a, point3& b) {
                   a = {-std::cos(v) * std::sin(u), std::cos(v) * std::cos(u), 0};
                   b = {-std::sin(v) * std::cos(u), -std::sin(v) * std::sin(u), std::cos(v)};
                 }});
  meshgems_cad_add_loop(cad.get(), 1, 1, 1);
  cad.straight_use(1, 1, 1, 1, {0, -pi / 2}, {1, 0});
  // The seam's t is v itself, so the start is given at v = 0, and t = -pi / 2 lands on the lower
  // side of the box.
  cad.straight_use(1, 1, 2, 1, {2 * pi, 0}, {0, 1});
  cad.straight_use(1, 1, 3, -1, {0, pi / 2}, {1, 0});
  cad.straight_use(1, 1, 2, -1, {0, 0}, {0, 1});
}

// A right-angled triangular prism with legs x and y and height z. Every face lists its corners as
// build_planar_solid needs them: {1, 3, 2} turns so that the bottom's normal is -z. The sides must
// be positive.
void build_wedge(analytic_cad& cad, const point3& sides) {
  const double x = sides[0], y = sides[1], z = sides[2];
  build_planar_solid(cad, {{0, 0, 0}, {x, 0, 0}, {0, y, 0}, {0, 0, z}, {x, 0, z}, {0, y, z}},
                     {{1, 3, 2}, {4, 5, 6}, {1, 2, 5, 4}, {1, 4, 6, 3}, {2, 3, 6, 5}});
}

// Base radius 1 at z = 0 and apex at (0, 0, 2). The apex is a degenerate edge, and `side` chooses
// which side of the parameter box it fills; the solid stays the same.
void build_cone(analytic_cad& cad, apex_side side) {
  cad.vertex(1, {1, 0, 0});
  cad.vertex(2, {0, 0, 2});
  cad.curve(1, 1, 1, 0, 2 * pi, curve_fn{[](double t, point3& p, point3& d) {
              p = {std::cos(t), std::sin(t), 0};
              d = {-std::sin(t), std::cos(t), 0};
            }});
  cad.line(2, 1, 2, {1, 0, 0}, {0, 0, 2});
  meshgems_cad_add_edge(cad.get(), 3, 0, 2 * pi, 2, 2, nullptr, nullptr);
  meshgems_cad_set_edge_degenerate(cad.get(), 3, 1);
  // The side in its own parameters: angle a in [0, 2 pi] around, s in
  // [0, 1] from the base to the apex. (a, s) = m (u, v) + c puts the apex
  // on the side of the box asked for; m keeps the orientation.
  struct affine {
    double m[2][2], c[2];
  };
  // All four matrices have determinant 1 and turn the box by quarter turns. For u_max, a = 2 pi -
  // v and s = u, so the apex s = 1 lies at u = 1.
  const affine map = side == apex_side::v_max   ? affine{{{1, 0}, {0, 1}}, {0, 0}}
                     : side == apex_side::v_min ? affine{{{-1, 0}, {0, -1}}, {2 * pi, 1}}
                     : side == apex_side::u_max ? affine{{{0, -1}, {1, 0}}, {2 * pi, 0}}
                                                : affine{{{0, 1}, {-1, 0}}, {0, 1}};
  const double det = map.m[0][0] * map.m[1][1] - map.m[0][1] * map.m[1][0];
  const auto to_uv = [map, det](double a, double s, double* uv) {
    const double x = a - map.c[0], y = s - map.c[1];
    // Solves (a, s) = m (u, v) + c for (u, v). For v_min, the point a = 0, s = 1 gives x = -2 pi
    // and y = 0, so u = 2 pi and v = 0, on the lower side as asked.
    uv[0] = (map.m[1][1] * x - map.m[0][1] * y) / det;
    uv[1] = (-map.m[1][0] * x + map.m[0][0] * y) / det;
  };
  double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
  // The four corners are enough for the bounds because a quarter turn maps the box to another box.
  for (const double a : {0.0, 2 * pi})
    for (const double s : {0.0, 1.0}) {
      double uv[2];
      to_uv(a, s, uv);
      for (int k = 0; k < 2; ++k) {
        lo[k] = std::min(lo[k], uv[k]);
        hi[k] = std::max(hi[k], uv[k]);
      }
    }
  const double box[4] = {lo[0], hi[0], lo[1], hi[1]};
  const auto at = [map](double u, double v, double& a, double& s) {
    a = map.m[0][0] * u + map.m[0][1] * v + map.c[0];
    s = map.m[1][0] * u + map.m[1][1] * v + map.c[1];
  };
  cad.surface(1, box, 1,
              surface_fn{[at](double u, double v) {
                           double a = 0, s = 0;
                           at(u, v, a, s);
                           return point3{(1 - s) * std::cos(a), (1 - s) * std::sin(a), 2 * s};
                         },
                         [at, map](double u, double v, point3& du, point3& dv) {
                           double a = 0, s = 0;
                           at(u, v, a, s);
                           // This derivative vanishes at s = 1, where every angle meets in the
                           // apex.
                           const point3 da{-(1 - s) * std::sin(a), (1 - s) * std::cos(a), 0};
                           const point3 ds{-std::cos(a), -std::sin(a), 2};
                           for (int k = 0; k < 3; ++k) {
                             // Chain rule: u moves a by m[0][0] and s by m[1][0], so du takes the
                             // first column of m and dv the second.
                             du[k] = map.m[0][0] * da[k] + map.m[1][0] * ds[k];
                             dv[k] = map.m[0][1] * da[k] + map.m[1][1] * ds[k];
                           }
                         }});
  // Counter-clockwise in (a, s), and so in (u, v): the base, the seam at
  // a = 2 pi up, the apex back, the seam at a = 0 down.
  const auto use = [&](int edge, int sense, std::function<void(double, double&, double&)> as,
                       std::function<void(double, double&, double&)> das) {
    cad.curved_use(1, 1, edge, sense,
                   [to_uv, as, das, map, det](double t, double* uv, double* duv) {
                     // The callers below describe each pcurve in (a, s) on the edge's own t, and
                     // this carries it over to (u, v). Everything is captured by value because the
                     // stored function outlives build_cone.
                     double a = 0, s = 0, da = 0, ds = 0;
                     as(t, a, s);
                     das(t, da, ds);
                     to_uv(a, s, uv);
                     // The same inverse as in to_uv but without the offset c, which drops out of a
                     // derivative.
                     duv[0] = (map.m[1][1] * da - map.m[0][1] * ds) / det;
                     duv[1] = (-map.m[1][0] * da + map.m[0][0] * ds) / det;
                   });
  };
  meshgems_cad_add_loop(cad.get(), 1, 1, 1);
  use(
      1, 1, [](double t, double& a, double& s) { a = t, s = 0; },
      [](double, double& da, double& ds) { da = 1, ds = 0; });
  use(
      2, 1, [](double t, double& a, double& s) { a = 2 * pi, s = t; },
      [](double, double& da, double& ds) { da = 0, ds = 1; });
  // Used backwards, yet a still grows with t: the sense alone reverses the direction in which the
  // loop passes the apex.
  use(
      3, -1, [](double t, double& a, double& s) { a = t, s = 1; },
      [](double, double& da, double& ds) { da = 1, ds = 0; });
  use(
      2, -1, [](double t, double& a, double& s) { a = 0, s = t; },
      [](double, double& da, double& ds) { da = 0, ds = 1; });
  // The base: the plane z = 0, normal du x dv = +z, so inward.
  const double disc_box[4] = {-1, 1, -1, 1};
  cad.plane(2, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, disc_box, -1);
  meshgems_cad_add_loop(cad.get(), 2, 1, 1);
  cad.curved_use(2, 1, 1, 1, [](double t, double* uv, double* duv) {
    uv[0] = std::cos(t);
    uv[1] = std::sin(t);
    duv[0] = -std::sin(t);
    duv[1] = std::cos(t);
  });
}

}  // namespace ostrel_test
