#include "cadsurf/face_improvement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace mgs {
namespace cadsurf {
namespace {

// The sine of the triangle's smallest angle, 0 for a degenerate one.
// Inlined: it is the measure of every trial move.
inline __attribute__((always_inline)) double smallest_sine(const point3& a, const point3& b,
                                                           const point3& c) {
  const point3 ab = minus(b, a), ac = minus(c, a), bc = minus(c, b);
  const double area2 = norm(cross(ab, ac));
  const double la = dot(bc, bc), lb = dot(ac, ac), lc = dot(ab, ab);
  if (la == 0 || lb == 0 || lc == 0) return 0;
  // The smallest angle faces the shortest side: twice the area over the
  // product of the other two.
  const double product = la <= lb && la <= lc ? lb * lc : lb <= lc ? lc * la : la * lb;
  return area2 / std::sqrt(product);
}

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
  // With a `floor`, the search stops as soon as a triangle is at or below it
  // (the value is then only known to be at or below the floor). Trials of
  // one vertex tend to fail on one triangle: the one that stopped the last
  // search around the same vertex is measured first. The order changes
  // nothing else: a search that does not stop gives the lowest of all.
  double lowest(std::size_t v, double (*measure)(const point3&, const point3&, const point3&),
                double floor = -1) const {
    const std::vector<int>& ring = around[v];
    const std::size_t first = stopped_vertex_ == v && stopped_at_ < ring.size() ? stopped_at_ : 0;
    double q = 1;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      // first, then the others in order
      const std::size_t k = i == 0 ? first : i <= first ? i - 1 : i;
      const auto& tr = triangles_[static_cast<std::size_t>(ring[k])];
      if (at_pole(point_, tr)) continue;
      q = std::min(q, measure(xyz_[tr[0]], xyz_[tr[1]], xyz_[tr[2]]));
      if (q <= floor) {
        stopped_vertex_ = v;
        stopped_at_ = k;
        break;
      }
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
  mutable std::size_t stopped_vertex_ = static_cast<std::size_t>(-1), stopped_at_ = 0;
};

// The steps in the scaled parameters that go a given way in space from the
// surface point `sp` to first order (least squares on the tangent plane).
// Its first fundamental form is worked out once for all the steps tried
// from one point.
class tangent_frame {
 public:
  tangent_frame(const scaled_domain& domain, const cad::surface_point& sp)
      : du_{sp.du[0] / domain.su, sp.du[1] / domain.su, sp.du[2] / domain.su},
        dv_{sp.dv[0] / domain.sv, sp.dv[1] / domain.sv, sp.dv[2] / domain.sv},
        e_(dot(du_, du_)),
        f_(dot(du_, dv_)),
        g_(dot(dv_, dv_)),
        det_(e_ * g_ - f_ * f_),
        regular_(det_ > 1e-12 * (e_ * g_)) {}

  // The step that goes `r`; false where the surface is singular.
  bool step(const point3& r, point2& out) const {
    if (!regular_) return false;
    const double a = dot(du_, r), b = dot(dv_, r);
    out = {(g_ * a - f_ * b) / det_, (e_ * b - f_ * a) / det_};
    return true;
  }

 private:
  point3 du_, dv_;
  double e_, f_, g_, det_;
  bool regular_;
};

bool plane_step(const scaled_domain& domain, const cad::surface_point& sp, const point3& r,
                point2& step) {
  return tangent_frame(domain, sp).step(r, step);
}

}  // namespace

double shape(const point3& a, const point3& b, const point3& c) {
  const double area2 = norm(cross(minus(b, a), minus(c, a)));
  const double sum =
      dot(minus(b, a), minus(b, a)) + dot(minus(c, b), minus(c, b)) + dot(minus(a, c), minus(a, c));
  return sum > 0 ? 2 * std::sqrt(3.0) * area2 / sum : 0;
}

void smooth(const cad::description& d, int id, const scaled_domain& domain, int rounds,
            const upright_test& upright, std::vector<point2>& plane, std::vector<point3>& xyz,
            const std::vector<char>& fixed, const std::vector<int>& point,
            const std::vector<std::array<int, 3>>& triangles) {
  const cad::face& face = d.faces.at(id);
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
      point2 targets[2] = {centre, centre};
      int target_count = 1;
      {
        const point2 uv = domain.to_uv(plane[v][0], plane[v][1]);
        point2 step{};
        if (plane_step(domain, cad::evaluate_face(face, id, uv[0], uv[1]),
                       minus(centre_xyz, xyz[v]), step))
          targets[target_count++] = {plane[v][0] + step[0], plane[v][1] + step[1]};
      }
      const double before_shape = worst(v);
      double best = worst_angle(v);
      const point2 old_plane = plane[v];
      const point3 old_xyz = xyz[v];
      point2 best_plane = old_plane;
      point3 best_xyz = old_xyz;
      for (int k = 0; k < target_count; ++k)
        for (const double step : {1.0, 0.5}) {
          const point2& target = targets[k];
          plane[v] = {old_plane[0] + step * (target[0] - old_plane[0]),
                      old_plane[1] + step * (target[1] - old_plane[1])};
          const point2 uv = domain.to_uv(plane[v][0], plane[v][1]);
          xyz[v] = cad::evaluate_face(face, id, uv[0], uv[1]).xyz;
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

void raise_angles(const cad::description& d, int id, const scaled_domain& domain, int rounds,
                  const upright_test& upright, std::vector<point2>& plane, std::vector<point3>& xyz,
                  const std::vector<char>& fixed, const std::vector<int>& point,
                  const std::vector<std::array<int, 3>>& triangles, std::vector<char>& pending,
                  const compass_effort& effort) {
  const double wide_enough = effort.wide_enough;
  const int directions = effort.directions, halvings = effort.halvings, moves = effort.moves;
  const cad::face& face = d.faces.at(id);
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
      // The face at v, carried from the trial that v moves to.
      const point2 at = domain.to_uv(plane[v][0], plane[v][1]);
      cad::surface_point sp = cad::evaluate_face(face, id, at[0], at[1]);
      while (halved < halvings && taken < moves) {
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
        cad::surface_point best_sp = sp;
        const tangent_frame frame(domain, sp);
        for (const auto& [c, si] : compass) {
          const point3 r{step * (c * e1[0] + si * e2[0]), step * (c * e1[1] + si * e2[1]),
                         step * (c * e1[2] + si * e2[2])};
          point2 move{};
          if (!frame.step(r, move)) continue;
          plane[v] = {old_plane[0] + move[0], old_plane[1] + move[1]};
          const point2 trial = domain.to_uv(plane[v][0], plane[v][1]);
          const cad::surface_point there = cad::evaluate_face(face, id, trial[0], trial[1]);
          xyz[v] = there.xyz;
          const double q = rings.worst_angle(v, best * 1.0001);
          if (q > best * 1.0001 && apart() && rings.acceptable(v)) {
            best = q;
            best_plane = plane[v];
            best_xyz = xyz[v];
            best_sp = there;
          }
        }
        plane[v] = best_plane;
        xyz[v] = best_xyz;
        sp = best_sp;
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

double mark_below(double sine, const std::vector<point3>& xyz, const std::vector<int>& point,
                  const std::vector<std::array<int, 3>>& triangles, std::vector<char>& marked) {
  double lowest = 1;
  for (const auto& tri : triangles) {
    if (at_pole(point, tri)) continue;
    const double q = smallest_sine(xyz[tri[0]], xyz[tri[1]], xyz[tri[2]]);
    if (q >= sine) continue;
    for (const int v : tri) marked[static_cast<std::size_t>(v)] = 1;
    lowest = std::min(lowest, q);
  }
  return lowest;
}

int flip_to_valence(const upright_test& upright, const std::vector<point2>& plane,
                    const std::vector<point3>& xyz, const std::vector<char>& fixed,
                    const std::vector<int>& point, const std::vector<char>& marked, double floor,
                    std::vector<std::array<int, 3>>& triangles, std::vector<char>& touched) {
  const std::size_t n = plane.size();
  std::vector<std::vector<int>> around(n);
  std::vector<int> count(n, 0);
  std::vector<double> fan(n, 0.0);
  std::vector<char> near_pole(n, 0);
  for (std::size_t t = 0; t < triangles.size(); ++t) {
    const auto& tri = triangles[t];
    const bool pole = at_pole(point, tri);
    for (int k = 0; k < 3; ++k) {
      const auto v = static_cast<std::size_t>(tri[k]);
      around[v].push_back(static_cast<int>(t));
      ++count[v];
      if (pole) {
        near_pole[v] = 1;
        continue;
      }
      const point3 a = minus(xyz[tri[(k + 1) % 3]], xyz[v]),
                   b = minus(xyz[tri[(k + 2) % 3]], xyz[v]);
      const double na = norm(a), nb = norm(b);
      if (na > 0 && nb > 0)
        fan[v] += std::acos(std::max(-1.0, std::min(1.0, dot(a, b) / (na * nb))));
    }
  }
  const auto natural = [&](std::size_t v) {
    return fixed[v] ? std::max(1.0, std::round(fan[v] / (M_PI / 3))) : 6.0;
  };
  // How far the counts of a, b, c, d are from their natural ones, with a
  // and b changed by `ab` and c and d by `cd`.
  const auto excess = [&](int a, int b, int c, int d, int ab, int cd) {
    double sum = 0;
    for (const auto& [v, change] : {std::pair<int, int>{a, ab}, {b, ab}, {c, cd}, {d, cd}}) {
      const double e =
          count[static_cast<std::size_t>(v)] + change - natural(static_cast<std::size_t>(v));
      sum += e * e;
    }
    return sum;
  };
  // The pairs of points in space that share a side: a new diagonal must not
  // join two already joined, across a seam from their other copies.
  const auto pair_of = [&](int x, int y) {
    const int px = point[static_cast<std::size_t>(x)], py = point[static_cast<std::size_t>(y)];
    return std::pair<int, int>{std::min(px, py), std::max(px, py)};
  };
  std::set<std::pair<int, int>> joined;
  for (const auto& tri : triangles)
    for (int k = 0; k < 3; ++k) joined.insert(pair_of(tri[k], tri[(k + 1) % 3]));
  std::vector<char> changed(triangles.size(), 0);
  int flips = 0;
  for (std::size_t a = 0; a < n; ++a) {
    if (!marked[a] || near_pole[a]) continue;
    for (const int t : around[a]) {
      if (changed[static_cast<std::size_t>(t)]) continue;
      const auto tri = triangles[static_cast<std::size_t>(t)];
      int k = 0;
      while (static_cast<std::size_t>(tri[k]) != a) ++k;
      // The side (a, b) of t, c opposite; u = (b, a, d) across it.
      const int ai = static_cast<int>(a), b = tri[(k + 1) % 3], c = tri[(k + 2) % 3];
      int u = -1, d = -1;
      for (const int o : around[a]) {
        if (o == t || changed[static_cast<std::size_t>(o)]) continue;
        const auto& other = triangles[static_cast<std::size_t>(o)];
        for (int j = 0; j < 3; ++j)
          if (other[j] == b && other[(j + 1) % 3] == ai) {
            u = o;
            d = other[(j + 2) % 3];
          }
      }
      if (u < 0 || c == d || near_pole[static_cast<std::size_t>(b)] ||
          near_pole[static_cast<std::size_t>(c)] || near_pole[static_cast<std::size_t>(d)])
        continue;
      // A side between two boundary vertices may be the boundary of a
      // narrow face seen from both sides; a vertex keeps three triangles.
      if (count[a] <= 3 || count[static_cast<std::size_t>(b)] <= 3) continue;
      if (excess(ai, b, c, d, -1, 1) >= excess(ai, b, c, d, 0, 0)) continue;
      if (joined.count(pair_of(c, d)) != 0) continue;
      const std::array<int, 3> first{c, d, b}, second{d, c, ai};
      if (!counter_clockwise(plane, first) || !counter_clockwise(plane, second)) continue;
      if (smallest_sine(xyz[c], xyz[d], xyz[b]) < floor ||
          smallest_sine(xyz[d], xyz[c], xyz[ai]) < floor)
        continue;
      if (!upright(c, d, b) || !upright(d, c, ai)) continue;
      triangles[static_cast<std::size_t>(t)] = first;
      triangles[static_cast<std::size_t>(u)] = second;
      changed[static_cast<std::size_t>(t)] = changed[static_cast<std::size_t>(u)] = 1;
      joined.insert(pair_of(c, d));
      --count[a];
      --count[static_cast<std::size_t>(b)];
      ++count[static_cast<std::size_t>(c)];
      ++count[static_cast<std::size_t>(d)];
      for (const int w : {ai, b, c, d}) touched[static_cast<std::size_t>(w)] = 1;
      ++flips;
      break;
    }
  }
  return flips;
}

void flip_edges(int rounds, const upright_test& upright, const std::vector<point2>& plane,
                const std::vector<point3>& xyz, std::vector<std::array<int, 3>>& triangles,
                std::vector<char>* touched, const std::vector<int>* point) {
  const auto ccw = [&](int a, int b, int c) { return counter_clockwise(plane, {a, b, c}); };
  const auto quality = [&](int a, int b, int c) { return smallest_sine(xyz[a], xyz[b], xyz[c]); };
  struct side {
    int b, t, c;  // the side (a, b) of triangle t, whose corner opposite is c
    bool operator<(const side& o) const {
      return b != o.b ? b < o.b : t != o.t ? t < o.t : c < o.c;
    }
  };
  const std::size_t n = plane.size();
  // The local vertices of each point on a seam: a point with more than
  // one, none of whose triangles has two of them (those of a pole do).
  std::map<int, std::vector<int>> copies;
  if (point != nullptr) {
    for (std::size_t v = 0; v < n; ++v) copies[(*point)[v]].push_back(static_cast<int>(v));
    for (const auto& tri : triangles)
      for (int k = 0; k < 3; ++k)
        if ((*point)[static_cast<std::size_t>(tri[k])] ==
            (*point)[static_cast<std::size_t>(tri[(k + 1) % 3])])
          copies.erase((*point)[static_cast<std::size_t>(tri[k])]);
    for (auto c = copies.begin(); c != copies.end();)
      c = c->second.size() > 1 ? std::next(c) : copies.erase(c);
  }
  std::vector<int> start(n + 1);
  std::vector<side> sides(3 * triangles.size());
  for (int round = 0; round < rounds; ++round) {
    // The sides of the triangles grouped by their first vertex a, each group
    // in order of b: all sides in order of (a, b), built in linear time.
    std::fill(start.begin(), start.end(), 0);
    for (const auto& tri : triangles)
      for (const int a : tri) ++start[static_cast<std::size_t>(a) + 1];
    for (std::size_t v = 0; v < n; ++v) start[v + 1] += start[v];
    std::vector<int> next(start.begin(), start.end() - 1);
    for (std::size_t t = 0; t < triangles.size(); ++t)
      for (int k = 0; k < 3; ++k)
        sides[static_cast<std::size_t>(next[static_cast<std::size_t>(triangles[t][k])]++)] = {
            triangles[t][(k + 1) % 3], static_cast<int>(t), triangles[t][(k + 2) % 3]};
    for (std::size_t v = 0; v < n; ++v)
      std::sort(sides.begin() + start[v], sides.begin() + start[v + 1]);
    const auto find = [&](int a, int b) -> const side* {
      for (int i = start[static_cast<std::size_t>(a)]; i < start[static_cast<std::size_t>(a) + 1];
           ++i)
        if (sides[static_cast<std::size_t>(i)].b == b) return &sides[static_cast<std::size_t>(i)];
      return nullptr;
    };
    std::set<std::pair<int, int>> made;  // the points joined by this round's flips
    // True where some copy of c and some copy of d already share a side: a
    // diagonal between them would be a second side between the same two
    // points in space, across the seam (next to a pole, its ring of points
    // would shrink and its triangles fold).
    const auto joined_in_space = [&](int c, int d) {
      if (copies.empty()) return false;
      const auto copies_of = [&](int v) {
        const auto found = copies.find((*point)[static_cast<std::size_t>(v)]);
        return found != copies.end() ? found->second : std::vector<int>{v};
      };
      if (copies_of(c).size() == 1 && copies_of(d).size() == 1) return false;
      const int pc = (*point)[static_cast<std::size_t>(c)],
                pd = (*point)[static_cast<std::size_t>(d)];
      if (made.count({std::min(pc, pd), std::max(pc, pd)}) != 0) return true;
      for (const int a : copies_of(c))
        for (const int b : copies_of(d))
          if (find(a, b) != nullptr || find(b, a) != nullptr) return true;
      return false;
    };
    std::vector<char> changed(triangles.size(), 0);
    int flips = 0;
    for (std::size_t v = 0; v < n; ++v)
      for (int i = start[v]; i < start[v + 1]; ++i) {
        const int a = static_cast<int>(v);
        const side& first = sides[static_cast<std::size_t>(i)];
        const int b = first.b;
        if (a > b) continue;
        const side* other = find(b, a);
        if (other == nullptr) continue;
        const int t = first.t, c = first.c, u = other->t, d = other->c;
        if (changed[static_cast<std::size_t>(t)] || changed[static_cast<std::size_t>(u)] || c == d)
          continue;
        // (a, b, c) and (b, a, d) become (c, d, b) and (d, c, a). Whether
        // they stand upright takes evaluations of the face: asked last.
        if (!ccw(c, d, b) || !ccw(d, c, a)) continue;
        const double before = std::min(quality(a, b, c), quality(b, a, d));
        const double after = std::min(quality(c, d, b), quality(d, c, a));
        if (after <= before * 1.0001 || !upright(c, d, b) || !upright(d, c, a) ||
            joined_in_space(c, d))
          continue;
        if (!copies.empty()) {
          const int pc = (*point)[static_cast<std::size_t>(c)];
          const int pd = (*point)[static_cast<std::size_t>(d)];
          made.insert({std::min(pc, pd), std::max(pc, pd)});
        }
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
    for (std::size_t t = 0; t < triangles.size(); ++t) {
      for (int k = 0; k < 3; ++k)
        around[static_cast<std::size_t>(triangles[t][k])].push_back(static_cast<int>(t));
      // A triangle with two corners on one point lies along a pole.
      for (int k = 0; k < 3; ++k)
        if (point[triangles[t][k]] == point[triangles[t][(k + 1) % 3]])
          pole_copies_[point[triangles[t][k]]] = {};
    }
    for (std::size_t v = 0; v < plane.size(); ++v) {
      const auto found = pole_copies_.find(point[v]);
      if (found != pole_copies_.end()) found->second.push_back(static_cast<int>(v));
    }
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
  // exactly the two corners opposite their common side, counted in space,
  // where the copies of a pole are one corner: else the ring around a pole
  // may shrink to two points and its triangles fold), would turn a triangle
  // over in (u, v) or in space, or where `allowed` refuses one of the new
  // triangles. Triangles at a pole are not measured.
  double after_merge(std::size_t v, int target,
                     const std::function<bool(const std::array<int, 3>&)>& allowed) const {
    std::set<int> near, other;
    for (const int w : neighbours(v)) near.insert(point_[static_cast<std::size_t>(w)]);
    for (const int w : neighbours(static_cast<std::size_t>(target)))
      other.insert(point_[static_cast<std::size_t>(w)]);
    int common = 0;
    for (const int w : near) common += other.count(w) != 0 ? 1 : 0;
    if (common != 2 || shrinks_a_pole_ring(v, target)) return -1;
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

  // The points around a pole, over all its copies.
  std::set<int> ring_of(int pole) const {
    std::set<int> ring;
    for (const int copy : pole_copies_.at(pole))
      for (const int w : neighbours(static_cast<std::size_t>(copy)))
        if (point_[static_cast<std::size_t>(w)] != pole)
          ring.insert(point_[static_cast<std::size_t>(w)]);
    return ring;
  }

  // True where merging v into the target would leave a pole next to v with
  // fewer than three points around it: its triangles would fold over it.
  // The triangles such a merge makes have two corners on the pole, which no
  // test of their shape or side sees.
  bool shrinks_a_pole_ring(std::size_t v, int target) const {
    const int from = point_[v], to = point_[static_cast<std::size_t>(target)];
    for (const int t : around[v]) {
      if (dead_[static_cast<std::size_t>(t)]) continue;
      for (const int w : triangles_[static_cast<std::size_t>(t)]) {
        const int pole = point_[static_cast<std::size_t>(w)];
        if (pole == from || pole_copies_.count(pole) == 0) continue;
        const std::set<int> ring = ring_of(pole);
        if (ring.size() <= 3 && ring.count(from) != 0 && (to == pole || ring.count(to) != 0))
          return true;
      }
    }
    return false;
  }

  const upright_test& upright_;
  const std::vector<point2>& plane_;
  const std::vector<point3>& xyz_;
  const std::vector<int>& point_;
  std::vector<std::array<int, 3>>& triangles_;
  std::vector<char>& removed_;
  std::vector<char> dead_;
  std::map<int, std::vector<int>> pole_copies_;  // by point, the local vertices on it
  bool any_ = false;
};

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

void merge_crowded(const upright_test& upright, const std::vector<point2>& plane,
                   const std::vector<point3>& xyz, const std::vector<char>& fixed,
                   const std::vector<int>& point,
                   const std::function<bool(const std::array<int, 3>&)>& within_bounds,
                   std::vector<std::array<int, 3>>& triangles, std::vector<char>& removed,
                   std::vector<char>& touched, double crowded) {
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

}  // namespace cadsurf
}  // namespace mgs
