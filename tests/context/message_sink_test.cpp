/*
 * Checks the message sink that every engine context reports to: which messages it forwards as
 * progress, drops or stores, and how it answers the engine's interrupt polls. The fixture makes an
 * empty mesh, takes the context and sink from its engine data, and then sends messages and polls
 * through the engine as a running operator would. The sink's stored messages and its interrupted
 * flag are the state the tests look at. Application hooks are played by client_hooks, whose call
 * records are static, and engine failures by injected_failure.
 */
#include "ostrel/mesh.h"
#include "ostrel/message_data.h"
#include "support/library_fixtures.h"

#include <meshgems/engine_control.h>

#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace ostrel_test::library;

// A context with its sink, as every mesh made outside an operator has one;
// messages and polls are delivered through the engine's test control.
class message_sink : public engine_test {
 protected:
  void SetUp() override {
    mesh_ = Ostrel::mesh::create_empty_mesh();
    data_ = mesh_->get_engine_data();
    ASSERT_NE(data_->context, nullptr);
    sink_ = data_->message_data;
  }
  // Lets go of the engine data and the mesh before the base class tears down. From here on sink_
  // points to nothing usable.
  void TearDown() override {
    data_.reset();
    mesh_.reset();
    engine_test::TearDown();
  }

  // The vectors are taken by value, so their storage stays alive for the whole call and data()
  // gives writable pointers. The sizes are passed beside them because the engine sees bare arrays.
  int send(int code, const char* description, std::vector<double> reals = {},
           std::vector<int> integers = {}, const char* sender = "test sender") {
    return ostrel_engine_send_message(data_->context, code, description, sender,
                                      static_cast<int>(reals.size()), reals.data(),
                                      static_cast<int>(integers.size()), integers.data());
  }

  // The sink's answer to one poll; the callback's own status must be 0.
  int poll() {
    // Neither answer of the sink is -1, so a callback that leaves the answer unset is noticed.
    int answer = -1;
    EXPECT_EQ(ostrel_engine_poll_interrupt(data_->context, &answer), 0);
    return answer;
  }

  client_hooks hooks_;
  mesh_handle mesh_;
  std::shared_ptr<Ostrel::Operator_data> data_;
  // Borrowed from data_, which must be held for as long as this pointer is used.
  OstrelMessageData* sink_ = nullptr;
};

// One row of the table below: the message to send, the calls the progress hook must see, and
// whether a record must appear.
struct message_case {
  const char* what;
  int code;
  const char* description;
  std::vector<double> reals;
  std::vector<std::pair<int, int>> progress;  // what the progress hook receives
  bool stored;
};

TEST_F(message_sink, progress_is_forwarded_banners_dropped_the_rest_stored_with_full_code) {
  hooks_.record_progress();
  // Messages are sorted by the code modulo one million: 3009001 counts as 9001 and is progress,
  // while 2000000 counts as 0 and is dropped only if its text contains "MeshGems". The sign is
  // kept, so -9001 is an ordinary message. Progress needs exactly one real, cut toward zero, so
  // 42.7 arrives as 42 of 100; with none or two the message is swallowed without a hook call.
  const message_case cases[] = {
      {"progress", 9001, "progress", {42.7}, {{42, 100}}, false},
      {"progress with a multiple of 1e6", 9001 + 3 * 1000000, "p", {5.9}, {{5, 100}}, false},
      {"progress truncated toward zero", 9001, "p", {-0.5}, {{0, 100}}, false},
      {"progress near 100", 9001, "p", {99.99}, {{99, 100}}, false},
      {"progress with two reals", 9001, "p", {1.0, 2.0}, {}, false},
      {"progress without reals", 9001, "p", {}, {}, false},
      // Values no int can hold are clamped rather than converted (undefined).
      {"progress beyond int", 9001, "p", {1e300}, {{INT_MAX, 100}}, false},
      {"progress below int", 9001, "p", {-1e300}, {{INT_MIN, 100}}, false},
      {"progress not a number", 9001, "p", {std::nan("")}, {{0, 100}}, false},
      {"negative progress code", -9001, "not progress", {42.0}, {}, true},
      {"banner", 0, "MeshGems 2.15 (build)", {}, {}, false},
      {"banner word inside", 0, "this is MeshGems speaking", {}, {}, false},
      {"code 0 without banner", 0, "plain information", {}, {}, true},
      {"multiple of 1e6 with banner", 2000000, "MeshGems", {}, {}, false},
      {"negative multiple of 1e6 with banner", -2000000, "MeshGems", {}, {}, false},
      {"multiple of 1e6 without banner", 2000000, "other", {}, {}, true},
      {"large code", 3001234, "large", {}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The list is static and would otherwise still hold the calls of the row before.
    client_hooks::progress_calls.clear();
    const std::size_t before = sink_->messages.size();
    EXPECT_EQ(send(c.code, c.description, c.reals), 0);
    EXPECT_EQ(client_hooks::progress_calls, c.progress);
    // Asserted rather than expected, because back() below needs at least one record.
    ASSERT_EQ(sink_->messages.size(), before + (c.stored ? 1 : 0));
    if (c.stored) {
      const OstrelMessage& m = *sink_->messages.back();
      EXPECT_EQ(m.code, c.code);  // the full code, not the message number
      EXPECT_EQ(m.description, c.description);
      EXPECT_EQ(m.real_data, c.reals);
    }
  }
  // None of these messages, not even the malformed progress ones, may ask the engine to stop.
  EXPECT_FALSE(sink_->interrupted);
}

TEST_F(message_sink, stores_every_field_in_the_engine_order) {
  // Two reals and three integers, so that swapped arrays or lengths could not go unnoticed; the
  // second message covers empty arrays and an empty sender.
  EXPECT_EQ(send(-4012, "vertex 7 is out of range", {0.25, -1.5}, {7, 3, 9}, "mesh reader"), 0);
  EXPECT_EQ(send(12, "no data at all", {}, {}, ""), 0);
  ASSERT_EQ(sink_->messages.size(), 2u);
  const OstrelMessage& first = *sink_->messages[0];
  EXPECT_EQ(first.code, -4012);
  EXPECT_EQ(first.description, "vertex 7 is out of range");
  EXPECT_EQ(first.sender, "mesh reader");
  EXPECT_EQ(first.integer_data, (std::vector<std::int32_t>{7, 3, 9}));
  EXPECT_EQ(first.real_data, (std::vector<double>{0.25, -1.5}));
  const OstrelMessage& second = *sink_->messages[1];
  EXPECT_EQ(second.code, 12);
  EXPECT_EQ(second.description, "no data at all");
  EXPECT_TRUE(second.sender.empty());
  EXPECT_TRUE(second.integer_data.empty());
  EXPECT_TRUE(second.real_data.empty());
}

TEST_F(message_sink, records_keep_arrival_order) {
  // Includes a repeated code, a negative one, a 0 without banner text and one above a million, so
  // that sorting, merging equal codes or reducing them would break the comparison.
  const int codes[] = {5, -7, 0, 1000005, 5};
  for (const int code : codes) send(code, ("message " + std::to_string(code)).c_str());
  ASSERT_EQ(sink_->messages.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sink_->messages[i]->code, codes[i]);
    EXPECT_EQ(sink_->messages[i]->description, "message " + std::to_string(codes[i]));
  }
}

// With no hook installed, progress is neither stored nor an error, and a poll answers 0, which
// means go on.
TEST_F(message_sink, without_hooks_polls_go_on_and_progress_is_swallowed) {
  EXPECT_EQ(send(9001, "p", {50.0}), 0);
  EXPECT_TRUE(sink_->messages.empty());
  EXPECT_EQ(poll(), 0);
  EXPECT_EQ(poll(), 0);
  EXPECT_FALSE(sink_->interrupted);
}

TEST_F(message_sink, a_stop_answer_latches_without_asking_the_hook_again) {
  hooks_.answer_polls(0);
  EXPECT_EQ(poll(), 0);
  hooks_.answer_polls(200);
  EXPECT_EQ(poll(), 1);  // any nonzero answer is a stop: 1 to the engine
  EXPECT_TRUE(sink_->interrupted);
  // The hook would now let the run go on, but the sink already remembers the stop and must not ask
  // it.
  hooks_.answer_polls(0);
  EXPECT_EQ(poll(), 1);
  EXPECT_EQ(poll(), 1);
  // The two calls are the first poll, answered 0, and the second, answered 200; the last two polls
  // were answered from the flag alone.
  EXPECT_EQ(client_hooks::polls, 2);  // not asked again after the stop
}

// A throw counts as a stop for the poll at hand, but unlike a nonzero answer it does not set the
// flag, so the next poll asks the hook again.
TEST_F(message_sink, a_throwing_interrupt_hook_stops_this_poll_only) {
  hooks_.answer_polls(0, /*then_throw=*/true);
  EXPECT_EQ(poll(), 1);
  EXPECT_FALSE(sink_->interrupted);
  EXPECT_EQ(poll(), 1);
  EXPECT_EQ(client_hooks::polls, 2);  // asked again each time
}

// A progress message has no answer through which to stop the engine, and the exception must not
// pass through it. The sink sets its interrupted flag instead, and the next poll delivers the
// stop.
TEST_F(message_sink, a_throwing_progress_hook_stops_at_the_next_poll) {
  hooks_.record_progress(/*then_throw=*/true);
  EXPECT_EQ(send(9001, "p", {10.0}), 0);  // the engine gets a plain status back
  ASSERT_EQ(client_hooks::progress_calls.size(), 1u);
  EXPECT_TRUE(sink_->interrupted);
  // Installs a hook that would say go on. The count of 0 below shows that the flag decided before
  // the hook was asked.
  hooks_.answer_polls(0);
  EXPECT_EQ(poll(), 1);
  EXPECT_EQ(client_hooks::polls, 0);
}

TEST_F(message_sink, each_context_reports_to_its_own_sink) {
  mesh_handle other = Ostrel::mesh::create_empty_mesh();
  const auto other_data = other->get_engine_data();
  // Both sinks exist at the same time here, so different addresses prove they are separate
  // objects.
  ASSERT_NE(other_data->message_data, sink_);
  send(77, "to the first");
  EXPECT_EQ(sink_->messages.size(), 1u);
  EXPECT_TRUE(other_data->message_data->messages.empty());
}

// A getter the engine refuses is named in the record, so a message read as
// code 0 or an empty text is not taken for a real one (nor for progress).
TEST_F(message_sink, getters_the_engine_refuses_are_named_in_the_record) {
  // Each row refuses one getter for the same message, -5 "hello". The note is appended to whatever
  // text was read, so a refused description leaves just the note with its leading space, and a
  // refused code leaves 0 beside the full text.
  const struct {
    const char* getter;
    int code;
    const char* description;  // what the record's text must be
  } cases[] = {
      {"meshgems_message_get_description", -5, " [not read: meshgems_message_get_description]"},
      {"meshgems_message_get_code", 0, "hello [not read: meshgems_message_get_code]"},
      {"meshgems_message_get_sender", -5, "hello [not read: meshgems_message_get_sender]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.getter);
    const std::size_t before = sink_->messages.size();
    {
      // The inner block keeps the fault to this one send; the checks and the next row run without
      // it.
      injected_failure fault(c.getter);
      EXPECT_EQ(send(-5, "hello"), 0);
    }
    ASSERT_EQ(sink_->messages.size(), before + 1);
    EXPECT_EQ(sink_->messages.back()->code, c.code);
    EXPECT_EQ(sink_->messages.back()->description, c.description);
  }
}

TEST(sink_registration, a_refused_registration_leaves_a_record_naming_it) {
  for (const char* function :
       {"meshgems_context_set_interrupt_callback", "meshgems_context_set_message_callback"}) {
    SCOPED_TRACE(function);
    injected_failure fault(function);
    // Creating the mesh must succeed even though the callback was refused; the failure shows only
    // as a record in the sink.
    mesh_handle m = Ostrel::mesh::create_empty_mesh();
    const auto data = m->get_engine_data();
    ASSERT_EQ(data->message_data->messages.size(), 1u);
    const OstrelMessage& record = *data->message_data->messages[0];
    // Only the sign is checked, as the test does not fix which failure status the engine reports.
    EXPECT_LT(record.code, 0);
    // rfind with position 0 tests for a prefix, which leaves the status number after it open. The
    // text is printed on failure.
    EXPECT_EQ(record.description.rfind(std::string(function) + " failed with status", 0), 0u)
        << record.description;
    EXPECT_EQ(record.sender, "Ostrel");
  }
}

}  // namespace
