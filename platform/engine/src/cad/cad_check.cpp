// The whole-description check run before meshing: every reference resolves,
// every loop closes in 3D and in (u, v), and every curve and pcurve ends on
// its vertices. Faults are collected, not thrown, so that one message can
// name several and a user fixes them in one pass.
#include "cad/cad_description.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace mgs {
namespace cad {
namespace {

double distance3(const point3& a, const point3& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

std::string number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", x);
  return text;
}

class fault_list {
 public:
  explicit fault_list(std::size_t limit) : limit_(limit) {}
  bool full() const { return faults_.size() >= limit_; }
  void add(std::string text) {
    if (!full()) faults_.push_back(std::move(text));
  }
  std::vector<std::string> take() { return std::move(faults_); }

 private:
  std::size_t limit_;
  std::vector<std::string> faults_;
};

// The vertex a use starts from and the one it ends at, in the loop's sense.
int use_start(const edge& e, const edge_use& u) { return u.sense > 0 ? e.start : e.end; }
int use_end(const edge& e, const edge_use& u) { return u.sense > 0 ? e.end : e.start; }

void check_edges(const description& d, fault_list& faults) {
  for (const auto& [id, e] : d.edges) {
    if (faults.full()) return;
    const std::string name = "edge " + std::to_string(id);
    if (!e.added) {
      faults.add(name + ": has a tag or a degenerate flag but was never added");
      continue;
    }
    bool ends_known = true;
    for (const int v : {e.start, e.end}) {
      if (d.vertices.count(v) == 0) {
        faults.add(name + ": vertex " + std::to_string(v) + " does not exist");
        ends_known = false;
      }
    }
    if (!ends_known) continue;
    if (e.degenerate) {
      if (e.start != e.end)
        faults.add(name + ": is degenerate but runs from vertex " + std::to_string(e.start) +
                   " to vertex " + std::to_string(e.end));
      continue;
    }
    if (e.curve == nullptr) {
      faults.add(name + ": has no curve and is not degenerate");
      continue;
    }
    point3 p{}, dp{};
    const std::pair<double, int> ends[] = {{e.t0, e.start}, {e.t1, e.end}};
    for (const auto& [t, v] : ends) {
      evaluate_edge(d, id, t, p, dp);
      const vertex& vx = d.vertices.at(v);
      const double gap = distance3(p, vx.xyz);
      if (gap > d.tolerance_of(vx))
        faults.add(name + ": its curve at t = " + number(t) + " lies " + number(gap) +
                   " from vertex " + std::to_string(v) + " (tolerance " +
                   number(d.tolerance_of(vx)) + ")");
    }
  }
}

// The (u, v) tolerance of a face near a point: the description's tolerance
// divided by how fast the surface moves there, so that a gap in (u, v) is
// judged by the distance it makes in space.
double uv_gap_in_space(const description& d, int face_id, const point2& a, const point2& b) {
  const point3 pa = evaluate_face(d, face_id, a[0], a[1]).xyz;
  const point3 pb = evaluate_face(d, face_id, b[0], b[1]).xyz;
  return distance3(pa, pb);
}

void check_loop(const description& d, int face_id, int loop_id, const loop& l, fault_list& faults) {
  const std::string name = "face " + std::to_string(face_id) + ": loop " + std::to_string(loop_id);
  if (!l.declared) faults.add(name + ": has edge uses but was never added");
  if (l.uses.empty()) {
    faults.add(name + ": has no edge");
    return;
  }
  for (const edge_use& u : l.uses) {
    if (d.edges.count(u.edge) == 0 || !d.edges.at(u.edge).added) {
      faults.add(name + ": edge " + std::to_string(u.edge) + " does not exist");
      return;
    }
  }
  const face& f = d.faces.at(face_id);
  for (std::size_t k = 0; k < l.uses.size() && !faults.full(); ++k) {
    const edge_use& u = l.uses[k];
    const edge_use& next = l.uses[(k + 1) % l.uses.size()];
    const edge& e = d.edges.at(u.edge);
    const edge& en = d.edges.at(next.edge);
    if (d.vertices.count(e.start) == 0 || d.vertices.count(e.end) == 0) return;
    if (use_end(e, u) != use_start(en, next)) {
      faults.add(name + " is not closed: edge " + std::to_string(u.edge) + " ends at vertex " +
                 std::to_string(use_end(e, u)) + ", edge " + std::to_string(next.edge) +
                 " starts at vertex " + std::to_string(use_start(en, next)));
      continue;
    }
    // Each pcurve end on the surface must lie on its vertex.
    point2 uv{}, duv{};
    const std::pair<double, int> ends[] = {{e.t0, e.start}, {e.t1, e.end}};
    for (const auto& [t, v] : ends) {
      evaluate_pcurve(u, face_id, t, uv, duv);
      // Parameter boxes are often computed from the pcurves themselves,
      // with rounding: a pcurve may pass the box by a millionth of it.
      const double mu = 1e-6 * (f.box[1] - f.box[0]), mv = 1e-6 * (f.box[3] - f.box[2]);
      if (uv[0] < f.box[0] - mu || uv[0] > f.box[1] + mu || uv[1] < f.box[2] - mv ||
          uv[1] > f.box[3] + mv) {
        faults.add(name + ": the pcurve of edge " + std::to_string(u.edge) +
                   " at t = " + number(t) + " leaves the face's parameter box");
        break;
      }
      const vertex& vx = d.vertices.at(v);
      const double gap = distance3(evaluate_face(d, face_id, uv[0], uv[1]).xyz, vx.xyz);
      if (gap > d.tolerance_of(vx))
        faults.add(name + ": the pcurve of edge " + std::to_string(u.edge) +
                   " at t = " + number(t) + " maps " + number(gap) + " from vertex " +
                   std::to_string(v) + " (tolerance " + number(d.tolerance_of(vx)) + ")");
    }
    // Consecutive pcurves meet in (u, v), or the face's domain has a gap.
    point2 end_uv{}, start_uv{};
    evaluate_pcurve(u, face_id, u.sense > 0 ? e.t1 : e.t0, end_uv, duv);
    evaluate_pcurve(next, face_id, next.sense > 0 ? en.t0 : en.t1, start_uv, duv);
    const double du = end_uv[0] - start_uv[0], dv = end_uv[1] - start_uv[1];
    const double scale = std::max(f.box[1] - f.box[0], f.box[3] - f.box[2]);
    if (std::sqrt(du * du + dv * dv) > 1e-6 * scale &&
        !(e.degenerate || en.degenerate ||
          uv_gap_in_space(d, face_id, end_uv, start_uv) <= d.tolerance))
      faults.add(name + " is not closed in (u, v): the pcurve of edge " + std::to_string(u.edge) +
                 " ends at (" + number(end_uv[0]) + ", " + number(end_uv[1]) + "), that of edge " +
                 std::to_string(next.edge) + " starts at (" + number(start_uv[0]) + ", " +
                 number(start_uv[1]) + ")");
  }
}

void check_faces(const description& d, fault_list& faults) {
  for (const auto& [id, f] : d.faces) {
    if (faults.full()) return;
    const std::string name = "face " + std::to_string(id);
    if (!f.added) {
      faults.add(name + ": has loops or a tag but was never added");
      continue;
    }
    int outer = 0;
    for (const auto& [loop_id, l] : f.loops) outer += l.declared && l.outer ? 1 : 0;
    if (outer != 1) {
      faults.add(name + ": has " + std::to_string(outer) + " outer loops (one is needed)");
      continue;
    }
    for (const auto& [loop_id, l] : f.loops) check_loop(d, id, loop_id, l, faults);
  }
}

}  // namespace

std::vector<std::string> find_faults(const description& d, std::size_t limit) {
  fault_list faults(limit);
  if (d.faces.empty()) faults.add("the description has no face");
  check_edges(d, faults);
  check_faces(d, faults);
  return faults.take();
}

}  // namespace cad
}  // namespace mgs
