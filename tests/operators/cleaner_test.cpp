// What the surface cleaner adds to the session pattern: the check, the
// engine's verdict in the sink, and the defect lists read from the engine.
#include <gtest/gtest.h>
#include <meshgems/cleaner.h>
#include <meshgems/engine_control.h>

#include <functional>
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

// The check is observed on the operator's session and fetches nothing; the
// repair and its fetch follow it as for every operator (the lifecycle table
// covers creation, the repair and teardown).
TEST_F(cleaner_test, check_is_observed_and_fetches_nothing) {
  auto surface = ostrel_test::make_cube_surface();
  ostrel_test::installed_recorder recorder;
  cleaner_handle op = Ostrel::cleaner::New(*surface);
  const std::size_t built = recorder.calls().size();
  op->check();
  const auto calls = recorder.calls();
  ASSERT_EQ(calls.size(), built + 1);
  EXPECT_EQ(calls.back().function, function_address(meshgems_cleaner_check));
  EXPECT_EQ(calls.back().arguments, std::vector<void*>{op->get_mg_ptr()});
  EXPECT_EQ(calls.back().status_result, 0);
  EXPECT_EQ(op->get_mg_ptr(), calls.at(2).pointer_result) << "the session made by New";
  EXPECT_EQ(op->get_mesh()->get_mg_ptr(), nullptr);
}

// A check refused by the engine throws after the observer saw it.
TEST_F(cleaner_test, refused_check_throws_after_it_was_observed) {
  auto surface = ostrel_test::make_cube_surface();
  cleaner_handle op = Ostrel::cleaner::New(*surface);
  ostrel_test::installed_recorder recorder;
  {
    ostrel_test::library::injected_failure failing("meshgems_cleaner_check");
    EXPECT_EQ(logic_error_text([&] { op->check(); }), "Error 0");
  }
  const auto checks = recorder.about(function_address(meshgems_cleaner_check));
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_LT(checks[0].status_result, 0);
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

}  // namespace
