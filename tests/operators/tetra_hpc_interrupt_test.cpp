// Stopping the parallel tetrahedral mesher from the application's interrupt
// hook while Gmsh's worker runs.
#include <gtest/gtest.h>

#include <string>

#include "ostrel/callbacks.h"
#include "ostrel/message_data.h"
#include "ostrel/tetra_hpc.h"
#include "support/operators_fixtures.h"

namespace {

using ostrel_test::library::logic_error_text;
using tetra_hpc_handle = Ostrel::uptr<Ostrel::tetra_hpc, Ostrel::default_dtor<Ostrel::tetra_hpc>>;

// The engine polls twice before the worker starts (as it checks the surface
// and as it finds the regions); the third poll comes from the wait for the
// worker, which is then killed.
int polls = 0;
unsigned char stop_once_meshing() { return ++polls >= 3 ? 1 : 0; }

class tetra_hpc_interrupt : public ostrel_test::library::engine_test {
 protected:
  void SetUp() override { polls = 0; }
  void TearDown() override {
    Ostrel::callbacks::set_interupt(nullptr);
    engine_test::TearDown();
  }
};

TEST_F(tetra_hpc_interrupt, a_stop_answer_ends_the_run_with_the_interrupted_status) {
  {
    auto surface = ostrel_test::make_cube_surface(2);
    tetra_hpc_handle op = Ostrel::tetra_hpc::New(*surface);
    // About a million tetrahedra: far longer than the worker's first poll.
    op->set_param("max_size", "0.02");
    Ostrel::callbacks::set_interupt(&stop_once_meshing);
    EXPECT_EQ(logic_error_text([&] { op->compute_mesh(); }), "Error 0");
    EXPECT_GE(polls, 3);
    bool said_so = false;
    for (const auto& message : op->get_message_data()->messages)
      said_so = said_so ||
                message->description.find("interrupted by the application") != std::string::npos;
    EXPECT_TRUE(said_so);
  }
  // engine_test checks in TearDown that no engine object is left alive.
}

}  // namespace
