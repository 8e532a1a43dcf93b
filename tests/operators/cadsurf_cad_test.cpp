// The shared CAD handle: one engine CAD object and its context per record,
// shared by copies, deleted with the last handle, and never observed.
#include <gtest/gtest.h>
#include <meshgems/engine_control.h>

#include <algorithm>
#include <array>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "ostrel/cadsurf.h"
#include "support/operators_fixtures.h"

namespace {

class cad_handle : public ostrel_test::library::engine_test {};

long live_contexts() { return ostrel_engine_live_count("context"); }
long live_cads() { return ostrel_engine_live_count("cad"); }

TEST_F(cad_handle, new_handle_makes_a_cad_on_a_context_of_its_own) {
  Ostrel::cad shape;
  EXPECT_NE(shape.get_context(), nullptr);
  EXPECT_NE(shape.get_impl(), nullptr);
  EXPECT_EQ(live_contexts(), 1);
  EXPECT_EQ(live_cads(), 1);
}

TEST_F(cad_handle, empty_handle_makes_no_engine_call) {
  ostrel_engine_reset();
  {
    Ostrel::cad empty = 0;
    EXPECT_EQ(empty.get_impl(), nullptr);
    EXPECT_EQ(empty.get_context(), nullptr);
    Ostrel::cad copy(empty);
    Ostrel::cad assigned;
    assigned = empty;  // gives up a real record: one deletion
    assigned = std::move(copy);
    EXPECT_EQ(assigned.get_impl(), nullptr);
  }
  EXPECT_EQ(ostrel_engine_call_count("meshgems_context_new"), 1);
  EXPECT_EQ(ostrel_engine_call_count("meshgems_cad_new"), 1);
  EXPECT_EQ(ostrel_engine_call_count("meshgems_context_delete"), 1);
}

// Three handles on one record, destroyed in every order: the context goes
// exactly at the last destruction.
TEST_F(cad_handle, last_of_three_copies_deletes_the_context) {
  std::array<int, 3> order = {0, 1, 2};
  do {
    SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
    std::array<std::optional<Ostrel::cad>, 3> handles;
    handles[0].emplace();
    handles[1].emplace(*handles[0]);
    handles[2].emplace(*handles[1]);
    EXPECT_EQ(handles[2]->get_impl(), handles[0]->get_impl());
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(live_contexts(), 1);
      handles[order[k]].reset();
    }
    EXPECT_EQ(live_contexts(), 0);
    EXPECT_EQ(live_cads(), 0);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(cad_handle, move_takes_the_record_over) {
  Ostrel::cad source;
  meshgems_cad_t_* const impl = source.get_impl();
  Ostrel::cad moved(std::move(source));
  // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move): the promise tested
  EXPECT_EQ(source.get_impl(), nullptr);
  EXPECT_EQ(moved.get_impl(), impl);
  {
    Ostrel::cad target;
    target = std::move(moved);  // target's own record goes at once
    EXPECT_EQ(live_contexts(), 1);
    EXPECT_EQ(target.get_impl(), impl);
    // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move): the promise tested
    EXPECT_EQ(moved.get_impl(), nullptr);
  }
  EXPECT_EQ(live_contexts(), 0) << "the count did not grow on moving";
}

TEST_F(cad_handle, self_assignment_changes_nothing) {
  {
    Ostrel::cad shape;
    meshgems_cad_t_* const impl = shape.get_impl();
    Ostrel::cad& same = shape;
    shape = same;
    shape = std::move(same);
    EXPECT_EQ(shape.get_impl(), impl);
    EXPECT_EQ(live_cads(), 1);
  }
  EXPECT_EQ(live_cads(), 0) << "one release took the count to 0";
}

TEST_F(cad_handle, assigning_a_handle_of_the_same_record) {
  Ostrel::cad first;
  std::optional<Ostrel::cad> second(first);
  std::optional<Ostrel::cad> third(first);
  first = *second;  // count unchanged: still three handles
  EXPECT_NE(first.get_impl(), nullptr);
  *second = std::move(*third);  // one handle fewer: two left
  EXPECT_EQ(third->get_impl(), nullptr);
  third.reset();
  second.reset();
  EXPECT_EQ(live_contexts(), 1) << "first still holds the record";
  first = Ostrel::cad(0);
  EXPECT_EQ(live_contexts(), 0);
}

// Copies made and dropped on several threads at once: the share count is
// atomic, so the context is deleted exactly once, after the last drop.
TEST_F(cad_handle, copies_released_on_several_threads) {
  std::vector<std::thread> threads;
  {
    Ostrel::cad shape;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([copy = shape] {
        for (int i = 0; i < 1000; ++i) {
          Ostrel::cad again(copy);
          Ostrel::cad moved(std::move(again));
        }
      });
    }
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(live_contexts(), 0);
  EXPECT_EQ(live_cads(), 0);
}

TEST_F(cad_handle, engine_calls_are_not_observed) {
  ostrel_test::installed_recorder recorder;
  {
    Ostrel::cad shape;
    Ostrel::cad copy(shape);
  }
  EXPECT_TRUE(recorder.recorder.notifications().empty());
}

TEST_F(cad_handle, engine_failure_leaves_null_fields) {
  ostrel_test::library::injected_failure no_cad("meshgems_cad_new");
  Ostrel::cad shape;
  EXPECT_NE(shape.get_context(), nullptr);
  EXPECT_EQ(shape.get_impl(), nullptr);
}

}  // namespace
