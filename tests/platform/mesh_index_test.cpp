// Index checks of the mesh functions, for every kind of entity.
#include <meshgems/engine_control.h>
#include <meshgems/meshgems.h>

#include <gtest/gtest.h>

#include <string>

#include "support/core_engine_fixture.h"

namespace {

using ostrel_test::capturing_context;

// The status expected whenever an index or a position falls outside its range. The tests compare
// it with return values and, in the query loop, with the code the context captured.
constexpr int bad_index = -1003;

using count_setter = int (*)(meshgems_mesh_t*, int);
using int_getter = int (*)(meshgems_mesh_t*, int, int*);

// One row of the table below: the words the expected messages are built from, and the two
// functions to call. The plural is stored because forms such as "vertices" and "tetrahedra" cannot
// be made by adding an s.
struct int_query {
  const char* function;
  const char* kind;
  const char* kinds;
  count_setter set_count;
  int_getter get;
};

// Builds a row from the bare words, so the text and the function pointers cannot drift apart.
// QUERY(edge, "edges", tag) yields "meshgems_mesh_get_edge_tag", "edge", "edges",
// &meshgems_mesh_set_edge_count and &meshgems_mesh_get_edge_tag. A misspelt word fails to compile.
#define QUERY(kind, kinds, query)                                                           \
  int_query {                                                                               \
    "meshgems_mesh_get_" #kind "_" #query, #kind, kinds, &meshgems_mesh_set_##kind##_count, \
        &meshgems_mesh_get_##kind##_##query                                                 \
  }

// A getter fits here only if it takes a mesh, an index and one int output, since the row type
// fixes that signature.
const int_query int_queries[] = {
    QUERY(vertex, "vertices", tag),
    QUERY(vertex, "vertices", required_property),
    QUERY(vertex, "vertices", required_status),
    QUERY(vertex, "vertices", periodic_id),
    QUERY(vertex, "vertices", corner_property),
    QUERY(edge, "edges", tag),
    QUERY(edge, "edges", required_property),
    QUERY(edge, "edges", required_status),
    QUERY(edge, "edges", periodic_id),
    QUERY(edge, "edges", ridge_property),
    QUERY(triangle, "triangles", tag),
    QUERY(triangle, "triangles", required_property),
    QUERY(triangle, "triangles", required_status),
    QUERY(triangle, "triangles", periodic_id),
    QUERY(quadrangle, "quadrangles", tag),
    QUERY(quadrangle, "quadrangles", required_property),
    QUERY(quadrangle, "quadrangles", required_status),
    QUERY(quadrangle, "quadrangles", periodic_id),
    QUERY(tetrahedron, "tetrahedra", tag),
    QUERY(tetrahedron, "tetrahedra", required_property),
    QUERY(hexahedron, "hexahedra", tag),
    QUERY(hexahedron, "hexahedra", required_property),
    QUERY(hexahedron, "hexahedra", required_status),
    QUERY(pyramid, "pyramids", tag),
    QUERY(pyramid, "pyramids", required_property),
    QUERY(pyramid, "pyramids", required_status),
    QUERY(prism, "prisms", tag),
    QUERY(prism, "prisms", required_property),
    QUERY(prism, "prisms", required_status),
};

#undef QUERY

// Each row gets its own context and mesh, so every getter is tried first on a count of zero and
// then on a count of four.
TEST(mesh_index_checks, every_int_query_accepts_exactly_one_to_count) {
  for (const int_query& q : int_queries) {
    SCOPED_TRACE(q.function);
    capturing_context context;
    meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context.get());
    // The value -7 marks an output that was not written: it must survive the refused call.
    int value = -7;
    // With a count of zero there is no range to print, so the message takes its other form, for
    // example "edge 1 is out of range: the mesh has no edges".
    EXPECT_EQ(q.get(mesh, 1, &value), bad_index);
    EXPECT_EQ(context.last_description(), std::string(q.function) + ": " + q.kind +
                                              " 1 is out of range: the mesh has no " + q.kinds);
    EXPECT_EQ(value, -7);
    ASSERT_EQ(q.set_count(mesh, 4), 0);
    // Zero and 5 are the nearest misses around 1..4, and the int limits catch index arithmetic
    // that wraps. The lowest int is written as a subtraction because 2147483648 does not fit an
    // int, and the mixed types would stop the list from compiling.
    for (const int bad : {0, -1, 5, -2147483647 - 1, 2147483647}) {
      SCOPED_TRACE(bad);
      context.clear();
      EXPECT_EQ(q.get(mesh, bad, &value), bad_index);
      EXPECT_EQ(context.last_description(), std::string(q.function) + ": " + q.kind + " " +
                                                std::to_string(bad) + " is out of range 1..4");
      EXPECT_EQ(context.last_code(), bad_index);
    }
    // The refused calls above left messages behind; the emptiness check after the loop needs a
    // clean start.
    context.clear();
    for (int good = 1; good <= 4; ++good) {
      // Reset on each pass, so the zero checked below must have been written by this call.
      value = -7;
      EXPECT_EQ(q.get(mesh, good, &value), 0);
      EXPECT_EQ(value, 0);  // never set
    }
    EXPECT_TRUE(context.messages().empty());  // success posts nothing
    // A null output only has to fail, with no particular code. It comes after the check for an
    // empty message list because a failure may post a message.
    EXPECT_LT(q.get(mesh, 1, nullptr), 0);
  }
}

// The building calls of each kind: an index past the count fails and grows nothing.
TEST(mesh_index_checks, building_past_the_count_fails_and_grows_nothing) {
  capturing_context context;
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context.get());
  const double xyz[3] = {1, 2, 3};
  // Eight entries serve the hexahedron, the largest element used here; the triangle and edge calls
  // are handed the same array.
  const int v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const int tag = 3;
  ASSERT_EQ(meshgems_mesh_set_vertex_count(mesh, 2), 0);
  ASSERT_EQ(meshgems_mesh_set_triangle_count(mesh, 1), 0);
  // Vertex 3 is the first index past the count of 2.
  EXPECT_EQ(meshgems_mesh_set_vertex_coordinates(mesh, 3, xyz), bad_index);
  EXPECT_EQ(context.last_description(),
            "meshgems_mesh_set_vertex_coordinates: vertex 3 is out of range 1..2");
  EXPECT_EQ(meshgems_mesh_set_triangle_vertices(mesh, 2, v), bad_index);
  EXPECT_EQ(meshgems_mesh_set_triangle_tag(mesh, 0, &tag), bad_index);
  // No count was set for the kinds from here on, so even index 1 is out of range.
  EXPECT_EQ(meshgems_mesh_set_edge_vertices(mesh, 1, v), bad_index);
  EXPECT_EQ(meshgems_mesh_set_hexahedron_vertices(mesh, 1, v), bad_index);
  EXPECT_EQ(meshgems_mesh_set_prism_required_status(mesh, 1, 1), bad_index);
  EXPECT_EQ(meshgems_mesh_set_subdomain_description(mesh, 1, 1, 1, 1, 1), bad_index);
  EXPECT_EQ(context.last_description(),
            "meshgems_mesh_set_subdomain_description: subdomain 1 is out of range: the mesh has "
            "no subdomains");
  // Starts at -1 so that a getter which writes nothing is noticed. The counts must still be 2 and
  // 1 after the refused calls.
  int count = -1;
  EXPECT_EQ(meshgems_mesh_get_vertex_count(mesh, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(meshgems_mesh_get_triangle_count(mesh, &count), 0);
  EXPECT_EQ(count, 1);
}

// The element index is 1, and valid, in every call here, so a bad_index result can only come from
// the vertex position. Positions count from 1, like indices.
TEST(mesh_index_checks, vertex_positions_within_an_element_are_checked) {
  capturing_context context;
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context.get());
  ASSERT_EQ(meshgems_mesh_set_triangle_count(mesh, 1), 0);
  ASSERT_EQ(meshgems_mesh_set_edge_count(mesh, 1), 0);
  const double n[3] = {0, 0, 1};
  double out[3] = {0, 0, 0};
  EXPECT_EQ(meshgems_mesh_set_triangle_vertex_normal_coordinates(mesh, 1, 4, n), bad_index);
  EXPECT_EQ(context.last_description(),
            "meshgems_mesh_set_triangle_vertex_normal_coordinates: vertex position 4 is out of "
            "range 1..3");
  // Position 3 is the last valid one for a triangle. The normal stored here is read back at the
  // end, where out[2] must change from 0 to 1.
  EXPECT_EQ(meshgems_mesh_set_triangle_vertex_normal_coordinates(mesh, 1, 3, n), 0);
  EXPECT_EQ(meshgems_mesh_get_triangle_vertex_normal_coordinates(mesh, 1, 0, out), bad_index);
  EXPECT_EQ(meshgems_mesh_get_edge_vertex_tangent_coordinates(mesh, 1, 3, out), bad_index);
  EXPECT_EQ(meshgems_mesh_get_triangle_vertex_normal_coordinates(mesh, 1, 3, out), 0);
  EXPECT_EQ(out[2], 1.0);
}

}  // namespace
