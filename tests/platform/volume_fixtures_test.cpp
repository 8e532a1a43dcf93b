// Every volume fixture through tetra, in one call and stage by stage: the
// result is lent only once it is proved, so success here means the proof
// passed; the counts and volumes are checked again from outside.
#include <meshgems/meshgems.h>
#include <meshgems/tetra.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/mesher_test_fixture.h"
#include "support/test_paths.h"
#include "support/tetra_shapes.h"
#include "support/volume_fixtures.h"

namespace {

using ostrel_test::volume_fixture;

struct volume_summary {
  int subdomains = 0;
  double volume = 0;
};

volume_summary summarise(meshgems_mesh_t* m) {
  volume_summary s;
  int count = 0;
  (void)meshgems_mesh_get_tetrahedron_count(m, &count);
  std::vector<int> tags;
  for (int t = 1; t <= count; ++t) {
    int v[4] = {0, 0, 0, 0}, tag = 0;
    (void)meshgems_mesh_get_tetrahedron_vertices(m, t, v);
    (void)meshgems_mesh_get_tetrahedron_tag(m, t, &tag);
    double p[4][3];
    for (int k = 0; k < 4; ++k) (void)meshgems_mesh_get_vertex_coordinates(m, v[k], p[k]);
    double u[3], w[3], z[3];
    for (int c = 0; c < 3; ++c) {
      u[c] = p[1][c] - p[0][c];
      w[c] = p[2][c] - p[0][c];
      z[c] = p[3][c] - p[0][c];
    }
    const double six = (u[1] * w[2] - u[2] * w[1]) * z[0] + (u[2] * w[0] - u[0] * w[2]) * z[1] +
                       (u[0] * w[1] - u[1] * w[0]) * z[2];
    s.volume += six / 6;
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
  }
  s.subdomains = static_cast<int>(tags.size());
  return s;
}

// A tetra session on a capturing context; live objects are counted back to
// where they were when the test ends.
class tetra_on_fixture
    : public ostrel_test::mesher_session_test<meshgems_tetra_session_t, &meshgems_tetra_session_new,
                                              ::testing::TestWithParam<int>> {
 protected:
  tetra_on_fixture() : mesher_session_test({"mesh"}) {}
  void give(const ostrel_test::surface& s) {
    ostrel_test::give_surface(context(), session_, &meshgems_tetra_set_surface_mesh, s);
  }
  // Fetches, summarises and gives back the session's current result.
  volume_summary result_summary() {
    meshgems_mesh_t* m = nullptr;
    EXPECT_EQ(meshgems_tetra_get_mesh(session_, &m), 0) << errors();
    if (m == nullptr) return {};
    const volume_summary s = summarise(m);
    EXPECT_EQ(meshgems_tetra_regain_mesh(session_, m), 0);
    return s;
  }
  void expect_sound(const volume_fixture& f, const volume_summary& s) {
    EXPECT_EQ(s.subdomains, f.subdomains);
    EXPECT_NEAR(s.volume, f.enclosed_volume, 1e-9 * f.enclosed_volume);
  }
};

// An outside reader's verdict on a volume mesh file: meshio reads it, and
// numpy counts the tetrahedra that are not positive, the vertices at one
// position, and the faces of one tetrahedron that are no boundary triangle.
constexpr const char* outside_check = R"(import sys, meshio, numpy as np
m = meshio.read(sys.argv[1])
p = m.points
t = np.concatenate([c.data for c in m.cells if c.type == 'tetra'])
b = np.concatenate([c.data for c in m.cells if c.type == 'triangle'])
v = np.einsum('ij,ij->i', np.cross(p[t[:, 1]] - p[t[:, 0]], p[t[:, 2]] - p[t[:, 0]]), p[t[:, 3]] - p[t[:, 0]])
used = np.unique(np.concatenate([t.ravel(), b.ravel()]))
twins = len(used) - len(np.unique(p[used], axis=0))
f = np.sort(np.concatenate([t[:, [1, 2, 3]], t[:, [0, 2, 3]], t[:, [0, 1, 3]], t[:, [0, 1, 2]]]), axis=1)
keys, counts = np.unique(f, axis=0, return_counts=True)
single = {tuple(k) for k in keys[counts == 1]}
boundary = {tuple(k) for k in np.sort(b, axis=1)}
print(int((v <= 0).sum()), twins, len(single - boundary), int((counts > 2).sum()))
)";

const std::vector<volume_fixture>& fixtures() {
  static const std::vector<volume_fixture> all = ostrel_test::sound_volume_fixtures();
  return all;
}

TEST_P(tetra_on_fixture, one_call_result_is_proved_and_fills_the_enclosed_volume) {
  const volume_fixture& f = fixtures()[GetParam()];
  SCOPED_TRACE(f.name);
  give(f.shape);
  ASSERT_EQ(meshgems_tetra_compute_mesh(session_), 0) << errors();
  expect_sound(f, result_summary());

  // The same result as an outside reader sees it.
  const ostrel_test::temp_dir dir;
  const std::string path = dir.file("result.mesh"), script = dir.file("check.py");
  meshgems_mesh_t* m = nullptr;
  ASSERT_EQ(meshgems_tetra_get_mesh(session_, &m), 0);
  ASSERT_EQ(meshgems_mesh_write_mesh(m, path.c_str()), 0);
  EXPECT_EQ(meshgems_tetra_regain_mesh(session_, m), 0);
  std::ofstream(script) << outside_check;
  std::string output;
  ASSERT_EQ(
      ostrel_test::run_command(std::string(OSTREL_PYTHON3) + " " + script + " " + path, &output), 0)
      << output;
  // Not positive, duplicate vertices, cracks, faces of three or more.
  EXPECT_EQ(output, "0 0 0 0\n");
}

TEST_P(tetra_on_fixture, refined_boundary_result_is_proved) {
  const volume_fixture& f = fixtures()[GetParam()];
  SCOPED_TRACE(f.name);
  give(f.shape);
  ASSERT_EQ(meshgems_tetra_set_param(session_, "boundary_may_change", "yes"), 0);
  ASSERT_EQ(meshgems_tetra_compute_mesh(session_), 0) << errors();
  expect_sound(f, result_summary());
}

TEST_P(tetra_on_fixture, staged_result_is_proved_after_every_step) {
  const volume_fixture& f = fixtures()[GetParam()];
  SCOPED_TRACE(f.name);
  give(f.shape);
  const std::vector<std::pair<const char*, std::function<int()>>> steps = {
      {"boundary", [&] { return meshgems_tetra_mesh_boundary(session_); }},
      {"vertices", [&] { return meshgems_tetra_insert_volume_vertices(session_); }},
      {"overconstrained", [&] { return meshgems_tetra_optimise_volume_overconstrained(session_); }},
      {"sliver", [&] { return meshgems_tetra_optimise_volume_sliver(session_); }},
      {"regular", [&] { return meshgems_tetra_optimise_volume_regular(session_); }},
  };
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    ASSERT_EQ(step(), 0) << errors();
    expect_sound(f, result_summary());
  }
}

INSTANTIATE_TEST_SUITE_P(
    fixtures, tetra_on_fixture,
    ::testing::Range(0, static_cast<int>(ostrel_test::sound_volume_fixtures().size())),
    [](const ::testing::TestParamInfo<int>& info) {
      return ostrel_test::sound_volume_fixtures()[info.param].name;
    });

}  // namespace

namespace {

// The two shells cross each other: there is no volume to mesh, and the run
// must say so rather than lend a mesh of their overlap counted twice. The
// crossings touch exactly, so only an exact surface check sees them; TetGen
// crashes on them.
TEST_F(tetra_on_fixture, overlapping_cubes_are_refused) {
  give(ostrel_test::overlapping_cubes());
  EXPECT_LT(meshgems_tetra_compute_mesh(session_), 0);
  EXPECT_NE(errors(), "");
  meshgems_mesh_t* m = nullptr;
  EXPECT_LT(meshgems_tetra_get_mesh(session_, &m), 0);
}

}  // namespace
