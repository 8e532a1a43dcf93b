// Contexts and messages of the substitute engine, through its C interface.
#include <meshgems/cad.h>
#include <meshgems/cleaner.h>
#include <meshgems/engine_control.h>
#include <meshgems/hexa.h>
#include <meshgems/meshgems.h>

#include <gtest/gtest.h>

#include <vector>

#include "support/core_engine_fixture.h"

namespace {

using ostrel_test::capturing_context;

// A snapshot of how many engine objects of each kind are alive. The tests compare two snapshots,
// not absolute numbers, so objects that already existed do not disturb them.
struct live_counts {
  long context, mesh, cad, session, message;
  static live_counts now() {
    // The values are assigned to the fields by position. All fields are of type long, so a changed
    // order here or in the declaration would still compile and silently swap the counts.
    return {ostrel_engine_live_count("context"), ostrel_engine_live_count("mesh"),
            ostrel_engine_live_count("cad"), ostrel_engine_live_count("session"),
            ostrel_engine_live_count("message")};
  }
};

TEST(engine_context, deleting_a_context_frees_every_object_on_it) {
  const live_counts before = live_counts::now();
  meshgems_context_t* context = meshgems_context_new();
  ASSERT_NE(context, nullptr);
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(meshgems_mesh_set_vertex_count(mesh, 3), 0);
  // The handle is only checked and then dropped, as are those of the cad and the cleaner session
  // below. Nothing but the context can free these objects afterwards.
  ASSERT_NE(meshgems_mesh_new_copy(mesh), nullptr);
  ASSERT_NE(meshgems_cad_new(context), nullptr);
  meshgems_hexa_session_t* hexa = meshgems_hexa_session_new(context);
  ASSERT_NE(hexa, nullptr);
  ASSERT_EQ(meshgems_hexa_set_surface_mesh(hexa, mesh), 0);  // a private copy: a third mesh
  ASSERT_NE(meshgems_cleaner_session_new(context), nullptr);

  // Taken before the deletion to prove that the objects really were counted. The three meshes are
  // the original, its copy and the one inside the hexa session; the two sessions are hexa and
  // cleaner.
  const live_counts during = live_counts::now();
  EXPECT_EQ(during.context, before.context + 1);
  EXPECT_EQ(during.mesh, before.mesh + 3);
  EXPECT_EQ(during.cad, before.cad + 1);
  EXPECT_EQ(during.session, before.session + 2);

  // The only deleter called in this test, so a return to the earlier counts must come from the
  // context freeing what was created on it.
  meshgems_context_delete(context);
  const live_counts after = live_counts::now();
  EXPECT_EQ(after.context, before.context);
  EXPECT_EQ(after.mesh, before.mesh);
  EXPECT_EQ(after.cad, before.cad);
  EXPECT_EQ(after.session, before.session);
}

TEST(engine_context, objects_deleted_on_their_own_leave_the_context) {
  const live_counts before = live_counts::now();
  meshgems_context_t* context = meshgems_context_new();
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context);
  meshgems_cad_t* cad = meshgems_cad_new(context);
  meshgems_hexa_session_t* hexa = meshgems_hexa_session_new(context);
  // The session works on its own copy from here on, so deleting the session and deleting the mesh
  // each free a different object.
  ASSERT_EQ(meshgems_hexa_set_surface_mesh(hexa, mesh), 0);
  meshgems_hexa_session_delete(hexa);  // frees its copy too
  meshgems_mesh_delete(mesh);
  meshgems_cad_delete(cad);
  // Checked while the context is still alive. After its deletion the counts would match even if
  // the individual deleters had done nothing.
  EXPECT_EQ(ostrel_engine_live_count("mesh"), before.mesh);
  EXPECT_EQ(ostrel_engine_live_count("session"), before.session);
  EXPECT_EQ(ostrel_engine_live_count("cad"), before.cad);
  meshgems_context_delete(context);  // must not free any of them a second time
  EXPECT_EQ(ostrel_engine_live_count("context"), before.context);
}

TEST(engine_context, null_and_foreign_handles_are_ignored_by_the_deleters) {
  capturing_context context;
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context.get());
  const long meshes = ostrel_engine_live_count("mesh");
  meshgems_context_delete(nullptr);
  // The cast gets a live mesh past the compiler, so the deleter has to tell from the handle itself
  // that it is not a context. The call to the mesh deleter below does the reverse with a context.
  meshgems_context_delete(reinterpret_cast<meshgems_context_t*>(mesh));
  meshgems_mesh_delete(nullptr);
  meshgems_mesh_delete(reinterpret_cast<meshgems_mesh_t*>(context.get()));
  EXPECT_EQ(ostrel_engine_live_count("mesh"), meshes);
  int count = -1;
  // Status 0 shows that the mesh is still a valid handle after it was passed to the wrong deleter.
  EXPECT_EQ(meshgems_mesh_get_vertex_count(mesh, &count), 0);
}

TEST(engine_context, callbacks_are_refused_on_something_that_is_not_a_context) {
  capturing_context context;
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context.get());
  // A null handle leads to no context, so the negative status is the only sign of this error.
  EXPECT_LT(meshgems_context_set_message_callback(nullptr, nullptr, nullptr), 0);
  EXPECT_LT(meshgems_context_set_interrupt_callback(reinterpret_cast<meshgems_context_t*>(mesh),
                                                    nullptr, nullptr),
            0);
  // The mesh leads to the real context, where the mistake is reported.
  EXPECT_EQ(context.last_description(),
            "meshgems_context_set_interrupt_callback: the handle is not a context");
}

TEST(engine_messages, data_sent_is_read_back_through_the_accessors) {
  capturing_context context;
  // The values test the sign and the full double precision range: 1e300 would not survive a detour
  // through float.
  const double reals[] = {1.5, -2.25, 1e300};
  const int integers[] = {7, -8};
  // What the callback returns is handed back by the send function, so this 5 is the result
  // expected from the call below.
  context.message_result = 5;
  EXPECT_EQ(
      ostrel_engine_send_message(context.get(), 2001, "a warning", "tester", 3, reals, 2, integers),
      5);
  ASSERT_EQ(context.messages().size(), 1u);
  const auto& m = context.messages()[0];
  EXPECT_EQ(m.code, 2001);
  EXPECT_EQ(m.description, "a warning");
  EXPECT_EQ(m.sender, "tester");
  EXPECT_EQ(m.reals, std::vector<double>(reals, reals + 3));
  EXPECT_EQ(m.integers, std::vector<int>(integers, integers + 2));
  // Exactly one message was alive while the callback ran, and none is left once sending has
  // returned. A callback must therefore copy what it wants to keep and not hold on to the message
  // handle.
  EXPECT_EQ(m.live_messages, 1);
  EXPECT_EQ(ostrel_engine_live_count("message"), 0);
}

TEST(engine_messages, a_message_without_data_or_texts_reads_empty) {
  capturing_context context;
  EXPECT_EQ(ostrel_engine_send_message(context.get(), 0, nullptr, nullptr, 0, nullptr, 0, nullptr),
            0);
  ASSERT_EQ(context.messages().size(), 1u);
  // Texts passed as null are captured as empty strings, so they look the same as texts that were
  // sent empty.
  EXPECT_EQ(context.messages()[0].description, "");
  EXPECT_EQ(context.messages()[0].sender, "");
  EXPECT_TRUE(context.messages()[0].reals.empty());
  EXPECT_TRUE(context.messages()[0].integers.empty());
}

// The data ranges the accessors accept, checked from inside a callback.
struct range_case {
  int first, last, status;
};

// Collects the accessor results inside the callback, where the message exists, for the test to
// check later. The C interface takes a plain function pointer, so run is static and finds its
// object through user_data.
struct range_probe {
  std::vector<int> real_status, integer_status;
  std::vector<double> reals;
  static int run(meshgems_message_t* message, void* user_data) {
    auto* self = static_cast<range_probe*>(user_data);
    // The accepted ranges must stay the first four, since the test tells them apart by index. With
    // two values sent, the reversed range 2..1 is accepted, but 3..1 is refused because it starts
    // past the end; 0..1 and -1..2 start below one, and 1..3 ends too late.
    static const range_case cases[] = {{1, 2, 0},  {2, 2, 0},  {1, 1, 0},  {2, 1, 0},
                                       {0, 1, -1}, {1, 3, -1}, {3, 1, -1}, {-1, 2, -1}};
    for (const range_case& c : cases) {
      // Four entries cover even the widest range tried, -1..2, so an accessor that wrongly
      // accepted it would not write past the array.
      double r[4] = {0, 0, 0, 0};
      int i[4] = {0, 0, 0, 0};
      self->real_status.push_back(meshgems_message_get_real_data(message, c.first, c.last, r));
      self->integer_status.push_back(
          meshgems_message_get_integer_data(message, c.first, c.last, i));
      // The requested data starts at the front of the output array, whatever the first index is:
      // for the range 2..2 the second value sent, 20, lands in r[0].
      if (c.first == 2 && c.last == 2) self->reals.push_back(r[0]);
    }
    // The last three results follow the eight range cases in the same vector, at positions 8, 9
    // and 10, where the test looks for them.
    self->real_status.push_back(meshgems_message_get_real_data(message, 1, 2, nullptr));
    int code = 0;
    self->real_status.push_back(meshgems_message_get_code(message, nullptr));
    self->real_status.push_back(meshgems_message_get_code(nullptr, &code));
    return 0;
  }
};

TEST(engine_messages, data_ranges_are_one_based_and_inclusive) {
  meshgems_context_t* context = meshgems_context_new();
  range_probe probe;
  ASSERT_EQ(meshgems_context_set_message_callback(context, &range_probe::run, &probe), 0);
  const double reals[] = {10, 20};
  const int integers[] = {1, 2};
  ASSERT_EQ(ostrel_engine_send_message(context, 1001, "x", "y", 2, reals, 2, integers), 0);
  meshgems_context_delete(context);
  // Eight ranges plus three null checks. This stops the test on a mismatch, because the lines
  // below index the vector up to 10.
  ASSERT_EQ(probe.real_status.size(), 11u);
  for (std::size_t k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const bool ok = k < 4;
    EXPECT_EQ(probe.real_status[k] == 0, ok);
    EXPECT_EQ(probe.integer_status[k] == 0, ok);
    if (!ok) {
      EXPECT_LT(probe.real_status[k], 0);
    }
  }
  // With braces this is a vector holding the single value 20, not one of twenty elements.
  EXPECT_EQ(probe.reals, std::vector<double>{20});
  EXPECT_LT(probe.real_status[8], 0);   // null data array
  EXPECT_LT(probe.real_status[9], 0);   // null output
  EXPECT_LT(probe.real_status[10], 0);  // null message
}

TEST(engine_messages, sending_needs_a_context_with_a_callback) {
  meshgems_context_t* bare = meshgems_context_new();
  // A context without a callback has no receiver, so sending fails with a negative status instead
  // of dropping the message quietly.
  EXPECT_LT(ostrel_engine_send_message(bare, 1, "x", "y", 0, nullptr, 0, nullptr), 0);
  EXPECT_LT(ostrel_engine_send_message(nullptr, 1, "x", "y", 0, nullptr, 0, nullptr), 0);
  int answer = 3;
  EXPECT_LT(ostrel_engine_poll_interrupt(bare, &answer), 0);
  meshgems_context_delete(bare);

  capturing_context context;
  // A count of 2 with no array is refused, and so is a negative count below. Neither reaches the
  // callback, which is why no message has been captured at the end.
  EXPECT_LT(ostrel_engine_send_message(context.get(), 1, "x", "y", 2, nullptr, 0, nullptr), 0);
  EXPECT_LT(ostrel_engine_send_message(context.get(), 1, "x", "y", -1, nullptr, 0, nullptr), 0);
  EXPECT_TRUE(context.messages().empty());
}

TEST(engine_messages, interrupt_polls_reach_the_callback) {
  capturing_context context;
  // Starts at a value the callback does not give, so reading 0 afterwards proves that the poll
  // wrote its answer.
  int answer = 9;
  EXPECT_EQ(ostrel_engine_poll_interrupt(context.get(), &answer), 0);
  EXPECT_EQ(answer, 0);
  context.interrupt_answer = 1;
  // The status and the answer are separate: the poll itself still succeeds with 0 while the answer
  // changes to 1.
  EXPECT_EQ(ostrel_engine_poll_interrupt(context.get(), &answer), 0);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(context.polls, 2);
}

TEST(engine_messages, a_removed_callback_receives_nothing) {
  capturing_context context;
  // Setting a null callback removes the current one. The context then behaves like one that never
  // had a callback, and sending to it fails.
  ASSERT_EQ(meshgems_context_set_message_callback(context.get(), nullptr, nullptr), 0);
  EXPECT_LT(ostrel_engine_send_message(context.get(), 1, "x", "y", 0, nullptr, 0, nullptr), 0);
  int count = 0;
  EXPECT_LT(meshgems_mesh_get_vertex_count(nullptr, &count), 0);
  EXPECT_TRUE(context.messages().empty());
}

}  // namespace
