/*
 * Checks the reference counting behind the mesh handle, using the engine's live counts as
 * evidence. A new object starts with one reference, owned by its handle, and the context goes with
 * the last one.
 */
#include "ostrel/mesh.h"
#include "support/library_fixtures.h"

#include <meshgems/engine_control.h>

#include <gtest/gtest.h>

namespace {

using namespace ostrel_test::library;

class mesh_handle_test : public engine_test {};

TEST_F(mesh_handle_test, references_keep_the_object_until_the_last_release) {
  mesh_handle m = Ostrel::mesh::create_empty_mesh();
  Ostrel::mesh* const raw = m.get();
  // With the handle's own reference this makes three, so the reset leaves two to release by hand.
  raw->add_ref();
  raw->add_ref();
  m.reset();
  EXPECT_EQ(raw->ref_count, 2);
  EXPECT_EQ(ostrel_engine_live_count("context"), 1);  // its data is alive too
  raw->release();
  EXPECT_EQ(ostrel_engine_live_count("context"), 1);
  raw->release();
  EXPECT_EQ(ostrel_engine_live_count("context"), 0);
}

TEST_F(mesh_handle_test, moving_and_giving_up_ownership_release_exactly_once) {
  mesh_handle a = Ostrel::mesh::create_empty_mesh();
  mesh_handle b = std::move(a);
  EXPECT_FALSE(a);
  a = std::move(b);
  ASSERT_TRUE(a);
  EXPECT_FALSE(b);
  EXPECT_EQ(a->ref_count, 1);
  // Giving up ownership leaves the count at 1. The new handle takes over that reference without
  // adding one, so a single reset frees the context.
  Ostrel::mesh* const raw = a.release();
  EXPECT_FALSE(a);
  EXPECT_EQ(ostrel_engine_live_count("context"), 1);
  mesh_handle again(raw);
  again.reset();
  EXPECT_EQ(ostrel_engine_live_count("context"), 0);
}

TEST_F(mesh_handle_test, destroying_a_mesh_object_leaves_engine_mesh_and_user_pointer_alone) {
  mesh_handle source = Ostrel::mesh::create_empty_mesh();
  // A baseline that already includes the source's mesh.
  const long meshes = ostrel_engine_live_count("mesh");
  auto* user = new int(41);
  {
    mesh_handle copy = source->deep_copy();
    copy->set_user_mapping_data(user);
    EXPECT_EQ(ostrel_engine_live_count("mesh"), meshes + 1);
  }
  // The copy's engine mesh stays with the shared context; the user's object
  // is untouched (a sanitizer build would catch a free).
  EXPECT_EQ(ostrel_engine_live_count("mesh"), meshes + 1);
  EXPECT_EQ(*user, 41);
  delete user;
}

}  // namespace
