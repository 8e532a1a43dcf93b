// The session lifecycle shared by every mesh-based operator: what is handed
// to the engine, when, and what is given back at teardown.
#include <gtest/gtest.h>
#include <meshgems/context.h>
#include <meshgems/mesh.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "operators/operator_cases.h"
#include "ostrel/message_data.h"

namespace {

using ostrel_test::operator_case;
using ostrel_test::library::function_address;
using ostrel_test::library::logic_error_text;
using ostrel_test::library::notification;

// Every test must leave no engine object behind once its operators and
// meshes are released.
class session_lifecycle : public ostrel_test::library::engine_test,
                          public ::testing::WithParamInterface<operator_case> {};

// One expected observed call: the function (null for the library's deletion
// wrappers, which a test cannot name) and its arguments.
struct expected_call {
  void* function;
  std::vector<void*> arguments;
};

void expect_calls(const std::vector<notification>& seen, const std::vector<expected_call>& want,
                  const std::vector<void*>& engine_functions) {
  ASSERT_EQ(seen.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i));
    if (want[i].function != nullptr) {
      EXPECT_EQ(seen[i].function, want[i].function);
    } else {
      // A deletion wrapper: a status function of its own, reporting 0.
      for (void* f : engine_functions) EXPECT_NE(seen[i].function, f);
      EXPECT_FALSE((seen[i].kind == ostrel_test::library::notice::pointer_call));
      EXPECT_EQ(seen[i].status_result, 0);
    }
    EXPECT_EQ(seen[i].arguments, want[i].arguments);
  }
}

// New, one parameter, compute, get_mesh, delete the operator, release the
// mesh: the full observed sequence, with the give-back before the copy and
// the context are deleted, and nothing observed for get_mesh itself.
TEST_P(session_lifecycle, observed_sequence_from_creation_to_teardown) {
  const operator_case& c = GetParam();
  const auto param = ostrel_test::test_param(c);
  auto surface = ostrel_test::make_cube_surface();
  std::vector<notification> seen;
  meshgems_mesh_t_* result = nullptr;
  {
    ostrel_test::installed_recorder recorder;
    auto op = c.make(*surface);
    op->set_param(param.first.c_str(), param.second.c_str());
    if (c.computes) {
      op->compute_mesh();
    } else {
      EXPECT_EQ(logic_error_text([&] { op->compute_mesh(); }), "Error 0");
    }
    const std::size_t before_get_mesh = recorder.calls().size();
    auto m = op->get_mesh();
    EXPECT_EQ(recorder.calls().size(), before_get_mesh);
    result = m->get_mg_ptr();
    EXPECT_EQ(result != nullptr, c.computes);
    op.reset();
    EXPECT_EQ(recorder.calls().size(), before_get_mesh) << "torn down while a mesh holds the data";
    m.reset();
    seen = recorder.calls();
  }
  ASSERT_GE(seen.size(), 3u);
  void* const context = seen[0].pointer_result;
  void* const copy = seen[1].pointer_result;
  void* const session = seen[2].pointer_result;
  ASSERT_NE(context, nullptr);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(session, nullptr);

  std::vector<expected_call> want = {
      {function_address(meshgems_context_new), {}},
      {function_address(meshgems_mesh_new_copy), {surface->get_mg_ptr()}},
      {c.session_new, {context}},
      {c.set_input, {session, copy}},
      {c.set_param,
       {session, const_cast<char*>(param.first.c_str()), const_cast<char*>(param.second.c_str())}},
  };
  // The fetch's second argument is the address of a field of the torn-down
  // data: take it as recorded, after checking the run preceded it.
  want.push_back({c.run, {session}});
  if (c.computes) {
    ASSERT_GE(seen.size(), 7u);
    want.push_back({c.fetch, {session, seen[6].arguments.at(1)}});
  }
  if (c.computes || c.gives_back_without_result) want.push_back({c.regain, {session, result}});
  want.push_back({nullptr, {copy}});
  want.push_back({nullptr, {context}});
  expect_calls(seen, want,
               {function_address(meshgems_context_new), function_address(meshgems_mesh_new_copy),
                c.session_new, c.set_input, c.set_param, c.run, c.fetch, c.regain});
  // The two deletions go through different wrappers.
  EXPECT_NE(seen[seen.size() - 1].function, seen[seen.size() - 2].function);
}

TEST_P(session_lifecycle, input_the_engine_cannot_copy) {
  const operator_case& c = GetParam();
  auto surface = ostrel_test::make_cube_surface();
  ostrel_test::installed_recorder recorder;
  {
    ostrel_test::library::injected_failure no_copy("meshgems_mesh_new_copy");
    auto op = c.make(*surface);
  }
  const auto copies = recorder.about(function_address(meshgems_mesh_new_copy));
  ASSERT_EQ(copies.size(), 1u);
  ASSERT_EQ(copies[0].pointer_result, nullptr);
  const auto hand_overs = recorder.about(c.set_input);
  if (c.hands_over_null_copy) {
    ASSERT_EQ(hand_overs.size(), 1u);
    EXPECT_EQ(hand_overs[0].arguments.at(1), nullptr);
  } else {
    EXPECT_TRUE(hand_overs.empty());
  }
  // Only the context is deleted: there is no copy to delete.
  EXPECT_EQ(recorder.calls().back().arguments,
            std::vector<void*>{recorder.calls()[0].pointer_result});
  EXPECT_EQ(recorder.calls().size(),
            3u + hand_overs.size() + (c.gives_back_without_result ? 1 : 0) + 1);
}

TEST_P(session_lifecycle, operator_deleted_without_computing) {
  const operator_case& c = GetParam();
  auto surface = ostrel_test::make_cube_surface();
  ostrel_test::installed_recorder recorder;
  {
    auto op = c.make(*surface);
    EXPECT_EQ(surface->ref_count, 2) << "the operator holds one reference on its input";
  }
  EXPECT_EQ(surface->ref_count, 1);
  const auto give_backs = recorder.about(c.regain);
  if (c.gives_back_without_result) {
    ASSERT_EQ(give_backs.size(), 1u);
    EXPECT_EQ(give_backs[0].arguments.at(1), nullptr);
  } else {
    EXPECT_TRUE(give_backs.empty());
  }
}

// An exception out of New (here the observer's, after the session or the
// hand-over) undoes what was built, the reference on the input included.
TEST_P(session_lifecycle, exception_while_building_leaves_nothing_behind) {
  const operator_case& c = GetParam();
  auto surface = ostrel_test::make_cube_surface();
  for (void* failing : {c.session_new, c.set_input}) {
    ostrel_test::installed_recorder recorder;
    recorder.recorder.throw_after(failing);
    EXPECT_THROW(c.make(*surface), std::runtime_error);
    EXPECT_EQ(surface->ref_count, 1);
    // The context was still deleted on the way out.
    EXPECT_EQ(recorder.calls().back().arguments,
              std::vector<void*>{recorder.calls().front().pointer_result});
  }
}

// The engine cannot report on a session it never made: the sink says why
// the first compute then fails.
TEST_P(session_lifecycle, a_session_the_engine_could_not_make_is_recorded_in_the_sink) {
  const operator_case& c = GetParam();
  auto surface = ostrel_test::make_cube_surface();
  const std::string session_new = std::string("meshgems_") + c.mesher + "_session_new";
  ostrel_test::operator_handle op;
  {
    ostrel_test::library::injected_failure fault(session_new.c_str());
    op = c.make(*surface);
  }
  std::string texts;
  for (const auto& m : op->get_message_data()->messages) texts += m->description + "\n";
  EXPECT_NE(texts.find("could not create this operator's session"), std::string::npos) << texts;
  EXPECT_THROW(op->compute_mesh(), std::logic_error);
}

TEST_P(session_lifecycle, get_mesh_before_compute_wraps_a_null_mesh) {
  const operator_case& c = GetParam();
  auto surface = ostrel_test::make_cube_surface();
  auto op = c.make(*surface);
  auto m = op->get_mesh();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->get_mg_ptr(), nullptr);
  EXPECT_EQ(m->ref_count, 1);
}

TEST_P(session_lifecycle, result_meshes_keep_the_data_until_the_last_is_released) {
  const operator_case& c = GetParam();
  if (!c.computes) GTEST_SKIP() << c.mesher << " is not offered by this engine build";
  auto surface = ostrel_test::make_cube_surface();
  ostrel_test::installed_recorder recorder;
  auto op = c.make(*surface);
  const auto param = ostrel_test::test_param(c);
  op->set_param(param.first.c_str(), param.second.c_str());
  op->compute_mesh();
  auto first = op->get_mesh();
  auto second = op->get_mesh();
  ASSERT_NE(first->get_mg_ptr(), nullptr);
  EXPECT_EQ(first->get_mg_ptr(), second->get_mg_ptr());
  EXPECT_NE(first.get(), second.get());
  OstrelMessageData* const sink = op->get_message_data();

  op.reset();
  EXPECT_GT(first->get_vertex_count(), 0);
  first.reset();
  EXPECT_GT(second->get_vertex_count(), 0);
  EXPECT_TRUE(recorder.about(c.regain).empty());
  EXPECT_EQ(second->get_engine_data()->message_data, sink);
  EXPECT_EQ(surface->ref_count, 2);
  second.reset();
  EXPECT_EQ(recorder.about(c.regain).size(), 1u);
  EXPECT_EQ(surface->ref_count, 1);
}

TEST_P(session_lifecycle, failed_run_keeps_the_previous_result) {
  const operator_case& c = GetParam();
  auto surface = ostrel_test::make_cube_surface();
  auto op = c.make(*surface);
  const auto param = ostrel_test::test_param(c);
  op->set_param(param.first.c_str(), param.second.c_str());
  meshgems_mesh_t_* previous = nullptr;
  if (c.computes) {
    op->compute_mesh();
    previous = op->get_mesh()->get_mg_ptr();
    ASSERT_NE(previous, nullptr);
  }
  ostrel_test::installed_recorder recorder;
  {
    ostrel_test::library::injected_failure failing_run(c.run_name);
    EXPECT_EQ(logic_error_text([&] { op->compute_mesh(); }), "Error 0");
  }
  EXPECT_EQ(recorder.about(c.run).size(), 1u);
  EXPECT_TRUE(recorder.about(c.fetch).empty()) << "no fetch after a failed run";
  EXPECT_EQ(op->get_mesh()->get_mg_ptr(), previous);
  // The operator stays usable.
  if (c.computes) {
    op->compute_mesh();
    EXPECT_NE(op->get_mesh()->get_mg_ptr(), nullptr);
  }
}

TEST_P(session_lifecycle, interrupt_hook_stops_the_run) {
  const operator_case& c = GetParam();
  if (!c.computes) GTEST_SKIP() << c.mesher << " is not offered by this engine build";
  auto surface = ostrel_test::make_cube_surface();
  auto op = c.make(*surface);
  const auto param = ostrel_test::test_param(c);
  op->set_param(param.first.c_str(), param.second.c_str());
  ostrel_test::library::client_hooks hooks;
  hooks.answer_polls(1);
  EXPECT_EQ(logic_error_text([&] { op->compute_mesh(); }), "Error 0");
  EXPECT_EQ(ostrel_test::library::client_hooks::polls, 1) << "the stop answer is latched";
  EXPECT_TRUE(op->get_message_data()->interrupted);
  EXPECT_EQ(op->get_mesh()->get_mg_ptr(), nullptr);
}

TEST_P(session_lifecycle, context_and_sink_belong_to_the_operator) {
  const operator_case& c = GetParam();
  auto surface = ostrel_test::make_cube_surface();
  ostrel_test::installed_recorder recorder;
  auto op = c.make(*surface);
  EXPECT_EQ(op->get_context(), recorder.calls().at(0).pointer_result);
  ASSERT_NE(op->get_message_data(), nullptr);
  EXPECT_EQ(op->get_mesh()->get_engine_data()->message_data, op->get_message_data());
}

INSTANTIATE_TEST_SUITE_P(operators, session_lifecycle,
                         ::testing::ValuesIn(ostrel_test::all_operators),
                         [](const auto& info) { return std::string(info.param.mesher); });

}  // namespace
