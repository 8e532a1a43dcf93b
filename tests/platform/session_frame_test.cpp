// The contract every mesher's sessions share, checked for each mesher in one
// table: results stay valid while lent, even once a newer result replaces
// them, and go back only through the mesher's regain function; handles of
// another kind are refused; injected failures reach the creator.
#include <meshgems/adapt.h>
#include <meshgems/cleaner.h>
#include <meshgems/engine_control.h>
#include <meshgems/hexa.h>
#include <meshgems/meshgems.h>
#include <meshgems/surfopt.h>
#include <meshgems/tetra.h>
#include <meshgems/tetra_hpc.h>

#include <gtest/gtest.h>

#include <string>

#include "support/core_engine_fixture.h"
#include "support/tetra_shapes.h"

namespace {

// One mesher's session functions, on an untyped handle.
struct mesher_api {
  // Must equal the prefix used in the library's function names: the injection test builds
  // "meshgems_" + name + "_session_new" from it. It also names the test instances.
  const char* name;
  // The handle is void* because the session types are unrelated; that lets one row type describe
  // them all and lets a test pass a foreign handle without a cast.
  void* (*session_new)(meshgems_context_t*);
  void (*session_delete)(void*);
  // The session must not depend on the mesh after this returns, since SetUp deletes it straight
  // away.
  int (*set_input)(void*, meshgems_mesh_t*);
  int (*compute)(void*);
  int (*get_mesh)(void*, meshgems_mesh_t**);
  // Ends the loan of a mesh obtained from get_mesh on the same session.
  int (*regain_mesh)(void*, meshgems_mesh_t*);
  // True when each get_mesh lends a mesh of its own instead of the latest
  // result (tetra rebuilds it from the session's volume mesh).
  bool lends_a_new_mesh_each_time;
};

// The mesher's functions on void* handles: prefix_new, prefix_delete, ...
#define OSTREL_SESSION(prefix, s) static_cast<meshgems_##prefix##_session_t*>(s)
// Writes the wrappers that fill a table row, casting the untyped handle back to its session type.
// The input and compute names are parameters because the meshers differ in them. The token
// _set_input is not the parameter set_input, so the wrapper keeps a uniform name while the call
// inside takes the mesher's own.
#define OSTREL_MESHER_FUNCTIONS(prefix, set_input, compute)                                        \
  void* prefix##_new(meshgems_context_t* c) { return meshgems_##prefix##_session_new(c); }         \
  void prefix##_delete(void* s) { meshgems_##prefix##_session_delete(OSTREL_SESSION(prefix, s)); } \
  int prefix##_set_input(void* s, meshgems_mesh_t* m) {                                            \
    return meshgems_##prefix##_##set_input(OSTREL_SESSION(prefix, s), m);                          \
  }                                                                                                \
  int prefix##_compute(void* s) {                                                                  \
    return meshgems_##prefix##_##compute(OSTREL_SESSION(prefix, s));                               \
  }                                                                                                \
  int prefix##_get_mesh(void* s, meshgems_mesh_t** m) {                                            \
    return meshgems_##prefix##_get_mesh(OSTREL_SESSION(prefix, s), m);                             \
  }                                                                                                \
  int prefix##_regain_mesh(void* s, meshgems_mesh_t* m) {                                          \
    return meshgems_##prefix##_regain_mesh(OSTREL_SESSION(prefix, s), m);                          \
  }

// For instance, adapt_set_input calls meshgems_adapt_set_surface_mesh, cleaner_compute calls
// meshgems_cleaner_fix, and tetra_hpc_compute calls meshgems_tetra_hpc_mesh.
OSTREL_MESHER_FUNCTIONS(adapt, set_surface_mesh, compute)
OSTREL_MESHER_FUNCTIONS(surfopt, set_surface_mesh, compute)
OSTREL_MESHER_FUNCTIONS(cleaner, set_surface_mesh, fix)
OSTREL_MESHER_FUNCTIONS(tetra_hpc, set_input_mesh, mesh)
OSTREL_MESHER_FUNCTIONS(tetra, set_surface_mesh, compute_mesh)

const mesher_api meshers[] = {
    {"adapt", adapt_new, adapt_delete, adapt_set_input, adapt_compute, adapt_get_mesh,
     adapt_regain_mesh, false},
    {"surfopt", surfopt_new, surfopt_delete, surfopt_set_input, surfopt_compute, surfopt_get_mesh,
     surfopt_regain_mesh, false},
    {"cleaner", cleaner_new, cleaner_delete, cleaner_set_input, cleaner_compute, cleaner_get_mesh,
     cleaner_regain_mesh, false},
    {"tetra_hpc", tetra_hpc_new, tetra_hpc_delete, tetra_hpc_set_input, tetra_hpc_compute,
     tetra_hpc_get_mesh, tetra_hpc_regain_mesh, false},
    {"tetra", tetra_new, tetra_delete, tetra_set_input, tetra_compute, tetra_get_mesh,
     tetra_regain_mesh, true},
};

// Each test starts with a session that has its input but has computed nothing yet. The parameter
// is a pointer into the table of meshers, which lives for the whole program.
class session_frame : public ::testing::TestWithParam<const mesher_api*> {
 protected:
  // The assertions print the last message of the context, since a null session or a bad status
  // alone would not say what went wrong.
  void SetUp() override {
    session_ = GetParam()->session_new(context_.get());
    ASSERT_NE(session_, nullptr) << context_.last_description();
    const double lo[3] = {0, 0, 0};
    const double hi[3] = {1, 1, 1};
    meshgems_mesh_t* box =
        ostrel_test::make_engine_mesh(context_.get(), ostrel_test::box_surface(lo, hi, 2, 1));
    ASSERT_EQ(GetParam()->set_input(session_, box), 0) << context_.last_description();
    // The caller's box goes at once, so later live counts leave it out and every compute has to
    // work from what the session kept.
    meshgems_mesh_delete(box);
  }
  // Runs before the members are destroyed, so the session is deleted while its context still
  // exists.
  void TearDown() override { GetParam()->session_delete(session_); }

  // Declared first, so it is set up before the context and destroyed after it.
  ostrel_test::engine_control_guard guard_;
  ostrel_test::capturing_context context_;
  void* session_ = nullptr;
};

std::string name_of(const ::testing::TestParamInfo<const mesher_api*>& info) {
  return info.param->name;
}

// The rows are listed by hand: a mesher added to the table is not tested until its address is
// added here too.
INSTANTIATE_TEST_SUITE_P(meshers, session_frame,
                         ::testing::Values(&meshers[0], &meshers[1], &meshers[2], &meshers[3],
                                           &meshers[4]),
                         name_of);

// Used to show that a mesh can still be read. If the getter fails, the failure is recorded and the
// count stays 0, so the callers' checks for a positive count fail as well.
int triangle_count(meshgems_mesh_t* mesh) {
  int count = 0;
  EXPECT_EQ(meshgems_mesh_get_triangle_count(mesh, &count), 0);
  return count;
}

// Follows two results through their loans: compute, lend, compute again while the first is out,
// lend the second, then return both. Each step depends on the loans left open by the one before.
TEST_P(session_frame, a_lent_result_outlives_the_next_one_and_goes_back_once) {
  const mesher_api& api = *GetParam();
  // Taken after SetUp and before the first result, so it covers the session's input but no output.
  const long meshes = ostrel_engine_live_count("mesh");
  ASSERT_EQ(api.compute(session_), 0) << context_.last_description();
  meshgems_mesh_t* first = nullptr;
  ASSERT_EQ(api.get_mesh(session_, &first), 0) << context_.last_description();
  ASSERT_NE(first, nullptr);
  meshgems_mesh_t* again = nullptr;
  ASSERT_EQ(api.get_mesh(session_, &again), 0);
  EXPECT_EQ(again == first, !api.lends_a_new_mesh_each_time);
  // Only a separate second mesh is given back here. Where both calls returned the same handle,
  // returning it would end the loan of first, which the rest of the test still needs.
  if (again != first) {
    EXPECT_EQ(api.regain_mesh(session_, again), 0);
  }

  // A newer result leaves the lent one readable, and is lent apart from it.
  ASSERT_EQ(api.compute(session_), 0) << context_.last_description();
  // The second compute has replaced the result by now, so a positive count shows that the lent
  // mesh was not freed or emptied with it.
  EXPECT_GT(triangle_count(first), 0);
  meshgems_mesh_t* second = nullptr;
  ASSERT_EQ(api.get_mesh(session_, &second), 0);
  EXPECT_NE(second, first);
  // A lent mesh cannot be deleted by the caller.
  meshgems_mesh_delete(first);
  EXPECT_GT(triangle_count(first), 0);

  EXPECT_EQ(api.regain_mesh(session_, first), 0);
  // The loan ended with the line above, so the same pointer is now refused instead of being
  // released twice.
  EXPECT_LT(api.regain_mesh(session_, first), 0);
  EXPECT_NE(context_.last_description().find("this mesh was not lent by this session"),
            std::string::npos)
      << context_.last_description();
  EXPECT_EQ(api.regain_mesh(session_, second), 0);
  // Giving back a null mesh succeeds and does nothing, unlike giving back one that is not on loan.
  EXPECT_EQ(api.regain_mesh(session_, nullptr), 0);
  if (!api.lends_a_new_mesh_each_time) {
    // The latest result went back: there is nothing left to lend.
    meshgems_mesh_t* none = nullptr;
    // The output must stay null on failure, so a caller cannot mistake it for a mesh.
    EXPECT_LT(api.get_mesh(session_, &none), 0);
    EXPECT_EQ(none, nullptr);
  }
  // The session is still alive here, so the match shows that the results were released by giving
  // them back, not by tearing the session down.
  EXPECT_EQ(ostrel_engine_live_count("mesh"), meshes);
}

// A hexa session serves as the foreign handle because hexa is not in the table, so it is the wrong
// kind for every row.
TEST_P(session_frame, refuses_other_handles_and_null_outputs) {
  const mesher_api& api = *GetParam();
  meshgems_hexa_session_t* other = meshgems_hexa_session_new(context_.get());
  ASSERT_NE(other, nullptr);
  EXPECT_LT(api.compute(other), 0);
  // Only the common start of the message is matched, because the rest names the mesher and differs
  // from row to row.
  EXPECT_NE(context_.last_description().find("the handle is not a"), std::string::npos)
      << context_.last_description();
  EXPECT_LT(api.compute(nullptr), 0);
  EXPECT_LT(api.get_mesh(session_, nullptr), 0);
  // Deleting a handle of another kind does nothing.
  api.session_delete(other);
  // The answer about a missing surface mesh proves that the session is still alive and recognised
  // after the wrong deleter was called on it.
  EXPECT_LT(meshgems_hexa_compute_mesh(other), 0);
  EXPECT_EQ(context_.last_description(),
            "meshgems_hexa_compute_mesh: no surface mesh: give one with "
            "meshgems_hexa_set_surface_mesh first");
  meshgems_hexa_session_delete(other);
}

TEST_P(session_frame, an_injected_failure_makes_the_creator_fail_with_a_message) {
  const mesher_api& api = *GetParam();
  const std::string function = std::string("meshgems_") + api.name + "_session_new";
  const long sessions = ostrel_engine_live_count("session");
  // Armed only after SetUp has created its own session, so the failure hits the creator call in
  // the test and not the fixture.
  ASSERT_EQ(ostrel_engine_fail_next(function.c_str(), 1), 0);
  EXPECT_EQ(api.session_new(context_.get()), nullptr);
  EXPECT_EQ(context_.last_description(), function + ": injected failure");
  // A creator that fails must not leave a half-made session behind.
  EXPECT_EQ(ostrel_engine_live_count("session"), sessions);
  // Failed calls are counted too. The exact value 2 also requires the counter to start from zero
  // for each test.
  EXPECT_EQ(ostrel_engine_call_count(function.c_str()), 2);  // SetUp's and this one
}

}  // namespace
