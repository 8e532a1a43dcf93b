// CAD surface meshing of analytic descriptions built through the callbacks:
// the result is closed, oriented outwards, tagged per face, conforming along
// shared edges and seams, lies on the CAD, keeps its smallest angles up, and
// tetra meshes its volume.
#include <meshgems/cad.h>
#include <meshgems/cadsurf.h>
#include <meshgems/engine_control.h>
#include <meshgems/mesh.h>
#include <meshgems/tetra.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cad_fixtures.h"
#include "support/core_engine_fixture.h"

namespace {

using ostrel_test::analytic_cad;
using ostrel_test::capturing_context;
using ostrel_test::point3;

constexpr double pi = 3.14159265358979323846;
constexpr int bad_input = -1007;
constexpr int interrupted = -1008;
constexpr int meshing_failed = -1014;

// What the tests read back from a result surface.
struct surface_facts {
  int triangles = 0;
  std::map<int, int> triangles_per_tag;
  int unpaired_sides = 0;       // directed sides without their opposite
  int doubled_sides = 0;        // directed sides used twice: orientation disagrees
  double volume = 0;            // enclosed, positive when oriented outwards
  double smallest_angle = 180;  // degrees, over all triangles
  std::vector<point3> xyz;      // vertex i at i - 1
  std::vector<int> vertex_tag;  // a face tag of each vertex
};

surface_facts read_surface(meshgems_mesh_t* mesh) {
  surface_facts f;
  int nv = 0;
  EXPECT_EQ(meshgems_mesh_get_vertex_count(mesh, &nv), 0);
  EXPECT_EQ(meshgems_mesh_get_triangle_count(mesh, &f.triangles), 0);
  f.xyz.resize(static_cast<std::size_t>(nv));
  f.vertex_tag.assign(static_cast<std::size_t>(nv), 0);
  for (int i = 1; i <= nv; ++i)
    EXPECT_EQ(meshgems_mesh_get_vertex_coordinates(mesh, i, f.xyz[i - 1].data()), 0);
  std::map<std::pair<int, int>, int> sides;
  for (int t = 1; t <= f.triangles; ++t) {
    int v[3] = {0, 0, 0}, tag = 0;
    EXPECT_EQ(meshgems_mesh_get_triangle_vertices(mesh, t, v), 0);
    EXPECT_EQ(meshgems_mesh_get_triangle_tag(mesh, t, &tag), 0);
    ++f.triangles_per_tag[tag];
    for (int k = 0; k < 3; ++k) {
      ++sides[{v[k], v[(k + 1) % 3]}];
      f.vertex_tag[v[k] - 1] = tag;
    }
    const point3 &a = f.xyz[v[0] - 1], &b = f.xyz[v[1] - 1], &c = f.xyz[v[2] - 1];
    f.volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                 a[2] * (b[0] * c[1] - b[1] * c[0])) /
                6;
    const point3* corner[3] = {&a, &b, &c};
    for (int k = 0; k < 3; ++k) {
      const point3 &p = *corner[k], &q = *corner[(k + 1) % 3], &r = *corner[(k + 2) % 3];
      double pq = 0, pr = 0, dot = 0;
      for (int i = 0; i < 3; ++i) {
        pq += (q[i] - p[i]) * (q[i] - p[i]);
        pr += (r[i] - p[i]) * (r[i] - p[i]);
        dot += (q[i] - p[i]) * (r[i] - p[i]);
      }
      const double cosine = pq > 0 && pr > 0 ? dot / std::sqrt(pq * pr) : 1;
      f.smallest_angle =
          std::min(f.smallest_angle, std::acos(std::max(-1.0, std::min(1.0, cosine))) * 180 / pi);
    }
  }
  for (const auto& [side, count] : sides) {
    if (count > 1) ++f.doubled_sides;
    if (sides.count({side.second, side.first}) == 0) ++f.unpaired_sides;
  }
  return f;
}

// A session meshing one description on the test's context.
struct cad_run {
  capturing_context context;
  meshgems_cad_t* cad = meshgems_cad_new(context.get());
  analytic_cad shape{cad};
  meshgems_cadsurf_session_t* session = meshgems_cadsurf_session_new(context.get());
  meshgems_mesh_t* result = nullptr;

  int compute(const std::vector<std::pair<const char*, const char*>>& params = {}) {
    EXPECT_EQ(meshgems_cadsurf_set_cad(session, cad), 0);
    for (const auto& [name, value] : params)
      EXPECT_EQ(meshgems_cadsurf_set_param(session, name, value), 0) << name;
    const int status = meshgems_cadsurf_compute_mesh(session);
    if (status == 0) {
      EXPECT_EQ(meshgems_cadsurf_get_mesh(session, &result), 0);
    }
    return status;
  }
};

struct solid_case {
  const char* name;
  std::function<void(analytic_cad&)> build;
  std::set<int> tags;
  double volume;
  // Distance of a point of the face with that tag from its surface.
  std::function<double(int, const point3&)> off_surface;
  // Degrees no triangle's angle may be below. The thin plate's sides are
  // ten times narrower than the size: only slivers fit there. The rib's
  // narrow sides, half the size wide, take one triangle across: the pieces
  // of their long edges, graded from the short ones, must stay within the
  // size for those triangles to keep their angles. The wedge's sharp
  // corners, 26.57 degrees, bound its angles: the narrow strip beside them,
  // all its corners on the edges, must not go below.
  double smallest_angle;
};

class cadsurf_solids : public ::testing::TestWithParam<solid_case> {};

TEST_P(cadsurf_solids, closed_oriented_tagged_well_shaped_on_the_cad_and_tetra_meshes_it) {
  const solid_case& c = GetParam();
  cad_run run;
  c.build(run.shape);
  ASSERT_EQ(meshgems_cad_check(run.cad), 0) << run.context.last_description();
  ASSERT_EQ(run.compute({{"size", "0.2"}}), 0) << run.context.last_description();
  const surface_facts f = read_surface(run.result);
  ASSERT_GT(f.triangles, 50);
  EXPECT_EQ(f.unpaired_sides, 0) << "free edges: faces do not conform";
  EXPECT_EQ(f.doubled_sides, 0) << "triangles disagree on their orientation";
  std::set<int> tags;
  for (const auto& entry : f.triangles_per_tag) tags.insert(entry.first);
  EXPECT_EQ(tags, c.tags);
  EXPECT_NEAR(f.volume, c.volume, 0.03 * c.volume);
  EXPECT_GE(f.smallest_angle, c.smallest_angle);
  double worst = 0;
  for (std::size_t v = 0; v < f.xyz.size(); ++v)
    worst = std::max(worst, c.off_surface(f.vertex_tag[v], f.xyz[v]));
  EXPECT_LT(worst, 1e-9);

  meshgems_tetra_session_t* tetra = meshgems_tetra_session_new(run.context.get());
  ASSERT_EQ(meshgems_tetra_set_surface_mesh(tetra, run.result), 0);
  ASSERT_EQ(meshgems_tetra_compute_mesh(tetra), 0) << run.context.last_description();
  meshgems_mesh_t* volume = nullptr;
  ASSERT_EQ(meshgems_tetra_get_mesh(tetra, &volume), 0);
  int tetrahedra = 0;
  EXPECT_EQ(meshgems_mesh_get_tetrahedron_count(volume, &tetrahedra), 0);
  EXPECT_GT(tetrahedra, 0);
  EXPECT_EQ(meshgems_tetra_regain_mesh(tetra, volume), 0);
}

double radius_gap(const point3& p, double r) {
  return std::fabs(std::sqrt(p[0] * p[0] + p[1] * p[1]) - r);
}

// The cone of build_cone with its apex on one side or another of the side
// face's parameter box: the apex is a point around which the normal turns,
// at every distance, by the same angle, and its fan neither folds nor
// splits into slivers wherever the parameters put it.
solid_case cone_case(const char* name, ostrel_test::apex_side side) {
  return {name,
          [side](analytic_cad& c) { ostrel_test::build_cone(c, side); },
          {1, 2},
          2 * pi / 3,
          [](int tag, const point3& p) {
            return tag == 1 ? radius_gap(p, 1 - p[2] / 2) : std::fabs(p[2]);
          },
          30};
}

INSTANTIATE_TEST_SUITE_P(
    analytic, cadsurf_solids,
    ::testing::Values(solid_case{"cube",
                                 [](analytic_cad& c) { ostrel_test::build_unit_cube(c); },
                                 {1, 2, 3, 4, 5, 6},
                                 1.0,
                                 [](int tag, const point3& p) {
                                   const int axis = tag <= 2 ? 2 : tag <= 4 ? 1 : 0;
                                   return std::fabs(p[axis] - (tag % 2 == 0 ? 1 : 0));
                                 },
                                 40},
                      solid_case{"cylinder",
                                 [](analytic_cad& c) { ostrel_test::build_cylinder(c); },
                                 {1, 2, 3},
                                 2 * pi,
                                 [](int tag, const point3& p) {
                                   if (tag == 1) return radius_gap(p, 1);
                                   return std::fabs(p[2] - (tag == 2 ? 0 : 2));
                                 },
                                 37},
                      solid_case{"stretched_cylinder",
                                 [](analytic_cad& c) { ostrel_test::build_cylinder(c, true); },
                                 {1, 2, 3},
                                 2 * pi,
                                 [](int tag, const point3& p) {
                                   if (tag == 1) return radius_gap(p, 1);
                                   return std::fabs(p[2] - (tag == 2 ? 0 : 2));
                                 },
                                 38},
                      solid_case{"thin_plate",
                                 [](analytic_cad& c) {
                                   ostrel_test::build_box(c, {1, 1, 0.02});
                                 },
                                 {1, 2, 3, 4, 5, 6},
                                 0.02,
                                 [](int tag, const point3& p) {
                                   const int axis = tag <= 2 ? 2 : tag <= 4 ? 1 : 0;
                                   const double side = axis == 2 ? 0.02 : 1;
                                   return std::fabs(p[axis] - (tag % 2 == 0 ? side : 0));
                                 },
                                 5},
                      solid_case{"rib",
                                 [](analytic_cad& c) {
                                   ostrel_test::build_box(c, {0.1, 0.8, 0.8});
                                 },
                                 {1, 2, 3, 4, 5, 6},
                                 0.064,
                                 [](int tag, const point3& p) {
                                   const int axis = tag <= 2 ? 2 : tag <= 4 ? 1 : 0;
                                   const double side = axis == 0 ? 0.1 : 0.8;
                                   return std::fabs(p[axis] - (tag % 2 == 0 ? side : 0));
                                 },
                                 29},
                      solid_case{"wedge",
                                 [](analytic_cad& c) {
                                   ostrel_test::build_wedge(c, {2, 1, 0.8});
                                 },
                                 {1, 2, 3, 4, 5},
                                 0.8,
                                 [](int tag, const point3& p) {
                                   if (tag == 5)
                                     return std::fabs(p[0] + 2 * p[1] - 2) / std::sqrt(5.0);
                                   return std::fabs(tag == 1   ? p[2]
                                                    : tag == 2 ? p[2] - 0.8
                                                    : tag == 3 ? p[1]
                                                               : p[0]);
                                 },
                                 26.5},
                      solid_case{"sphere",
                                 [](analytic_cad& c) { ostrel_test::build_sphere(c); },
                                 {1},
                                 4 * pi / 3,
                                 [](int, const point3& p) {
                                   return std::fabs(
                                       std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) - 1);
                                 },
                                 35},
                      cone_case("cone_apex_at_v_max", ostrel_test::apex_side::v_max),
                      cone_case("cone_apex_at_v_min", ostrel_test::apex_side::v_min),
                      cone_case("cone_apex_at_u_max", ostrel_test::apex_side::u_max),
                      cone_case("cone_apex_at_u_min", ostrel_test::apex_side::u_min)),
    [](const ::testing::TestParamInfo<solid_case>& info) { return std::string(info.param.name); });

TEST(cadsurf_mesher, cad_edges_become_tagged_edges_and_vertices_corners) {
  cad_run run;
  ostrel_test::build_cylinder(run.shape);
  ASSERT_EQ(run.compute({{"size", "0.25"}}), 0) << run.context.last_description();
  int edges = 0;
  ASSERT_EQ(meshgems_mesh_get_edge_count(run.result, &edges), 0);
  std::map<int, int> ridge_of_tag;
  for (int e = 1; e <= edges; ++e) {
    int tag = 0, ridge = -1;
    EXPECT_EQ(meshgems_mesh_get_edge_tag(run.result, e, &tag), 0);
    EXPECT_EQ(meshgems_mesh_get_edge_ridge_property(run.result, e, &ridge), 0);
    ridge_of_tag[tag] = ridge;
  }
  // The two circles are ridges; the seam is not.
  EXPECT_EQ(ridge_of_tag, (std::map<int, int>{{1, 1}, {2, 1}, {3, 0}}));
  // Every location along an edge is on its curve, in increasing t, and
  // the ends are the CAD vertices, which are corners.
  for (const int e : {1, 2, 3}) {
    SCOPED_TRACE(e);
    int count = 0;
    ASSERT_EQ(meshgems_cadsurf_get_vertex_location_on_edge_count(run.session, e, &count), 0);
    ASSERT_GE(count, 2);
    double previous = -1;
    for (int i = 1; i <= count; ++i) {
      int vertex = 0, end = 0;
      double t = 0;
      ASSERT_EQ(meshgems_cadsurf_get_vertex_location_on_edge(run.session, e, i, &vertex, &t, &end),
                0);
      EXPECT_GT(t, previous);
      previous = t;
      EXPECT_EQ(end, i == 1 || i == count ? 1 : 0);
      double xyz[3];
      ASSERT_EQ(meshgems_mesh_get_vertex_coordinates(run.result, vertex, xyz), 0);
      const double z = e == 1 ? 0 : e == 2 ? 2 : 2 * t;
      EXPECT_NEAR(xyz[2], z, 1e-12);
      if (e != 3) {
        EXPECT_NEAR(xyz[0], std::cos(t), 1e-12);
      }
    }
  }
  for (const int v : {1, 2}) {
    int vertex = 0, required = 0, corner = 0;
    ASSERT_EQ(meshgems_cadsurf_get_vertex_location_on_vertex(run.session, v, 1, &vertex, &required),
              0);
    EXPECT_EQ(meshgems_mesh_get_vertex_corner_property(run.result, vertex, &corner), 0);
    EXPECT_EQ(corner, 1);
  }
  // Face locations give the (u, v) each vertex has on the face.
  int count = 0;
  ASSERT_EQ(meshgems_cadsurf_get_vertex_location_on_face_count(run.session, 1, &count), 0);
  ASSERT_GT(count, 0);
  for (int i = 1; i <= count; ++i) {
    int vertex = 0, boundary = 0;
    double uv[2];
    ASSERT_EQ(
        meshgems_cadsurf_get_vertex_location_on_face(run.session, 1, i, &vertex, uv, &boundary), 0);
    double xyz[3];
    ASSERT_EQ(meshgems_mesh_get_vertex_coordinates(run.result, vertex, xyz), 0);
    EXPECT_NEAR(xyz[2], uv[1], 1e-9);
  }
  int a = 0, b = 0;
  EXPECT_EQ(meshgems_cadsurf_get_vertex_location_on_vertex(run.session, 9, 1, &a, &b), -1003);
}

// A size callback on one face refines that face alone; the edges it
// shares are split for it too (they take the smaller of the sizes asked
// along them), so the mesh stays conforming.
TEST(cadsurf_mesher, face_size_callback_refines_its_face) {
  cad_run run;
  ostrel_test::build_unit_cube(run.shape);
  const auto fine_top = [](int face, const double*, double* size, void*) {
    *size = face == 2 ? 0.05 : 1.0;
    return 0;
  };
  const auto fine_top_edges = [](int edge, const double* xyz, double* size, void*) {
    *size = xyz[2] == 1 ? 0.05 : 1.0;
    (void)edge;
    return 0;
  };
  ASSERT_EQ(meshgems_cad_set_face_size(run.cad, fine_top, nullptr), 0);
  ASSERT_EQ(meshgems_cad_set_edge_size(run.cad, fine_top_edges, nullptr), 0);
  ASSERT_EQ(run.compute({{"size", "0.25"}}), 0) << run.context.last_description();
  const surface_facts f = read_surface(run.result);
  EXPECT_EQ(f.unpaired_sides, 0);
  EXPECT_GT(f.triangles_per_tag.at(2), 10 * f.triangles_per_tag.at(1));
}

// A cylinder far narrower than the size asked (a small hole or pin in a
// large part): the seam is split by the curvature across it, as the
// circles are by their own, so the side's triangles follow the surface and
// do not cut through each other.
TEST(cadsurf_mesher, seam_of_a_narrow_cylinder_follows_its_curvature) {
  for (const char* size : {"40", "200"}) {
    SCOPED_TRACE(size);
    cad_run run;
    ostrel_test::build_cylinder(run.shape);
    ASSERT_EQ(run.compute({{"size", size}}), 0) << run.context.last_description();
    const surface_facts f = read_surface(run.result);
    EXPECT_EQ(f.unpaired_sides, 0);
    EXPECT_EQ(f.doubled_sides, 0);
    EXPECT_NEAR(f.volume, 2 * pi, 0.03 * 2 * pi);
    EXPECT_GE(f.smallest_angle, 30);
    int seam = 0;
    ASSERT_EQ(meshgems_cadsurf_get_vertex_location_on_edge_count(run.session, 3, &seam), 0);
    // 15 degrees of turn per edge: a quarter of the radius or less.
    EXPECT_GE(seam, 9);
  }
}

TEST(cadsurf_mesher, failing_callback_names_the_entity) {
  cad_run run;
  ostrel_test::build_unit_cube(run.shape);
  const auto refuse = [](int, const double*, double*, void*) { return 7; };
  ASSERT_EQ(meshgems_cad_set_vertex_size(run.cad, refuse, nullptr), 0);
  EXPECT_EQ(run.compute(), bad_input);
  EXPECT_NE(run.context.last_description().find("vertex 1: the size callback failed"),
            std::string::npos)
      << run.context.last_description();
}

TEST(cadsurf_mesher, crossing_faces_fail_and_are_listed) {
  // Two unit squares, one in z = 0 and one in x = 0.5, cutting through it.
  cad_run run;
  for (int v = 0; v < 8; ++v) {
    const point3 p = v < 4 ? point3{double(v & 1), double(v >> 1), 0}
                           : point3{0.5, double((v - 4) & 1), double((v - 4) >> 1) - 0.5};
    run.shape.vertex(v + 1, p);
  }
  const double box[4] = {0, 1, 0, 1};
  run.shape.plane(1, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, box, 1);
  run.shape.plane(2, {0.5, 0, -0.5}, {0, 1, 0}, {0, 0, 1}, box, 1);
  const std::array<double, 2> corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const int order[4] = {0, 1, 3, 2};  // vertex offsets around a square
  for (const int f : {1, 2}) {
    meshgems_cad_add_loop(run.cad, f, 1, 1);
    for (int k = 0; k < 4; ++k) {
      const int a = 4 * (f - 1) + order[k] + 1, b = 4 * (f - 1) + order[(k + 1) % 4] + 1;
      const int edge = 4 * (f - 1) + k + 1;
      const auto at = [&](const std::array<double, 2>& uv) {
        return f == 1 ? point3{uv[0], uv[1], 0} : point3{0.5, uv[0], uv[1] - 0.5};
      };
      run.shape.line(edge, a, b, at(corners[k]), at(corners[(k + 1) % 4]));
      run.shape.straight_use(
          f, 1, edge, 1, corners[k],
          {corners[(k + 1) % 4][0] - corners[k][0], corners[(k + 1) % 4][1] - corners[k][1]});
    }
  }
  EXPECT_EQ(run.compute({{"size", "0.2"}}), meshing_failed);
  EXPECT_NE(run.context.last_description().find("the CAD surfaces intersect (faces 1, 2)"),
            std::string::npos)
      << run.context.last_description();
  int count = 0, face = 0;
  ASSERT_EQ(meshgems_cadsurf_get_intersecting_face_count(run.session, &count), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(meshgems_cadsurf_get_intersecting_face(run.session, 2, &face), 0);
  EXPECT_EQ(face, 2);
  // They cross along x = 0.5, from one side of each square to the other:
  // the flat square's edges 1 and 3 and the upright one's 6 and 8 meet the
  // other face there.
  ASSERT_EQ(meshgems_cadsurf_get_intersecting_edge_count(run.session, &count), 0);
  std::set<int> edges;
  for (int i = 1; i <= count; ++i) {
    int edge = 0;
    EXPECT_EQ(meshgems_cadsurf_get_intersecting_edge(run.session, i, &edge), 0);
    edges.insert(edge);
  }
  EXPECT_EQ(edges, (std::set<int>{1, 3, 6, 8}));
  meshgems_mesh_t* none = nullptr;
  EXPECT_EQ(meshgems_cadsurf_get_mesh(run.session, &none), -1013);
}

TEST(cadsurf_mesher, unsound_description_is_refused_before_meshing) {
  cad_run run;
  ostrel_test::build_unit_cube(run.shape, 3);
  EXPECT_EQ(run.compute(), bad_input);
  EXPECT_NE(run.context.last_description().find("face 3: loop 1 is not closed: edge "),
            std::string::npos)
      << run.context.last_description();
}

TEST(cadsurf_mesher, interrupt_stops_the_run) {
  cad_run run;
  ostrel_test::build_sphere(run.shape);
  run.context.interrupt_answer = 1;
  EXPECT_EQ(run.compute(), interrupted);
  EXPECT_GT(run.context.polls, 0);
}

}  // namespace
