// The meshers this engine build does not offer: their sessions are real
// objects, their computations fail and say why.
#include <meshgems/cad.h>
#include <meshgems/cadsurf.h>
#include <meshgems/engine_control.h>
#include <meshgems/hexa.h>
#include <meshgems/hybrid.h>

#include <gtest/gtest.h>

#include <string>

#include "support/core_engine_fixture.h"

namespace {

using ostrel_test::capturing_context;

// Drives sessions whose compute step is expected to fail and compares the returned code with the
// text the context received. Each test makes its own capturing context, creates sessions and
// meshes on it, and reads the latest description right after the failing call. The last tests turn
// to calls that succeed: live counts show when an input mesh is copied, replaced and released, and
// a CAD object is accepted by a session of its context.
constexpr int bad_handle = -1001;
constexpr int bad_argument = -1002;
constexpr int unavailable = -1011;
constexpr int no_result = -1013;

TEST(unavailable_meshers, computations_fail_with_a_reason) {
  capturing_context context;
  auto* hexa = meshgems_hexa_session_new(context.get());
  auto* hybrid = meshgems_hybrid_session_new(context.get());
  ASSERT_TRUE(hexa && hybrid);
  struct run {
    int status;
    const char* message;
  };
  // A braced list is evaluated from left to right, so the hexa message arrives first and
  // messages()[k] belongs to runs[k].
  const run runs[] = {
      {meshgems_hexa_compute_mesh(hexa),
       "meshgems_hexa_compute_mesh: hexahedral meshing is not available in this engine build"},
      {meshgems_hybrid_compute_mesh(hybrid),
       "meshgems_hybrid_compute_mesh: hybrid meshing is not available in this engine build"},
  };
  // Two failing calls must give two messages, so creating the sessions reports nothing. It is an
  // ASSERT because the loop indexes the list.
  ASSERT_EQ(context.messages().size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(runs[k].status, unavailable);
    EXPECT_EQ(context.messages()[k].description, runs[k].message);
  }
}

TEST(unavailable_meshers, there_is_no_result_to_lend_and_nothing_to_regain) {
  capturing_context context;
  auto* hexa = meshgems_hexa_session_new(context.get());
  // The pointer starts out non-null, so finding nullptr later proves that the failing call wrote
  // it.
  meshgems_mesh_t* result = reinterpret_cast<meshgems_mesh_t*>(&context);
  EXPECT_EQ(meshgems_hexa_get_mesh(hexa, &result), no_result);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(context.last_description(),
            "meshgems_hexa_get_mesh: there is no result mesh: hexahedral meshing is not "
            "available in this engine build");
  EXPECT_LT(meshgems_hexa_get_mesh(hexa, nullptr), 0);
  // Handing back NULL counts as success, unlike handing back a mesh this session did not lend.
  EXPECT_EQ(meshgems_hexa_regain_mesh(hexa, nullptr), 0);
  meshgems_mesh_t* foreign = meshgems_mesh_new_in_memory(context.get());
  EXPECT_EQ(meshgems_hexa_regain_mesh(hexa, foreign), bad_argument);
  EXPECT_EQ(context.last_description(),
            "meshgems_hexa_regain_mesh: this mesh was not lent by this session");
  int count = -1;
  // A successful count query shows that the refused regain did not take or free the caller's mesh.
  EXPECT_EQ(meshgems_mesh_get_vertex_count(foreign, &count), 0);  // still alive
}

TEST(unavailable_meshers, sessions_check_their_handles) {
  capturing_context context;
  auto* hexa = meshgems_hexa_session_new(context.get());
  auto* hybrid = meshgems_hybrid_session_new(context.get());
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context.get());
  // The cast gets a hexa session past the compiler, so the mismatch has to be found at run time.
  EXPECT_EQ(meshgems_hybrid_compute_mesh(reinterpret_cast<meshgems_hybrid_session_t*>(hexa)),
            bad_handle);
  EXPECT_EQ(context.last_description(),
            "meshgems_hybrid_compute_mesh: the handle is not a session of this mesher");
  EXPECT_EQ(meshgems_hexa_compute_mesh(nullptr), bad_handle);
  EXPECT_EQ(meshgems_hexa_set_surface_mesh(hexa, nullptr), bad_handle);
  EXPECT_EQ(context.last_description(), "meshgems_hexa_set_surface_mesh: the mesh is NULL");
  EXPECT_EQ(
      meshgems_hybrid_set_surface_mesh(hybrid, reinterpret_cast<meshgems_mesh_t*>(context.get())),
      bad_handle);
  EXPECT_EQ(meshgems_hexa_session_new(reinterpret_cast<meshgems_context_t*>(mesh)), nullptr);
  EXPECT_EQ(context.last_description(), "meshgems_hexa_session_new: the handle is not a context");
  EXPECT_EQ(meshgems_hexa_session_new(nullptr), nullptr);
  // A session of the wrong mesher is not deleted by another mesher's deleter.
  const long sessions = ostrel_engine_live_count("session");
  // The deleter returns no status, so an unchanged live count is what shows the refusal.
  meshgems_hybrid_session_delete(reinterpret_cast<meshgems_hybrid_session_t*>(hexa));
  EXPECT_EQ(ostrel_engine_live_count("session"), sessions);
}

TEST(unavailable_meshers, input_is_copied_onto_the_session_context) {
  capturing_context source_context;
  capturing_context session_context;
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(source_context.get());
  auto* hexa = meshgems_hexa_session_new(session_context.get());
  // The baseline already includes the source mesh. With a baseline of 1, setting the input twice
  // gives 2, and deleting the source and the session gives 0, which is meshes - 1.
  const long meshes = ostrel_engine_live_count("mesh");
  ASSERT_EQ(meshgems_hexa_set_surface_mesh(hexa, mesh), 0);
  ASSERT_EQ(meshgems_hexa_set_surface_mesh(hexa, mesh), 0);  // replaces the first copy
  EXPECT_EQ(ostrel_engine_live_count("mesh"), meshes + 1);
  meshgems_mesh_delete(mesh);  // the copy does not depend on its source
  meshgems_hexa_session_delete(hexa);
  EXPECT_EQ(ostrel_engine_live_count("mesh"), meshes - 1);
}

TEST(unavailable_meshers, cadsurf_takes_a_cad_description_of_its_context) {
  capturing_context context;
  auto* cadsurf = meshgems_cadsurf_session_new(context.get());
  meshgems_cad_t* cad = meshgems_cad_new(context.get());
  ASSERT_NE(cad, nullptr);
  EXPECT_EQ(meshgems_cadsurf_set_cad(cadsurf, cad), 0);
  EXPECT_EQ(meshgems_cadsurf_set_cad(cadsurf, nullptr), bad_handle);
  EXPECT_EQ(meshgems_cad_new(nullptr), nullptr);
}

}  // namespace
