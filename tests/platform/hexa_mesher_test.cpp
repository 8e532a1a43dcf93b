// The hexahedral mesher through its C functions: both methods on curved,
// sharp, holed and thin shapes, each result read back and checked (every
// corner positive, conforming, closed, the input's volume and tags), bad
// input refused as tetra refuses it, interrupts, and parameters.
#include <meshgems/engine_control.h>
#include <meshgems/hexa.h>
#include <meshgems/meshgems.h>
#include <meshgems/tetra.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/core_engine_fixture.h"
#include "support/mesher_test_fixture.h"
#include "support/tetra_shapes.h"
#include "support/volume_fixtures.h"

namespace {

using ostrel_test::surface;

constexpr int bad_input = -1007;
constexpr int bad_parameter = -1006;
constexpr int interrupted = -1008;
constexpr int meshing_failed = -1014;

// The outer surface of a set of unit voxels (i, j, k), with sharp edges and
// corners, convex and concave: two triangles per face between a filled and
// an empty voxel, facing out, tagged by the face's direction (1..6).
surface voxel_surface(const std::set<std::array<int, 3>>& voxels) {
  surface s;
  std::map<std::array<int, 3>, int> index;
  auto vertex = [&](std::array<int, 3> p) {
    const auto found = index.find(p);
    if (found != index.end()) return found->second;
    for (const int c : p) s.xyz.push_back(c);
    index.emplace(p, s.vertex_count());
    return s.vertex_count();
  };
  for (const auto& v : voxels)
    for (int axis = 0; axis < 3; ++axis)
      for (const int side : {0, 1}) {
        std::array<int, 3> next = v;
        next[axis] += side == 1 ? 1 : -1;
        if (voxels.count(next) != 0) continue;
        const int u = (axis + 1) % 3, w = (axis + 2) % 3;
        std::array<int, 3> c[4];
        for (int k = 0; k < 4; ++k) {
          c[k] = v;
          c[k][axis] += side;
          c[k][u] += (k == 1 || k == 2) ? 1 : 0;
          c[k][w] += (k >= 2) ? 1 : 0;
        }
        // (u, w) is right-handed with the axis: counter-clockwise seen from
        // +axis, which faces out on side 1.
        int q[4] = {vertex(c[0]), vertex(c[1]), vertex(c[2]), vertex(c[3])};
        if (side == 0) std::swap(q[1], q[3]);
        const int tag = 2 * axis + side + 1;
        s.triangles.insert(s.triangles.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
        s.tags.insert(s.tags.end(), {tag, tag});
      }
  return s;
}

// A 3 x 3 x 1 block of voxels with the centre one left out: a box with a
// square hole through it.
surface box_with_hole() {
  std::set<std::array<int, 3>> voxels;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (i != 1 || j != 1) voxels.insert({i, j, 0});
  return voxel_surface(voxels);
}

double enclosed_volume(const surface& s) {
  double sum = 0;
  for (int t = 0; t < s.triangle_count(); ++t) {
    const double* a = &s.xyz[3 * (s.triangles[3 * t] - 1)];
    const double* b = &s.xyz[3 * (s.triangles[3 * t + 1] - 1)];
    const double* c = &s.xyz[3 * (s.triangles[3 * t + 2] - 1)];
    sum += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
            a[2] * (b[0] * c[1] - b[1] * c[0])) /
           6;
  }
  return sum;
}

// A hexahedral mesh as read back through the mesh functions.
struct hex_result {
  std::vector<std::array<double, 3>> xyz;  // 0-based
  std::vector<std::array<int, 8>> hexahedra;
  std::vector<std::array<int, 4>> quadrangles;
  std::vector<int> quadrangle_tags;

  explicit hex_result(meshgems_mesh_t* m) {
    int n = 0;
    EXPECT_EQ(meshgems_mesh_get_vertex_count(m, &n), 0);
    xyz.resize(static_cast<std::size_t>(n));
    for (int v = 1; v <= n; ++v)
      EXPECT_EQ(meshgems_mesh_get_vertex_coordinates(m, v, xyz[v - 1].data()), 0);
    EXPECT_EQ(meshgems_mesh_get_hexahedron_count(m, &n), 0);
    hexahedra.resize(static_cast<std::size_t>(n));
    for (int h = 1; h <= n; ++h)
      EXPECT_EQ(meshgems_mesh_get_hexahedron_vertices(m, h, hexahedra[h - 1].data()), 0);
    EXPECT_EQ(meshgems_mesh_get_quadrangle_count(m, &n), 0);
    quadrangles.resize(static_cast<std::size_t>(n));
    quadrangle_tags.resize(static_cast<std::size_t>(n));
    for (int q = 1; q <= n; ++q) {
      EXPECT_EQ(meshgems_mesh_get_quadrangle_vertices(m, q, quadrangles[q - 1].data()), 0);
      EXPECT_EQ(meshgems_mesh_get_quadrangle_tag(m, q, &quadrangle_tags[q - 1]), 0);
    }
  }

  const double* at(int v) const { return xyz[static_cast<std::size_t>(v - 1)].data(); }

  // Smallest over the eight corners of det(edges) / product of edge lengths.
  double scaled_jacobian(const std::array<int, 8>& h) const {
    static const int corners[8][4] = {{0, 1, 3, 4}, {1, 2, 0, 5}, {2, 3, 1, 6}, {3, 0, 2, 7},
                                      {4, 7, 5, 0}, {5, 4, 6, 1}, {6, 5, 7, 2}, {7, 6, 4, 3}};
    double worst = 1;
    for (const auto& c : corners) {
      double e[3][3], length = 1;
      for (int k = 0; k < 3; ++k) {
        for (int d = 0; d < 3; ++d) e[k][d] = at(h[c[k + 1]])[d] - at(h[c[0]])[d];
        length *= std::sqrt(e[k][0] * e[k][0] + e[k][1] * e[k][1] + e[k][2] * e[k][2]);
      }
      const double det = e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                         e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                         e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
      worst = std::min(worst, det / length);
    }
    return worst;
  }

  // The volume the boundary quadrangles enclose, each split at its centre.
  double boundary_volume() const {
    double sum = 0;
    for (const auto& q : quadrangles) {
      double m[3] = {0, 0, 0};
      for (const int v : q)
        for (int d = 0; d < 3; ++d) m[d] += at(v)[d] / 4;
      for (int k = 0; k < 4; ++k) {
        const double* a = at(q[k]);
        const double* b = at(q[(k + 1) % 4]);
        sum += (a[0] * (b[1] * m[2] - b[2] * m[1]) - a[1] * (b[0] * m[2] - b[2] * m[0]) +
                a[2] * (b[0] * m[1] - b[1] * m[0])) /
               6;
      }
    }
    return sum;
  }

  // Faces of the hexahedra used once, each against the boundary quadrangle
  // on it, and faces used more than twice or twice the same way.
  std::string conformity_fault() const {
    static const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                    {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    // Key: the cycle from its smallest vertex, the way round that makes the
    // second vertex smaller; value: uses in each direction.
    std::map<std::array<int, 4>, std::array<int, 2>> uses;
    auto add = [&](std::array<int, 4> q, int weight) {
      const int first = static_cast<int>(std::min_element(q.begin(), q.end()) - q.begin());
      std::rotate(q.begin(), q.begin() + first, q.end());
      int way = 0;
      if (q[3] < q[1]) {
        std::swap(q[1], q[3]);
        way = 1;
      }
      uses[q][way] += weight;
    };
    for (const auto& h : hexahedra)
      for (const auto& f : faces) add({h[f[0]], h[f[1]], h[f[2]], h[f[3]]}, 1);
    for (const auto& q : quadrangles) add({q[0], q[3], q[2], q[1]}, 1);
    for (const auto& [key, count] : uses)
      if (count[0] != 1 || count[1] != 1)
        return "face " + std::to_string(key[0]) + " " + std::to_string(key[1]) + " " +
               std::to_string(key[2]) + " " + std::to_string(key[3]) + " used " +
               std::to_string(count[0]) + " + " + std::to_string(count[1]) + " times";
    return "";
  }
};

class hexa_session
    : public ostrel_test::mesher_session_test<meshgems_hexa_session_t, &meshgems_hexa_session_new> {
 protected:
  void give_surface(const surface& s) {
    ostrel_test::give_surface(context(), session_, &meshgems_hexa_set_surface_mesh, s);
  }

  void set(const char* name, const char* value) {
    ASSERT_EQ(meshgems_hexa_set_param(session_, name, value), 0) << name << "=" << value;
  }

  // Meshes s, reads the result back and checks it: every hexahedron
  // positive at every corner, faces paired or on the boundary, the
  // boundary enclosing the input's volume to within `volume_share`, and
  // every boundary tag one of the input's.
  void expect_valid_mesh(const surface& s, double volume_share, const char* label) {
    give_surface(s);
    ASSERT_EQ(meshgems_hexa_compute_mesh(session_), 0) << errors();
    meshgems_mesh_t* m = nullptr;
    ASSERT_EQ(meshgems_hexa_get_mesh(session_, &m), 0);
    const hex_result r(m);
    ASSERT_FALSE(r.hexahedra.empty());
    double worst = 1, sum = 0;
    for (const auto& h : r.hexahedra) {
      const double j = r.scaled_jacobian(h);
      worst = std::min(worst, j);
      sum += j;
    }
    EXPECT_GT(worst, 0);
    EXPECT_EQ(r.conformity_fault(), "");
    const double input = enclosed_volume(s);
    EXPECT_NEAR(r.boundary_volume(), input, volume_share * input);
    const std::set<int> tags(s.tags.begin(), s.tags.end());
    for (const int tag : r.quadrangle_tags) ASSERT_EQ(tags.count(tag), 1u) << tag;
    std::printf("[ hexa ] %s: %zu hexahedra, scaled Jacobian worst %.3f, mean %.3f\n", label,
                r.hexahedra.size(), worst, sum / static_cast<double>(r.hexahedra.size()));
    EXPECT_EQ(meshgems_hexa_regain_mesh(session_, m), 0);
  }
};

// The grid's boundary is made of chords of the surface and cuts the sharp
// edges its nodes cannot reach, so its volume is the input's only to a few
// per cent; a subdivision's boundary lies on the input triangles.
struct shape_case {
  const char* name;
  surface (*make)();
  const char* mode;
  const char* size;  // "0": the mesher's own
  double volume_share;
};

const shape_case shape_cases[] = {
    {"sphere", [] { return ostrel_test::sphere_surface(1, 3, 1); }, "grid", "0", 0.03},
    {"torus", [] { return ostrel_test::torus_surface(1, 0.4, 48, 24, 1); }, "grid", "0.1", 0.05},
    // The extent alone would give a thin tube few quadrangles around it.
    {"thin torus at the mesher's own size",
     [] { return ostrel_test::torus_surface(1, 0.35, 64, 32, 1); }, "grid", "0", 0.05},
    {"box with a hole", box_with_hole, "grid", "0.25", 0.05},
    {"L-shape",
     [] {
       return voxel_surface({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
     },
     "grid", "0.2", 0.05},
    {"two disjoint cubes", [] { return ostrel_test::two_disjoint_cubes().shape; }, "grid", "0.2",
     0.05},
    {"sphere, subdivided", [] { return ostrel_test::sphere_surface(1, 2, 1); }, "subdivide", "0",
     1e-9},
    {"thin slab, subdivided", [] { return ostrel_test::thin_slab().shape; }, "subdivide", "0",
     1e-9},
    {"box with a hole, subdivided", box_with_hole, "subdivide", "0", 1e-9},
};

TEST_F(hexa_session, every_shape_gives_a_positive_conforming_mesh_of_its_volume) {
  for (const shape_case& c : shape_cases) {
    SCOPED_TRACE(c.name);
    set("mode", c.mode);
    set("size", c.size);
    expect_valid_mesh(c.make(), c.volume_share, c.name);
  }
}

// The shortest and the longest edge along `axis` of the hexahedra that
// are still the grid's boxes (every corner right-angled) with their centre
// within `within` of a point; {0, 0} when there are none.
std::pair<double, double> box_edges_near(const hex_result& r, int axis,
                                         const std::array<double, 3>& at, double within) {
  double shortest = 0, longest = 0;
  for (const auto& h : r.hexahedra) {
    if (r.scaled_jacobian(h) < 1 - 1e-9) continue;
    const double* a = r.at(h[0]);
    const double* b = r.at(h[6]);
    const double c[3] = {(a[0] + b[0]) / 2 - at[0], (a[1] + b[1]) / 2 - at[1],
                         (a[2] + b[2]) / 2 - at[2]};
    if (std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) > within) continue;
    const double e = std::fabs(b[axis] - a[axis]);
    shortest = shortest == 0 ? e : std::min(shortest, e);
    longest = std::max(longest, e);
  }
  return {shortest, longest};
}

// Graded grids: small cells where the surface asks for them (a bump that
// curves strongly, a slot narrower than the cells), the size elsewhere,
// and the result as sound as a uniform grid's.
struct graded_case {
  const char* name;
  surface (*make)();
  const char* size;
  const char* min_size;
  const char* gradation;
  // The grid refines whole planes: along this axis some cells must be of
  // about min_size near the feature, and the cells of the size away from
  // it.
  int axis;
  std::array<double, 3> feature;
  std::array<double, 3> away;
};

const graded_case graded_cases[] = {
    {"sphere with a bump",
     [] { return ostrel_test::sphere_with_bump(0.25, 0.15, 5, 1); },
     "0.2",
     "0.05",
     "1.3",
     2,
     {0, 0, 1.05},
     {0, 0, -0.5}},
    // A 12 x 8 x 3 plate with a slot one unit wide and two deep across it:
    // cells of the size would bridge the slot.
    {"plate with a thin slot",
     [] {
       std::set<std::array<int, 3>> voxels;
       for (int i = 0; i < 12; ++i)
         for (int j = 0; j < 8; ++j)
           for (int k = 0; k < 3; ++k)
             if (i != 6 || k == 0) voxels.insert({i, j, k});
       return voxel_surface(voxels);
     },
     "1.5",
     "0.25",
     "1.5",
     0,
     {5.5, 4, 1.5},
     {2, 4, 1.5}},
};

TEST_F(hexa_session, graded_grid_is_fine_at_small_features_and_coarse_elsewhere) {
  for (const graded_case& c : graded_cases) {
    SCOPED_TRACE(c.name);
    const surface s = c.make();
    set("size", c.size);
    set("min_size", c.min_size);
    set("gradation", c.gradation);
    expect_valid_mesh(s, 0.05, c.name);
    meshgems_mesh_t* m = nullptr;
    ASSERT_EQ(meshgems_hexa_compute_mesh(session_), 0) << errors();
    ASSERT_EQ(meshgems_hexa_get_mesh(session_, &m), 0);
    const hex_result graded(m);
    EXPECT_EQ(meshgems_hexa_regain_mesh(session_, m), 0);
    const double size = std::atof(c.size), finest = std::atof(c.min_size);
    // Fine cells at the feature, none finer than min_size anywhere.
    EXPECT_LT(box_edges_near(graded, c.axis, c.feature, size).first, 2 * finest);
    EXPECT_GT(box_edges_near(graded, c.axis, c.feature, 1e9).first, 0.99 * finest);
    const double away_longest = box_edges_near(graded, c.axis, c.away, size).second;
    EXPECT_GT(away_longest, 0.99 * size);
    EXPECT_LT(away_longest, 1.1 * size);
    // The uniform grid at the finest size, for the count.
    set("size", c.min_size);
    set("gradation", "0");
    ASSERT_EQ(meshgems_hexa_compute_mesh(session_), 0) << errors();
    ASSERT_EQ(meshgems_hexa_get_mesh(session_, &m), 0);
    const hex_result fine(m);
    EXPECT_EQ(meshgems_hexa_regain_mesh(session_, m), 0);
    std::printf("[ hexa ] %s: %zu graded against %zu uniform hexahedra at %s\n", c.name,
                graded.hexahedra.size(), fine.hexahedra.size(), c.min_size);
    EXPECT_LT(3 * graded.hexahedra.size(), fine.hexahedra.size());
  }
}

// Grading changes the grid, not what the result must be: every grid shape
// above gives a sound mesh graded too.
TEST_F(hexa_session, graded_grid_meshes_every_grid_shape_soundly) {
  set("gradation", "1.5");
  for (const shape_case& c : shape_cases) {
    if (std::string(c.mode) != "grid") continue;
    SCOPED_TRACE(c.name);
    set("size", c.size);
    expect_valid_mesh(c.make(), c.volume_share, (std::string(c.name) + ", graded").c_str());
  }
}

// A part thinner than the grid can fit says so and names the way out; the
// subdivision meshes it (above).
TEST_F(hexa_session, grid_too_coarse_for_a_thin_part_fails_naming_the_remedy) {
  give_surface(ostrel_test::thin_slab().shape);
  set("size", "0.1");
  EXPECT_EQ(meshgems_hexa_compute_mesh(session_), meshing_failed);
  EXPECT_NE(errors().find("no cube of size 0.1 fits well inside the surface"), std::string::npos)
      << errors();
  EXPECT_NE(errors().find("mode=subdivide"), std::string::npos);
  meshgems_mesh_t* m = nullptr;
  EXPECT_LT(meshgems_hexa_get_mesh(session_, &m), 0);
}

// The surface check is tetra's: the same input gets the same sentence.
TEST_F(hexa_session, bad_input_is_refused_with_tetras_words) {
  surface open = ostrel_test::sphere_surface(1, 1, 1);
  open.triangles.resize(open.triangles.size() - 3);
  open.tags.pop_back();
  const surface cases[] = {open, ostrel_test::overlapping_cubes()};
  for (const surface& s : cases) {
    give_surface(s);
    context_->clear();
    EXPECT_EQ(meshgems_hexa_compute_mesh(session_), bad_input);
    const std::string hexa_said = context_->last_description();

    meshgems_tetra_session_t* tetra = meshgems_tetra_session_new(context());
    meshgems_mesh_t* m = ostrel_test::make_engine_mesh(context(), s);
    ASSERT_EQ(meshgems_tetra_set_surface_mesh(tetra, m), 0);
    meshgems_mesh_delete(m);
    context_->clear();
    EXPECT_EQ(meshgems_tetra_compute_mesh(tetra), bad_input);
    const std::string tetra_said = context_->last_description();
    meshgems_tetra_session_delete(tetra);
    EXPECT_FALSE(hexa_said.empty());
    EXPECT_EQ(hexa_said.substr(hexa_said.find(':')), tetra_said.substr(tetra_said.find(':')));
  }
}

TEST_F(hexa_session, contradicting_sizes_and_bad_values_are_refused) {
  give_surface(ostrel_test::sphere_surface(1, 2, 1));
  set("min_size", "0.5");
  set("max_size", "0.2");
  EXPECT_EQ(meshgems_hexa_compute_mesh(session_), bad_parameter);
  EXPECT_NE(errors().find("min_size (0.5) is larger than max_size (0.2)"), std::string::npos)
      << errors();
  EXPECT_EQ(meshgems_hexa_set_param(session_, "mode", "octree"), bad_parameter);
  set("min_size", "0");
  set("gradation", "0.8");
  EXPECT_EQ(meshgems_hexa_compute_mesh(session_), bad_parameter);
  EXPECT_NE(errors().find("gradation (0.8) must be 0 (cubes of one size) or larger than 1"),
            std::string::npos)
      << errors();
  EXPECT_EQ(meshgems_hexa_set_param(session_, "size", "-1"), bad_parameter);
}

TEST_F(hexa_session, grid_progress_only_grows_and_ends_at_100) {
  give_surface(box_with_hole());
  set("size", "0.25");
  ASSERT_EQ(meshgems_hexa_compute_mesh(session_), 0) << errors();
  std::vector<double> reports;
  for (const auto& m : context_->messages())
    if (m.code == 9001 && !m.reals.empty()) reports.push_back(m.reals[0]);
  ASSERT_GE(reports.size(), 3u);
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  EXPECT_EQ(reports.back(), 100);
}

struct stop_after {
  int polls = 0;
  int stop_at = 0;
  static int answer(int* status, void* user) {
    auto* self = static_cast<stop_after*>(user);
    *status = ++self->polls >= self->stop_at ? 1 : 0;
    return 0;
  }
};

TEST_F(hexa_session, interrupt_stops_every_method_and_leaves_no_result) {
  give_surface(ostrel_test::sphere_surface(1, 3, 1));
  const std::pair<const char*, const char*> methods[] = {
      {"grid", "0"}, {"grid", "1.5"}, {"subdivide", "0"}};  // mode, gradation
  for (const auto& [mode, gradation] : methods)
    for (const int stop_at : {1, 4}) {
      SCOPED_TRACE(std::string(mode) + " " + gradation + " " + std::to_string(stop_at));
      set("mode", mode);
      set("gradation", gradation);
      stop_after stopper{0, stop_at};
      ASSERT_EQ(meshgems_context_set_interrupt_callback(context(), &stop_after::answer, &stopper),
                0);
      context_->clear();
      EXPECT_EQ(meshgems_hexa_compute_mesh(session_), interrupted);
      EXPECT_NE(errors().find("interrupted"), std::string::npos) << errors();
      EXPECT_EQ(stopper.polls, stop_at);
      meshgems_mesh_t* m = nullptr;
      EXPECT_LT(meshgems_hexa_get_mesh(session_, &m), 0);
    }
  ASSERT_EQ(meshgems_context_set_interrupt_callback(context(), nullptr, nullptr), 0);
}

}  // namespace
