// The cleaner's fix on surfaces damaged the way exporters and scanners damage
// them: each defect is found by the check, gone after the fix, the repaired
// surface meshes with tetra, its tags are the input's and it stays within
// the resolution of the input.
#include <meshgems/cleaner.h>
#include <meshgems/engine_control.h>
#include <meshgems/mesh.h>
#include <meshgems/tetra.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/cleaner_surfaces.h"
#include "support/tetra_shapes.h"

namespace {

using point = std::array<double, 3>;
using ostrel_test::surface;

enum list_index { small_tri = 0, overlap = 2, free_edge = 3, inter = 4, point_fixable = 6 };

point sub(const point& a, const point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const point& a, const point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
point along(const point& a, const point& d, double t) {
  return {a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]};
}

// Distance from p to the closed triangle abc, by the region of the triangle's
// plane that p projects into.
double distance_to_triangle(const point& p, const point& a, const point& b, const point& c) {
  const point ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
  const double d1 = dot(ab, ap), d2 = dot(ac, ap);
  const auto dist = [&](const point& q) { return std::sqrt(dot(sub(p, q), sub(p, q))); };
  if (d1 <= 0 && d2 <= 0) return dist(a);
  const point bp = sub(p, b);
  const double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return dist(b);
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return dist(along(a, ab, d1 / (d1 - d3)));
  const point cp = sub(p, c);
  const double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return dist(c);
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return dist(along(a, ac, d2 / (d2 - d6)));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
    return dist(along(b, sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))));
  const double denom = 1 / (va + vb + vc);
  return dist(along(along(a, ab, vb * denom), ac, vc * denom));
}

point vertex_of(const surface& s, int v) {
  return {s.xyz[3 * (v - 1)], s.xyz[3 * (v - 1) + 1], s.xyz[3 * (v - 1) + 2]};
}

// Largest distance from a vertex of `from` to the surface `to`: with both
// directions, a vertex-sampled Hausdorff distance. A ball around each
// triangle of `to` spares the exact distance to the triangles that cannot
// be the nearest.
double farthest_vertex(const surface& from, const surface& to) {
  std::vector<point> centre(static_cast<std::size_t>(to.triangle_count()));
  std::vector<double> radius(centre.size());
  for (int t = 0; t < to.triangle_count(); ++t) {
    point c{0, 0, 0};
    for (int k = 0; k < 3; ++k) c = along(c, vertex_of(to, to.triangles[3 * t + k]), 1.0 / 3);
    double r = 0;
    for (int k = 0; k < 3; ++k) {
      const point d = sub(vertex_of(to, to.triangles[3 * t + k]), c);
      r = std::max(r, std::sqrt(dot(d, d)));
    }
    centre[t] = c;
    radius[t] = r;
  }
  double far = 0;
  for (int v = 1; v <= from.vertex_count(); ++v) {
    const point p = vertex_of(from, v);
    const auto exact = [&](int t) {
      return distance_to_triangle(p, vertex_of(to, to.triangles[3 * t]),
                                  vertex_of(to, to.triangles[3 * t + 1]),
                                  vertex_of(to, to.triangles[3 * t + 2]));
    };
    // The triangle whose centre is nearest gives a first bound; then only
    // triangles whose ball comes nearer than the bound are measured.
    std::vector<double> bound(centre.size());
    int nearest = 0;
    for (int t = 0; t < to.triangle_count(); ++t) {
      const point d = sub(p, centre[t]);
      bound[t] = std::sqrt(dot(d, d)) - radius[t];
      if (bound[t] + radius[t] < bound[nearest] + radius[nearest]) nearest = t;
    }
    double near = to.triangle_count() > 0 ? exact(nearest) : HUGE_VAL;
    for (int t = 0; t < to.triangle_count(); ++t)
      if (bound[t] < near) near = std::min(near, exact(t));
    far = std::max(far, near);
  }
  return far;
}

surface read_surface(meshgems_mesh_t* mesh) {
  surface s;
  int nv = 0, nt = 0;
  (void)meshgems_mesh_get_vertex_count(mesh, &nv);
  (void)meshgems_mesh_get_triangle_count(mesh, &nt);
  s.xyz.resize(3 * static_cast<std::size_t>(nv));
  for (int v = 1; v <= nv; ++v)
    (void)meshgems_mesh_get_vertex_coordinates(mesh, v, &s.xyz[3 * (v - 1)]);
  s.triangles.resize(3 * static_cast<std::size_t>(nt));
  s.tags.resize(static_cast<std::size_t>(nt));
  for (int t = 1; t <= nt; ++t) {
    (void)meshgems_mesh_get_triangle_vertices(mesh, t, &s.triangles[3 * (t - 1)]);
    (void)meshgems_mesh_get_triangle_tag(mesh, t, &s.tags[t - 1]);
  }
  return s;
}

// Side k of a box of n by n cells, with vertices of its own.
surface box_side(int k, int n, double shift) {
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  const surface box = ostrel_test::box_surface(lo, hi, n, 1);
  surface side;
  std::map<int, int> number;
  for (int t = 0; t < box.triangle_count(); ++t) {
    if (box.tags[t] != k + 1) continue;
    for (int c = 0; c < 3; ++c) {
      const int v = box.triangles[3 * t + c];
      auto found = number.find(v);
      if (found == number.end()) {
        point p = vertex_of(box, v);
        p[k / 2] += k % 2 == 0 ? -shift : shift;  // outward
        side.xyz.insert(side.xyz.end(), p.begin(), p.end());
        found = number.emplace(v, side.vertex_count()).first;
      }
      side.triangles.push_back(found->second);
    }
    side.tags.push_back(box.tags[t]);
  }
  return side;
}

// A unit cube whose sides were meshed apart, alternately with 2 and 3 cells
// a side, so that no vertex inside a shared edge has a partner (T-junctions);
// the 3-cell sides are moved outward by `shift`, opening a crack.
surface patchwork_cube(double shift) {
  surface s;
  for (int k = 0; k < 6; ++k)
    ostrel_test::append_surface(s, box_side(k, k % 2 == 0 ? 2 : 3, k % 2 == 0 ? 0 : shift));
  return s;
}

// Two unit boxes, the second moved by about a third of a side along every
// axis, in one file.
surface overlapping_boxes() {
  const double lo1[3] = {0, 0, 0}, hi1[3] = {1, 1, 1}, lo2[3] = {0.3, 0.35, 0.4},
               hi2[3] = {1.3, 1.35, 1.4};
  surface s = ostrel_test::box_surface(lo1, hi1, 2, 1);
  ostrel_test::append_surface(s, ostrel_test::box_surface(lo2, hi2, 2, 11));
  return s;
}

// A sphere with one vertex pushed in through the far side.
surface pushed_in_sphere() {
  surface s = ostrel_test::sphere_surface(1, 2, 5);
  s.xyz[0] *= -1.3;
  s.xyz[1] *= -1.3;
  s.xyz[2] *= -1.3;
  return s;
}

// A sphere with the triangles around its first vertex removed: a hole of 5 sides.
surface holed_sphere() {
  const surface sphere = ostrel_test::sphere_surface(1, 2, 5);
  surface s{sphere.xyz, {}, {}};
  for (int t = 0; t < sphere.triangle_count(); ++t) {
    const int* v = &sphere.triangles[3 * t];
    if (v[0] == 1 || v[1] == 1 || v[2] == 1) continue;
    s.triangles.insert(s.triangles.end(), v, v + 3);
    s.tags.push_back(sphere.tags[t]);
  }
  return s;
}

// A sphere missing two triangles one triangle apart (no corner in common,
// but a triangle touching one at a corner shares a side with the other):
// two small holes side by side, as a scan or an export with triangles
// dropped here and there has them. Neither is a crack.
surface sphere_with_holes_side_by_side() {
  const surface sphere = ostrel_test::sphere_surface(1, 2, 5);
  const auto corners_shared = [&](int t, int u) {
    int shared = 0;
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        shared += sphere.triangles[3 * t + a] == sphere.triangles[3 * u + b];
    return shared;
  };
  int other = -1;
  for (int u = 1; u < sphere.triangle_count() && other < 0; ++u) {
    if (corners_shared(0, u) != 0) continue;
    for (int w = 0; w < sphere.triangle_count() && other < 0; ++w)
      if (corners_shared(0, w) >= 1 && corners_shared(u, w) == 2) other = u;
  }
  surface s{sphere.xyz, {}, {}};
  for (int t = 0; t < sphere.triangle_count(); ++t) {
    if (t == 0 || t == other) continue;
    s.triangles.insert(s.triangles.end(), &sphere.triangles[3 * t], &sphere.triangles[3 * t] + 3);
    s.tags.push_back(sphere.tags[t]);
  }
  return s;
}

// A box with a vertex m on the middle of an edge of the top side, used by the
// top's two triangles but not by the side below: the fan at m leaves a
// triangle with three collinear corners.
surface box_with_collinear_triangle() {
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  surface s = ostrel_test::box_surface(lo, hi, 1, 1);
  // The top side (tag 6) gets a vertex on one of its edges.
  std::vector<int> top;
  for (int t = 0; t < s.triangle_count(); ++t)
    if (s.tags[t] == 6) top.push_back(t);
  const int* first = &s.triangles[3 * top[0]];
  const point a = vertex_of(s, first[0]), b = vertex_of(s, first[1]);
  const point m{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
  s.xyz.insert(s.xyz.end(), m.begin(), m.end());
  const int mi = s.vertex_count();
  const int va = first[0], vb = first[1], vc = first[2];
  // (a, b, c) becomes (a, m, c), (m, b, c) and the flat (a, b, m).
  s.triangles[3 * top[0] + 1] = mi;
  s.triangles.insert(s.triangles.end(), {mi, vb, vc, va, vb, mi});
  s.tags.insert(s.tags.end(), {6, 6});
  return s;
}

// Two unit boxes meshed apart that touch exactly along one edge (x = y = 1).
surface boxes_touching_along_an_edge() {
  const double lo1[3] = {0, 0, 0}, hi1[3] = {1, 1, 1}, lo2[3] = {1, 1, 0}, hi2[3] = {2, 2, 1};
  surface s = ostrel_test::box_surface(lo1, hi1, 2, 1);
  ostrel_test::append_surface(s, ostrel_test::box_surface(lo2, hi2, 2, 11));
  return s;
}

// The surface with vertices at one point made one, as an exporter that
// shares vertices between bodies writes it.
surface with_shared_vertices(const surface& given) {
  surface s;
  std::map<point, int> number;
  std::vector<int> renumbered;
  for (int v = 1; v <= given.vertex_count(); ++v) {
    const point p = vertex_of(given, v);
    const auto found = number.emplace(p, static_cast<int>(number.size()) + 1);
    if (found.second) s.xyz.insert(s.xyz.end(), p.begin(), p.end());
    renumbered.push_back(found.first->second);
  }
  for (int v : given.triangles) s.triangles.push_back(renumbered[v - 1]);
  s.tags = given.tags;
  return s;
}

// A tetrahedron with its right-angled corner at the origin, along +axes
// (sign 1) or -axes (sign -1), faces outward, tagged `tag`.
surface corner_tetrahedron(double sign, int tag) {
  surface s;
  s.xyz = {0, 0, 0, sign, 0, 0, 0, sign, 0, 0, 0, sign};
  s.triangles = sign > 0 ? std::vector<int>{1, 3, 2, 1, 2, 4, 1, 4, 3, 2, 3, 4}
                         : std::vector<int>{1, 2, 3, 1, 4, 2, 1, 3, 4, 2, 4, 3};
  s.tags.assign(4, tag);
  return s;
}

// A cylinder of radius 1 and height 1 with `segments` sides around, its wall
// in two rows and a fan for its bottom; its top is open: a hole of
// `segments` sides.
surface open_drum(int segments) {
  surface s;
  const double pi = std::acos(-1.0);
  for (int row = 0; row < 3; ++row)
    for (int i = 0; i < segments; ++i) {
      const double a = 2 * pi * i / segments;
      s.xyz.insert(s.xyz.end(), {std::cos(a), std::sin(a), 0.5 * row});
    }
  s.xyz.insert(s.xyz.end(), {0, 0, 0});
  const int centre = s.vertex_count();
  const auto at = [&](int row, int i) { return row * segments + (i % segments) + 1; };
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < segments; ++i) {
      s.triangles.insert(s.triangles.end(), {at(row, i), at(row, i + 1), at(row + 1, i + 1)});
      s.triangles.insert(s.triangles.end(), {at(row, i), at(row + 1, i + 1), at(row + 1, i)});
      s.tags.insert(s.tags.end(), {1, 1});
    }
  for (int i = 0; i < segments; ++i) {
    s.triangles.insert(s.triangles.end(), {centre, at(0, i + 1), at(0, i)});
    s.tags.push_back(2);
  }
  return s;
}

// A scan-like surface: a sphere of radius 50 (sides of about 3) whose
// vertices were measured with noise of about 1 in every direction, which
// folds it onto itself in places, and with the triangles near four points
// missing (holes where the scanner saw nothing).
surface noisy_scan() {
  const surface sphere = ostrel_test::sphere_surface(50, 4, 1);
  surface s = sphere;
  std::uint64_t state = 3;
  const auto uniform = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<double>(state >> 11) * 0x1.0p-53 - 0.5;
  };
  for (double& c : s.xyz) c += 2 * (uniform() + uniform() + uniform());
  s.triangles.clear();
  s.tags.clear();
  const point unseen[4] = {{0, 0, 50}, {50, 0, 0}, {0, -50, 0}, {-30, 40, 0}};
  for (int t = 0; t < sphere.triangle_count(); ++t) {
    const point c = vertex_of(sphere, sphere.triangles[3 * t]);
    bool seen = true;
    for (const point& u : unseen) seen = seen && std::sqrt(dot(sub(c, u), sub(c, u))) > 6;
    if (!seen) continue;
    s.triangles.insert(s.triangles.end(), &sphere.triangles[3 * t], &sphere.triangles[3 * t + 3]);
    s.tags.push_back(sphere.tags[t]);
  }
  return s;
}

struct outcome {
  cleaner_test::lists before, after;
  std::string summary;
  surface result;
  int tetra_status = 0;
  std::string tetra_message;
};

outcome clean(const surface& input,
              const std::vector<std::pair<const char*, const char*>>& params) {
  outcome o;
  cleaner_test::session s;
  EXPECT_EQ(s.load({input.xyz, input.triangles, {}, input.tags}), 0);
  for (const auto& p : params)
    EXPECT_EQ(meshgems_cleaner_set_param(s.handle, p.first, p.second), 0);
  EXPECT_EQ(meshgems_cleaner_check(s.handle), 0);
  o.before = s.read_lists();
  EXPECT_EQ(meshgems_cleaner_fix(s.handle), 0) << s.context.last_description();
  o.summary = s.context.last_description();
  o.after = s.read_lists();
  meshgems_mesh_t* result = nullptr;
  if (meshgems_cleaner_get_mesh(s.handle, &result) != 0) return o;
  o.result = read_surface(result);
  meshgems_tetra_session_t* tetra = meshgems_tetra_session_new(s.context.get());
  EXPECT_EQ(meshgems_tetra_set_surface_mesh(tetra, result), 0);
  o.tetra_status = meshgems_tetra_compute_mesh(tetra);
  o.tetra_message = s.context.last_description();
  meshgems_tetra_session_delete(tetra);
  (void)meshgems_cleaner_regain_mesh(s.handle, result);
  return o;
}

struct repair_case {
  const char* name;
  surface input;
  list_index defect;  // the list the check must fill
  std::vector<std::pair<const char*, const char*>> params;
  double max_distance;  // allowed between input and result, both ways
};

TEST(cleaner_repair, each_defect_is_found_then_repaired_into_a_surface_tetra_meshes) {
  const repair_case cases[] = {
      {"T-junctions between sides meshed apart", patchwork_cube(0), free_edge, {}, 1e-12},
      {"crack narrower than the resolution",
       patchwork_cube(2e-4),
       free_edge,
       {{"resolution_length", "1e-3"}},
       1e-3},
      {"collinear triangle", box_with_collinear_triangle(), small_tri, {}, 1e-12},
      {"two overlapping boxes in one file", overlapping_boxes(), inter, {}, 0.8},
      {"sphere pushed in through its far side", pushed_in_sphere(), inter, {}, 2.5},
      {"hole of 5 sides", holed_sphere(), free_edge, {}, 0.5},
      {"two holes side by side", sphere_with_holes_side_by_side(), free_edge, {}, 0.5},
      {"hole of 500 sides", open_drum(500), free_edge, {{"max_hole_size", "500"}}, 1.0},
      // The bodies are moved apart by less than the resolution, a millionth
      // of the diagonal (3).
      {"two bodies touching along an edge",
       boxes_touching_along_an_edge(),
       point_fixable,
       {},
       3e-6},
      {"two bodies sharing the vertices of an edge (non-manifold edges)",
       with_shared_vertices(boxes_touching_along_an_edge()),
       free_edge,
       {},
       3e-6},
      {"scan folded onto itself, with holes", noisy_scan(), inter, {}, 10},
  };
  for (const repair_case& c : cases) {
    SCOPED_TRACE(c.name);
    const outcome o = clean(c.input, c.params);
    EXPECT_FALSE(o.before[c.defect].empty());
    for (list_index l : {small_tri, overlap, free_edge, inter})
      EXPECT_TRUE(o.after[l].empty()) << "list " << l << " after: " << o.summary;
    EXPECT_EQ(o.tetra_status, 0) << o.tetra_message << "\n" << o.summary;
    const std::set<int> given(c.input.tags.begin(), c.input.tags.end());
    for (int tag : o.result.tags) EXPECT_EQ(given.count(tag), 1u) << tag;
    EXPECT_LE(farthest_vertex(o.result, c.input), c.max_distance);
    EXPECT_LE(farthest_vertex(c.input, o.result), c.max_distance);
  }
}

// Defects the fix must not mend by guessing: a crack wider than the
// resolution is not zipped, a hole larger than max_hole_size is not filled,
// and a surface of two triangles meeting at one vertex only (a bow tie) has
// its vertex split but stays open. Each is reported, no vertex moves
// further than the resolution, and tetra refuses the result, naming a free
// edge.
TEST(cleaner_repair, what_must_not_be_guessed_is_left_open_and_reported) {
  surface bow_tie;
  bow_tie.xyz = {0, 0, 0, 1, 0, 0, 1, 1, 0, -1, 0, 0, -1, -1, 0};
  bow_tie.triangles = {1, 2, 3, 1, 4, 5};
  bow_tie.tags = {1, 2};
  const struct {
    const char* name;
    surface input;
    std::vector<std::pair<const char*, const char*>> params;
    const char* summary;  // in the fix's summary
    std::size_t free_edges_after;
  } cases[] = {
      {"crack wider than the resolution",
       patchwork_cube(0.01),
       {{"resolution_length", "1e-3"}},
       "filled 0 holes (4 left open)",
       48},
      {"hole larger than max_hole_size", open_drum(500), {}, "filled 0 holes (1 left open)", 500},
      {"bow tie", bow_tie, {}, "split 1 non-manifold vertices", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const outcome o = clean(c.input, c.params);
    EXPECT_FALSE(o.before[free_edge].empty());
    EXPECT_NE(o.summary.find(c.summary), std::string::npos) << o.summary;
    EXPECT_EQ(o.after[free_edge].size(), c.free_edges_after) << o.summary;
    EXPECT_NE(o.tetra_status, 0);
    EXPECT_NE(o.tetra_message.find("free edge"), std::string::npos) << o.tetra_message;
    EXPECT_LE(farthest_vertex(o.result, c.input), 1e-3);
    EXPECT_LE(farthest_vertex(c.input, o.result), 1e-3);
  }
}

// Two closed bodies pinched together at one vertex need no repair: the
// check finds nothing that blocks volume meshing and tetra fills both.
TEST(cleaner_repair, bodies_pinched_at_one_vertex_are_meshed_as_they_are) {
  surface pinched = corner_tetrahedron(1, 1);
  ostrel_test::append_surface(pinched, corner_tetrahedron(-1, 2));
  const outcome o = clean(pinched, {});
  for (list_index l : {small_tri, overlap, free_edge, inter}) {
    EXPECT_TRUE(o.before[l].empty()) << "list " << l;
    EXPECT_TRUE(o.after[l].empty()) << "list " << l;
  }
  EXPECT_EQ(o.tetra_status, 0) << o.tetra_message;
}

// An open box: its missing side is no hole the fix fills when holes are
// limited to 8 sides, and it stays open; wrap mode closes it within the
// stated offset.
TEST(cleaner_repair, a_large_opening_stays_open_unless_wrapped) {
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  const surface box = ostrel_test::box_surface(lo, hi, 6, 1);
  surface open{box.xyz, {}, {}};
  for (int t = 0; t < box.triangle_count(); ++t) {
    if (box.tags[t] == 1) continue;
    open.triangles.insert(open.triangles.end(), &box.triangles[3 * t], &box.triangles[3 * t + 3]);
    open.tags.push_back(box.tags[t]);
  }
  const outcome kept = clean(open, {{"max_hole_size", "8"}});
  EXPECT_NE(kept.summary.find("filled 0 holes (1 left open)"), std::string::npos) << kept.summary;
  EXPECT_EQ(kept.after[free_edge].size(), 24u);
  EXPECT_NE(kept.tetra_status, 0);

  const outcome wrapped =
      clean(open, {{"max_hole_size", "8"}, {"wrap", "yes"}, {"wrap_offset", "0.02"}});
  EXPECT_NE(wrapped.summary.find("wrapped the surface (largest distance from the input 0.0"),
            std::string::npos)
      << wrapped.summary;
  for (list_index l : {small_tri, overlap, free_edge, inter}) EXPECT_TRUE(wrapped.after[l].empty());
  EXPECT_EQ(wrapped.tetra_status, 0) << wrapped.tetra_message;
  EXPECT_LE(farthest_vertex(wrapped.result, open), 0.03);
  const std::set<int> given(open.tags.begin(), open.tags.end());
  for (int tag : wrapped.result.tags) EXPECT_EQ(given.count(tag), 1u) << tag;
}

// Disarms the worker fault when the test ends, pass or fail.
struct worker_fault {
  explicit worker_fault(int signal) {
    EXPECT_EQ(ostrel_engine_worker_fault("cleaner-worker", signal), 0);
  }
  ~worker_fault() { (void)ostrel_engine_worker_fault("cleaner-worker", 0); }
};

// One repair step crashing leaves the host running: the step is reported
// as not done and the steps after it still run.
TEST(cleaner_repair, a_crashed_step_is_reported_and_the_next_steps_run) {
  const worker_fault fault(SIGSEGV);
  const outcome o = clean(pushed_in_sphere(), {});
  EXPECT_NE(o.summary.find("removing degenerate faces was not done: it stopped unexpectedly "
                           "(signal 11"),
            std::string::npos)
      << o.summary;
  EXPECT_FALSE(o.before[inter].empty());
  EXPECT_TRUE(o.after[inter].empty()) << o.summary;
  EXPECT_EQ(o.tetra_status, 0) << o.tetra_message;
}

// Steps that outlast their time limit are stopped and reported; the fix
// still ends, with the surface as the steps before them left it, and the
// check after it says what is left.
TEST(cleaner_repair, steps_past_their_time_limit_are_stopped_and_reported) {
  const outcome o = clean(pushed_in_sphere(), {{"repair_time_limit", "1e-6"}});
  for (const char* step : {"removing degenerate faces", "resolving crossings"})
    EXPECT_NE(o.summary.find(std::string(step) +
                             " was not done: it did not finish within its time limit of 1e-06 s"),
              std::string::npos)
        << o.summary;
  EXPECT_NE(o.summary.find("the surface repairs were not made"), std::string::npos) << o.summary;
  EXPECT_EQ(o.after[inter], o.before[inter]);
  EXPECT_NE(o.tetra_status, 0);
}

}  // namespace
