// Call counting and fault injection by engine function name.
#include <meshgems/engine_control.h>
#include <meshgems/hexa.h>
#include <meshgems/meshgems.h>

#include <gtest/gtest.h>

#include "support/core_engine_fixture.h"

namespace {

using ostrel_test::capturing_context;
using ostrel_test::engine_control_guard;

// The status a call returns when its armed failure fires. The same value travels as the code of
// the message sent to the context, so the tests below compare both against it.
constexpr int injected = -1012;

TEST(engine_fault_injection, only_known_functions_that_can_fail_are_armed) {
  engine_control_guard guard;
  // Arming answers 0 when it is accepted and a negative status when it is refused. A count of zero
  // is still a valid request, while a negative count, a null name or a mere prefix of a real name
  // is not.
  EXPECT_EQ(ostrel_engine_fail_next("meshgems_mesh_get_vertex_count", 1), 0);
  EXPECT_EQ(ostrel_engine_fail_next("meshgems_parameters_count", 0), 0);
  EXPECT_LT(ostrel_engine_fail_next("meshgems_no_such_function", 1), 0);
  EXPECT_LT(ostrel_engine_fail_next("meshgems_mesh_get_vertex", 1), 0);  // a prefix only
  EXPECT_LT(ostrel_engine_fail_next(nullptr, 1), 0);
  EXPECT_LT(ostrel_engine_fail_next("meshgems_mesh_get_vertex_count", -1), 0);
  // The deleters return nothing, so they have no way to fail.
  EXPECT_LT(ostrel_engine_fail_next("meshgems_mesh_delete", 1), 0);
  EXPECT_LT(ostrel_engine_fail_next("meshgems_context_delete", 1), 0);
  // An unknown name counts as -1, which keeps it apart from a known function that has not been
  // called yet, whose count is 0.
  EXPECT_EQ(ostrel_engine_call_count("meshgems_no_such_function"), -1);
}

// The list of names is read off the interface headers when the build is
// configured: one function of each header must be in it.
TEST(engine_call_counting, functions_of_every_interface_header_are_known) {
  engine_control_guard guard;
  const char* names[] = {"meshgems_context_new",
                         "meshgems_message_get_real_data",
                         "meshgems_mesh_get_prism_shape_factor",
                         "meshgems_mesh_write_msh2",
                         "meshgems_cad_new",
                         "meshgems_cadsurf_get_intersecting_face",
                         "meshgems_tetra_get_subdomain_seed",
                         "meshgems_tetra_hpc_mesh",
                         "meshgems_hexa_compute_mesh",
                         "meshgems_hybrid_regain_mesh",
                         "meshgems_surfopt_compute",
                         "meshgems_adapt_set_surface_mesh",
                         "meshgems_cleaner_mesh_get_Inter_1d",
                         "meshgems_parameters_describe",
                         "meshgems_mesh_delete"};
  // Comparing with 0 checks two things at once: the name is known, since an unknown one would give
  // -1, and no call has been counted yet. The list includes meshgems_mesh_delete, which cannot be
  // armed but is counted all the same.
  for (const char* name : names) EXPECT_EQ(ostrel_engine_call_count(name), 0) << name;
}

TEST(engine_fault_injection, a_status_function_fails_the_armed_number_of_times) {
  // Declared before the context, so it is destroyed after it: the context's own cleanup still runs
  // while the guard exists.
  engine_control_guard guard;
  capturing_context context;
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context.get());
  // With two failures armed, the first and second calls below return -1012 and the third one gets
  // through to the real function.
  ASSERT_EQ(ostrel_engine_fail_next("meshgems_mesh_set_vertex_count", 2), 0);
  EXPECT_EQ(meshgems_mesh_set_vertex_count(mesh, 4), injected);
  // The injected failure is reported like an ordinary error: the description starts with the
  // function name, and the sender is that name alone.
  EXPECT_EQ(context.last_description(), "meshgems_mesh_set_vertex_count: injected failure");
  EXPECT_EQ(context.last_code(), injected);
  EXPECT_EQ(context.messages().back().sender, "meshgems_mesh_set_vertex_count");
  EXPECT_EQ(meshgems_mesh_set_vertex_count(mesh, 4), injected);
  EXPECT_EQ(meshgems_mesh_set_vertex_count(mesh, 4), 0);
  int count = 0;
  EXPECT_EQ(meshgems_mesh_get_vertex_count(mesh, &count), 0);
  EXPECT_EQ(count, 4);  // the failed calls changed nothing
  // Three calls: the two that failed by injection and the one that succeeded.
  EXPECT_EQ(ostrel_engine_call_count("meshgems_mesh_set_vertex_count"), 3);
}

TEST(engine_fault_injection, arming_zero_cancels_and_reset_cancels_all) {
  engine_control_guard guard;
  capturing_context context;
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context.get());
  int count = 0;
  ASSERT_EQ(ostrel_engine_fail_next("meshgems_mesh_get_vertex_count", 5), 0);
  // Arming again replaces the earlier number instead of adding to it, so 5 followed by 0 leaves
  // nothing armed.
  ASSERT_EQ(ostrel_engine_fail_next("meshgems_mesh_get_vertex_count", 0), 0);
  EXPECT_EQ(meshgems_mesh_get_vertex_count(mesh, &count), 0);
  ASSERT_EQ(ostrel_engine_fail_next("meshgems_mesh_get_edge_count", 5), 0);
  // The reset drops armed failures and call counts together, but leaves live objects alone: the
  // mesh created above is still usable in the next call.
  ostrel_engine_reset();
  EXPECT_EQ(meshgems_mesh_get_edge_count(mesh, &count), 0);
  // This function was called once before the reset, so 0 shows that its count was cleared. The
  // edge count function reads 1 because its only call came after the reset.
  EXPECT_EQ(ostrel_engine_call_count("meshgems_mesh_get_vertex_count"), 0);
  EXPECT_EQ(ostrel_engine_call_count("meshgems_mesh_get_edge_count"), 1);
}

TEST(engine_fault_injection, creators_return_null) {
  engine_control_guard guard;
  capturing_context context;
  // Create the source mesh before the loop arms its creator. Afterwards this call would take the
  // injected failure itself and leave the two copy functions without a source.
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context.get());
  const long meshes = ostrel_engine_live_count("mesh");
  const char* creators[] = {"meshgems_context_new", "meshgems_mesh_new_in_memory",
                            "meshgems_mesh_new_copy", "meshgems_mesh_new_in_memory_copy",
                            "meshgems_hexa_session_new"};
  for (const char* name : creators) ASSERT_EQ(ostrel_engine_fail_next(name, 1), 0) << name;
  // This creator takes no context, so it has nowhere to send a message. The other four reach one,
  // either directly or through the source mesh, which gives four messages for five failures.
  EXPECT_EQ(meshgems_context_new(), nullptr);
  EXPECT_EQ(meshgems_mesh_new_in_memory(context.get()), nullptr);
  EXPECT_EQ(meshgems_mesh_new_copy(mesh), nullptr);
  EXPECT_EQ(meshgems_mesh_new_in_memory_copy(mesh), nullptr);
  EXPECT_EQ(meshgems_hexa_session_new(context.get()), nullptr);
  // An injected failure must not leave a half-made mesh behind, so the live count stays at the
  // value taken before arming.
  EXPECT_EQ(ostrel_engine_live_count("mesh"), meshes);
  // Each creator that knew a context said why there.
  EXPECT_EQ(context.messages().size(), 4u);
  // Disarmed after one failure each.
  meshgems_context_t* other = meshgems_context_new();
  EXPECT_NE(other, nullptr);
  meshgems_context_delete(other);
}

TEST(engine_call_counting, every_call_counts_including_failing_ones) {
  engine_control_guard guard;
  capturing_context context;
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context.get());
  int tag = 0;
  (void)meshgems_mesh_get_triangle_tag(mesh, 1, &tag);  // out of range
  (void)meshgems_mesh_get_triangle_tag(nullptr, 1, &tag);
  // Deleted by hand, not left to the context, so that the deleter's own count can be checked
  // below.
  meshgems_mesh_delete(mesh);
  // Both calls count, the one with an index out of range and the one with a null handle: counting
  // does not depend on the arguments being valid.
  EXPECT_EQ(ostrel_engine_call_count("meshgems_mesh_get_triangle_tag"), 2);
  EXPECT_EQ(ostrel_engine_call_count("meshgems_mesh_new_in_memory"), 1);
  EXPECT_EQ(ostrel_engine_call_count("meshgems_mesh_delete"), 1);
  EXPECT_EQ(ostrel_engine_call_count("meshgems_mesh_get_quadrangle_tag"), 0);
}

}  // namespace
