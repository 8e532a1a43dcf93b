/*
 * Records a session in which a surface optimiser's result feeds a volume mesher, then compiles and
 * replays it. Each mesher rejects one parameter on purpose, so the replay must report two failed
 * calls and exit with status 1, yet still produce the same two meshes. Names found in the
 * generated text tell which files the replay wrote, and these are compared with snapshots taken
 * during the session.
 */
#include <gtest/gtest.h>
#include <ostrel/codegen.h>
#include <ostrel/mesh.h>
#include <ostrel/observer.h>
#include <ostrel/surfopt.h>
#include <ostrel/tetra.h>

#include <stdexcept>
#include <string>

#include "replay/replay_program.h"
#include "support/test_paths.h"

using replay_test::mesh_snapshot;

namespace {

struct mesher_results {
  mesh_snapshot optimised, volume;
};

// A closed cube surface, outward facing, at coordinates six digits would
// not keep.
Ostrel::uptr<Ostrel::mesh, Ostrel::releaser> cube_surface() {
  auto cube = Ostrel::mesh::create_empty_mesh();
  cube->set_vertex_count(8);
  for (int i = 0; i < 8; ++i) {
    // Each bit of i picks the low or high side on one axis. For i = 5, bits 1 and 4 are set, so
    // vertex 6 lies at (0.1 + 1/3, 0.2, 0.3 + 1/3).
    const double xyz[3] = {0.1 + (i & 1 ? 1.0 / 3.0 : 0), 0.2 + (i & 2 ? 1.0 / 3.0 : 0),
                           0.3 + (i & 4 ? 1.0 / 3.0 : 0)};
    cube->set_vertex_coordinates(i + 1, xyz);
  }
  // Vertex i + 1 sits at corner bits (x, y, z) = (i & 1, i & 2, i & 4).
  const int triangles[12][3] = {{1, 4, 2}, {1, 3, 4}, {5, 6, 8}, {5, 8, 7}, {1, 2, 6}, {1, 6, 5},
                                {3, 7, 8}, {3, 8, 4}, {1, 5, 7}, {1, 7, 3}, {2, 4, 8}, {2, 8, 6}};
  cube->set_triangle_count(12);
  for (int i = 0; i < 12; ++i) {
    cube->set_triangle_vertices(i + 1, triangles[i]);
    // Integer division gives the two triangles of a cube face one tag: i = 0 and 1 get tag 1, i =
    // 10 and 11 get tag 6.
    const int tag = 1 + i / 2;
    cube->set_triangle_tag(i + 1, &tag);
  }
  return cube;
}

// Optimises the cube's surface and meshes its volume, with one rejected
// parameter per mesher whose value needs escaping; all recorded.
mesher_results record_mesher_session(const std::string& program) {
  mesher_results results;
  ActivateCodeGeneration(true, program.c_str());
  {
    auto cube = cube_surface();
    auto optimiser = Ostrel::surfopt::New(*cube);
    optimiser->set_param("iterations", "2");
    // The optimiser must stay usable after this throw, since the run below goes on with it.
    EXPECT_THROW(optimiser->set_param("mode", "say \"hi\" \\ again"), std::logic_error);
    optimiser->compute_mesh();
    auto optimised = optimiser->get_mesh();
    EXPECT_GT(optimised->get_triangle_count(), 0);

    // Takes the optimised surface, not the cube, so an error in replaying the first mesher would
    // carry over into the volume.
    auto mesher = Ostrel::tetra::New(*optimised);
    mesher->set_param("verbosity", "0");
    EXPECT_THROW(mesher->set_param("components", "C:\\\"quoted\"\\\n"), std::logic_error);
    mesher->compute_mesh();
    auto volume = mesher->get_mesh();
    EXPECT_GT(volume->get_tetrahedron_count(), 0);

    Ostrel::observer* const recorder = Ostrel::observer::get();
    // Keeps the snapshot queries out of the program; observation returns before the handles are
    // released at the end of the scope.
    recorder->observation_on(false);
    results = {replay_test::snapshot_of(*optimised), replay_test::snapshot_of(*volume)};
    recorder->observation_on(true);
  }
  ActivateCodeGeneration(false, nullptr);
  return results;
}

}  // namespace

TEST(mesher_session_replay, replays_surface_optimisation_and_volume_meshing) {
  ostrel_test::temp_dir dir;
  const std::string source = dir.file("replay.cpp");
  const mesher_results session = record_mesher_session(source);
  const std::string program = ostrel_test::read_file(source);
  EXPECT_NE(program.find("surfopt_set_param(surfopt"), std::string::npos) << program;
  EXPECT_NE(program.find("\"say \\\"hi\\\" \\\\ again\");\n"), std::string::npos) << program;
  // The value ends in a real line break, which would split a string literal in two. The program
  // must spell it as a backslash and an n, after the doubled backslash.
  EXPECT_NE(program.find("\"C:\\\\\\\"quoted\\\"\\\\\\n\");\n"), std::string::npos) << program;
  const auto optimised_names = replay_test::meshes_fetched_by(program, "surfopt");
  const auto volume_names = replay_test::meshes_fetched_by(program, "tetra");
  // Both lists must hold a name, because back() is called on them below and is undefined on an
  // empty vector.
  ASSERT_FALSE(optimised_names.empty()) << program;
  ASSERT_FALSE(volume_names.empty()) << program;

  const std::string executable = dir.file("replay");
  const auto compiled = replay_test::compile_in_build_tree(source, executable);
  ASSERT_EQ(compiled.status, 0) << compiled.output << program;
  EXPECT_EQ(compiled.output, "") << "the program compiles without a warning";

  const std::string work = dir.file("work");
  ASSERT_EQ(ostrel_test::run_command("mkdir '" + work + "'"), 0);
  const auto run = replay_test::run_in(work, executable);
  // The two rejected parameters are rejected again, which the exit status
  // says; nothing is left alive.
  ASSERT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("ostrel replay: surfopt_set_param returned -"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("ostrel replay: tetra_set_param returned -"), std::string::npos)
      << run.output;
  // Must be the very end of the output. The min() keeps the start position from wrapping below
  // zero: an output of 10 characters gives start 0, so all of it is compared and the check fails
  // cleanly instead of substr throwing.
  const std::string report = "ostrel replay: 2 failed engine calls, 0 engine objects still alive\n";
  EXPECT_EQ(run.output.substr(run.output.size() - std::min(run.output.size(), report.size())),
            report)
      << run.output;

  // The session adds no write lines of its own; the replay leaves these files itself, named after
  // the mesh variable. The last fetch in the program is the one compared.
  EXPECT_EQ(replay_test::snapshot_of_file(work + "/" + optimised_names.back() + ".mesh"),
            session.optimised);
  EXPECT_EQ(replay_test::snapshot_of_file(work + "/" + volume_names.back() + ".mesh"),
            session.volume);
}
