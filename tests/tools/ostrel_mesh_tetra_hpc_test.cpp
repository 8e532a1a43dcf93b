// ostrel-mesh tetra-hpc stopped by Ctrl-C while Gmsh's worker meshes.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "support/test_paths.h"
#include "tool_process.h"

namespace {

TEST(ostrel_mesh_tetra_hpc_interrupt, ctrl_c_kills_the_worker_and_removes_the_output) {
  const ostrel_test::temp_dir dir;
  const std::string out = dir.file("sphere.meshb");
  // Millions of tetrahedra: the worker is still meshing when the signal
  // arrives. Progress past 9% comes only from the worker's stage lines.
  ostrel_test::running_tool tool({"tetra-hpc", std::string(OSTREL_EXAMPLE_DATA_DIR) + "/sphere.stl",
                                  "-o", out, "-p", "max_size=0.15"});
  ASSERT_TRUE(tool.wait_for_line("progress 1")) << tool.err();
  tool.send_signal(SIGINT);
  EXPECT_EQ(tool.wait(), 130) << tool.err();
  EXPECT_NE(tool.err().find("interrupted"), std::string::npos) << tool.err();
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
