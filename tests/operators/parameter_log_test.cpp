// The parameter log every operator keeps, and how parameters reach the engine.
#include <gtest/gtest.h>
#include <meshgems/tetra.h>

#include <string>
#include <utility>
#include <vector>

#include "ostrel/callbacks.h"
#include "ostrel/tetra.h"
#include "support/operators_fixtures.h"

namespace {

using ostrel_test::library::function_address;
using ostrel_test::library::logic_error_text;
using params = std::vector<std::pair<std::string, std::string>>;

// Takes the entries by value, so a test can pass a braced list or a named one such as `two` and
// still compare against the named one afterwards.
OstrelParamsList list_of(params entries) {
  OstrelParamsList l;
  l.params = std::move(entries);
  return l;
}

TEST(params_list, copies_are_deep_and_moves_leave_the_source_empty) {
  const params two = {{"a", "1"}, {"b", "2"}};
  OstrelParamsList source = list_of(two);

  OstrelParamsList copy(source);
  // Writing through the copy would show up in `source` if the two lists shared storage.
  copy.params[0].second = "changed";
  EXPECT_EQ(source.params, two);

  OstrelParamsList moved(std::move(source));
  EXPECT_EQ(moved.params, two);
  EXPECT_TRUE(source.params.empty());  // NOLINT(bugprone-use-after-move): the promise tested

  OstrelParamsList target = list_of({{"old", "x"}});
  target = std::move(moved);
  EXPECT_EQ(target.params, two);
  EXPECT_TRUE(moved.params.empty());  // NOLINT(bugprone-use-after-move)

  // Starts with as many entries as it is about to receive, but different ones; an assignment that
  // appended would end with four.
  OstrelParamsList assigned = list_of({{"old", "x"}, {"older", "y"}});
  assigned = target;
  EXPECT_EQ(assigned.params, two);
}

TEST(params_list, self_assignment_changes_nothing) {
  const params two = {{"a", "1"}, {"b", "2"}};
  OstrelParamsList l = list_of(two);
  // Going through a reference keeps compilers from warning about a plain self-assignment. The move
  // below is the riskier case: emptying the source after taking its entries would lose the list.
  OstrelParamsList& alias = l;
  l = alias;
  EXPECT_EQ(l.params, two);
  l = std::move(alias);
  EXPECT_EQ(l.params, two);
}

// Members are built in declaration order and destroyed in reverse, so `surface_` must stay above
// `op_`, whose creation uses it.
class parameter_log : public ::testing::Test {
 protected:
  ostrel_test::mesh_handle surface_ = ostrel_test::make_cube_surface();
  Ostrel::uptr<Ostrel::tetra, Ostrel::default_dtor<Ostrel::tetra>> op_ =
      Ostrel::tetra::New(*surface_);
  std::pair<std::string, std::string> accepted_ = ostrel_test::accepted_param("tetra");

  // Reads into a fresh list on each call, so entries from an earlier read cannot hide a missing
  // one.
  params log() const {
    OstrelParamsList out;
    op_->get_params(out);
    return out.params;
  }
};

TEST_F(parameter_log, starts_empty) { EXPECT_TRUE(log().empty()); }

TEST_F(parameter_log, keeps_repeats_in_call_order_and_passes_each_call_on) {
  // One name with two values: a log that kept only the latest value per name would hold one entry
  // here, not two.
  const ostrel_test::switch_param p = ostrel_test::accepted_switch("tetra");
  ostrel_test::installed_recorder recorder;
  op_->set_param(p.name.c_str(), p.first.c_str());
  op_->set_param(p.name.c_str(), p.second.c_str());
  EXPECT_EQ(log(), (params{{p.name, p.first}, {p.name, p.second}}));
  const auto calls = recorder.about(function_address(meshgems_tetra_set_param));
  ASSERT_EQ(calls.size(), 2u);
  // Arguments are recorded as session, name, value. Only the pointer is kept, so the text it
  // points to must still be alive here; `p` lasts until the test ends.
  EXPECT_EQ(static_cast<const char*>(calls[0].arguments.at(2)), p.first);
  EXPECT_EQ(static_cast<const char*>(calls[1].arguments.at(2)), p.second);
}

TEST_F(parameter_log, rejected_parameter_throws_and_stays_in_the_log) {
  ostrel_test::installed_recorder recorder;
  EXPECT_EQ(logic_error_text([&] { op_->set_param("no_such_parameter_anywhere", "1"); }),
            "Error 0");
  // The refusal does not undo the entry: the log lists what was asked for, not what the engine
  // accepted.
  EXPECT_EQ(log(), (params{{"no_such_parameter_anywhere", "1"}}));
  // The observer saw the failing call, with its negative status, before the throw.
  const auto calls = recorder.about(function_address(meshgems_tetra_set_param));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_LT(calls[0].status_result, 0);
  EXPECT_EQ(calls[0].arguments.at(0), op_->get_mg_ptr());
}

TEST_F(parameter_log, get_params_replaces_what_the_list_held) {
  op_->set_param(accepted_.first.c_str(), accepted_.second.c_str());
  // Two stale entries against one logged: appending would give three, and overwriting in place
  // would leave two.
  OstrelParamsList out = list_of({{"stale", "entry"}, {"another", "one"}});
  op_->get_params(out);
  EXPECT_EQ(out.params, (params{accepted_}));
}

TEST_F(parameter_log, empty_texts_are_recorded_and_passed_on_unchanged) {
  ostrel_test::installed_recorder recorder;
  const char* const empty = "";
  // The engine knows no parameter without a name, so it refuses this one.
  EXPECT_EQ(logic_error_text([&] { op_->set_param(empty, empty); }), "Error 0");
  EXPECT_EQ(log(), (params{{"", ""}}));
  const auto calls = recorder.about(function_address(meshgems_tetra_set_param));
  ASSERT_EQ(calls.size(), 1u);
  // Both sides are pointers, so this compares addresses: the engine must receive the caller's own
  // pointer, not an equal text.
  EXPECT_EQ(calls[0].arguments.at(1), empty);
  EXPECT_EQ(calls[0].arguments.at(2), empty);
}

// A null text can be neither recorded nor passed on: the null error is raised
// (through the application's hook) and nothing reaches the log or the engine.
TEST_F(parameter_log, null_name_or_value_raises_the_null_error_and_records_nothing) {
  ostrel_test::library::client_hooks hooks;
  hooks.record_nulls();
  ostrel_test::installed_recorder recorder;
  EXPECT_EQ(logic_error_text([&] { op_->set_param(nullptr, "1"); }), "null pointer encountered");
  // The name is valid here, so recording it before checking the value would leave an entry behind.
  EXPECT_EQ(logic_error_text([&] { op_->set_param("name", nullptr); }), "null pointer encountered");
  EXPECT_EQ(ostrel_test::library::client_hooks::null_calls, 2);
  EXPECT_TRUE(log().empty());
  // The fixture made the operator before the recorder was installed, so its creation calls are not
  // counted.
  EXPECT_TRUE(recorder.calls().empty());
}

}  // namespace
