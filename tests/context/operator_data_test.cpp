#include "ostrel/mesh.h"
#include "ostrel/message_data.h"
#include "ostrel/surfopt.h"
#include "support/library_fixtures.h"
#include "support/library_observer.h"

#include <meshgems/context.h>
#include <meshgems/engine_control.h>
#include <meshgems/mesh.h>

#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace ostrel_test::library;

class operator_data : public engine_test {};

TEST_F(operator_data, built_on_an_input_holds_one_reference_and_a_private_copy) {
  mesh_handle input = make_tetrahedron_surface();
  ASSERT_EQ(input->ref_count, 1);
  const long meshes_before = ostrel_engine_live_count("mesh");
  {
    auto op = Ostrel::surfopt::New(*input);
    EXPECT_EQ(input->ref_count, 2);
    EXPECT_EQ(ostrel_engine_live_count("mesh"), meshes_before + 1);  // the engine copy
    EXPECT_EQ(ostrel_engine_live_count("context"), 2);
  }
  EXPECT_EQ(input->ref_count, 1);
  EXPECT_EQ(ostrel_engine_live_count("mesh"), meshes_before);
  EXPECT_EQ(ostrel_engine_live_count("context"), 1);
}

TEST_F(operator_data, the_input_outlives_its_handle_while_the_data_holds_it) {
  mesh_handle input = make_tetrahedron_surface();
  auto op = Ostrel::surfopt::New(*input);
  Ostrel::mesh* const raw = input.get();
  input.reset();  // the operator's reference keeps the mesh object alive
  EXPECT_EQ(raw->ref_count, 1);
  EXPECT_EQ(raw->get_vertex_count(), 4);
}

TEST_F(operator_data, an_observer_failure_while_building_gives_everything_back) {
  mesh_handle input = make_tetrahedron_surface();
  notification_recorder recorder;
  observer_scope installed(&recorder);
  recorder.throw_after(function_address(meshgems_mesh_new_copy));
  EXPECT_THROW(Ostrel::surfopt::New(*input), std::runtime_error);
  recorder.throw_after(nullptr);
  EXPECT_EQ(input->ref_count, 1);
  EXPECT_EQ(ostrel_engine_live_count("context"), 1);  // the input's own only
  // The context's deletion is reported like its creation, so a recording of
  // the failed construction ends with it.
  const auto& seen = recorder.notifications();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].function, function_address(meshgems_context_new));
  EXPECT_EQ(seen[1].function, function_address(meshgems_mesh_new_copy));
  EXPECT_EQ(seen[2].kind, notice::status_call);
  EXPECT_EQ(seen[2].arguments, std::vector<void*>{seen[0].pointer_result});
  // The copy the observer was told about is lost with the exception; it
  // belongs to the input's context and goes with it (the fixture checks).
  EXPECT_EQ(ostrel_engine_live_count("mesh"), 2);
}

TEST_F(operator_data, without_a_context_nothing_is_registered_and_teardown_still_runs) {
  notification_recorder recorder;
  observer_scope installed(&recorder);
  ostrel_engine_reset();  // zero the call counters read below
  {
    injected_failure fault("meshgems_context_new");
    mesh_handle m = Ostrel::mesh::create_empty_mesh();
    const auto data = m->get_engine_data();
    EXPECT_EQ(data->context, nullptr);
    EXPECT_EQ(m->get_mg_ptr(), nullptr);
    EXPECT_NE(data->message_data, nullptr);
    EXPECT_EQ(ostrel_engine_call_count("meshgems_context_set_message_callback"), 0);
    EXPECT_EQ(ostrel_engine_call_count("meshgems_context_set_interrupt_callback"), 0);
  }
  // The deletion of the (null) context is still made and reported.
  ASSERT_EQ(recorder.notifications().size(), 3u);
  EXPECT_EQ(recorder.notifications()[2].kind, notice::status_call);
  EXPECT_EQ(recorder.notifications()[2].arguments, std::vector<void*>{nullptr});
}

TEST_F(operator_data, callbacks_are_registered_with_the_sink_as_user_data) {
  ostrel_engine_reset();
  mesh_handle m = Ostrel::mesh::create_empty_mesh();
  EXPECT_EQ(ostrel_engine_call_count("meshgems_context_set_interrupt_callback"), 1);
  EXPECT_EQ(ostrel_engine_call_count("meshgems_context_set_message_callback"), 1);
  // A message lands in the sink; a poll is answered by it.
  const auto data = m->get_engine_data();
  EXPECT_EQ(ostrel_engine_send_message(data->context, 3, "hello", "s", 0, nullptr, 0, nullptr), 0);
  ASSERT_EQ(data->message_data->messages.size(), 1u);
  EXPECT_EQ(data->message_data->messages[0]->description, "hello");
  data->message_data->interrupted = true;
  int answer = 0;
  EXPECT_EQ(ostrel_engine_poll_interrupt(data->context, &answer), 0);
  EXPECT_EQ(answer, 1);
}

}  // namespace
