// The surface cleaner: its observed session lifecycle, the hand-over of an
// input the engine could not copy, and the defect lists read from the engine.
#include <gtest/gtest.h>
#include <meshgems/cleaner.h>
#include <meshgems/context.h>
#include <meshgems/engine_control.h>
#include <meshgems/mesh.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ostrel/cleaner.h"
#include "ostrel/message_data.h"
#include "support/operators_fixtures.h"

namespace {

using ostrel_test::library::function_address;
using ostrel_test::library::logic_error_text;
using cleaner_handle = Ostrel::uptr<Ostrel::cleaner, Ostrel::default_dtor<Ostrel::cleaner>>;

class cleaner_test : public ostrel_test::library::engine_test {};

// New, a parameter, check, compute, get_mesh, then the operator and the mesh
// released: every observed call in order. The repaired mesh is given back
// at teardown, before the input copy and the context go.
TEST_F(cleaner_test, observed_sequence_from_creation_to_teardown) {
  const auto param = ostrel_test::accepted_param("cleaner");
  auto surface = ostrel_test::make_cube_surface();
  std::vector<ostrel_test::library::notification> seen;
  void* result = nullptr;
  {
    ostrel_test::installed_recorder recorder;
    cleaner_handle op = Ostrel::cleaner::New(*surface);
    op->set_param(param.first.c_str(), param.second.c_str());
    op->check();
    op->compute_mesh();
    const std::size_t before_get_mesh = recorder.calls().size();
    auto m = op->get_mesh();
    result = m->get_mg_ptr();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(m->get_triangle_count(), 12);
    EXPECT_EQ(recorder.calls().size(), before_get_mesh);
    op.reset();
    EXPECT_EQ(recorder.calls().size(), before_get_mesh) << "torn down while a mesh holds the data";
    m.reset();
    seen = recorder.calls();
  }
  ASSERT_EQ(seen.size(), 11u);
  void* const context = seen[0].pointer_result;
  void* const copy = seen[1].pointer_result;
  void* const session = seen[2].pointer_result;
  ASSERT_NE(context, nullptr);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(session, nullptr);
  const std::vector<std::pair<void*, std::vector<void*>>> want = {
      {function_address(meshgems_context_new), {}},
      {function_address(meshgems_mesh_new_copy), {surface->get_mg_ptr()}},
      {function_address(meshgems_cleaner_session_new), {context}},
      {function_address(meshgems_cleaner_set_surface_mesh), {session, copy}},
      {function_address(meshgems_cleaner_set_param),
       {session, const_cast<char*>(param.first.c_str()), const_cast<char*>(param.second.c_str())}},
      {function_address(meshgems_cleaner_check), {session}},
      {function_address(meshgems_cleaner_fix), {session}},
      {function_address(meshgems_cleaner_get_mesh), {session, seen[7].arguments.at(1)}},
      {function_address(meshgems_cleaner_regain_mesh), {session, result}},
  };
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i));
    EXPECT_EQ(seen[i].function, want[i].first);
    EXPECT_EQ(seen[i].arguments, want[i].second);
    EXPECT_EQ(seen[i].status_result, 0);
  }
  // Then the input copy and the context, through the deletion wrappers.
  EXPECT_EQ(seen[9].arguments, std::vector<void*>{copy});
  EXPECT_EQ(seen[10].arguments, std::vector<void*>{context});
  EXPECT_EQ(seen[9].status_result, 0);
  EXPECT_EQ(seen[10].status_result, 0);
  EXPECT_EQ(surface->ref_count, 1);
}

TEST_F(cleaner_test, input_the_engine_cannot_copy_is_handed_over_as_null) {
  auto surface = ostrel_test::make_cube_surface();
  ostrel_test::installed_recorder recorder;
  {
    ostrel_test::library::injected_failure no_copy("meshgems_mesh_new_copy");
    cleaner_handle op = Ostrel::cleaner::New(*surface);
    EXPECT_EQ(surface->ref_count, 2);
  }
  const auto hand_overs = recorder.about(function_address(meshgems_cleaner_set_surface_mesh));
  ASSERT_EQ(hand_overs.size(), 1u);
  EXPECT_EQ(hand_overs[0].arguments.at(1), nullptr);
  EXPECT_LT(hand_overs[0].status_result, 0) << "the session refuses the missing mesh";
  // Created, handed over, context deleted: no copy to delete, no give-back.
  EXPECT_EQ(recorder.calls().size(), 5u);
  EXPECT_EQ(surface->ref_count, 1);
}

// An exception out of New (here the observer's) undoes what was built, the
// reference on the input included; the engine objects are checked at TearDown.
TEST_F(cleaner_test, exception_while_building_leaves_nothing_behind) {
  auto surface = ostrel_test::make_cube_surface();
  for (void* failing : {function_address(meshgems_cleaner_session_new),
                        function_address(meshgems_cleaner_set_surface_mesh)}) {
    ostrel_test::installed_recorder recorder;
    recorder.recorder.throw_after(failing);
    EXPECT_THROW(Ostrel::cleaner::New(*surface), std::runtime_error);
    EXPECT_EQ(surface->ref_count, 1);
    EXPECT_EQ(recorder.calls().back().arguments,
              std::vector<void*>{recorder.calls().front().pointer_result});
  }
}

// The engine's summary of a check, and its reason for refusing one, are
// left in the operator's sink.
TEST_F(cleaner_test, check_outcome_reaches_the_sink) {
  auto surface = ostrel_test::make_cube_surface();
  cleaner_handle op = Ostrel::cleaner::New(*surface);
  op->check();
  ASSERT_FALSE(op->get_message_data()->messages.empty());
  EXPECT_NE(op->get_message_data()->messages.back()->description.find("no defects found"),
            std::string::npos)
      << op->get_message_data()->messages.back()->description;

  ostrel_test::library::injected_failure no_copy("meshgems_mesh_new_copy");
  cleaner_handle without_input = Ostrel::cleaner::New(*surface);
  ostrel_test::library::client_hooks hooks;
  hooks.record_throws();
  EXPECT_EQ(logic_error_text([&] { without_input->check(); }), "Error 0");
  ASSERT_EQ(ostrel_test::library::client_hooks::throw_calls.size(), 1u);
  const auto& messages = without_input->get_message_data()->messages;
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back()->description.find("no surface mesh was given"), std::string::npos)
      << messages.back()->description;
}

TEST_F(cleaner_test, rejected_parameter_throws_and_stays_in_the_log) {
  auto surface = ostrel_test::make_cube_surface();
  cleaner_handle op = Ostrel::cleaner::New(*surface);
  const auto param = ostrel_test::accepted_param("cleaner");
  op->set_param(param.first.c_str(), param.second.c_str());
  EXPECT_EQ(logic_error_text([&] { op->set_param("no_such_parameter", "1"); }), "Error 0");
  OstrelParamsList log;
  op->get_params(log);
  ASSERT_EQ(log.params.size(), 2u);
  EXPECT_EQ(log.params[1].first, "no_such_parameter");
}

// A triangle (free on its three sides), vertex 4 repeating vertex 2, and
// edges 1 and 2 crossing at (0.5, 0.5, 0).
ostrel_test::library::mesh_handle make_defective_surface() {
  auto m = Ostrel::mesh::create_empty_mesh();
  const double xyz[5][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
  m->set_vertex_count(5);
  for (int i = 0; i < 5; ++i) m->set_vertex_coordinates(i + 1, xyz[i]);
  const int triangle[3] = {1, 2, 3};
  m->set_triangle_count(1);
  m->set_triangle_vertices(1, triangle);
  const int edges[2][2] = {{1, 5}, {2, 3}};
  m->set_edge_count(2);
  for (int i = 0; i < 2; ++i) m->set_edge_vertices(i + 1, edges[i]);
  return m;
}

// One defect-list operation: its engine function, how to call it, and what
// it gives on the defective surface (a count, an entry, or written values).
struct list_query {
  const char* function;
  std::function<std::vector<int>(Ostrel::cleaner&)> call;
  std::vector<int> expected;
};

std::vector<int> one(int v) { return {v}; }

// Every list operation asks the engine each time it is called, directly:
// the engine counts the calls, the observer sees none, and the values are
// the engine's entries.
TEST_F(cleaner_test, list_queries_ask_the_engine_directly) {
  const list_query queries[] = {
      {"meshgems_cleaner_mesh_get_SmallTri_count",
       [](auto& c) { return one(c.get_SmallTri_count()); },
       {0}},
      {"meshgems_cleaner_mesh_get_BadShape_count",
       [](auto& c) { return one(c.get_BadShape_count()); },
       {0}},
      {"meshgems_cleaner_mesh_get_Overlap_count",
       [](auto& c) { return one(c.get_Overlap_count()); },
       {0}},
      {"meshgems_cleaner_mesh_get_FreeEdge_count",
       [](auto& c) { return one(c.get_FreeEdge_count()); },
       {3}},
      {"meshgems_cleaner_mesh_get_FreeEdge", [](auto& c) { return one(c.get_FreeEdge(3)); }, {1}},
      {"meshgems_cleaner_mesh_get_Inter_count",
       [](auto& c) { return one(c.get_Inter_count()); },
       {0}},
      {"meshgems_cleaner_mesh_get_NearTri_count",
       [](auto& c) { return one(c.get_NearTri_count()); },
       {0}},
      {"meshgems_cleaner_mesh_get_PointFixable_count",
       [](auto& c) { return one(c.get_PointFixable_count()); },
       {1}},
      {"meshgems_cleaner_mesh_get_PointFixable_array",
       [](auto& c) {
         int out[1] = {0};
         c.get_PointFixable_array(1, out);
         return one(out[0]);
       },
       {4}},
      {"meshgems_cleaner_mesh_get_Inter_1d_count",
       [](auto& c) { return one(c.get_Inter_1d_count()); },
       {1}},
      {"meshgems_cleaner_mesh_get_Inter_1d",
       [](auto& c) {
         int out[2] = {0, 0};
         c.get_Inter_1d(1, out);
         return std::vector<int>{out[0], out[1]};
       },
       {1, 2}},
  };
  auto surface = make_defective_surface();
  cleaner_handle op = Ostrel::cleaner::New(*surface);
  op->check();
  ostrel_test::installed_recorder recorder;
  for (const list_query& q : queries) {
    SCOPED_TRACE(q.function);
    const long before = ostrel_engine_call_count(q.function);
    ASSERT_GE(before, 0) << "engine does not know the function";
    EXPECT_EQ(q.call(*op), q.expected);
    EXPECT_EQ(q.call(*op), q.expected);
    EXPECT_EQ(ostrel_engine_call_count(q.function), before + 2);
  }
  EXPECT_TRUE(recorder.calls().empty());
}

// An entry past the end of its list is the engine's to refuse.
TEST_F(cleaner_test, entry_past_the_list_throws) {
  auto surface = ostrel_test::make_cube_surface();
  cleaner_handle op = Ostrel::cleaner::New(*surface);
  op->check();
  int out[2] = {0, 0};
  const std::function<void()> calls[] = {[&] { op->get_SmallTri(1); },
                                         [&] { op->get_BadShape(1); },
                                         [&] { op->get_Overlap(1); },
                                         [&] { op->get_FreeEdge(1); },
                                         [&] { op->get_Inter(1); },
                                         [&] { op->get_NearTri(1); },
                                         [&] { op->get_PointFixable_array(1, out); },
                                         [&] { op->get_Inter_1d(1, out); }};
  for (const auto& call : calls) EXPECT_EQ(logic_error_text(call), "Error 0");
}

TEST_F(cleaner_test, session_and_context_belong_to_the_operator) {
  auto surface = ostrel_test::make_cube_surface();
  ostrel_test::installed_recorder recorder;
  cleaner_handle op = Ostrel::cleaner::New(*surface);
  EXPECT_EQ(op->get_context(), recorder.calls().at(0).pointer_result);
  EXPECT_EQ(op->get_mg_ptr(), recorder.calls().at(2).pointer_result);
  auto m = op->get_mesh();
  EXPECT_EQ(m->ref_count, 1);
  EXPECT_EQ(m->get_engine_data()->message_data, op->get_message_data());
}

}  // namespace
