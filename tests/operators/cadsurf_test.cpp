// The CAD surface mesher: its observed lifecycle, what it keeps alive and in
// which order it lets go, the sharing and moving of cadsurf_impl, and the
// queries, which this engine build refuses (it does not offer the mesher).
#include <gtest/gtest.h>
#include <meshgems/cadsurf.h>
#include <meshgems/context.h>
#include <meshgems/engine_control.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/cadsurf.h"
#include "ostrel/message_data.h"
#include "support/operators_fixtures.h"

namespace {

using ostrel_test::library::function_address;
using ostrel_test::library::logic_error_text;
using cadsurf_handle = Ostrel::uptr<Ostrel::cadsurf, Ostrel::default_dtor<Ostrel::cadsurf>>;

// An application object handed to the mesher: counts its deletions and
// notes what of the engine was still alive at that moment.
struct tracked_object : Ostrel::Deletable {
  static inline int deletions = 0;
  static inline long sessions_at_deletion = -1;
  static inline long cads_at_deletion = -1;
  static inline long contexts_at_deletion = -1;
  static void reset() {
    deletions = 0;
    sessions_at_deletion = cads_at_deletion = contexts_at_deletion = -1;
  }
  ~tracked_object() override {
    ++deletions;
    sessions_at_deletion = ostrel_engine_live_count("session");
    cads_at_deletion = ostrel_engine_live_count("cad");
    contexts_at_deletion = ostrel_engine_live_count("context");
  }
};

class cadsurf_test : public ostrel_test::library::engine_test {
 protected:
  void SetUp() override { tracked_object::reset(); }
};

long calls_of(const char* function) { return ostrel_engine_call_count(function); }

// New, a parameter, compute, get_mesh, then the operator and the mesh
// released: every observed call in order. The failed compute fetches
// nothing, so nothing is given back; the session deletion and the CAD
// handle's own engine calls are not observed.
TEST_F(cadsurf_test, observed_sequence_from_creation_to_teardown) {
  const auto param = ostrel_test::accepted_param("cadsurf");
  std::vector<ostrel_test::library::notification> seen;
  const long session_deletions = calls_of("meshgems_cadsurf_session_delete");
  void* cad_impl = nullptr;
  {
    ostrel_test::installed_recorder recorder;
    cadsurf_handle op;
    {
      Ostrel::cad shape;
      cad_impl = shape.get_impl();
      op = Ostrel::cadsurf::New(shape, nullptr);
    }
    op->set_param(param.first.c_str(), param.second.c_str());
    EXPECT_EQ(logic_error_text([&] { op->compute_mesh(); }), "Error 0");
    const std::size_t before_get_mesh = recorder.calls().size();
    auto m = op->get_mesh();
    EXPECT_EQ(m->get_mg_ptr(), nullptr);
    op.reset();
    EXPECT_EQ(recorder.calls().size(), before_get_mesh) << "torn down while a mesh holds the data";
    m.reset();
    seen = recorder.recorder.notifications();
  }
  EXPECT_EQ(calls_of("meshgems_cadsurf_session_delete"), session_deletions + 1);
  ASSERT_EQ(seen.size(), 6u);
  void* const context = seen[0].pointer_result;
  void* const session = seen[1].pointer_result;
  ASSERT_NE(context, nullptr);
  ASSERT_NE(session, nullptr);
  const std::vector<std::pair<void*, std::vector<void*>>> want = {
      {function_address(meshgems_context_new), {}},
      {function_address(meshgems_cadsurf_session_new), {context}},
      {function_address(meshgems_cadsurf_set_cad), {session, cad_impl}},
      {function_address(meshgems_cadsurf_set_param),
       {session, const_cast<char*>(param.first.c_str()), const_cast<char*>(param.second.c_str())}},
      {function_address(meshgems_cadsurf_compute_mesh), {session}},
  };
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i));
    EXPECT_EQ(seen[i].function, want[i].first);
    EXPECT_EQ(seen[i].arguments, want[i].second);
  }
  EXPECT_EQ(seen[2].status_result, 0) << "the CAD object was attached";
  EXPECT_LT(seen[4].status_result, 0);
  // The session's context, through the deletion wrapper.
  EXPECT_EQ(seen[5].arguments, std::vector<void*>{context});
  EXPECT_EQ(seen[5].status_result, 0);
}

// The application drops its CAD handle at once and keeps only a result
// mesh: that mesh keeps the session, the CAD object and the application's
// object alive; releasing it deletes the session, then the CAD object, then
// the application's object, then the session's context.
TEST_F(cadsurf_test, result_mesh_keeps_everything_until_released) {
  cadsurf_handle op = Ostrel::cadsurf::New(Ostrel::cad(), new tracked_object);
  EXPECT_EQ(ostrel_engine_live_count("cad"), 1) << "the operator holds a share of the CAD";
  auto m = op->get_mesh();
  op.reset();
  EXPECT_EQ(tracked_object::deletions, 0);
  EXPECT_EQ(ostrel_engine_live_count("session"), 1);
  EXPECT_EQ(ostrel_engine_live_count("cad"), 1);
  m.reset();
  EXPECT_EQ(tracked_object::deletions, 1);
  EXPECT_EQ(tracked_object::sessions_at_deletion, 0);
  EXPECT_EQ(tracked_object::cads_at_deletion, 0);
  EXPECT_EQ(tracked_object::contexts_at_deletion, 1) << "the session's context goes last";
}

TEST_F(cadsurf_test, context_and_sink_are_the_operators_own) {
  Ostrel::cad shape;
  ostrel_test::installed_recorder recorder;
  cadsurf_handle op = Ostrel::cadsurf::New(shape, nullptr);
  EXPECT_EQ(op->get_context(), recorder.calls().at(0).pointer_result);
  EXPECT_NE(op->get_context(), shape.get_context());
  EXPECT_EQ(op->get_mg_ptr(), recorder.calls().at(1).pointer_result);
  ASSERT_NE(op->get_message_data(), nullptr);
  EXPECT_EQ(op->get_mesh()->get_engine_data()->message_data, op->get_message_data());
  // The refusal's reason (the CAD description is empty) reaches the
  // operator's sink.
  EXPECT_EQ(logic_error_text([&] { op->compute_mesh(); }), "Error 0");
  ASSERT_FALSE(op->get_message_data()->messages.empty());
  EXPECT_NE(op->get_message_data()->messages.back()->description.find(
                "the CAD description is not sound: the description has no face"),
            std::string::npos);
}

// An exception out of New (here the observer's) leaves nothing behind, and
// the application's object still belongs to the caller.
TEST_F(cadsurf_test, exception_while_building_leaves_nothing_behind) {
  Ostrel::cad shape;
  for (void* failing : {function_address(meshgems_cadsurf_session_new),
                        function_address(meshgems_cadsurf_set_cad)}) {
    tracked_object::reset();
    auto* object = new tracked_object;
    {
      ostrel_test::installed_recorder recorder;
      recorder.recorder.throw_after(failing);
      EXPECT_THROW(Ostrel::cadsurf::New(shape, object), std::runtime_error);
      EXPECT_EQ(recorder.calls().back().arguments,
                std::vector<void*>{recorder.calls().front().pointer_result});
    }
    EXPECT_EQ(tracked_object::deletions, 0);
    delete object;
    EXPECT_EQ(ostrel_engine_live_count("session"), 0);
    EXPECT_EQ(ostrel_engine_live_count("context"), 1) << "only the CAD's own context";
  }
}

// Copies share one session and keep their own logs; the data goes with the
// last copy.
TEST_F(cadsurf_test, copies_share_the_session) {
  auto original = std::make_unique<Ostrel::cadsurf_impl>(Ostrel::cad(), new tracked_object);
  Ostrel::cadsurf_impl copy(*original);
  EXPECT_EQ(copy.get_mg_ptr(), original->get_mg_ptr());
  EXPECT_EQ(copy.data_ptr, original->data_ptr);
  const auto param = ostrel_test::accepted_param("cadsurf");
  {
    ostrel_test::installed_recorder recorder;
    original->set_param(param.first.c_str(), param.second.c_str());
    copy.set_param(param.first.c_str(), param.second.c_str());
    const auto sets = recorder.about(function_address(meshgems_cadsurf_set_param));
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].arguments.at(0), sets[1].arguments.at(0));
  }
  OstrelParamsList log;
  copy.get_params(log);
  EXPECT_EQ(log.params.size(), 1u);
  original.reset();
  EXPECT_EQ(tracked_object::deletions, 0);
  EXPECT_NE(copy.get_mg_ptr(), nullptr);
}

// Every operation the interface declares, as a call on one operator.
struct operation {
  const char* name;
  std::function<void(Ostrel::cadsurf&)> call;
};

std::vector<operation> every_operation() {
  static int a = 0, b = 0;
  static double t = 0, uv[2] = {0, 0};
  return {
      {"get_context", [](auto& c) { c.get_context(); }},
      {"compute_mesh", [](auto& c) { c.compute_mesh(); }},
      {"get_mesh", [](auto& c) { c.get_mesh(); }},
      {"get_message_data", [](auto& c) { c.get_message_data(); }},
      {"set_param_impl", [](auto& c) { c.set_param_impl("verbose", "1"); }},
      {"get_vertex_location_on_vertex_count",
       [](auto& c) { c.get_vertex_location_on_vertex_count(1); }},
      {"get_vertex_location_on_vertex",
       [](auto& c) { c.get_vertex_location_on_vertex(1, 1, a, b); }},
      {"get_vertex_location_on_edge_count",
       [](auto& c) { c.get_vertex_location_on_edge_count(1); }},
      {"get_vertex_location_on_edge",
       [](auto& c) { c.get_vertex_location_on_edge(1, 1, a, t, b); }},
      {"get_vertex_location_on_wire_count",
       [](auto& c) { c.get_vertex_location_on_wire_count(1); }},
      {"get_vertex_location_on_wire",
       [](auto& c) { c.get_vertex_location_on_wire(1, 1, a, t, b); }},
      {"get_vertex_location_on_face_count",
       [](auto& c) { c.get_vertex_location_on_face_count(1); }},
      {"get_vertex_location_on_face",
       [](auto& c) { c.get_vertex_location_on_face(1, 1, a, uv, b); }},
      {"get_intersecting_edge_count", [](auto& c) { c.get_intersecting_edge_count(); }},
      {"get_intersecting_edge", [](auto& c) { c.get_intersecting_edge(1); }},
      {"get_intersecting_face_count", [](auto& c) { c.get_intersecting_face_count(); }},
      {"get_intersecting_face", [](auto& c) { c.get_intersecting_face(1); }},
      {"get_mg_ptr", [](auto& c) { c.get_mg_ptr(); }},
  };
}

// A moved-from operator has no data: every operation raises the null error;
// assigning to it makes it usable again.
TEST_F(cadsurf_test, moved_from_operator_raises_the_null_error) {
  Ostrel::cadsurf_impl source(Ostrel::cad(), new tracked_object);
  source.set_param("verbose", "1");
  meshgems_cadsurf_session_t_* const session = source.get_mg_ptr();
  Ostrel::cadsurf_impl moved(std::move(source));
  EXPECT_EQ(moved.get_mg_ptr(), session);
  // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move): the promise tested
  EXPECT_EQ(source.data_ptr, nullptr);
  OstrelParamsList log;
  // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move): the promise tested
  source.get_params(log);
  EXPECT_EQ(log.params.size(), 1u) << "moving copies the log";
  for (const operation& op : every_operation()) {
    SCOPED_TRACE(op.name);
    EXPECT_EQ(logic_error_text([&] { op.call(source); }), "null pointer encountered");
  }
  source = moved;
  EXPECT_EQ(source.get_mg_ptr(), session);
  EXPECT_EQ(tracked_object::deletions, 0);
}

// Assignment gives up the target's share: the last one destroys its data,
// and with it the application's object, at once.
TEST_F(cadsurf_test, assignment_gives_up_the_old_data) {
  Ostrel::cadsurf_impl target(Ostrel::cad(), new tracked_object);
  Ostrel::cadsurf_impl other(Ostrel::cad(), nullptr);
  meshgems_cadsurf_session_t_* const session = other.get_mg_ptr();
  target = other;
  EXPECT_EQ(tracked_object::deletions, 1);
  EXPECT_EQ(target.get_mg_ptr(), session);
  Ostrel::cadsurf_impl third(Ostrel::cad(), new tracked_object);
  third = std::move(target);
  EXPECT_EQ(tracked_object::deletions, 2);
  EXPECT_EQ(third.get_mg_ptr(), session);
  // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move): the promise tested
  EXPECT_EQ(target.data_ptr, nullptr);
  Ostrel::cadsurf_impl& same = third;
  third = std::move(same);
  EXPECT_EQ(third.get_mg_ptr(), session) << "self move-assignment keeps the data";
  EXPECT_EQ(ostrel_engine_live_count("session"), 1);
}

// The queries ask the engine directly: the engine counts one call each, the
// observer sees none, and the refusal becomes "Error 0".
TEST_F(cadsurf_test, queries_ask_the_engine_directly_and_throw_when_refused) {
  Ostrel::cadsurf_impl op(Ostrel::cad(), nullptr);
  ostrel_test::installed_recorder recorder;
  for (const operation& q : every_operation()) {
    const std::string name = q.name;
    if (name.rfind("get_vertex_location", 0) != 0 && name.rfind("get_intersecting", 0) != 0) {
      continue;
    }
    SCOPED_TRACE(name);
    const std::string function = "meshgems_cadsurf_" + name;
    const long before = calls_of(function.c_str());
    ASSERT_GE(before, 0) << "engine does not know the function";
    EXPECT_EQ(logic_error_text([&] { q.call(op); }), "Error 0");
    EXPECT_EQ(calls_of(function.c_str()), before + 1);
  }
  EXPECT_TRUE(recorder.calls().empty());
}

// An empty CAD handle is attached as a null CAD object; the engine's
// refusal is not checked, and New still returns an operator.
TEST_F(cadsurf_test, empty_cad_handle_is_attached_unchecked) {
  ostrel_test::installed_recorder recorder;
  cadsurf_handle op = Ostrel::cadsurf::New(Ostrel::cad(0), nullptr);
  const auto attach = recorder.about(function_address(meshgems_cadsurf_set_cad));
  ASSERT_EQ(attach.size(), 1u);
  EXPECT_EQ(attach[0].arguments.at(1), nullptr);
  EXPECT_LT(attach[0].status_result, 0);
  EXPECT_NE(op->get_mg_ptr(), nullptr);
}

TEST_F(cadsurf_test, rejected_parameter_throws_and_stays_in_the_log) {
  cadsurf_handle op = Ostrel::cadsurf::New(Ostrel::cad(), nullptr);
  EXPECT_EQ(logic_error_text([&] { op->set_param("no_such_parameter", "1"); }), "Error 0");
  OstrelParamsList log;
  op->get_params(log);
  ASSERT_EQ(log.params.size(), 1u);
  EXPECT_EQ(log.params[0].first, "no_such_parameter");
}

}  // namespace
