// What the tetrahedral mesher says about a run agrees with what it lends:
// the summary's counts are the result's, a result far from the quality
// asked comes with a warning saying how bad, where and what to do, and no
// message repeats its sender.
#include <meshgems/meshgems.h>
#include <meshgems/tetra.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/mesher_test_fixture.h"

namespace {

constexpr int warning = 2001;
constexpr int info = 1001;

const std::string part = std::string(OSTREL_SOURCE_DIR) + "/examples/data/part_with_hole.mesh";

// A tetra session on the part (a plate with a hole, whose tetrahedra leave
// some of TetGen's vertices unused); live meshes are counted back when the
// test ends.
class tetra_messages : public ostrel_test::mesher_session_test<meshgems_tetra_session_t,
                                                               &meshgems_tetra_session_new> {
 protected:
  tetra_messages() : mesher_session_test({"mesh"}) {}
  void SetUp() override {
    mesher_session_test::SetUp();
    if (HasFatalFailure()) return;
    meshgems_mesh_t* m = meshgems_mesh_new_read_mesh(context_->get(), part.c_str());
    ASSERT_NE(m, nullptr) << context_->last_description();
    ASSERT_EQ(meshgems_tetra_set_surface_mesh(session_, m), 0);
    meshgems_mesh_delete(m);
  }
  std::string with_code(int code) const { return ostrel_test::text_with_code(*context_, code); }
};

TEST_F(tetra_messages, summary_counts_the_vertices_of_the_lent_mesh) {
  ASSERT_EQ(meshgems_tetra_compute_mesh(session_), 0) << with_code(-1014);
  std::smatch match;
  const std::string summary = with_code(info);
  ASSERT_TRUE(std::regex_search(summary, match, std::regex("(\\d+) tetrahedra, (\\d+) vertices")))
      << summary;
  meshgems_mesh_t* m = nullptr;
  ASSERT_EQ(meshgems_tetra_get_mesh(session_, &m), 0);
  int vertices = 0, tetrahedra = 0;
  ASSERT_EQ(meshgems_mesh_get_vertex_count(m, &vertices), 0);
  ASSERT_EQ(meshgems_mesh_get_tetrahedron_count(m, &tetrahedra), 0);
  EXPECT_EQ(std::stoi(match[1]), tetrahedra);
  EXPECT_EQ(std::stoi(match[2]), vertices);
  EXPECT_EQ(meshgems_tetra_regain_mesh(session_, m), 0);
}

// The default goals are met closely enough to stay silent; a max_size far
// below the surface's edges leaves tetrahedra against the kept triangles
// that no vertex inside can fix.
TEST_F(tetra_messages, quality_far_from_the_goal_is_warned_about) {
  ASSERT_EQ(meshgems_tetra_compute_mesh(session_), 0);
  EXPECT_EQ(with_code(warning), "");
  context_->clear();
  ASSERT_EQ(meshgems_tetra_set_param(session_, "max_size", "2"), 0);
  ASSERT_EQ(meshgems_tetra_compute_mesh(session_), 0);
  const std::string text = with_code(warning);
  EXPECT_TRUE(std::regex_search(
      text, std::regex("\\d+ tetrahedra are far from the quality asked: the worst radius-edge "
                       "ratio is [0-9.]+ \\(at tetrahedron \\d+, near \\([-0-9., ]+\\)\\) where "
                       "radius_edge_ratio=1.5 was asked")))
      << text;
  EXPECT_NE(text.find("set boundary_may_change=yes"), std::string::npos) << text;
  EXPECT_NE(text.find("surfopt or adapt"), std::string::npos) << text;
}

TEST_F(tetra_messages, no_message_repeats_its_sender) {
  ASSERT_EQ(meshgems_tetra_set_param(session_, "verbosity", "2"), 0);
  ASSERT_EQ(meshgems_tetra_compute_mesh(session_), 0);
  EXPECT_LT(meshgems_tetra_set_param(session_, "no_such_parameter", "1"), 0);
  EXPECT_LT(meshgems_tetra_mesh_after_boundary_integrity(session_), 0);
  context_->interrupt_answer = 1;
  EXPECT_LT(meshgems_tetra_compute_mesh(session_), 0);
  ASSERT_GT(context_->messages().size(), 3u);
  for (const auto& m : context_->messages()) {
    const std::string twice = m.sender + ": " + m.sender;
    EXPECT_EQ(m.description.find(twice), std::string::npos) << m.description;
  }
}

}  // namespace
