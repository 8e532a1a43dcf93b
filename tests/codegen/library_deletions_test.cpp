#include <gtest/gtest.h>
#include <ostrel/mesh.h>
#include <ostrel/tetra.h>

#include <string>

#include "support/codegen_recording.h"

// The library deletes contexts and meshes through its own status-returning
// wrappers; their addresses are not visible outside the library, so this
// goes through a real operator's life.
TEST(engine_catalogue, library_deletions_are_written_as_engine_deletions) {
  ostrel_test::codegen_recording recording;
  {
    auto surface = Ostrel::mesh::create_empty_mesh();
    auto mesher = Ostrel::tetra::New(*surface);
  }
  const std::string body = recording.finish_body();
  // The operator's engine copy of its input, and its context, in that order.
  const std::size_t copy_deleted = body.find("\tmesh_delete(m");
  const std::size_t context_deleted = body.find("\tcontext_delete(ctx", copy_deleted);
  EXPECT_NE(copy_deleted, std::string::npos) << body;
  EXPECT_NE(context_deleted, std::string::npos) << body;
  EXPECT_EQ(body.find("unknown"), std::string::npos) << body;
}
