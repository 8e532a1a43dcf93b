// What the mesher tests share: a capturing context made for each test and
// deleted when it ends, after which the engine's live objects must be back
// to what they were; the texts those tests read from its messages; and
// handing a surface to a session.
#ifndef OSTREL_TESTS_SUPPORT_MESHER_TEST_FIXTURE_H
#define OSTREL_TESTS_SUPPORT_MESHER_TEST_FIXTURE_H

#include <meshgems/meshgems.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/core_engine_fixture.h"
#include "support/tetra_shapes.h"

namespace ostrel_test {

// Every error message's description (code below 0), one per line.
std::string error_text(const capturing_context& context);
// The description of every message with this code, one per line.
std::string text_with_code(const capturing_context& context, int code);

// The engine's live counts of the named object kinds ("mesh", "session"),
// taken when made.
class live_counts {
 public:
  explicit live_counts(const std::vector<std::string>& kinds = {});
  // Fails the test for each kind whose live count is not the one taken.
  void expect_unchanged() const;

 private:
  std::vector<std::pair<std::string, long>> counts_;
};

// A test with a capturing context made in SetUp and deleted in TearDown,
// after which the live counts of the kinds given to the constructor must be
// what they were before it was made. Base is ::testing::Test or a
// ::testing::TestWithParam. A fixture that overrides SetUp or TearDown calls
// this one's first (SetUp) or where the context is to go (TearDown).
template <class Base = ::testing::Test>
class capturing_context_test : public Base {
 protected:
  explicit capturing_context_test(std::vector<std::string> counted = {"mesh", "session"})
      : counted_(std::move(counted)) {}

  void SetUp() override {
    counts_ = live_counts(counted_);
    context_ = std::make_unique<capturing_context>();
  }
  void TearDown() override {
    context_.reset();
    counts_.expect_unchanged();
  }

  meshgems_context_t* context() const { return context_->get(); }
  // Every error message's description, one per line.
  std::string errors() const { return error_text(*context_); }

  std::unique_ptr<capturing_context> context_;

 private:
  std::vector<std::string> counted_;
  live_counts counts_;
};

// A capturing_context_test with a session of one mesher made on its context
// in SetUp (New is the mesher's session_new); the session goes with the
// context. A fixture that overrides SetUp calls this one's first.
template <class Session, Session* (*New)(meshgems_context_t*), class Base = ::testing::Test>
class mesher_session_test : public capturing_context_test<Base> {
 protected:
  using capturing_context_test<Base>::capturing_context_test;

  void SetUp() override {
    capturing_context_test<Base>::SetUp();
    session_ = New(this->context());
    ASSERT_NE(session_, nullptr);
  }

  Session* session_ = nullptr;
};

// Gives s to a session through its setter (meshgems_tetra_set_surface_mesh
// and the like) as an engine mesh on the context, then deletes that mesh:
// the session keeps its own copy. A failed step fails the test.
template <class Session>
void give_surface(meshgems_context_t* context, Session* session,
                  int (*set)(Session*, meshgems_mesh_t*), const surface& s) {
  meshgems_mesh_t* m = make_engine_mesh(context, s);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(set(session, m), 0);
  meshgems_mesh_delete(m);
}

}  // namespace ostrel_test

#endif
