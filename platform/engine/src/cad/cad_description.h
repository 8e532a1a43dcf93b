// A CAD description as the application gave it: its entities by id, with
// the callbacks that evaluate them. The surface mesher reads it; its
// evaluators turn a failing or non-finite callback into an exception that
// names the entity.
#ifndef MGS_CAD_CAD_DESCRIPTION_H
#define MGS_CAD_CAD_DESCRIPTION_H

#include <meshgems/cad.h>

#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/engine.h"

namespace mgs {
namespace cad {

using point3 = std::array<double, 3>;
using point2 = std::array<double, 2>;

// A callback failed or gave a point that is not finite; the text names the
// entity and the parameter.
struct evaluation_failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct vertex {
  point3 xyz{};
  double tolerance = 0;  // 0: the description's
};

struct edge {
  double t0 = 0, t1 = 0;
  int start = 0, end = 0;
  meshgems_cad_curve_t curve = nullptr;
  void* user_data = nullptr;
  bool degenerate = false;
  bool added = false;  // false while only its tag or degenerate flag was set
  int tag = 0;         // 0: its id
};

struct edge_use {
  int edge = 0;
  int sense = 1;
  meshgems_cad_pcurve_t pcurve = nullptr;
  void* user_data = nullptr;
};

struct loop {
  bool declared = false;  // by meshgems_cad_add_loop; uses may come first
  bool outer = false;
  std::vector<edge_use> uses;
};

struct face {
  std::array<double, 4> box{};  // umin, umax, vmin, vmax
  int orientation = 1;
  meshgems_cad_surface_t surface = nullptr;
  void* user_data = nullptr;
  bool added = false;  // false while only its loops or tag were given
  int tag = 0;         // 0: its id
  std::map<int, loop> loops;
};

struct size_source {
  meshgems_cad_size_t size = nullptr;
  void* user_data = nullptr;
};

struct description {
  double unit = 1;  // metres per unit
  double tolerance = 1e-7;
  std::map<int, vertex> vertices;
  std::map<int, edge> edges;
  std::map<int, face> faces;
  size_source face_size, edge_size, vertex_size, space_size;

  double tolerance_of(const vertex& v) const { return v.tolerance > 0 ? v.tolerance : tolerance; }
};

// Surface point and first derivatives of face `id` at (u, v).
struct surface_point {
  point3 xyz{}, du{}, dv{};
};
surface_point evaluate_face(const description& d, int id, double u, double v);
// The same for the face `f` of id `id` already looked up: the meshers'
// innermost loops evaluate one face millions of times.
surface_point evaluate_face(const face& f, int id, double u, double v);
// Point and derivative of edge `id` at t; a degenerate edge without a curve
// gives its start vertex and a zero derivative.
void evaluate_edge(const description& d, int id, double t, point3& xyz, point3& dxyz);
// (u, v) and derivative of one use of an edge on face `face`.
void evaluate_pcurve(const edge_use& use, int face, double t, point2& uv, point2& duv);
// The smallest size the callbacks give at xyz for the entity `id` of the
// source and over space; `fallback` when none applies.
double size_at(const description& d, const size_source& source, int id, const point3& xyz,
               double fallback);

// The first faults of the description (at most `limit`), each a sentence
// naming the entities; empty when it is sound. Calls the callbacks.
std::vector<std::string> find_faults(const description& d, std::size_t limit);

}  // namespace cad
}  // namespace mgs

struct meshgems_cad_t_ {
  mgs::object_header header;  // kind cad
  meshgems_context_t_* context = nullptr;
  mgs::cad::description model;
};

#endif
