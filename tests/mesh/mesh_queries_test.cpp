/*
 * Compares the mesh queries with direct engine calls on a mesh that holds one element of each
 * kind. The setup fills that mesh through the engine's own setters, so the library's setters play
 * no part in the result. A table pairs the checked queries with their engine functions, and two
 * tests walk it: one with a valid index, expecting equal values, and one with rejected indices,
 * expecting an exception. Counts have a table of their own, because they are reported to the
 * observer and give 0 on failure where other queries raise. The subdomain description is tested
 * apart, as it does neither.
 */
#include "ostrel/mesh.h"
#include "support/library_fixtures.h"
#include "support/library_observer.h"

#include <meshgems/engine_control.h>
#include <meshgems/mesh.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace ostrel_test::library;

using values = std::vector<double>;

// Fills an engine mesh, through the engine's own setters, with one element
// of every kind on the unit cube's corners and every property the queries
// read. Returns the first failing setter's name, or "" when all succeeded.
std::string populate_every_kind(meshgems_mesh_t* m) {
  // Only the first failure is kept. Later setters still run, and those that depend on the failed
  // one may fail too, but the name returned points at the first cause.
  std::string failed;
  const auto check = [&failed](int status, const char* what) {
    if (status < 0 && failed.empty()) failed = what;
  };
  // The bottom face comes first, going round, then the top face in the same order. Vertex i is
  // corners[i - 1], so vertex 7 is (1, 1, 1).
  static const double corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                       {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  const double up[3] = {0, 0, 1};
  const double along[3] = {1, 0, 0};
  // The count has to be set first; the engine refuses an index beyond it.
  check(meshgems_mesh_set_vertex_count(m, 8), "vertex count");
  // The values vary with the index so that a mix-up between vertices can show. Vertex 8 gets tag
  // 108, periodic id 2 and required property 0; vertex 7 gets 107, 1 and 1.
  for (int i = 1; i <= 8; ++i) {
    const int tag = 100 + i;
    check(meshgems_mesh_set_vertex_coordinates(m, i, corners[i - 1]), "coordinates");
    check(meshgems_mesh_set_vertex_normal_coordinates(m, i, up), "vertex normal");
    check(meshgems_mesh_set_vertex_tag(m, i, &tag), "vertex tag");
    check(meshgems_mesh_set_vertex_periodic_id(m, i, i % 3), "vertex periodic id");
    check(meshgems_mesh_set_vertex_required_property(m, i, i % 2), "vertex required");
    check(meshgems_mesh_set_vertex_required_status(m, i, 1), "vertex required status");
    check(meshgems_mesh_set_vertex_corner_property(m, i, 1), "vertex corner");
  }

  const int edge[2] = {1, 2};
  const int edge_extra[1] = {6};
  // A different tag for each kind, so that a query wired to the wrong kind returns a wrong number.
  // The hexahedron, for example, uses tags[4] and gets 15.
  const int tags[7] = {11, 12, 13, 14, 15, 16, 17};
  check(meshgems_mesh_set_edge_count(m, 1), "edge count");
  check(meshgems_mesh_set_edge_vertices(m, 1, edge), "edge vertices");
  check(meshgems_mesh_set_edge_tag(m, 1, &tags[0]), "edge tag");
  check(meshgems_mesh_set_edge_periodic_id(m, 1, 4), "edge periodic id");
  check(meshgems_mesh_set_edge_required_property(m, 1, 1), "edge required");
  check(meshgems_mesh_set_edge_required_status(m, 1, 1), "edge required status");
  check(meshgems_mesh_set_edge_ridge_property(m, 1, 1), "edge ridge");
  // The 2 selects the second vertex of the edge, the one the table's tangent query asks about. The
  // normals of triangles and quadrangles are set at the same place.
  check(meshgems_mesh_set_edge_vertex_tangent_coordinates(m, 1, 2, along), "edge tangent");
  // The arguments are the edge, the number of extra vertices and their indices. That number
  // differs between kinds, 1 here and 3 for the triangle, so the queries have to report the true
  // one.
  check(meshgems_mesh_set_edge_extra_vertices(m, 1, 1, edge_extra), "edge extra");

  const int triangle[3] = {1, 2, 3};
  const int triangle_extra[3] = {6, 7, 8};
  check(meshgems_mesh_set_triangle_count(m, 1), "triangle count");
  check(meshgems_mesh_set_triangle_vertices(m, 1, triangle), "triangle vertices");
  check(meshgems_mesh_set_triangle_tag(m, 1, &tags[1]), "triangle tag");
  check(meshgems_mesh_set_triangle_periodic_id(m, 1, 5), "triangle periodic id");
  check(meshgems_mesh_set_triangle_required_property(m, 1, 1), "triangle required");
  check(meshgems_mesh_set_triangle_required_status(m, 1, 1), "triangle required status");
  check(meshgems_mesh_set_triangle_vertex_normal_coordinates(m, 1, 2, up), "triangle normal");
  check(meshgems_mesh_set_triangle_extra_vertices(m, 1, 3, triangle_extra), "triangle extra");

  const int quadrangle[4] = {1, 2, 3, 4};
  const int quadrangle_extra[2] = {5, 6};
  check(meshgems_mesh_set_quadrangle_count(m, 1), "quadrangle count");
  check(meshgems_mesh_set_quadrangle_vertices(m, 1, quadrangle), "quadrangle vertices");
  check(meshgems_mesh_set_quadrangle_tag(m, 1, &tags[2]), "quadrangle tag");
  check(meshgems_mesh_set_quadrangle_periodic_id(m, 1, 6), "quadrangle periodic id");
  check(meshgems_mesh_set_quadrangle_required_property(m, 1, 1), "quadrangle required");
  check(meshgems_mesh_set_quadrangle_required_status(m, 1, 1), "quadrangle required status");
  check(meshgems_mesh_set_quadrangle_vertex_normal_coordinates(m, 1, 2, up), "quadrangle normal");
  check(meshgems_mesh_set_quadrangle_extra_vertices(m, 1, 2, quadrangle_extra), "quadrangle extra");

  // The solids overlap: the hexahedron fills the whole cube and the others lie inside it. The
  // queries look at one element at a time, so the mesh need not be a valid partition of space.
  const int tetrahedron[4] = {1, 2, 4, 5};
  const int hexahedron[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const int pyramid[5] = {1, 2, 3, 4, 7};
  const int prism[6] = {1, 2, 4, 5, 6, 8};
  // Shared by the four solids. The tetrahedron and the pyramid take only the first index, 7; the
  // hexahedron and the prism take both.
  const int volume_extra[2] = {7, 8};
  check(meshgems_mesh_set_tetrahedron_count(m, 1), "tetrahedron count");
  check(meshgems_mesh_set_tetrahedron_vertices(m, 1, tetrahedron), "tetrahedron vertices");
  check(meshgems_mesh_set_tetrahedron_tag(m, 1, &tags[3]), "tetrahedron tag");
  check(meshgems_mesh_set_tetrahedron_required_property(m, 1, 1), "tetrahedron required");
  check(meshgems_mesh_set_tetrahedron_extra_vertices(m, 1, 1, volume_extra), "tetrahedron extra");
  check(meshgems_mesh_set_hexahedron_count(m, 1), "hexahedron count");
  check(meshgems_mesh_set_hexahedron_vertices(m, 1, hexahedron), "hexahedron vertices");
  check(meshgems_mesh_set_hexahedron_tag(m, 1, &tags[4]), "hexahedron tag");
  check(meshgems_mesh_set_hexahedron_required_property(m, 1, 1), "hexahedron required");
  check(meshgems_mesh_set_hexahedron_required_status(m, 1, 1), "hexahedron required status");
  check(meshgems_mesh_set_hexahedron_extra_vertices(m, 1, 2, volume_extra), "hexahedron extra");
  check(meshgems_mesh_set_pyramid_count(m, 1), "pyramid count");
  check(meshgems_mesh_set_pyramid_vertices(m, 1, pyramid), "pyramid vertices");
  check(meshgems_mesh_set_pyramid_tag(m, 1, &tags[5]), "pyramid tag");
  check(meshgems_mesh_set_pyramid_required_property(m, 1, 1), "pyramid required");
  check(meshgems_mesh_set_pyramid_required_status(m, 1, 1), "pyramid required status");
  check(meshgems_mesh_set_pyramid_extra_vertices(m, 1, 1, volume_extra), "pyramid extra");
  check(meshgems_mesh_set_prism_count(m, 1), "prism count");
  check(meshgems_mesh_set_prism_vertices(m, 1, prism), "prism vertices");
  check(meshgems_mesh_set_prism_tag(m, 1, &tags[6]), "prism tag");
  check(meshgems_mesh_set_prism_required_property(m, 1, 1), "prism required");
  check(meshgems_mesh_set_prism_required_status(m, 1, 1), "prism required status");
  check(meshgems_mesh_set_prism_extra_vertices(m, 1, 2, volume_extra), "prism extra");

  check(meshgems_mesh_set_subdomain_count(m, 1), "subdomain count");
  // The four values after the index, 12, -1, 1 and 3, are what the subdomain test expects back in
  // the same order.
  check(meshgems_mesh_set_subdomain_description(m, 1, 12, -1, 1, 3), "subdomain description");
  const int composite[2] = {11, 12};
  // Tag 50 is defined as the combination of the two tags 11 and 12, which the composite test reads
  // back.
  check(meshgems_mesh_set_composite_tag_definition(m, 50, 2, composite), "composite tag");
  return failed;
}

// One query, seen through the library and directly through the engine; both
// produce their outputs as doubles. The engine side returns its status.
struct query_case {
  // Shown in the trace, so that a failure inside the loop tells which query it came from.
  const char* name;
  // Returns the outputs by value and lets a refusal come out as an exception.
  values (*library)(Ostrel::mesh& m, int i);
  // Returns the raw status, negative on refusal, so a test can first establish what the engine
  // does and then hold the library to it.
  int (*engine)(meshgems_mesh_t* m, int i, values& out);
};

// Storage bigger than any element needs, filled with a marker so that a
// missing write shows.
constexpr int storage = 32;
// Exactly representable as int and as double, so the same marker serves arrays of both types and
// survives the conversion.
constexpr double unwritten = -12345;

// Widening an int to double is exact, so the results can be compared for equality. Only the first
// n entries are taken, which leaves the spare storage out of the comparison.
template <class T>
values as_values(const T* data, int n) {
  values out;
  for (int k = 0; k < n; ++k) out.push_back(static_cast<double>(data[k]));
  return out;
}

// The one name q gives three things: the label, the library method and, with the meshgems_mesh_
// prefix, the engine function. INT_QUERY(get_edge_tag) thus calls m.get_edge_tag(i) on one side
// and meshgems_mesh_get_edge_tag(e, i, &v) on the other. The lambdas capture nothing, which is
// what lets them convert to the plain function pointers of query_case.
#define INT_QUERY(q)                                                                 \
  query_case {                                                                       \
#q, [](Ostrel::mesh& m, int i) { return values{static_cast<double>(m.q(i))}; },    \
        [](meshgems_mesh_t* e, int i, values& out) {                                   \
          int v = 0;                                                                   \
          const int status = meshgems_mesh_##q(e, i, &v);                              \
          out = values{static_cast<double>(v)};                                        \
          return status;                                                               \
        } \
  }
// Same pairing for queries that yield a double. No conversion takes place, so the later comparison
// asks for exactly equal numbers, without a tolerance.
#define REAL_QUERY(q)                                                                \
  query_case {                                                                       \
#q, [](Ostrel::mesh& m, int i) { return values{m.q(i)}; },                         \
        [](meshgems_mesh_t* e, int i, values& out) {                                   \
          double v = 0;                                                                \
          const int status = meshgems_mesh_##q(e, i, &v);                              \
          out = values{v};                                                             \
          return status;                                                               \
        } \
  }
// T is the element type and n the number of entries the query should fill. Both sides start from
// the same marked buffer, so an entry that only one of them writes makes the results differ. For
// get_hexahedron_vertices, 8 of the 32 entries are compared.
#define ARRAY_QUERY(q, T, n)                                                         \
  query_case {                                                                       \
#q,                                                                                \
        [](Ostrel::mesh& m, int i) {                                                   \
          T v[storage];                                                                \
          for (auto& x : v) x = static_cast<T>(unwritten);                             \
          m.q(i, v);                                                                   \
          return as_values(v, n);                                                      \
        },                                                                             \
        [](meshgems_mesh_t* e, int i, values& out) {                                   \
          T v[storage];                                                                \
          for (auto& x : v) x = static_cast<T>(unwritten);                             \
          const int status = meshgems_mesh_##q(e, i, v);                               \
          out = as_values(v, n);                                                       \
          return status;                                                               \
        } \
  }
// Normals and tangents at the second vertex of the element.
#define AT_VERTEX_QUERY(q)                                                           \
  query_case {                                                                       \
#q,                                                                                \
        [](Ostrel::mesh& m, int i) {                                                   \
          double v[3] = {unwritten, unwritten, unwritten};                             \
          m.q(i, 2, v);                                                                \
          return as_values(v, 3);                                                      \
        },                                                                             \
        [](meshgems_mesh_t* e, int i, values& out) {                                   \
          double v[3] = {unwritten, unwritten, unwritten};                             \
          const int status = meshgems_mesh_##q(e, i, 2, v);                            \
          out = as_values(v, 3);                                                       \
          return status;                                                               \
        } \
  }
// Extra vertices: the count first, then the indices.
#define EXTRA_QUERY(q, call)                                                         \
  query_case {                                                                       \
#q,                                                                                \
        [](Ostrel::mesh& m, int i) {                                                   \
          int n = 0;                                                                   \
          int v[storage] = {};                                                         \
          m.call;                                                                      \
          values out{static_cast<double>(n)};                                          \
          for (int k = 0; k < n && k < storage; ++k) out.push_back(v[k]);              \
          return out;                                                                  \
        },                                                                             \
        [](meshgems_mesh_t* e, int i, values& out) {                                   \
          int n = 0;                                                                   \
          int v[storage] = {};                                                         \
          const int status = meshgems_mesh_##q(e, i, &n, v);                           \
          out = values{static_cast<double>(n)};                                        \
          for (int k = 0; k < n && k < storage; ++k) out.push_back(v[k]);              \
          return status;                                                               \
        } \
  }

// A query added here is covered by both table tests, but populate_every_kind must first set the
// property it reads on element 1. The extra vertex entries spell out the library call because the
// signatures differ: the triangle query takes the count by pointer, the others by reference. The
// names i, n and v in that text are the locals of the macro's lambda.
const query_case checked_queries[] = {
    ARRAY_QUERY(get_vertex_coordinates, double, 3),
    ARRAY_QUERY(get_vertex_normal_coordinates, double, 3),
    INT_QUERY(get_vertex_tag),
    INT_QUERY(get_vertex_periodic_id),
    INT_QUERY(get_vertex_required_property),
    INT_QUERY(get_vertex_corner_property),
    INT_QUERY(get_vertex_required_status),

    ARRAY_QUERY(get_edge_vertices, int, 2),
    INT_QUERY(get_edge_tag),
    AT_VERTEX_QUERY(get_edge_vertex_tangent_coordinates),
    INT_QUERY(get_edge_periodic_id),
    INT_QUERY(get_edge_required_property),
    INT_QUERY(get_edge_ridge_property),
    EXTRA_QUERY(get_edge_extra_vertices, get_edge_extra_vertices(i, n, v)),
    INT_QUERY(get_edge_required_status),

    ARRAY_QUERY(get_triangle_vertices, int, 3),
    INT_QUERY(get_triangle_tag),
    AT_VERTEX_QUERY(get_triangle_vertex_normal_coordinates),
    INT_QUERY(get_triangle_periodic_id),
    INT_QUERY(get_triangle_required_property),
    EXTRA_QUERY(get_triangle_extra_vertices, get_triangle_extra_vertices(i, &n, v)),
    INT_QUERY(get_triangle_required_status),
    REAL_QUERY(get_triangle_aspect_ratio),
    REAL_QUERY(get_triangle_inverse_aspect_ratio),

    ARRAY_QUERY(get_quadrangle_vertices, int, 4),
    INT_QUERY(get_quadrangle_tag),
    AT_VERTEX_QUERY(get_quadrangle_vertex_normal_coordinates),
    INT_QUERY(get_quadrangle_periodic_id),
    INT_QUERY(get_quadrangle_required_property),
    EXTRA_QUERY(get_quadrangle_extra_vertices, get_quadrangle_extra_vertices(i, n, v)),
    INT_QUERY(get_quadrangle_required_status),
    REAL_QUERY(get_quadrangle_aspect_ratio),
    REAL_QUERY(get_quadrangle_inverse_aspect_ratio),

    ARRAY_QUERY(get_tetrahedron_vertices, int, 4),
    INT_QUERY(get_tetrahedron_tag),
    INT_QUERY(get_tetrahedron_required_property),
    EXTRA_QUERY(get_tetrahedron_extra_vertices, get_tetrahedron_extra_vertices(i, n, v)),
    REAL_QUERY(get_tetrahedron_aspect_ratio),
    REAL_QUERY(get_tetrahedron_inverse_aspect_ratio),
    REAL_QUERY(get_tetrahedron_shape_factor),

    ARRAY_QUERY(get_hexahedron_vertices, int, 8),
    INT_QUERY(get_hexahedron_tag),
    INT_QUERY(get_hexahedron_required_property),
    EXTRA_QUERY(get_hexahedron_extra_vertices, get_hexahedron_extra_vertices(i, n, v)),
    INT_QUERY(get_hexahedron_required_status),
    REAL_QUERY(get_hexahedron_aspect_ratio),
    REAL_QUERY(get_hexahedron_inverse_aspect_ratio),
    REAL_QUERY(get_hexahedron_shape_factor),

    ARRAY_QUERY(get_pyramid_vertices, int, 5),
    INT_QUERY(get_pyramid_tag),
    INT_QUERY(get_pyramid_required_property),
    EXTRA_QUERY(get_pyramid_extra_vertices, get_pyramid_extra_vertices(i, n, v)),
    INT_QUERY(get_pyramid_required_status),
    REAL_QUERY(get_pyramid_shape_factor),

    ARRAY_QUERY(get_prism_vertices, int, 6),
    INT_QUERY(get_prism_tag),
    INT_QUERY(get_prism_required_property),
    EXTRA_QUERY(get_prism_extra_vertices, get_prism_extra_vertices(i, n, v)),
    INT_QUERY(get_prism_required_status),
    REAL_QUERY(get_prism_shape_factor),
};

class mesh_queries : public engine_test {
 protected:
  // The mesh is made here and not in a member initializer so that a fatal assertion can keep the
  // test body from running on a half-filled mesh. Comparing with an empty string puts the name of
  // the failing setter into the failure message.
  void SetUp() override {
    mesh_ = Ostrel::mesh::create_empty_mesh();
    ASSERT_NE(mesh_->get_mg_ptr(), nullptr);
    ASSERT_EQ(populate_every_kind(mesh_->get_mg_ptr()), "");
  }
  void TearDown() override {
    // Released ahead of the base TearDown, which looks for engine objects left over.
    mesh_.reset();
    engine_test::TearDown();
  }
  mesh_handle mesh_;
};

TEST_F(mesh_queries, every_checked_query_returns_what_the_engine_gives) {
  notification_recorder recorder;
  observer_scope installed(&recorder);
  for (const auto& q : checked_queries) {
    SCOPED_TRACE(q.name);
    values expected;
    // The engine is asked first and must accept the index, otherwise there would be nothing valid
    // to compare with. Index 1 exists for all the kinds in the table.
    ASSERT_GE(q.engine(mesh_->get_mg_ptr(), 1, expected), 0);
    EXPECT_EQ(q.library(*mesh_, 1), expected);
  }
  EXPECT_TRUE(recorder.notifications().empty());  // only counts are reported
}

TEST_F(mesh_queries, every_checked_query_throws_error_0_on_a_rejected_index) {
  // The hook only records here and returns, so the exception seen by the test is the library's
  // own.
  client_hooks hooks;
  hooks.record_throws();
  for (const auto& q : checked_queries) {
    SCOPED_TRACE(q.name);
    // Indices start at 1, so 0 and -1 lie below the range, and 9 lies past the eight vertices as
    // well as past the single element of the other kinds.
    for (const int i : {0, -1, 9}) {  // 8 vertices and one element of each other kind
      values ignored;
      // Confirms that the engine itself rejects the index, so the exception that follows can be
      // put down to its status.
      ASSERT_LT(q.engine(mesh_->get_mg_ptr(), i, ignored), 0) << "index " << i;
      EXPECT_EQ(logic_error_text([&] { q.library(*mesh_, i); }), "Error 0");
    }
  }
  // The hook saw every failure as the generic reason with an empty text.
  ASSERT_EQ(client_hooks::throw_calls.size(), 3 * std::size(checked_queries));
  for (const auto& call : client_hooks::throw_calls) {
    // The hook gets reason 0 with an empty text, while the exception carries the text "Error 0".
    EXPECT_EQ(call, (std::pair<int, std::string>{0, ""}));
  }
}

TEST_F(mesh_queries, sample_values_pass_through_unchanged) {
  double xyz[3] = {};
  mesh_->get_vertex_coordinates(7, xyz);
  // Unlike the table tests, this one compares with literal numbers, so an error shared by both
  // sides of a table entry would show. Vertex 7 is the corner opposite the origin.
  EXPECT_EQ(as_values(xyz, 3), (values{1, 1, 1}));
  EXPECT_EQ(mesh_->get_vertex_tag(8), 108);
  EXPECT_EQ(mesh_->get_hexahedron_tag(1), 15);
  int v[8] = {};
  // The prism fills six of the eight entries; the buffer is sized for the hexahedron.
  mesh_->get_prism_vertices(1, v);
  EXPECT_EQ(as_values(v, 6), (values{1, 2, 4, 5, 6, 8}));
  int n = 0;
  mesh_->get_hexahedron_extra_vertices(1, n, v);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(v[0], 7);
  EXPECT_EQ(v[1], 8);
  // The same buffer is reused, now for three indices, and the count is passed by pointer where the
  // hexahedron query took a reference.
  mesh_->get_triangle_extra_vertices(1, &n, v);
  EXPECT_EQ(n, 3);
  double direct = 0;
  ASSERT_GE(meshgems_mesh_get_tetrahedron_aspect_ratio(mesh_->get_mg_ptr(), 1, &direct), 0);
  EXPECT_EQ(mesh_->get_tetrahedron_aspect_ratio(1), direct);  // bit for bit
  EXPECT_GT(direct, 0.0);
}

struct count_case {
  const char* name;
  // A pointer to a const member without an index, unlike the queries in the other table.
  int (Ostrel::mesh::*query)() const;
  int (*engine)(meshgems_mesh_t*, int*);
  // The name under which a fault is injected. It has to name the same function as the engine
  // field, or the forced failure would hit another call and the query would return its normal
  // count.
  const char* engine_name;
};

// The order is tied to expected_counts in the test below, which is matched by position. A kind
// inserted here needs its count at the same place there.
const count_case count_queries[] = {
    {"vertex", &Ostrel::mesh::get_vertex_count, meshgems_mesh_get_vertex_count,
     "meshgems_mesh_get_vertex_count"},
    {"edge", &Ostrel::mesh::get_edge_count, meshgems_mesh_get_edge_count,
     "meshgems_mesh_get_edge_count"},
    {"triangle", &Ostrel::mesh::get_triangle_count, meshgems_mesh_get_triangle_count,
     "meshgems_mesh_get_triangle_count"},
    {"quadrangle", &Ostrel::mesh::get_quadrangle_count, meshgems_mesh_get_quadrangle_count,
     "meshgems_mesh_get_quadrangle_count"},
    {"tetrahedron", &Ostrel::mesh::get_tetrahedron_count, meshgems_mesh_get_tetrahedron_count,
     "meshgems_mesh_get_tetrahedron_count"},
    {"hexahedron", &Ostrel::mesh::get_hexahedron_count, meshgems_mesh_get_hexahedron_count,
     "meshgems_mesh_get_hexahedron_count"},
    {"pyramid", &Ostrel::mesh::get_pyramid_count, meshgems_mesh_get_pyramid_count,
     "meshgems_mesh_get_pyramid_count"},
    {"prism", &Ostrel::mesh::get_prism_count, meshgems_mesh_get_prism_count,
     "meshgems_mesh_get_prism_count"},
    {"subdomain", &Ostrel::mesh::get_subdomain_count, meshgems_mesh_get_subdomain_count,
     "meshgems_mesh_get_subdomain_count"},
};

TEST_F(mesh_queries, counts_report_to_the_observer_and_never_throw) {
  // Eight vertices, then one for each of the eight other entries, the subdomain included.
  const int expected_counts[] = {8, 1, 1, 1, 1, 1, 1, 1, 1};
  notification_recorder recorder;
  observer_scope installed(&recorder);
  client_hooks hooks;
  // Set to throw when called, so a count that went through the throw hook would break the test at
  // once as well as leave a record.
  hooks.record_throws(/*then_throw=*/true);
  for (std::size_t k = 0; k < std::size(count_queries); ++k) {
    const count_case& c = count_queries[k];
    SCOPED_TRACE(c.name);
    // Each kind is judged on its own two notices, so those of the previous kind are removed.
    recorder.clear();
    // The outer parentheses are needed because a call binds tighter than the .* operator.
    EXPECT_EQ(((*mesh_).*c.query)(), expected_counts[k]);
    {
      // Limited to this block, so that the next kind starts with a working engine.
      injected_failure fault(c.engine_name);
      EXPECT_EQ(((*mesh_).*c.query)(), 0);  // a failed count reads as 0
    }
    ASSERT_EQ(recorder.notifications().size(), 2u);
    // Notice 0 comes from the normal query and notice 1 from the failed one. For vertices the
    // values are 8 and then 0: a failed count is reported too, with the 0 that the caller gets.
    for (std::size_t r = 0; r < 2; ++r) {
      const notification& n = recorder.notifications()[r];
      EXPECT_EQ(n.kind, notice::count_query);
      EXPECT_EQ(n.function, function_address(c.engine));
      EXPECT_EQ(n.arguments, std::vector<void*>{mesh_->get_mg_ptr()});
      EXPECT_EQ(n.values, std::vector<int>{r == 0 ? expected_counts[k] : 0});
    }
  }
  // Nine forced failures have passed by now and none of them reached the hook.
  EXPECT_TRUE(client_hooks::throw_calls.empty());
}

TEST_F(mesh_queries, empty_mesh_counts_are_zero) {
  // A mesh separate from the filled one of the fixture. It is created before the observer is
  // installed, so the single notice belongs to the count query.
  mesh_handle empty = Ostrel::mesh::create_empty_mesh();
  notification_recorder recorder;
  observer_scope installed(&recorder);
  EXPECT_EQ(empty->get_vertex_count(), 0);
  ASSERT_EQ(recorder.notifications().size(), 1u);
  EXPECT_EQ(recorder.notifications()[0].values, std::vector<int>{0});
  EXPECT_EQ(recorder.notifications()[0].function, function_address(meshgems_mesh_get_vertex_count));
  EXPECT_EQ(recorder.notifications()[0].arguments, std::vector<void*>{empty->get_mg_ptr()});
}

// A rejected index neither throws nor reaches the throw hook, and leaves the
// four outputs exactly as the engine leaves them.
TEST_F(mesh_queries, subdomain_description_is_unchecked) {
  int a = 0, b = 0, c = 0, d = 0;
  mesh_->get_subdomain_description(1, a, b, c, d);
  EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{12, -1, 1, 3}));

  // Subdomain 5 does not exist; the mesh has one. The presets differ from each other, so outputs
  // written in the wrong order would show.
  int engine[4] = {77, 78, 79, 80};
  ASSERT_LT(meshgems_mesh_get_subdomain_description(mesh_->get_mg_ptr(), 5, &engine[0], &engine[1],
                                                    &engine[2], &engine[3]),
            0);
  client_hooks hooks;
  hooks.record_throws();
  // The same starting values as in the direct call. The comparison then holds whether the engine
  // leaves the outputs alone or overwrites them.
  a = 77, b = 78, c = 79, d = 80;
  // The helper gives back this text when the call ends without an exception.
  EXPECT_EQ(logic_error_text([&] { mesh_->get_subdomain_description(5, a, b, c, d); }),
            "(no throw)");
  EXPECT_TRUE(client_hooks::throw_calls.empty());
  EXPECT_EQ((std::vector<int>{a, b, c, d}),
            (std::vector<int>{engine[0], engine[1], engine[2], engine[3]}));
}

TEST_F(mesh_queries, composite_tag_definition_passes_through_and_raises_failures) {
  int n = 0;
  int tags[8] = {};
  mesh_->get_composite_tag_definition(50, n, tags);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(tags[0], 11);
  EXPECT_EQ(tags[1], 12);
  // Installed only after the good read, so the identical call with tag 50 now fails because of the
  // fault alone.
  injected_failure fault("meshgems_mesh_get_composite_tag_definition");
  EXPECT_EQ(logic_error_text([&] { mesh_->get_composite_tag_definition(50, n, tags); }), "Error 0");
}

TEST_F(mesh_queries, a_null_engine_mesh_is_passed_to_the_engine) {
  // The fixture's mesh was made in SetUp, so this fault affects only the mesh created next. Its
  // handle is valid but the engine mesh inside is null.
  injected_failure fault("meshgems_mesh_new_in_memory");
  mesh_handle null_mesh = Ostrel::mesh::create_empty_mesh();
  ASSERT_EQ(null_mesh->get_mg_ptr(), nullptr);
  EXPECT_EQ(null_mesh->get_triangle_count(), 0);
  // The null goes through to the engine, which answers with a failing status, and the library
  // raises that as it does for a bad index. The count above turned the same refusal into 0.
  EXPECT_EQ(logic_error_text([&] { null_mesh->get_triangle_tag(1); }), "Error 0");
  // Left uninitialized because the call is refused and the array is not read afterwards.
  double xyz[3];
  EXPECT_EQ(logic_error_text([&] { null_mesh->get_vertex_coordinates(1, xyz); }), "Error 0");
}

}  // namespace
