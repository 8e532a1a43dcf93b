// The parallel tetrahedral mesher through its C functions.
#include <meshgems/meshgems.h>
#include <meshgems/tetra_hpc.h>

#include <gtest/gtest.h>

#include <string>

#include "support/mesher_test_fixture.h"
#include "support/tetra_shapes.h"

namespace {

using ostrel_test::surface;

class tetra_hpc_session : public ostrel_test::mesher_session_test<meshgems_tetra_hpc_session_t,
                                                                  &meshgems_tetra_hpc_session_new> {
 protected:
  void give(const surface& s) {
    ostrel_test::give_surface(context(), session_, &meshgems_tetra_hpc_set_input_mesh, s);
  }
};

TEST_F(tetra_hpc_session, meshes_a_sphere_in_parallel_and_keeps_its_surface) {
  const surface s = ostrel_test::sphere_surface(1.0, 3, 7);
  give(s);
  ASSERT_EQ(meshgems_tetra_hpc_set_param(session_, "threads", "4"), 0);
  ASSERT_EQ(meshgems_tetra_hpc_set_param(session_, "max_size", "0.15"), 0);
  ASSERT_EQ(meshgems_tetra_hpc_mesh(session_), 0) << errors();
  meshgems_mesh_t* m = nullptr;
  ASSERT_EQ(meshgems_tetra_hpc_get_mesh(session_, &m), 0);
  const auto st = ostrel_test::measure_volume(m);
  EXPECT_GT(st.tetrahedra, 1000);
  EXPECT_EQ(st.non_positive, 0);
  ASSERT_EQ(st.triangles, s.triangle_count());
  for (int t = 1; t <= st.triangles; ++t) {
    int v[3], tag = 0;
    ASSERT_EQ(meshgems_mesh_get_triangle_vertices(m, t, v), 0);
    ASSERT_EQ(meshgems_mesh_get_triangle_tag(m, t, &tag), 0);
    for (int k = 0; k < 3; ++k) ASSERT_EQ(v[k], s.triangles[3 * (t - 1) + k]);
    ASSERT_EQ(tag, 7);
  }
  bool reported_threads = false;
  for (const auto& msg : context_->messages())
    reported_threads = reported_threads || msg.description.find("4 threads") != std::string::npos;
  EXPECT_TRUE(reported_threads);
  EXPECT_EQ(meshgems_tetra_hpc_regain_mesh(session_, m), 0);
}

TEST_F(tetra_hpc_session, nested_shells_give_two_tagged_subdomains) {
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  const double ilo[3] = {0.3, 0.3, 0.3}, ihi[3] = {0.7, 0.7, 0.7};
  surface s = ostrel_test::box_surface(lo, hi, 8, 1);
  const int outer_triangles = s.triangle_count();
  ostrel_test::append_surface(s, ostrel_test::box_surface(ilo, ihi, 4, 11));
  give(s);
  ASSERT_EQ(meshgems_tetra_hpc_set_param(session_, "threads", "2"), 0);
  ASSERT_EQ(meshgems_tetra_hpc_mesh(session_), 0) << errors();
  meshgems_mesh_t* m = nullptr;
  ASSERT_EQ(meshgems_tetra_hpc_get_mesh(session_, &m), 0);
  int subdomains = 0;
  ASSERT_EQ(meshgems_mesh_get_subdomain_count(m, &subdomains), 0);
  ASSERT_EQ(subdomains, 2);
  int tets = 0;
  ASSERT_EQ(meshgems_mesh_get_tetrahedron_count(m, &tets), 0);
  for (int t = 1; t <= tets; ++t) {
    int v[4], tag = 0;
    ASSERT_EQ(meshgems_mesh_get_tetrahedron_vertices(m, t, v), 0);
    ASSERT_EQ(meshgems_mesh_get_tetrahedron_tag(m, t, &tag), 0);
    double c[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      double p[3];
      ASSERT_EQ(meshgems_mesh_get_vertex_coordinates(m, v[k], p), 0);
      for (int d = 0; d < 3; ++d) c[d] += p[d] / 4;
    }
    const bool inner =
        c[0] > 0.3 && c[0] < 0.7 && c[1] > 0.3 && c[1] < 0.7 && c[2] > 0.3 && c[2] < 0.7;
    ASSERT_EQ(tag, inner ? 2 : 1) << "tetrahedron " << t;
  }
  for (int i = 1; i <= 2; ++i) {
    int a = 0, b = 0, c = 0, d = 0;
    ASSERT_EQ(meshgems_mesh_get_subdomain_description(m, i, &a, &b, &c, &d), 0);
    EXPECT_EQ(d, i);
    EXPECT_EQ(c, i == 1 ? 1 : outer_triangles + 1);
    EXPECT_EQ(b, -1);  // both regions lie behind their shell's outward normal
  }
}

TEST_F(tetra_hpc_session, refuses_bad_input_parameters_and_stops_on_interrupt) {
  meshgems_mesh_t* none = nullptr;
  EXPECT_EQ(meshgems_tetra_hpc_mesh(session_), -1007);  // no input yet
  EXPECT_EQ(meshgems_tetra_hpc_get_mesh(session_, &none), -1013);

  surface open = ostrel_test::sphere_surface(1.0, 1, 1);
  open.triangles.resize(open.triangles.size() - 3);
  open.tags.pop_back();
  give(open);
  EXPECT_EQ(meshgems_tetra_hpc_mesh(session_), -1007);
  EXPECT_NE(errors().find("free edge"), std::string::npos) << errors();

  EXPECT_EQ(meshgems_tetra_hpc_set_param(session_, "threads", "-2"), -1006);
  EXPECT_EQ(meshgems_tetra_hpc_set_param(session_, "algorithm", "hxt"), -1006);

  give(ostrel_test::sphere_surface(1.0, 2, 1));
  context_->interrupt_answer = 1;
  EXPECT_EQ(meshgems_tetra_hpc_mesh(session_), -1008);
  EXPECT_NE(errors().find("interrupted"), std::string::npos);
  EXPECT_EQ(meshgems_tetra_hpc_get_mesh(session_, &none), -1013);
}

}  // namespace
