// What the tetrahedral mesher adds to the session pattern: staged meshing,
// a volume mesh handed to the session, and the subdomain queries.
#include <gtest/gtest.h>
#include <meshgems/tetra.h>

#include <vector>

#include "ostrel/message_data.h"
#include "ostrel/tetra.h"
#include "support/operators_fixtures.h"

namespace {

using ostrel_test::library::function_address;
using ostrel_test::library::logic_error_text;
using tetra_handle = Ostrel::uptr<Ostrel::tetra, Ostrel::default_dtor<Ostrel::tetra>>;

class tetra_operations : public ostrel_test::library::engine_test {
 protected:
  // A tetrahedral mesh of the unit cube, from a one-call run.
  static ostrel_test::mesh_handle volume_of_cube() {
    auto surface = ostrel_test::make_cube_surface();
    auto op = Ostrel::tetra::New(*surface);
    op->compute_mesh();
    return op->get_mesh();
  }
};

TEST_F(tetra_operations, staged_meshing_is_not_observed_and_fetches_no_mesh) {
  auto surface = ostrel_test::make_cube_surface(2);
  tetra_handle op = Ostrel::tetra::New(*surface);
  ostrel_test::installed_recorder recorder;
  op->mesh_boundary();
  op->insert_volume_vertices();
  op->optimise_volume_overconstrained();
  op->optimise_volume_sliver();
  op->optimise_volume_regular();
  EXPECT_EQ(op->get_subdomain_count(), 1);
  double seed[3] = {-1, -1, -1};
  op->get_subdomain_seed(1, seed);
  EXPECT_TRUE(recorder.calls().empty());

  // The seed lies inside the cube.
  for (double coordinate : seed) {
    EXPECT_GT(coordinate, 0.0);
    EXPECT_LT(coordinate, 1.0);
  }
  // The stages' result stays in the session; get_mesh has nothing fetched.
  EXPECT_EQ(op->get_mesh()->get_mg_ptr(), nullptr);
  meshgems_mesh_t_* staged = nullptr;
  ASSERT_GE(meshgems_tetra_get_mesh(op->get_mg_ptr(), &staged), 0);
  int tetrahedra = 0;
  (void)meshgems_mesh_get_tetrahedron_count(staged, &tetrahedra);
  EXPECT_GT(tetrahedra, 0);
  (void)meshgems_tetra_regain_mesh(op->get_mg_ptr(), staged);
}

TEST_F(tetra_operations, boundary_in_two_steps) {
  auto surface = ostrel_test::make_cube_surface();
  tetra_handle op = Ostrel::tetra::New(*surface);
  op->mesh_before_boundary_integrity();
  op->mesh_after_boundary_integrity();
  op->insert_volume_vertices();
  EXPECT_EQ(op->get_subdomain_count(), 1);
}

TEST_F(tetra_operations, refused_stage_and_seed_throw) {
  auto surface = ostrel_test::make_cube_surface();
  tetra_handle op = Ostrel::tetra::New(*surface);
  {
    ostrel_test::library::injected_failure failing("meshgems_tetra_mesh_boundary");
    EXPECT_EQ(logic_error_text([&] { op->mesh_boundary(); }), "Error 0");
  }
  op->mesh_boundary();
  double seed[3] = {0, 0, 0};
  EXPECT_EQ(logic_error_text([&] { op->get_subdomain_seed(99, seed); }), "Error 0");
}

TEST_F(tetra_operations, subdomain_count_status_is_not_checked) {
  auto surface = ostrel_test::make_cube_surface();
  tetra_handle op = Ostrel::tetra::New(*surface);
  op->compute_mesh();
  ostrel_test::library::injected_failure failing("meshgems_tetra_get_subdomain_count");
  EXPECT_EQ(logic_error_text([&] { EXPECT_EQ(op->get_subdomain_count(), 0); }), "(no throw)");
}

TEST_F(tetra_operations, volume_mesh_stored_again_keeps_its_reference_count) {
  auto volume = volume_of_cube();
  auto surface = ostrel_test::make_cube_surface();
  tetra_handle op = Ostrel::tetra::New(*surface);
  ostrel_test::installed_recorder recorder;
  op->set_volume_mesh(*volume);
  EXPECT_EQ(volume->ref_count, 2);
  op->set_volume_mesh(*volume);
  EXPECT_EQ(volume->ref_count, 2);
  // With the application's reference given back, the operator's is the only
  // one: storing the mesh again must not let it drop to zero on the way.
  Ostrel::mesh* const stored = volume.release();
  stored->release();
  ASSERT_EQ(stored->ref_count, 1);
  const long contexts = ostrel_test::library::live_engine_objects()["context"];
  op->set_volume_mesh(*stored);
  EXPECT_EQ(ostrel_test::library::live_engine_objects()["context"], contexts)
      << "the stored mesh was freed";
  EXPECT_EQ(stored->ref_count, 1);
  EXPECT_GT(stored->get_tetrahedron_count(), 0);
  EXPECT_TRUE(recorder.calls().empty()) << "set_volume_mesh is not observed";
  op.reset();  // gives back the last reference: the mesh and its data go
}

TEST_F(tetra_operations, replacing_the_volume_mesh_gives_the_old_one_back) {
  auto a = volume_of_cube();
  auto b = volume_of_cube();
  auto surface = ostrel_test::make_cube_surface();
  tetra_handle op = Ostrel::tetra::New(*surface);
  op->set_volume_mesh(*a);
  op->set_volume_mesh(*b);
  EXPECT_EQ(a->ref_count, 1);
  EXPECT_EQ(b->ref_count, 2);
  // The application lets go of B: the operator's reference keeps it (and the
  // data of the run that made it) alive, and the session can still use it.
  const long contexts_with_b = ostrel_test::library::live_engine_objects()["context"];
  b.reset();
  EXPECT_EQ(ostrel_test::library::live_engine_objects()["context"], contexts_with_b);
  op->optimise_volume_regular();
  EXPECT_EQ(op->get_subdomain_count(), 1);
  op.reset();
  EXPECT_LT(ostrel_test::library::live_engine_objects()["context"], contexts_with_b);
}

// Holding the last reference, the data lets go of the volume mesh after the
// result went back to the session and before its own input copy and context
// go: the session may refer to the volume mesh until then.
TEST_F(tetra_operations, volume_mesh_goes_between_the_give_back_and_the_context) {
  auto volume = volume_of_cube();
  void* const volume_context = volume->get_engine_data()->context;
  auto surface = ostrel_test::make_cube_surface();
  tetra_handle op = Ostrel::tetra::New(*surface);
  op->set_volume_mesh(*volume);
  volume.reset();
  void* const session = op->get_mg_ptr();
  void* const context = op->get_context();
  ostrel_test::installed_recorder recorder;
  op.reset();
  const auto calls = recorder.calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().function, function_address(meshgems_tetra_regain_mesh));
  EXPECT_EQ(calls.front().arguments, (std::vector<void*>{session, nullptr}));
  std::size_t volume_context_deleted = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].arguments == std::vector<void*>{volume_context}) volume_context_deleted = i;
  }
  EXPECT_GT(volume_context_deleted, 0u) << "the volume mesh's data was not torn down";
  EXPECT_EQ(calls.back().arguments, std::vector<void*>{context});
  EXPECT_LT(volume_context_deleted, calls.size() - 2) << "after the input copy and the context";
}

TEST_F(tetra_operations, refused_volume_mesh_stays_stored) {
  auto volume = volume_of_cube();
  auto surface = ostrel_test::make_cube_surface();
  tetra_handle op = Ostrel::tetra::New(*surface);
  {
    ostrel_test::library::injected_failure failing("meshgems_tetra_set_volume_mesh");
    EXPECT_EQ(logic_error_text([&] { op->set_volume_mesh(*volume); }), "Error 0");
  }
  EXPECT_EQ(volume->ref_count, 2);
  op.reset();
  EXPECT_EQ(volume->ref_count, 1);
}

TEST_F(tetra_operations, one_call_result_and_subdomains) {
  auto surface = ostrel_test::make_cube_surface(2);
  tetra_handle op = Ostrel::tetra::New(*surface);
  EXPECT_EQ(op->get_subdomain_count(), 0) << "nothing meshed yet";
  op->compute_mesh();
  auto m = op->get_mesh();
  ASSERT_NE(m->get_mg_ptr(), nullptr);
  EXPECT_GT(m->get_tetrahedron_count(), 0);
  EXPECT_EQ(op->get_subdomain_count(), 1);
}

}  // namespace
