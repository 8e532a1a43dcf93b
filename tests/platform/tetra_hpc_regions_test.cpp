// The parallel tetrahedral mesher on surfaces with several regions: every
// result proved sound, numbered as the tetra mesher numbers it, and read
// back by Gmsh; overlapping shells refused; a crashing mesher contained.
#include <meshgems/engine_control.h>
#include <meshgems/meshgems.h>
#include <meshgems/tetra.h>
#include <meshgems/tetra_hpc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/core_engine_fixture.h"
#include "support/mesher_test_fixture.h"
#include "support/test_paths.h"
#include "support/tetra_shapes.h"
#include "support/volume_fixtures.h"

namespace {

using ostrel_test::surface;
using ostrel_test::volume_fixture;

using triple = std::array<int, 3>;

triple sorted(int a, int b, int c) {
  triple t{a, b, c};
  std::sort(t.begin(), t.end());
  return t;
}

std::array<double, 3> vertex(meshgems_mesh_t* m, int v) {
  std::array<double, 3> p{};
  EXPECT_EQ(meshgems_mesh_get_vertex_coordinates(m, v, p.data()), 0);
  return p;
}

// What is wrong with a volume mesh of fixture f, one line per fault: a
// tetrahedron that is not positive, a face not shared as it should be, an
// input triangle the tetrahedra do not keep, two vertices at one point, or
// a total volume other than the enclosed one. Faces between two tetrahedra
// of different tags must be input triangles (internal walls); every other
// face is an input triangle used once or a face used twice.
std::string faults_of(meshgems_mesh_t* m, const volume_fixture& f) {
  std::string faults;
  int nt = 0, nv = 0, ntri = 0;
  EXPECT_EQ(meshgems_mesh_get_tetrahedron_count(m, &nt), 0);
  EXPECT_EQ(meshgems_mesh_get_vertex_count(m, &nv), 0);
  EXPECT_EQ(meshgems_mesh_get_triangle_count(m, &ntri), 0);
  if (ntri != f.shape.triangle_count()) faults += "the triangles are not the input's\n";

  std::set<std::array<double, 3>> points;
  for (int v = 1; v <= nv; ++v)
    if (!points.insert(vertex(m, v)).second)
      faults += "vertex " + std::to_string(v) + " repeats another\n";

  std::set<triple> input;
  for (int t = 0; t < f.shape.triangle_count(); ++t)
    input.insert(sorted(f.shape.triangles[3 * t], f.shape.triangles[3 * t + 1],
                        f.shape.triangles[3 * t + 2]));

  std::map<triple, std::vector<int>> face_tags;
  double total = 0;
  int non_positive = 0;
  for (int t = 1; t <= nt; ++t) {
    int v[4], tag = 0;
    EXPECT_EQ(meshgems_mesh_get_tetrahedron_vertices(m, t, v), 0);
    EXPECT_EQ(meshgems_mesh_get_tetrahedron_tag(m, t, &tag), 0);
    const auto a = vertex(m, v[0]), b = vertex(m, v[1]), c = vertex(m, v[2]), d = vertex(m, v[3]);
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double z[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
    const double volume = ((u[1] * w[2] - u[2] * w[1]) * z[0] + (u[2] * w[0] - u[0] * w[2]) * z[1] +
                           (u[0] * w[1] - u[1] * w[0]) * z[2]) /
                          6.0;
    if (volume <= 0) ++non_positive;
    total += volume;
    for (int k = 0; k < 4; ++k)
      face_tags[sorted(v[(k + 1) % 4], v[(k + 2) % 4], v[(k + 3) % 4])].push_back(tag);
  }
  if (non_positive > 0) faults += std::to_string(non_positive) + " tetrahedra are not positive\n";
  int cracks = 0, crowded = 0, lost = 0, walls_inside = 0;
  for (const auto& [face, tags] : face_tags) {
    const bool on_input = input.count(face) != 0;
    if (tags.size() > 2) ++crowded;
    if (tags.size() == 1 && !on_input) ++cracks;
    if (tags.size() == 2 && (tags[0] != tags[1]) != on_input) ++walls_inside;
  }
  for (const triple& t : input)
    if (face_tags.count(t) == 0) ++lost;
  if (cracks > 0) faults += std::to_string(cracks) + " inner faces have one tetrahedron\n";
  if (crowded > 0) faults += std::to_string(crowded) + " faces have more than two tetrahedra\n";
  if (lost > 0) faults += std::to_string(lost) + " input triangles are no face\n";
  if (walls_inside > 0)
    faults += std::to_string(walls_inside) + " faces disagree with the walls between tags\n";
  if (std::fabs(total - f.enclosed_volume) > 1e-9 * f.enclosed_volume)
    faults += "total volume " + std::to_string(total) + " instead of " +
              std::to_string(f.enclosed_volume) + "\n";
  return faults;
}

struct subdomain {
  int face_tag, side, face, tag;
  bool operator==(const subdomain& o) const {
    return face_tag == o.face_tag && side == o.side && face == o.face && tag == o.tag;
  }
};

std::vector<subdomain> subdomains_of(meshgems_mesh_t* m) {
  int n = 0;
  EXPECT_EQ(meshgems_mesh_get_subdomain_count(m, &n), 0);
  std::vector<subdomain> list(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    subdomain& s = list[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(meshgems_mesh_get_subdomain_description(m, i, &s.face_tag, &s.side, &s.face, &s.tag),
              0);
  }
  return list;
}

using ostrel_test::error_text;

// The tetra mesher's subdomains for the same surface, to compare against.
std::vector<subdomain> tetra_subdomains(const surface& shape) {
  const ostrel_test::capturing_context context;
  meshgems_mesh_t* input = ostrel_test::make_engine_mesh(context.get(), shape);
  meshgems_tetra_session_t* session = meshgems_tetra_session_new(context.get());
  EXPECT_EQ(meshgems_tetra_set_surface_mesh(session, input), 0);
  EXPECT_EQ(meshgems_tetra_compute_mesh(session), 0) << error_text(context);
  meshgems_mesh_t* result = nullptr;
  EXPECT_EQ(meshgems_tetra_get_mesh(session, &result), 0);
  std::vector<subdomain> list = result != nullptr ? subdomains_of(result) : subdomains_of(input);
  (void)meshgems_tetra_regain_mesh(session, result);
  meshgems_tetra_session_delete(session);
  return list;
}

class tetra_hpc_regions : public ::testing::Test {
 protected:
  void SetUp() override { counts_ = ostrel_test::live_counts({"mesh", "session"}); }
  void TearDown() override { counts_.expect_unchanged(); }
  ostrel_test::live_counts counts_;
  ostrel_test::engine_control_guard control_;
};

// Each sound fixture, on one thread and on four: HXT run on several threads
// is where repeated vertices and cracks used to come from.
TEST_F(tetra_hpc_regions, every_fixture_gives_a_sound_mesh_numbered_as_tetra_numbers_it) {
  for (const volume_fixture& f : ostrel_test::sound_volume_fixtures()) {
    const std::vector<subdomain> expected = tetra_subdomains(f.shape);
    for (const char* threads : {"1", "4"}) {
      SCOPED_TRACE(f.name + ", threads=" + threads);
      const ostrel_test::capturing_context context;
      meshgems_mesh_t* input = ostrel_test::make_engine_mesh(context.get(), f.shape);
      meshgems_tetra_hpc_session_t* session = meshgems_tetra_hpc_session_new(context.get());
      ASSERT_EQ(meshgems_tetra_hpc_set_input_mesh(session, input), 0);
      ASSERT_EQ(meshgems_tetra_hpc_set_param(session, "threads", threads), 0);
      ASSERT_EQ(meshgems_tetra_hpc_mesh(session), 0) << error_text(context);
      meshgems_mesh_t* m = nullptr;
      ASSERT_EQ(meshgems_tetra_hpc_get_mesh(session, &m), 0);
      EXPECT_EQ(faults_of(m, f), "");
      const std::vector<subdomain> got = subdomains_of(m);
      EXPECT_EQ(static_cast<int>(got.size()), f.subdomains);
      EXPECT_TRUE(got == expected);
      EXPECT_EQ(meshgems_tetra_hpc_regain_mesh(session, m), 0);
    }
  }
}

// The two cubes cross along exactly touching edges and faces: meshed as two
// regions, their overlap would be counted twice. The exact surface check
// refuses them before Gmsh sees them.
TEST_F(tetra_hpc_regions, overlapping_shells_are_refused_before_meshing) {
  const ostrel_test::capturing_context context;
  meshgems_mesh_t* input =
      ostrel_test::make_engine_mesh(context.get(), ostrel_test::overlapping_cubes());
  meshgems_tetra_hpc_session_t* session = meshgems_tetra_hpc_session_new(context.get());
  ASSERT_EQ(meshgems_tetra_hpc_set_input_mesh(session, input), 0);
  EXPECT_EQ(meshgems_tetra_hpc_mesh(session), -1007);
  EXPECT_NE(error_text(context).find("intersect"), std::string::npos) << error_text(context);
}

// Asked for tetrahedra less than half as long as the surface's edges, Gmsh
// 4.8's HXT crashes on this torus: the run fails with a message and the
// host goes on.
TEST_F(tetra_hpc_regions, a_crash_inside_gmsh_becomes_a_failed_run) {
  const ostrel_test::capturing_context context;
  const surface torus = ostrel_test::torus_surface(1.0, 0.3, 48, 16, 1);
  meshgems_mesh_t* input = ostrel_test::make_engine_mesh(context.get(), torus);
  meshgems_tetra_hpc_session_t* session = meshgems_tetra_hpc_session_new(context.get());
  ASSERT_EQ(meshgems_tetra_hpc_set_input_mesh(session, input), 0);
  ASSERT_EQ(meshgems_tetra_hpc_set_param(session, "max_size", "0.04"), 0);
  EXPECT_EQ(meshgems_tetra_hpc_mesh(session), -1014);
  EXPECT_NE(error_text(context).find("the tetrahedral mesher stopped unexpectedly (signal "),
            std::string::npos)
      << error_text(context);

  // The same for an abort, made by the engine's test control.
  ASSERT_EQ(meshgems_tetra_hpc_set_param(session, "max_size", "0"), 0);
  ASSERT_EQ(ostrel_engine_worker_fault("gmsh-worker", 6), 0);
  EXPECT_EQ(meshgems_tetra_hpc_mesh(session), -1014);
  EXPECT_NE(error_text(context).find("the tetrahedral mesher stopped unexpectedly (signal 6) on "
                                     "this input"),
            std::string::npos)
      << error_text(context);
  // And the session meshes again afterwards.
  EXPECT_EQ(meshgems_tetra_hpc_mesh(session), 0) << error_text(context);
}

// Gmsh's own checker reads the result back from a file: no duplicate
// nodes, every element valid.
TEST_F(tetra_hpc_regions, gmsh_reads_the_result_without_complaint) {
  const volume_fixture f = ostrel_test::box_with_internal_wall();
  const ostrel_test::capturing_context context;
  meshgems_mesh_t* input = ostrel_test::make_engine_mesh(context.get(), f.shape);
  meshgems_tetra_hpc_session_t* session = meshgems_tetra_hpc_session_new(context.get());
  ASSERT_EQ(meshgems_tetra_hpc_set_input_mesh(session, input), 0);
  ASSERT_EQ(meshgems_tetra_hpc_set_param(session, "threads", "4"), 0);
  ASSERT_EQ(meshgems_tetra_hpc_mesh(session), 0) << error_text(context);
  meshgems_mesh_t* m = nullptr;
  ASSERT_EQ(meshgems_tetra_hpc_get_mesh(session, &m), 0);
  const ostrel_test::temp_dir dir;
  const std::string path = dir.file("wall.msh");
  ASSERT_EQ(meshgems_mesh_write_msh2(m, path.c_str()), 0);
  // From the test's own folder: Gmsh writes the faults it finds beside it.
  std::string text;
  ASSERT_EQ(ostrel_test::run_command(
                "cd '" + dir.path() + "' && '" + OSTREL_GMSH_PROGRAM + "' -check wall.msh", &text),
            0)
      << text;
  EXPECT_EQ(text.find("already exists"), std::string::npos) << text;
  EXPECT_EQ(text.find("Error"), std::string::npos) << text;
  EXPECT_NE(text.find("Done checking mesh coherence"), std::string::npos) << text;
  EXPECT_EQ(meshgems_tetra_hpc_regain_mesh(session, m), 0);
}

}  // namespace
