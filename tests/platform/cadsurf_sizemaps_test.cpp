// Size maps of CAD surface meshing: an application derives from the
// library's size-map classes and hands each to the engine as a size map of
// its session; the mesh then follows what the map asks, measured on the
// result where the map speaks. The kinds the engine does not take are
// refused with a message saying why.
#include <meshgems/cad.h>
#include <meshgems/cadsurf.h>
#include <meshgems/engine_control.h>
#include <meshgems/mesh.h>
#include <meshgems/sizemap.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cad_fixtures.h"
#include "ostrel/sizemap.h"
#include "support/core_engine_fixture.h"

namespace {

using ostrel_test::analytic_cad;
using ostrel_test::capturing_context;
using ostrel_test::point3;

constexpr double pi = 3.14159265358979323846;

// ---- The application's side: its size maps and their bridges ------------

// One engine size map serving one library size-map object.
struct bridged {
  meshgems_sizemap_type type;
  meshgems_sizemap_value_t value;
  const void* map;
};

// The C callback of each bridge asks the library object through its own
// question; `where` is read as the engine gives it for the type.
#define OSTREL_TEST_BRIDGE(TYPE, CLASS, QUESTION)                                              \
  bridged bridge(const Ostrel::CLASS& m) {                                                     \
    return {meshgems_sizemap_type_##TYPE,                                                      \
            [](int id, const double* where, double* value, void* user) {                       \
              (void)id, (void)where;                                                           \
              *value = static_cast<double>(static_cast<const Ostrel::CLASS*>(user)->QUESTION); \
              return 0;                                                                        \
            },                                                                                 \
            &m};                                                                               \
  }
OSTREL_TEST_BRIDGE(iso_cad_face, sizemap_iso_cad_face, size_at(id, where))
OSTREL_TEST_BRIDGE(iso_cad_edge, sizemap_iso_cad_edge, size_at(id, *where))
OSTREL_TEST_BRIDGE(iso_cad_point, sizemap_iso_cad_point, size_at(id))
OSTREL_TEST_BRIDGE(geometric_cad_face, sizemap_geometric_cad_face, angle_at(id, where))
OSTREL_TEST_BRIDGE(geometric_cad_edge, sizemap_geometric_cad_edge, angle_at(id, *where))
OSTREL_TEST_BRIDGE(geometric_cad_point, sizemap_geometric_cad_point, angle_at(id))
OSTREL_TEST_BRIDGE(iso_mesh_face_tag, sizemap_iso_mesh_face_tag, size_at(id))
OSTREL_TEST_BRIDGE(geometric_mesh_face_tag, sizemap_geometric_mesh_face_tag, angle_at(id))
OSTREL_TEST_BRIDGE(iso_3d, sizemap_iso_3d, size_at(where))
OSTREL_TEST_BRIDGE(number_of_vertices_cad_edge, sizemap_number_of_vertices_cad_edge,
                   vertex_count(id))
#undef OSTREL_TEST_BRIDGE

// A library size map answering through a function, for the table below.
template <class Base, class Fn>
struct answered : Base {
  explicit answered(Fn f) : fn(std::move(f)) {}
  Fn fn;
};
struct face_size final : answered<Ostrel::sizemap_iso_cad_face, std::function<double(int)>> {
  using answered::answered;
  double size_at(int face, const double*) const override { return fn(face); }
};
struct edge_size final : answered<Ostrel::sizemap_iso_cad_edge, std::function<double(int)>> {
  using answered::answered;
  double size_at(int edge, double) const override { return fn(edge); }
};
struct point_size final : answered<Ostrel::sizemap_iso_cad_point, std::function<double(int)>> {
  using answered::answered;
  double size_at(int point) const override { return fn(point); }
};
struct face_angle final : answered<Ostrel::sizemap_geometric_cad_face, std::function<double(int)>> {
  using answered::answered;
  double angle_at(int face, const double*) const override { return fn(face); }
};
struct edge_angle final : answered<Ostrel::sizemap_geometric_cad_edge, std::function<double(int)>> {
  using answered::answered;
  double angle_at(int edge, double) const override { return fn(edge); }
};
struct point_angle final
    : answered<Ostrel::sizemap_geometric_cad_point, std::function<double(int)>> {
  using answered::answered;
  double angle_at(int point) const override { return fn(point); }
};
struct tag_size final : answered<Ostrel::sizemap_iso_mesh_face_tag, std::function<double(int)>> {
  using answered::answered;
  double size_at(int tag) const override { return fn(tag); }
};
struct tag_angle final
    : answered<Ostrel::sizemap_geometric_mesh_face_tag, std::function<double(int)>> {
  using answered::answered;
  double angle_at(int tag) const override { return fn(tag); }
};
struct space_size final : answered<Ostrel::sizemap_iso_3d, std::function<double(const double*)>> {
  using answered::answered;
  double size_at(const double* xyz) const override { return fn(xyz); }
};
struct edge_count final
    : answered<Ostrel::sizemap_number_of_vertices_cad_edge, std::function<int(int)>> {
  using answered::answered;
  int vertex_count(int edge) const override { return fn(edge); }
};

// ---- Reading the result ---------------------------------------------------

struct surface {
  std::vector<point3> xyz;
  std::vector<std::array<int, 4>> triangles;  // a, b, c, tag
  std::vector<std::array<int, 3>> edges;      // a, b, tag
};

surface read(meshgems_mesh_t* mesh) {
  surface s;
  int nv = 0, nt = 0, ne = 0;
  meshgems_mesh_get_vertex_count(mesh, &nv);
  meshgems_mesh_get_triangle_count(mesh, &nt);
  meshgems_mesh_get_edge_count(mesh, &ne);
  s.xyz.resize(static_cast<std::size_t>(nv));
  for (int i = 1; i <= nv; ++i) meshgems_mesh_get_vertex_coordinates(mesh, i, s.xyz[i - 1].data());
  for (int t = 1; t <= nt; ++t) {
    int v[3] = {0, 0, 0}, tag = 0;
    meshgems_mesh_get_triangle_vertices(mesh, t, v);
    meshgems_mesh_get_triangle_tag(mesh, t, &tag);
    s.triangles.push_back({v[0], v[1], v[2], tag});
  }
  for (int e = 1; e <= ne; ++e) {
    int v[2] = {0, 0}, tag = 0;
    meshgems_mesh_get_edge_vertices(mesh, e, v);
    meshgems_mesh_get_edge_tag(mesh, e, &tag);
    s.edges.push_back({v[0], v[1], tag});
  }
  return s;
}

double distance(const point3& a, const point3& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// Each triangle side of the triangles that `take` accepts, as vertex pairs.
template <class Take>
std::vector<std::pair<int, int>> sides(const surface& s, Take take) {
  std::vector<std::pair<int, int>> out;
  for (const auto& t : s.triangles)
    if (take(t))
      for (int k = 0; k < 3; ++k) out.emplace_back(t[k], t[(k + 1) % 3]);
  return out;
}

double mean_length(const surface& s, const std::vector<std::pair<int, int>>& list) {
  double sum = 0;
  for (const auto& [a, b] : list) sum += distance(s.xyz[a - 1], s.xyz[b - 1]);
  return list.empty() ? 0 : sum / static_cast<double>(list.size());
}

double mean_side_on_tag(const surface& s, int tag) {
  return mean_length(s, sides(s, [tag](const auto& t) { return t[3] == tag; }));
}

std::vector<std::pair<int, int>> segments_of(const surface& s, int tag) {
  std::vector<std::pair<int, int>> out;
  for (const auto& e : s.edges)
    if (e[2] == tag) out.emplace_back(e[0], e[1]);
  return out;
}

// The angle in degrees between the directions from the z axis of two points
// of the unit cylinder: the turn of a circle's tangent between them.
double turn(const point3& a, const point3& b) {
  const double c = (a[0] * b[0] + a[1] * b[1]) / (std::hypot(a[0], a[1]) * std::hypot(b[0], b[1]));
  return std::acos(std::max(-1.0, std::min(1.0, c))) * 180 / pi;
}

double largest_turn(const surface& s, const std::vector<std::pair<int, int>>& list) {
  double most = 0;
  for (const auto& [a, b] : list) most = std::max(most, turn(s.xyz[a - 1], s.xyz[b - 1]));
  return most;
}

// The largest angle in degrees between a triangle with that tag and the
// unit cylinder's normal at the triangle's corners.
double largest_angle_to_cylinder(const surface& s, int tag) {
  double most = 0;
  for (const auto& t : s.triangles) {
    if (t[3] != tag) continue;
    const point3 &a = s.xyz[t[0] - 1], &b = s.xyz[t[1] - 1], &c = s.xyz[t[2] - 1];
    const point3 u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const point3 n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    for (const point3* p : {&a, &b, &c}) {
      const double cosine = std::fabs(n[0] * (*p)[0] + n[1] * (*p)[1]) /
                            (std::hypot(n[0], n[1], n[2]) * std::hypot((*p)[0], (*p)[1]));
      most = std::max(most, std::acos(std::min(1.0, cosine)) * 180 / pi);
    }
  }
  return most;
}

// Sides at the mesh vertex lying at p.
std::vector<std::pair<int, int>> sides_at(const surface& s, const point3& p) {
  return sides(s, [&](const auto& t) {
    return distance(s.xyz[t[0] - 1], p) < 1e-9 || distance(s.xyz[t[1] - 1], p) < 1e-9 ||
           distance(s.xyz[t[2] - 1], p) < 1e-9;
  });
}

// ---- The table --------------------------------------------------------------

enum class shape { cube, cylinder };

struct sizemap_case {
  const char* name;
  shape on;
  const char* size;  // the session's target size
  std::function<std::unique_ptr<Ostrel::sizemap>()> make;
  std::function<bridged(const Ostrel::sizemap&)> hand_over;
  std::function<double(const surface&)> measure;
  double asked;      // what the map asks, in the unit of the measure
  double low, high;  // the measure must lie in [low, high] * asked with the map
};

template <class Map>
std::function<bridged(const Ostrel::sizemap&)> handed() {
  return [](const Ostrel::sizemap& m) { return bridge(static_cast<const Map&>(m)); };
}

const point3 cube_corner{0, 0, 0};
const point3 cylinder_vertex{1, 0, 0};

std::vector<sizemap_case> cases() {
  return {
      {"iso_cad_face", shape::cube, "0.25",
       [] { return std::make_unique<face_size>([](int f) { return f == 2 ? 0.05 : 0.0; }); },
       handed<Ostrel::sizemap_iso_cad_face>(),
       [](const surface& s) { return mean_side_on_tag(s, 2); }, 0.05, 0.6, 1.4},
      {"iso_cad_edge", shape::cube, "0.25",
       [] { return std::make_unique<edge_size>([](int e) { return e == 1 ? 0.04 : 0.0; }); },
       handed<Ostrel::sizemap_iso_cad_edge>(),
       [](const surface& s) { return mean_length(s, segments_of(s, 1)); }, 0.04, 0.8, 1.25},
      {"iso_cad_point", shape::cube, "0.25",
       [] { return std::make_unique<point_size>([](int v) { return v == 1 ? 0.02 : 0.0; }); },
       handed<Ostrel::sizemap_iso_cad_point>(),
       [](const surface& s) { return mean_length(s, sides_at(s, cube_corner)); }, 0.02, 0.5, 1.6},
      {"geometric_cad_face", shape::cylinder, "0.5",
       [] { return std::make_unique<face_angle>([](int f) { return f == 1 ? 4.0 : 0.0; }); },
       handed<Ostrel::sizemap_geometric_cad_face>(),
       [](const surface& s) { return largest_angle_to_cylinder(s, 1); }, 4, 0.5, 1.5},
      {"geometric_cad_edge", shape::cylinder, "0.5",
       [] { return std::make_unique<edge_angle>([](int e) { return e == 1 ? 3.0 : 0.0; }); },
       handed<Ostrel::sizemap_geometric_cad_edge>(),
       [](const surface& s) { return largest_turn(s, segments_of(s, 1)); }, 3, 0.6, 1.2},
      {"geometric_cad_point", shape::cylinder, "0.5",
       [] { return std::make_unique<point_angle>([](int v) { return v == 1 ? 2.0 : 0.0; }); },
       handed<Ostrel::sizemap_geometric_cad_point>(),
       [](const surface& s) {
         std::vector<std::pair<int, int>> at;
         for (const auto& e : segments_of(s, 1))
           if (distance(s.xyz[e.first - 1], cylinder_vertex) < 1e-9 ||
               distance(s.xyz[e.second - 1], cylinder_vertex) < 1e-9)
             at.push_back(e);
         return largest_turn(s, at);
       },
       2, 0.5, 1.3},
      {"iso_mesh_face_tag", shape::cube, "0.25",
       [] { return std::make_unique<tag_size>([](int tag) { return tag == 3 ? 0.05 : 0.0; }); },
       handed<Ostrel::sizemap_iso_mesh_face_tag>(),
       [](const surface& s) { return mean_side_on_tag(s, 3); }, 0.05, 0.6, 1.4},
      {"geometric_mesh_face_tag", shape::cylinder, "0.5",
       [] { return std::make_unique<tag_angle>([](int tag) { return tag == 1 ? 4.0 : 0.0; }); },
       handed<Ostrel::sizemap_geometric_mesh_face_tag>(),
       [](const surface& s) { return largest_angle_to_cylinder(s, 1); }, 4, 0.5, 1.5},
      {"iso_3d", shape::cube, "0.25",
       [] {
         return std::make_unique<space_size>(
             [](const double* xyz) { return xyz[0] < 0.3 ? 0.05 : 0.0; });
       },
       handed<Ostrel::sizemap_iso_3d>(),
       [](const surface& s) {
         // The face x = 0 lies wholly where the map asks.
         return mean_length(s, sides(s, [&](const auto& t) {
                              return s.xyz[t[0] - 1][0] + s.xyz[t[1] - 1][0] + s.xyz[t[2] - 1][0] ==
                                     0;
                            }));
       },
       0.05, 0.6, 1.4},
      {"number_of_vertices_cad_edge", shape::cube, "0.25",
       [] { return std::make_unique<edge_count>([](int e) { return e == 1 ? 13 : 0; }); },
       handed<Ostrel::sizemap_number_of_vertices_cad_edge>(),
       [](const surface& s) { return static_cast<double>(segments_of(s, 1).size() + 1); }, 13, 1,
       1},
  };
}

struct run {
  capturing_context context;
  meshgems_cad_t* cad = meshgems_cad_new(context.get());
  analytic_cad shape{cad};
  meshgems_cadsurf_session_t* session = meshgems_cadsurf_session_new(context.get());

  surface mesh(const char* size) {
    EXPECT_EQ(meshgems_cadsurf_set_cad(session, cad), 0);
    EXPECT_EQ(meshgems_cadsurf_set_param(session, "size", size), 0);
    EXPECT_EQ(meshgems_cadsurf_compute_mesh(session), 0) << context.last_description();
    meshgems_mesh_t* result = nullptr;
    EXPECT_EQ(meshgems_cadsurf_get_mesh(session, &result), 0);
    surface s = result != nullptr ? read(result) : surface{};
    if (result != nullptr) meshgems_cadsurf_regain_mesh(session, result);
    return s;
  }
};

void build(run& r, shape on) {
  if (on == shape::cube)
    ostrel_test::build_unit_cube(r.shape);
  else
    ostrel_test::build_cylinder(r.shape);
}

TEST(cadsurf_sizemaps, every_library_size_map_shapes_the_mesh_where_it_asks) {
  for (const sizemap_case& c : cases()) {
    SCOPED_TRACE(c.name);
    run plain;
    build(plain, c.on);
    const double without = c.measure(plain.mesh(c.size));
    run mapped;
    build(mapped, c.on);
    const std::unique_ptr<Ostrel::sizemap> map = c.make();
    const bridged b = c.hand_over(*map);
    meshgems_sizemap_t* engine_map =
        meshgems_sizemap_new(mapped.session, b.type, b.value, const_cast<void*>(b.map));
    ASSERT_NE(engine_map, nullptr) << mapped.context.last_description();
    const double with = c.measure(mapped.mesh(c.size));
    EXPECT_GE(with, c.low * c.asked) << "without the map: " << without;
    EXPECT_LE(with, c.high * c.asked) << "without the map: " << without;
    // Without the map the mesh is plainly another.
    EXPECT_TRUE(without > 1.5 * c.high * c.asked || without < c.low * c.asked / 1.5)
        << "with " << with << ", without " << without;
  }
}

TEST(cadsurf_sizemaps, kinds_the_mesher_does_not_take_are_refused_with_the_reason) {
  const struct {
    meshgems_sizemap_type type;
    const char* reason;
  } refused[] = {
      {meshgems_sizemap_type_iso_mesh_vertex, "input mesh"},
      {meshgems_sizemap_type_aniso_mesh_vertex, "anisotropic"},
      {meshgems_sizemap_type_aniso_3d, "anisotropic"},
      {meshgems_sizemap_type_axisymmetric_along_cad_edge, "axisymmetric"},
      {meshgems_sizemap_type_boundary_layer_around_cad_edge, "boundary layers"},
      {static_cast<meshgems_sizemap_type>(0), "unknown size map type"},
  };
  run r;
  const auto any = [](int, const double*, double* value, void*) {
    *value = 1;
    return 0;
  };
  for (const auto& k : refused) {
    SCOPED_TRACE(k.reason);
    EXPECT_EQ(meshgems_sizemap_new(r.session, k.type, any, nullptr), nullptr);
    EXPECT_NE(r.context.last_description().find(k.reason), std::string::npos)
        << r.context.last_description();
  }
  EXPECT_EQ(meshgems_sizemap_new(r.session, meshgems_sizemap_type_iso_3d, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(meshgems_sizemap_new(nullptr, meshgems_sizemap_type_iso_3d, any, nullptr), nullptr);
  EXPECT_EQ(ostrel_engine_live_count("sizemap"), 0);
}

TEST(cadsurf_sizemaps, size_maps_belong_to_their_session) {
  const auto any = [](int, const double*, double* value, void*) {
    *value = 0.1;
    return 0;
  };
  {
    run r;
    meshgems_sizemap_t* first =
        meshgems_sizemap_new(r.session, meshgems_sizemap_type_iso_3d, any, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(meshgems_sizemap_new(r.session, meshgems_sizemap_type_iso_cad_face, any, nullptr),
              nullptr);
    EXPECT_EQ(ostrel_engine_live_count("sizemap"), 2);
    meshgems_sizemap_delete(first);
    meshgems_sizemap_delete(nullptr);
    EXPECT_EQ(ostrel_engine_live_count("sizemap"), 1);
    meshgems_cadsurf_session_delete(r.session);
    EXPECT_EQ(ostrel_engine_live_count("sizemap"), 0);
  }
  EXPECT_EQ(ostrel_engine_live_count("sizemap"), 0);
}

TEST(cadsurf_sizemaps, a_failing_or_negative_answer_fails_the_run_naming_the_map) {
  const struct {
    const char* name;
    meshgems_sizemap_value_t value;
    const char* said;
  } answers[] = {
      {"status", [](int, const double*, double*, void*) { return 7; }, "failed with status 7"},
      {"negative",
       [](int, const double*, double* v, void*) {
         *v = -1;
         return 0;
       },
       "neither a positive number nor 0"},
  };
  for (const auto& a : answers) {
    SCOPED_TRACE(a.name);
    run r;
    ostrel_test::build_unit_cube(r.shape);
    ASSERT_NE(meshgems_sizemap_new(r.session, meshgems_sizemap_type_iso_cad_face, a.value, nullptr),
              nullptr);
    ASSERT_EQ(meshgems_cadsurf_set_cad(r.session, r.cad), 0);
    EXPECT_LT(meshgems_cadsurf_compute_mesh(r.session), 0);
    EXPECT_NE(r.context.last_description().find("size map 1 (iso_cad_face) on face"),
              std::string::npos)
        << r.context.last_description();
    EXPECT_NE(r.context.last_description().find(a.said), std::string::npos);
  }
}

}  // namespace
