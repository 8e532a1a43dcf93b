// Mesh handles, counts, copies and optional data of the substitute engine.
#include <meshgems/engine_control.h>
#include <meshgems/meshgems.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/core_engine_fixture.h"

namespace {

using ostrel_test::capturing_context;

// The tests drive the C interface of a mesh library: they build small meshes on a context, call
// setters and getters, and compare the status codes and the values read back. A call that works
// returns 0; the negative codes below are the refusals expected here. The capturing context keeps
// the messages it receives, so a refusal can be checked by its text as well as its code. Entities
// are numbered from 1, and a count has to be set before data is stored on an entity. Counts,
// optional data and copies are then followed through resizing and deletion.
constexpr int bad_handle = -1001;
constexpr int bad_argument = -1002;
constexpr int bad_index = -1003;
constexpr int no_data = -1015;

TEST(mesh_handles, null_and_wrong_kind_handles_are_refused) {
  capturing_context context;
  int count = 0;
  // The count pointer is valid, so the null handle is the only fault. A null handle leads to no
  // context, which leaves the return code as the only report.
  EXPECT_EQ(meshgems_mesh_get_vertex_count(nullptr, &count), bad_handle);
  EXPECT_TRUE(context.messages().empty());  // no context to tell
  // The cast satisfies the compiler, so the refusal has to come from a run-time check of what the
  // handle refers to. Here the object is a live context, which is why a message can be recorded
  // this time.
  auto* not_a_mesh = reinterpret_cast<meshgems_mesh_t*>(context.get());
  EXPECT_EQ(meshgems_mesh_get_vertex_count(not_a_mesh, &count), bad_handle);
  EXPECT_EQ(context.last_description(), "meshgems_mesh_get_vertex_count: the handle is not a mesh");
  EXPECT_EQ(meshgems_mesh_set_triangle_count(not_a_mesh, 3), bad_handle);
  // Functions that return a handle have no status code, so a null result is how they refuse.
  EXPECT_EQ(meshgems_mesh_new_copy(not_a_mesh), nullptr);
  EXPECT_EQ(meshgems_mesh_new_copy(nullptr), nullptr);
  EXPECT_EQ(meshgems_mesh_new_in_memory(nullptr), nullptr);
  meshgems_context_t* owner = nullptr;
  EXPECT_EQ(meshgems_mesh_get_context(not_a_mesh, &owner), bad_handle);
  // The refused call must leave the output alone, even though the handle passed in was itself a
  // context.
  EXPECT_EQ(owner, nullptr);
}

TEST(mesh_handles, null_outputs_and_inputs_are_refused) {
  capturing_context context;
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context.get());
  // With one vertex and one triangle in place, index 1 is valid below, so each refusal can only be
  // due to the null pointer.
  ASSERT_EQ(meshgems_mesh_set_vertex_count(mesh, 1), 0);
  ASSERT_EQ(meshgems_mesh_set_triangle_count(mesh, 1), 0);
  EXPECT_EQ(meshgems_mesh_get_vertex_count(mesh, nullptr), bad_argument);
  EXPECT_EQ(context.last_description(),
            "meshgems_mesh_get_vertex_count: the count pointer is NULL");
  EXPECT_EQ(meshgems_mesh_get_context(mesh, nullptr), bad_argument);
  EXPECT_EQ(meshgems_mesh_get_vertex_coordinates(mesh, 1, nullptr), bad_argument);
  EXPECT_EQ(meshgems_mesh_set_vertex_coordinates(mesh, 1, nullptr), bad_argument);
  EXPECT_EQ(meshgems_mesh_set_triangle_vertices(mesh, 1, nullptr), bad_argument);
  // The tag goes in by pointer even for a setter, so null has to be refused here too.
  EXPECT_EQ(meshgems_mesh_set_triangle_tag(mesh, 1, nullptr), bad_argument);
  EXPECT_EQ(context.last_description(), "meshgems_mesh_set_triangle_tag: the tag pointer is NULL");
  EXPECT_EQ(meshgems_mesh_get_triangle_aspect_ratio(mesh, 1, nullptr), bad_argument);
  // One variable serves as three of the four outputs because its value is never read; only the
  // null third output matters.
  int a = 0;
  EXPECT_EQ(meshgems_mesh_set_subdomain_count(mesh, 1), 0);
  EXPECT_EQ(meshgems_mesh_get_subdomain_description(mesh, 1, &a, &a, nullptr, &a), bad_argument);
}

TEST(mesh_handles, values_that_cannot_be_stored_are_refused) {
  capturing_context context;
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context.get());
  ASSERT_EQ(meshgems_mesh_set_vertex_count(mesh, 1), 0);
  ASSERT_EQ(meshgems_mesh_set_triangle_count(mesh, 1), 0);
  EXPECT_EQ(meshgems_mesh_set_vertex_count(mesh, -1), bad_argument);
  // The NaN sits in the middle, so checking the first coordinate alone would not catch it.
  const double nan3[3] = {0, __builtin_nan(""), 0};
  EXPECT_EQ(meshgems_mesh_set_vertex_coordinates(mesh, 1, nan3), bad_argument);
  EXPECT_EQ(context.last_description(),
            "meshgems_mesh_set_vertex_coordinates: coordinates must be finite numbers");
  // Squares of coordinates beyond 1e150 overflow.
  const double huge[3] = {0, 0, -1e151};
  // The value is negative, so the limit has to apply to the magnitude: -1e151 is below 1e150 as a
  // plain number, yet it is refused.
  EXPECT_EQ(meshgems_mesh_set_vertex_coordinates(mesh, 1, huge), bad_argument);
  EXPECT_EQ(context.last_description(),
            "meshgems_mesh_set_vertex_coordinates: vertex 1 has coordinate -1e+151, beyond the "
            "accepted magnitude 1e+150");
  // The limit is inclusive: exactly 1e150 is accepted with either sign.
  const double largest[3] = {1e150, -1e150, 0};
  EXPECT_EQ(meshgems_mesh_set_vertex_coordinates(mesh, 1, largest), 0);
  // Vertex numbers start at 1, so the 0 in the middle can't name a vertex.
  const int zero_vertex[3] = {1, 0, 1};
  EXPECT_EQ(meshgems_mesh_set_triangle_vertices(mesh, 1, zero_vertex), bad_argument);
  EXPECT_EQ(meshgems_mesh_set_triangle_extra_vertices(mesh, 1, -1, nullptr), bad_argument);
  int count = 0;
  // The refused count of -1 must not have replaced the earlier count of 1.
  EXPECT_EQ(meshgems_mesh_get_vertex_count(mesh, &count), 0);
  EXPECT_EQ(count, 1);
}

TEST(mesh_counts, changing_one_count_changes_nothing_else) {
  capturing_context context;
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context.get());
  ASSERT_EQ(meshgems_mesh_set_vertex_count(mesh, 3), 0);
  ASSERT_EQ(meshgems_mesh_set_triangle_count(mesh, 2), 0);
  // These values are exact in double, so they can be compared with plain equality. 3e10 needs 25
  // significant bits and a float has 24, so storage in single precision would show up as a
  // difference.
  const double xyz[3] = {1.25, -2, 3e10};
  const int v[3] = {1, 2, 3};
  const int tag = 42;
  ASSERT_EQ(meshgems_mesh_set_vertex_coordinates(mesh, 3, xyz), 0);
  ASSERT_EQ(meshgems_mesh_set_triangle_vertices(mesh, 1, v), 0);
  ASSERT_EQ(meshgems_mesh_set_triangle_tag(mesh, 2, &tag), 0);

  // Shrinking drops entities past the count; growing again brings zeros.
  ASSERT_EQ(meshgems_mesh_set_triangle_count(mesh, 1), 0);
  ASSERT_EQ(meshgems_mesh_set_triangle_count(mesh, 2), 0);
  // Starting at -1 shows that the 0 was really written by the getter. Triangle 2 had tag 42 before
  // the shrink, so 42 here would mean old data survived.
  int value = -1;
  EXPECT_EQ(meshgems_mesh_get_triangle_tag(mesh, 2, &value), 0);
  EXPECT_EQ(value, 0);
  int w[3] = {0, 0, 0};
  EXPECT_EQ(meshgems_mesh_get_triangle_vertices(mesh, 1, w), 0);
  EXPECT_EQ(std::vector<int>(w, w + 3), std::vector<int>(v, v + 3));

  int count = -1;
  EXPECT_EQ(meshgems_mesh_get_vertex_count(mesh, &count), 0);
  EXPECT_EQ(count, 3);
  double out[3] = {0, 0, 0};
  EXPECT_EQ(meshgems_mesh_get_vertex_coordinates(mesh, 3, out), 0);
  EXPECT_EQ(std::vector<double>(out, out + 3), std::vector<double>(xyz, xyz + 3));
  for (auto get : {&meshgems_mesh_get_edge_count, &meshgems_mesh_get_quadrangle_count,
                   &meshgems_mesh_get_tetrahedron_count, &meshgems_mesh_get_hexahedron_count,
                   &meshgems_mesh_get_pyramid_count, &meshgems_mesh_get_prism_count,
                   &meshgems_mesh_get_subdomain_count}) {
    // Resetting on each pass keeps the 0 from the previous getter from hiding one that writes
    // nothing.
    count = -1;
    EXPECT_EQ(get(mesh, &count), 0);
    EXPECT_EQ(count, 0);
  }
}

TEST(mesh_counts, properties_are_flags_and_statuses_are_kept_as_given) {
  capturing_context context;
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context.get());
  ASSERT_EQ(meshgems_mesh_set_edge_count(mesh, 1), 0);
  // The same input, 5, goes to a property and to a status to show the difference: the property
  // reads back as 1, the status as 5. The periodic id keeps even its negative sign.
  ASSERT_EQ(meshgems_mesh_set_edge_ridge_property(mesh, 1, 5), 0);
  ASSERT_EQ(meshgems_mesh_set_edge_required_status(mesh, 1, 5), 0);
  ASSERT_EQ(meshgems_mesh_set_edge_periodic_id(mesh, 1, -9), 0);
  int value = 0;
  EXPECT_EQ(meshgems_mesh_get_edge_ridge_property(mesh, 1, &value), 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(meshgems_mesh_get_edge_required_status(mesh, 1, &value), 0);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(meshgems_mesh_get_edge_periodic_id(mesh, 1, &value), 0);
  EXPECT_EQ(value, -9);
}

// Properties and statuses read 0 until set, and keep their values through
// a change of count and a copy like every other per-entity value.
TEST(mesh_counts, unset_properties_read_zero_and_set_ones_follow_the_count) {
  capturing_context context;
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context.get());
  ASSERT_EQ(meshgems_mesh_set_vertex_count(mesh, 3), 0);
  // Reads entities 1 to 3, so the mesh must hold at least three of the kind asked for. A getter
  // that writes nothing leaves -1 in the result.
  auto values = [](meshgems_mesh_t* m, auto get) {
    std::vector<int> out;
    for (int i = 1; i <= 3; ++i) {
      int value = -1;
      EXPECT_EQ(get(m, i, &value), 0);
      out.push_back(value);
    }
    return out;
  };
  using getter = int (*)(meshgems_mesh_t*, int, int*);
  for (getter get :
       {&meshgems_mesh_get_vertex_required_property, &meshgems_mesh_get_vertex_corner_property,
        &meshgems_mesh_get_vertex_required_status, &meshgems_mesh_get_vertex_periodic_id}) {
    EXPECT_EQ(values(mesh, get), std::vector<int>({0, 0, 0}));
  }
  // Storing 0 explicitly must look the same as never storing anything. Vertex 3 gets 6 and then 0,
  // so the periodic ids read {4, 0, 0}.
  ASSERT_EQ(meshgems_mesh_set_vertex_corner_property(mesh, 2, 0), 0);
  ASSERT_EQ(meshgems_mesh_set_vertex_periodic_id(mesh, 1, 4), 0);
  ASSERT_EQ(meshgems_mesh_set_vertex_periodic_id(mesh, 3, 6), 0);
  ASSERT_EQ(meshgems_mesh_set_vertex_periodic_id(mesh, 3, 0), 0);
  EXPECT_EQ(values(mesh, &meshgems_mesh_get_vertex_corner_property), std::vector<int>({0, 0, 0}));
  EXPECT_EQ(values(mesh, &meshgems_mesh_get_vertex_periodic_id), std::vector<int>({4, 0, 0}));

  // Vertex 2 holds 5 only until the count drops to 1. After growing back the ids are {4, 0, 0};
  // {4, 5, 0} would mean the dropped value came back.
  ASSERT_EQ(meshgems_mesh_set_vertex_periodic_id(mesh, 2, 5), 0);
  ASSERT_EQ(meshgems_mesh_set_vertex_count(mesh, 1), 0);
  ASSERT_EQ(meshgems_mesh_set_vertex_count(mesh, 3), 0);
  EXPECT_EQ(values(mesh, &meshgems_mesh_get_vertex_periodic_id), std::vector<int>({4, 0, 0}));
  ASSERT_EQ(meshgems_mesh_set_vertex_required_property(mesh, 3, 1), 0);
  meshgems_mesh_t* copy = meshgems_mesh_new_copy(mesh);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(values(copy, &meshgems_mesh_get_vertex_required_property), std::vector<int>({0, 0, 1}));
  EXPECT_EQ(values(copy, &meshgems_mesh_get_vertex_periodic_id), std::vector<int>({4, 0, 0}));
}

// A mesh holding one of almost everything, for the copy tests.
meshgems_mesh_t* sample(meshgems_context_t* context) {
  // Statuses are discarded below because the fatal assertions of gtest need a function returning
  // void. A setter that fails here shows up only later, when the test reads the data back.
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context);
  // Three vertices packed as x, y, z. Vertex i starts at offset 3 * (i - 1), so vertex 2 starts at
  // offset 3 and is (1, 0, 0).
  const double xyz[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const int v[3] = {1, 2, 3};
  const int tag = 7;
  const int extra[2] = {3, 1};
  const int members[3] = {1, 2, 3};
  const double normal[3] = {0, 0, 1};
  (void)meshgems_mesh_set_vertex_count(mesh, 3);
  for (int i = 1; i <= 3; ++i)
    (void)meshgems_mesh_set_vertex_coordinates(mesh, i, xyz + 3 * (i - 1));
  (void)meshgems_mesh_set_vertex_normal_coordinates(mesh, 2, normal);
  (void)meshgems_mesh_set_triangle_count(mesh, 1);
  (void)meshgems_mesh_set_triangle_vertices(mesh, 1, v);
  (void)meshgems_mesh_set_triangle_tag(mesh, 1, &tag);
  (void)meshgems_mesh_set_triangle_extra_vertices(mesh, 1, 2, extra);
  (void)meshgems_mesh_set_subdomain_count(mesh, 1);
  (void)meshgems_mesh_set_subdomain_description(mesh, 1, 7, -1, 1, 2);
  (void)meshgems_mesh_set_composite_tag_definition(mesh, 100, 3, members);
  return mesh;
}

TEST(mesh_copies, a_copy_holds_everything_and_lives_on_its_source_context) {
  // The final check compares with this baseline, so meshes already alive elsewhere don't affect
  // it.
  const long meshes = ostrel_engine_live_count("mesh");
  // A plain context is used because the test deletes it itself before the end. The second context
  // stays alive throughout, so the owner check can tell the two apart.
  meshgems_context_t* source_context = meshgems_context_new();
  capturing_context other;
  meshgems_mesh_t* source = sample(source_context);
  meshgems_mesh_t* copy = meshgems_mesh_new_copy(source);
  meshgems_mesh_t* memory_copy = meshgems_mesh_new_in_memory_copy(source);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(memory_copy, nullptr);
  meshgems_context_t* owner = nullptr;
  EXPECT_EQ(meshgems_mesh_get_context(copy, &owner), 0);
  EXPECT_EQ(owner, source_context);

  // The copy is independent of its source.
  const int changed = 9;
  // The source tag goes from 7 to 9 and the source is then deleted, all before the copies are
  // read. A copy sharing storage with it could not be relied on to still give 7.
  ASSERT_EQ(meshgems_mesh_set_triangle_tag(source, 1, &changed), 0);
  meshgems_mesh_delete(source);
  int value = 0, n = 0, items[3] = {0, 0, 0}, a = 0, b = 0, c = 0, d = 0;
  double xyz[3] = {0, 0, 0};
  EXPECT_EQ(meshgems_mesh_get_triangle_tag(copy, 1, &value), 0);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(meshgems_mesh_get_vertex_coordinates(copy, 2, xyz), 0);
  EXPECT_EQ(xyz[0], 1.0);
  EXPECT_EQ(meshgems_mesh_get_vertex_normal_coordinates(copy, 2, xyz), 0);
  // The coordinates read just before left 0 in this slot, so the 1 must come from the stored
  // normal (0, 0, 1).
  EXPECT_EQ(xyz[2], 1.0);
  EXPECT_EQ(meshgems_mesh_get_triangle_extra_vertices(copy, 1, &n, items), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(items[0], 3);
  EXPECT_EQ(meshgems_mesh_get_subdomain_description(copy, 1, &a, &b, &c, &d), 0);
  EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({7, -1, 1, 2}));
  // This read uses the second copy, so both copying functions are checked for content. The array
  // has room for exactly the three members defined.
  EXPECT_EQ(meshgems_mesh_get_composite_tag_definition(memory_copy, 100, &n, items), 0);
  EXPECT_EQ(n, 3);

  // Deleting the source's context takes both copies with it.
  meshgems_context_delete(source_context);
  EXPECT_EQ(ostrel_engine_live_count("mesh"), meshes);
}

TEST(mesh_optional_data, unset_normals_and_tangents_are_reported_missing) {
  capturing_context context;
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context.get());
  ASSERT_EQ(meshgems_mesh_set_vertex_count(mesh, 2), 0);
  ASSERT_EQ(meshgems_mesh_set_quadrangle_count(mesh, 1), 0);
  ASSERT_EQ(meshgems_mesh_set_edge_count(mesh, 1), 0);
  // The fives are markers: they must still be there after the three failed reads below.
  double xyz[3] = {5, 5, 5};
  EXPECT_EQ(meshgems_mesh_get_vertex_normal_coordinates(mesh, 1, xyz), no_data);
  EXPECT_EQ(context.last_description(),
            "meshgems_mesh_get_vertex_normal_coordinates: the mesh has no vertex normals");
  EXPECT_EQ(meshgems_mesh_get_quadrangle_vertex_normal_coordinates(mesh, 1, 1, xyz), no_data);
  EXPECT_EQ(meshgems_mesh_get_edge_vertex_tangent_coordinates(mesh, 1, 2, xyz), no_data);
  EXPECT_EQ(context.last_description(),
            "meshgems_mesh_get_edge_vertex_tangent_coordinates: the mesh has no edge vertex "
            "tangents");
  EXPECT_EQ(xyz[0], 5.0);
  // An index out of range is still an index error, normals or not.
  EXPECT_EQ(meshgems_mesh_get_vertex_normal_coordinates(mesh, 3, xyz), bad_index);

  // Once one normal is set, the others read as zero vectors.
  const double up[3] = {0, 0, 1};
  // Setting vertex 2 alone changes the answer for vertex 1 from a missing-data code to success
  // with (0, 0, 0). From then on, a zero vector does not tell whether a normal was set.
  ASSERT_EQ(meshgems_mesh_set_vertex_normal_coordinates(mesh, 2, up), 0);
  EXPECT_EQ(meshgems_mesh_get_vertex_normal_coordinates(mesh, 1, xyz), 0);
  EXPECT_EQ(std::vector<double>(xyz, xyz + 3), std::vector<double>({0, 0, 0}));
  // Growing the vertex count keeps the normals, new vertices reading zero.
  ASSERT_EQ(meshgems_mesh_set_vertex_count(mesh, 3), 0);
  // Index 3 was out of range before the count grew; now the read has to succeed.
  EXPECT_EQ(meshgems_mesh_get_vertex_normal_coordinates(mesh, 3, xyz), 0);
  EXPECT_EQ(meshgems_mesh_get_vertex_normal_coordinates(mesh, 2, xyz), 0);
  EXPECT_EQ(xyz[2], 1.0);
}

TEST(mesh_optional_data, no_extra_vertices_and_undefined_composite_tags_read_as_none) {
  capturing_context context;
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context.get());
  ASSERT_EQ(meshgems_mesh_set_hexahedron_count(mesh, 2), 0);
  int n = -1;
  // A null array is accepted here because there is nothing to write; compare the failing call
  // further down, where three vertices are waiting.
  EXPECT_EQ(meshgems_mesh_get_hexahedron_extra_vertices(mesh, 1, &n, nullptr), 0);
  EXPECT_EQ(n, 0);
  const int extra[3] = {11, 12, 13};
  int out[3] = {0, 0, 0};
  ASSERT_EQ(meshgems_mesh_set_hexahedron_extra_vertices(mesh, 2, 3, extra), 0);
  EXPECT_EQ(meshgems_mesh_get_hexahedron_extra_vertices(mesh, 2, &n, out), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::vector<int>(out, out + 3), std::vector<int>(extra, extra + 3));
  // Without an array the number still comes back, but the call fails.
  EXPECT_EQ(meshgems_mesh_get_hexahedron_extra_vertices(mesh, 2, &n, nullptr), bad_argument);
  EXPECT_EQ(n, 3);
  // Shrinking the count forgets the extra vertices of dropped elements.
  ASSERT_EQ(meshgems_mesh_set_hexahedron_count(mesh, 1), 0);
  ASSERT_EQ(meshgems_mesh_set_hexahedron_count(mesh, 2), 0);
  EXPECT_EQ(meshgems_mesh_get_hexahedron_extra_vertices(mesh, 2, &n, out), 0);
  EXPECT_EQ(n, 0);

  // Tag 5 was never defined, yet asking for it is no error: it reads as having zero members.
  EXPECT_EQ(meshgems_mesh_get_composite_tag_definition(mesh, 5, &n, nullptr), 0);
  EXPECT_EQ(n, 0);
  const int members[2] = {1, 2};
  ASSERT_EQ(meshgems_mesh_set_composite_tag_definition(mesh, 5, 2, members), 0);
  // Defining a tag with zero members undoes the earlier definition, and the array may then be
  // null.
  ASSERT_EQ(meshgems_mesh_set_composite_tag_definition(mesh, 5, 0, nullptr), 0);
  EXPECT_EQ(meshgems_mesh_get_composite_tag_definition(mesh, 5, &n, out), 0);
  EXPECT_EQ(n, 0);
  // The one message comes from the null array passed while three extra vertices were stored. Reads
  // that find nothing must not report anything.
  EXPECT_TRUE(context.messages().size() == 1u) << context.last_description();
}

}  // namespace
