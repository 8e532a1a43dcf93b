// Every mesher's session checks its handles the same way, and copies its
// input onto its own context.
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

// The status expected for a null handle and for a handle of the wrong kind alike.
constexpr int bad_handle = -1001;

// The casts silence the compiler's type check, so each refusal must come from the engine examining
// the handle at run time.
TEST(mesher_sessions, sessions_check_their_handles) {
  capturing_context context;
  auto* hexa = meshgems_hexa_session_new(context.get());
  auto* hybrid = meshgems_hybrid_session_new(context.get());
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(context.get());
  // The handle is live but of another kind, so the message can still reach the context that hexa
  // was created on.
  EXPECT_EQ(meshgems_hybrid_compute_mesh(reinterpret_cast<meshgems_hybrid_session_t*>(hexa)),
            bad_handle);
  EXPECT_EQ(context.last_description(),
            "meshgems_hybrid_compute_mesh: the handle is not a hybrid session");
  // With a null handle only the status is checked here, not a message.
  EXPECT_EQ(meshgems_hexa_compute_mesh(nullptr), bad_handle);
  EXPECT_EQ(meshgems_hexa_set_surface_mesh(hexa, nullptr), bad_handle);
  EXPECT_EQ(context.last_description(), "meshgems_hexa_set_surface_mesh: the mesh is NULL");
  EXPECT_EQ(
      meshgems_hybrid_set_surface_mesh(hybrid, reinterpret_cast<meshgems_mesh_t*>(context.get())),
      bad_handle);
  // A creator has no status to return, so failure shows as a null pointer. The mesh passed here is
  // live, and the message arrives on its context.
  EXPECT_EQ(meshgems_hexa_session_new(reinterpret_cast<meshgems_context_t*>(mesh)), nullptr);
  EXPECT_EQ(context.last_description(), "meshgems_hexa_session_new: the handle is not a context");
  EXPECT_EQ(meshgems_hexa_session_new(nullptr), nullptr);
  // A session of the wrong mesher is not deleted by another mesher's deleter.
  const long sessions = ostrel_engine_live_count("session");
  // The deleter returns nothing, so the unchanged session count is what shows the refusal.
  meshgems_hybrid_session_delete(reinterpret_cast<meshgems_hybrid_session_t*>(hexa));
  EXPECT_EQ(ostrel_engine_live_count("session"), sessions);
}

// Source and session use separate contexts, so the session cannot simply rely on sharing the
// context of the mesh.
TEST(mesher_sessions, input_is_copied_onto_the_session_context) {
  capturing_context source_context;
  capturing_context session_context;
  meshgems_mesh_t* mesh = meshgems_mesh_new_in_memory(source_context.get());
  auto* hexa = meshgems_hexa_session_new(session_context.get());
  // The baseline already includes the source mesh. The copy makes it meshes + 1, deleting the
  // source brings it back to meshes, and deleting the session, which frees the copy, leaves meshes
  // - 1.
  const long meshes = ostrel_engine_live_count("mesh");
  ASSERT_EQ(meshgems_hexa_set_surface_mesh(hexa, mesh), 0);
  ASSERT_EQ(meshgems_hexa_set_surface_mesh(hexa, mesh), 0);  // replaces the first copy
  EXPECT_EQ(ostrel_engine_live_count("mesh"), meshes + 1);
  meshgems_mesh_delete(mesh);  // the copy does not depend on its source
  meshgems_hexa_session_delete(hexa);
  EXPECT_EQ(ostrel_engine_live_count("mesh"), meshes - 1);
}

// The CAD object and the session are made on the same context. The null description is refused
// even though a valid one was already given.
TEST(mesher_sessions, cadsurf_takes_a_cad_description_of_its_context) {
  capturing_context context;
  auto* cadsurf = meshgems_cadsurf_session_new(context.get());
  meshgems_cad_t* cad = meshgems_cad_new(context.get());
  ASSERT_NE(cad, nullptr);
  EXPECT_EQ(meshgems_cadsurf_set_cad(cadsurf, cad), 0);
  EXPECT_EQ(meshgems_cadsurf_set_cad(cadsurf, nullptr), bad_handle);
  EXPECT_EQ(meshgems_cad_new(nullptr), nullptr);
}

}  // namespace
