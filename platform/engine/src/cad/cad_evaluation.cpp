// Calls into the application's geometry, with every answer checked: a
// failing callback or a point that is not finite stops the run with the
// entity named, rather than feeding garbage to the mesher.
#include "cad/cad_description.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace mgs {
namespace cad {
namespace {

// The evaluators share one pattern: call the application's function pointer, then test its status
// and the numbers it wrote. The tests for faces, edges and pcurves end in refuse, which throws
// evaluation_failure, while size_at builds its own text because a size must also be positive. An
// id missing from the description's maps surfaces as std::out_of_range from at(), not as
// evaluation_failure, so callers pass ids that exist.
bool finite(const double* x, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(x[i])) return false;
  return true;
}

std::string number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", x);
  return text;
}

// The status picks the wording: non-zero means the callback itself reported failure, zero means it
// claimed success but left a NaN or an infinity.
[[noreturn]] void refuse(const std::string& entity, const std::string& where, int status) {
  throw evaluation_failure(entity + ": " +
                           (status != 0 ? "the evaluation callback failed with status " +
                                              std::to_string(status) + " at " + where
                                        : "the evaluation callback gave a value that is not "
                                          "finite at " +
                                              where));
}

// Kept out of line: the evaluators' fast path stays small.
[[noreturn]] __attribute__((noinline, cold)) void refuse_face(int id, double u, double v,
                                                              int status) {
  refuse("face " + std::to_string(id), "(u, v) = (" + number(u) + ", " + number(v) + ")", status);
}

}  // namespace

surface_point evaluate_face(const description& d, int id, double u, double v) {
  return evaluate_face(d.faces.at(id), id, u, v);
}

surface_point evaluate_face(const face& f, int id, double u, double v) {
  surface_point p;
  const int status = f.surface(u, v, p.xyz.data(), p.du.data(), p.dv.data(), f.user_data);
  if (status != 0 || !finite(p.xyz.data(), 3) || !finite(p.du.data(), 3) || !finite(p.dv.data(), 3))
    refuse_face(id, u, v, status);
  return p;
}

void evaluate_edge(const description& d, int id, double t, point3& xyz, point3& dxyz) {
  const edge& e = d.edges.at(id);
  // Without a curve t is not read: each parameter maps to the start vertex.
  if (e.curve == nullptr) {
    xyz = d.vertices.at(e.start).xyz;
    dxyz = {0, 0, 0};
    return;
  }
  const int status = e.curve(t, xyz.data(), dxyz.data(), e.user_data);
  // The outputs are written before this test, so after a throw xyz and dxyz may hold the rejected
  // values.
  if (status != 0 || !finite(xyz.data(), 3) || !finite(dxyz.data(), 3))
    refuse("edge " + std::to_string(id), "t = " + number(t), status);
}

void evaluate_pcurve(const edge_use& use, int face, double t, point2& uv, point2& duv) {
  const int status = use.pcurve(t, uv.data(), duv.data(), use.user_data);
  if (status != 0 || !finite(uv.data(), 2) || !finite(duv.data(), 2))
    refuse("face " + std::to_string(face) + ", pcurve of edge " + std::to_string(use.edge),
           "t = " + number(t), status);
}

double size_at(const description& d, const size_source& source, int id, const point3& xyz,
               double fallback) {
  // The fallback is also an upper limit: with fallback 2, a face size of 0.5 and a space size of
  // 0.8 give 0.5, while sizes of 3 and 4 leave 2.
  double best = fallback;
  const auto take = [&](const size_source& s, int entity, const char* what) {
    if (s.size == nullptr) return;
    // Starting at 0 means a callback that returns success without writing a size is refused below.
    double h = 0;
    const int status = s.size(entity, xyz.data(), &h, s.user_data);
    if (status != 0 || !std::isfinite(h) || h <= 0)
      throw evaluation_failure(std::string(what) + " " + std::to_string(entity) +
                               ": the size callback failed or gave a size that is not positive "
                               "at (" +
                               number(xyz[0]) + ", " + number(xyz[1]) + ", " + number(xyz[2]) +
                               ")");
    if (h < best) best = h;
  };
  // Sources are told apart by address, so `source` must be a member of `d` itself; a copy would be
  // reported as a vertex. Passing space_size skips this call, so it is asked once, as entity 0.
  if (&source != &d.space_size)
    take(source, id,
         &source == &d.face_size   ? "face"
         : &source == &d.edge_size ? "edge"
                                   : "vertex");
  take(d.space_size, 0, "space");
  return best;
}

}  // namespace cad
}  // namespace mgs
