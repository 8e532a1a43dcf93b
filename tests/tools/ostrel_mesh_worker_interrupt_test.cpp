// Ctrl-C in the middle of TetGen's refinement, which runs in a worker
// process of the engine: ostrel-mesh exits with 130, writes no output and
// leaves no worker behind.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

#include "support/test_paths.h"
#include "tool_process.h"

namespace {

// While it lives, processes orphaned below this one (the tool's worker,
// should the tool leave it behind) become this process's children, where
// the test can see them.
class adopting_orphans {
 public:
  adopting_orphans() { (void)prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~adopting_orphans() {
    (void)prctl(PR_SET_CHILD_SUBREAPER, 0);
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }
  adopting_orphans(const adopting_orphans&) = delete;
  adopting_orphans& operator=(const adopting_orphans&) = delete;
};

TEST(ostrel_mesh_interrupt, ctrl_c_during_tetgen_refinement_ends_its_worker) {
  const adopting_orphans adopter;
  const ostrel_test::temp_dir dir;
  const std::string out = dir.file("part.meshb");
  // About a minute of refinement (some 5 million tetrahedra) on one core.
  ostrel_test::running_tool tool({"tetra",
                                  std::string(OSTREL_EXAMPLE_DATA_DIR) + "/part_with_hole.mesh",
                                  "-o", out, "-p", "max_size=0.3"});
  // 40%: TetGen, in the worker, has announced its refinement.
  ASSERT_TRUE(tool.wait_for_line("progress 40%")) << tool.err();
  tool.send_signal(SIGINT);
  EXPECT_EQ(tool.wait(), 130) << tool.err();
  EXPECT_NE(tool.err().find("interrupted"), std::string::npos) << tool.err();
  EXPECT_FALSE(std::filesystem::exists(out));
  // The tool has been reaped by wait(); any process left now is its worker.
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
