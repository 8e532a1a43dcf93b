// Analytic CAD descriptions built through the engine's CAD callbacks alone:
// a unit cube of six planar faces, a wedge, a cylinder whose side has a
// seam, a sphere with degenerate poles, a cone whose apex is a degenerate
// edge. Each owns the data its callbacks read, so it must outlive every run
// on its description.
#ifndef OSTREL_TESTS_PLATFORM_CAD_FIXTURES_H
#define OSTREL_TESTS_PLATFORM_CAD_FIXTURES_H

#include <meshgems/cad.h>

#include <array>
#include <deque>
#include <functional>

namespace ostrel_test {

using point3 = std::array<double, 3>;

// The user data behind every callback: a function of the parameters.
struct surface_fn {
  std::function<point3(double, double)> at;
  std::function<void(double, double, point3&, point3&)> derivatives;
};
struct curve_fn {
  std::function<void(double, point3&, point3&)> at;
};
struct pcurve_fn {
  std::array<double, 2> start, direction;            // uv = start + t * direction
  std::function<void(double, double*, double*)> at;  // set for curved pcurves
};

class analytic_cad {
 public:
  explicit analytic_cad(meshgems_cad_t* cad) : cad_(cad) {}
  meshgems_cad_t* get() const { return cad_; }

  // Each returns the engine's status.
  int vertex(int id, const point3& p);
  int line(int id, int from, int to, const point3& a, const point3& b);  // t in [0, 1]
  int curve(int id, int from, int to, double t0, double t1, curve_fn fn);
  int plane(int id, const point3& origin, const point3& du, const point3& dv, const double box[4],
            int orientation);
  int surface(int id, const double box[4], int orientation, surface_fn fn);
  int straight_use(int face, int loop, int edge, int sense, std::array<double, 2> start,
                   std::array<double, 2> direction);
  int curved_use(int face, int loop, int edge, int sense,
                 std::function<void(double, double*, double*)> at);

 private:
  meshgems_cad_t* cad_;
  std::deque<surface_fn> surfaces_;
  std::deque<curve_fn> curves_;
  std::deque<pcurve_fn> pcurves_;
};

// The unit cube [0, 1]^3: faces 1..6, edges 1..12, vertices 1..8, all
// outward. `skip_use_of_face` drops the last edge use of that face's loop
// (0: none), to make an open loop.
void build_unit_cube(analytic_cad& cad, int skip_use_of_face = 0);
// The box [0, sx] x [0, sy] x [0, sz], numbered as the unit cube.
void build_box(analytic_cad& cad, const point3& sides);
// A right triangle with legs sx along x and sy along y, extruded by sz
// along z: faces 1 (z = 0), 2 (z = sz), 3 (y = 0), 4 (x = 0) and 5 (the
// slanted side); its sharpest corners, atan(sy / sx), are at x = sx.
void build_wedge(analytic_cad& cad, const point3& sides);
// Radius 1, z from 0 to 2: side face 1 (seam edge 3), bottom 2, top 3.
// With `stretched`, the side's parameters are u in [0, 1] around and v in
// [0, 200] along the axis: a hundred times more stretched one way.
void build_cylinder(analytic_cad& cad, bool stretched = false);
// The unit sphere: one face, a seam (edge 2) and two degenerate poles.
void build_sphere(analytic_cad& cad);
// Where the side of a cone collapses to its apex in its parameter box.
enum class apex_side { v_max, v_min, u_max, u_min };
// Base radius 1 at z = 0, apex (0, 0, 2): side face 1 (seam edge 2 from the
// base to the apex, degenerate edge 3 at the apex), base 2 (edge 1).
void build_cone(analytic_cad& cad, apex_side side);

}  // namespace ostrel_test

#endif
