// The surface cleaner's check and the volume meshers' pre-check judge the
// same surfaces the same way: near-degenerate and near-touching triangles,
// and overlapping closed shells that must be refused before a mesher sees
// them, with every crossing pair counted alike by both.
#include <meshgems/cleaner.h>
#include <meshgems/meshgems.h>
#include <meshgems/tetra.h>
#include <meshgems/tetra_hpc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/cleaner_surfaces.h"
#include "support/core_engine_fixture.h"
#include "support/tetra_shapes.h"

namespace {

using ostrel_test::surface;
using point = std::array<double, 3>;

constexpr int bad_input = -1007;

int add_vertex(surface& s, const point& p) {
  s.xyz.insert(s.xyz.end(), p.begin(), p.end());
  return s.vertex_count();
}

void add_triangle(surface& s, int a, int b, int c) {
  s.triangles.insert(s.triangles.end(), {a, b, c});
  s.tags.push_back(1);
}

// Appends the tetrahedron abcd with its faces turned outward; its vertices
// are new, even where they repeat a position already in s.
void add_tetrahedron(surface& s, point a, point b, point c, point d) {
  const auto minus = [](const point& p, const point& q) {
    return point{p[0] - q[0], p[1] - q[1], p[2] - q[2]};
  };
  const point u = minus(b, a), v = minus(c, a), w = minus(d, a);
  const double volume = u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
                        u[2] * (v[0] * w[1] - v[1] * w[0]);
  if (volume < 0) std::swap(b, c);
  const int ia = add_vertex(s, a), ib = add_vertex(s, b), ic = add_vertex(s, c),
            id = add_vertex(s, d);
  add_triangle(s, ia, ic, ib);
  add_triangle(s, ia, ib, id);
  add_triangle(s, ia, id, ic);
  add_triangle(s, ib, ic, id);
}

// The corner tetrahedron (0,0,0), (1,0,0), (0,1,0), (0,0,1); its bottom face
// lies in z = 0.
surface corner_tetrahedron() {
  surface s;
  add_tetrahedron(s, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  return s;
}

// The corner tetrahedron with a second one below its bottom face, apex up.
surface with_one_below(const point& apex) {
  surface s = corner_tetrahedron();
  add_tetrahedron(s, apex, {-0.5, -0.5, -1}, {1, -0.5, -1}, {-0.5, 1, -1});
  return s;
}

surface with(point a, point b, point c, point d) {
  surface s = corner_tetrahedron();
  add_tetrahedron(s, a, b, c, d);
  return s;
}

// The corner tetrahedron with its bottom face bent down to a vertex m near
// the middle of the edge from (1,0,0) to (0,1,0), which leaves a sliver
// triangle between that edge and m: of area about 0.707 * drop, and with its
// corners on one line when drop is 0.
surface with_a_sliver(double drop) {
  surface s;
  const int o = add_vertex(s, {0, 0, 0}), x = add_vertex(s, {1, 0, 0}),
            y = add_vertex(s, {0, 1, 0}), z = add_vertex(s, {0, 0, 1}),
            m = add_vertex(s, {0.5, 0.5, -drop});
  add_triangle(s, o, x, z);
  add_triangle(s, o, z, y);
  add_triangle(s, x, y, z);
  add_triangle(s, o, y, m);
  add_triangle(s, o, m, x);
  add_triangle(s, m, y, x);
  return s;
}

cleaner_test::surface for_cleaner(const surface& s) { return {s.xyz, s.triangles, {}, s.tags}; }

// The cleaner's verdict with its size and shape thresholds off, so that only
// what it shares with the meshers decides: degenerate triangles (SmallTri),
// triangles on each other (Overlap), open edges, crossing or touching
// triangles (Inter) and vertices at exactly one point (PointFixable).
bool cleaner_finds_a_defect(const surface& s) {
  cleaner_test::session session;
  EXPECT_EQ(session.load(for_cleaner(s)), 0);
  EXPECT_EQ(meshgems_cleaner_set_param(session.handle, "small_triangle_area", "0"), 0);
  EXPECT_EQ(meshgems_cleaner_set_param(session.handle, "min_shape_quality", "0"), 0);
  EXPECT_EQ(meshgems_cleaner_set_param(session.handle, "resolution_length", "1e-300"), 0);
  EXPECT_EQ(meshgems_cleaner_check(session.handle), 0) << session.context.last_description();
  const cleaner_test::lists found = session.read_lists();
  return !found[0].empty() || !found[2].empty() || !found[3].empty() || !found[4].empty() ||
         !found[6].empty();
}

// Runs tetra on s; the status and the last message.
int run_tetra(const surface& s, std::string* message) {
  ostrel_test::capturing_context context;
  meshgems_tetra_session_t* session = meshgems_tetra_session_new(context.get());
  meshgems_mesh_t* mesh = ostrel_test::make_engine_mesh(context.get(), s);
  EXPECT_EQ(meshgems_tetra_set_surface_mesh(session, mesh), 0);
  const int status = meshgems_tetra_compute_mesh(session);
  *message = context.last_description();
  meshgems_tetra_session_delete(session);
  meshgems_mesh_delete(mesh);
  return status;
}

int run_tetra_hpc(const surface& s, std::string* message) {
  ostrel_test::capturing_context context;
  meshgems_tetra_hpc_session_t* session = meshgems_tetra_hpc_session_new(context.get());
  meshgems_mesh_t* mesh = ostrel_test::make_engine_mesh(context.get(), s);
  EXPECT_EQ(meshgems_tetra_hpc_set_input_mesh(session, mesh), 0);
  const int status = meshgems_tetra_hpc_mesh(session);
  *message = context.last_description();
  meshgems_tetra_hpc_session_delete(session);
  meshgems_mesh_delete(mesh);
  return status;
}

struct verdict_case {
  const char* name;
  surface input;
  bool defective;
};

TEST(shared_verdict, cleaner_and_tetra_judge_near_degenerate_and_near_touching_triangles_alike) {
  const verdict_case cases[] = {
      {"sound tetrahedron", corner_tetrahedron(), false},
      {"sliver of area 1e-20", with_a_sliver(1.4e-20), false},
      {"three collinear corners", with_a_sliver(0), true},
      {"apart by 1e-13", with_one_below({0.2, 0.2, -1e-13}), false},
      {"touching at a point", with_one_below({0.2, 0.2, 0}), true},
      {"crossing by 1e-13", with_one_below({0.2, 0.2, 1e-13}), true},
      {"touching along an edge", with({0.2, 0.2, 0}, {0.4, 0.2, 0}, {0.3, 0.1, -1}, {0.3, 0.4, -1}),
       true},
      {"sharing a corner's position",
       with({0, 0, 0}, {-1, -0.1, -0.2}, {-0.1, -1, -0.2}, {-0.2, -0.1, -1}), true},
      {"coplanar and overlapping",
       with({0.2, 0.2, 0}, {0.6, 0.2, 0}, {0.2, 0.6, 0}, {0.3, 0.3, -1}), true},
  };
  for (const verdict_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cleaner_finds_a_defect(c.input), c.defective);
    std::string message;
    const int status = run_tetra(c.input, &message);
    EXPECT_EQ(status, c.defective ? bad_input : 0) << message;
  }
}

// Two copies of a unit cube, the second shifted by `offset` on every axis,
// both turned by `angle` radians about the axis (1, 2, 3).
surface overlapping_cubes(double offset, double angle) {
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  const double lo2[3] = {offset, offset, offset}, hi2[3] = {1 + offset, 1 + offset, 1 + offset};
  surface s = ostrel_test::box_surface(lo, hi, 1, 1);
  ostrel_test::append_surface(s, ostrel_test::box_surface(lo2, hi2, 1, 11));
  const double n = std::sqrt(14.0), k[3] = {1 / n, 2 / n, 3 / n};
  const double c = std::cos(angle), sn = std::sin(angle);
  for (std::size_t i = 0; i < s.xyz.size(); i += 3) {
    const double p[3] = {s.xyz[i], s.xyz[i + 1], s.xyz[i + 2]};
    const double kp = k[0] * p[0] + k[1] * p[1] + k[2] * p[2];
    const double kxp[3] = {k[1] * p[2] - k[2] * p[1], k[2] * p[0] - k[0] * p[2],
                           k[0] * p[1] - k[1] * p[0]};
    for (int a = 0; a < 3; ++a) s.xyz[i + a] = p[a] * c + kxp[a] * sn + k[a] * kp * (1 - c);
  }
  return s;
}

struct cubes_case {
  const char* name;
  double offset, angle;
};

TEST(shared_verdict, overlapping_cubes_are_refused_before_meshing_with_every_crossing_counted) {
  const cubes_case cases[] = {{"offset 0.5", 0.5, 0},
                              {"offset 0.37", 0.37, 0},
                              {"offset 0.25", 0.25, 0},
                              {"offset 0.5 turned", 0.5, 0.7}};
  const std::regex refusal(
      "the surface intersects itself: ([0-9]+) pairs of triangles cross or overlap \\(([0-9]+) "
      "and ([0-9]+) near \\([-0-9.e]+, [-0-9.e]+, [-0-9.e]+\\); .*\\); run the cleaner "
      "\\(ostrel-mesh clean\\) to repair the surface");
  for (const cubes_case& c : cases) {
    SCOPED_TRACE(c.name);
    const surface s = overlapping_cubes(c.offset, c.angle);
    ASSERT_EQ(s.triangle_count(), 24);
    cleaner_test::session cleaner;
    ASSERT_EQ(cleaner.load(for_cleaner(s)), 0);
    ASSERT_EQ(meshgems_cleaner_check(cleaner.handle), 0);
    const cleaner_test::lists found = cleaner.read_lists();
    // Overlap and Inter together hold every pair the pre-check refuses.
    std::vector<std::pair<int, int>> pairs;
    for (const std::vector<int>* list : {&found[2], &found[4]})
      for (std::size_t i = 0; i + 1 < list->size(); i += 2)
        pairs.emplace_back((*list)[i], (*list)[i + 1]);
    ASSERT_FALSE(pairs.empty());
    const auto first = *std::min_element(pairs.begin(), pairs.end());
    for (const auto run : {&run_tetra, &run_tetra_hpc}) {
      std::string message;
      EXPECT_EQ(run(s, &message), bad_input) << message;
      std::smatch m;
      ASSERT_TRUE(std::regex_search(message, m, refusal)) << message;
      EXPECT_EQ(std::stoul(m[1].str()), pairs.size()) << message;
      EXPECT_EQ(std::make_pair(std::stoi(m[2].str()), std::stoi(m[3].str())), first) << message;
    }
  }
}

}  // namespace
