/*
 * Checks generated programs in two situations: a session whose meshing run fails, and a session
 * that opened its input by a relative path. Each test closes its recording, looks for an expected
 * line in the program text, then compiles the program and runs it from a different folder. The
 * failing session must replay to exit status 1 with the failed call named in the output, the other
 * to status 0 with a summary free of failures.
 */
#include <gtest/gtest.h>
#include <ostrel/codegen.h>
#include <ostrel/hexa.h>
#include <ostrel/mesh.h>

#include <unistd.h>
#include <climits>
#include <stdexcept>
#include <string>

#include "replay/replay_program.h"
#include "support/test_paths.h"

namespace {

// The surface of one tetrahedron, outward facing.
Ostrel::uptr<Ostrel::mesh, Ostrel::releaser> tetrahedron_surface() {
  auto mesh = Ostrel::mesh::create_empty_mesh();
  const double xyz[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  mesh->set_vertex_count(4);
  for (int i = 0; i < 4; ++i) mesh->set_vertex_coordinates(i + 1, xyz[i]);
  // The order of the three numbers sets the facing. For {1, 3, 2} the edges from vertex 1 are
  // (0,1,0) and (1,0,0), whose cross product is (0,0,-1), pointing away from the part above z = 0.
  const int triangles[4][3] = {{1, 3, 2}, {1, 2, 4}, {2, 3, 4}, {3, 1, 4}};
  mesh->set_triangle_count(4);
  for (int i = 0; i < 4; ++i) mesh->set_triangle_vertices(i + 1, triangles[i]);
  return mesh;
}

// Works in another directory for its lifetime and returns to the first.
class working_directory {
 public:
  explicit working_directory(const std::string& path) {
    char here[PATH_MAX] = {};
    if (getcwd(here, sizeof here) == nullptr) throw std::runtime_error("getcwd failed");
    previous_ = here;
    // A throw here leaves the object unconstructed, so the destructor does not run; none is
    // needed, as the directory has not changed.
    if (chdir(path.c_str()) != 0) throw std::runtime_error("chdir failed: " + path);
  }
  ~working_directory() { (void)chdir(previous_.c_str()); }
  // A copy would change the directory back a second time, from its own destructor.
  working_directory(const working_directory&) = delete;
  working_directory& operator=(const working_directory&) = delete;

 private:
  std::string previous_;
};

// Compiles program (which must compile without a warning) and runs it in a
// fresh folder under dir.
replay_test::command_result compile_and_run(const ostrel_test::temp_dir& dir,
                                            const std::string& program) {
  const std::string executable = dir.file("replay");
  const auto compiled = replay_test::compile_in_build_tree(program, executable);
  // The ASSERT macros need a function returning void, so these checks only note a failure and the
  // run is still attempted.
  EXPECT_EQ(compiled.status, 0) << compiled.output << ostrel_test::read_file(program);
  EXPECT_EQ(compiled.output, "") << "the program compiles without a warning";
  // Plain mkdir fails on an existing folder, so this helper can be called once per dir.
  const std::string work = dir.file("elsewhere");
  EXPECT_EQ(ostrel_test::run_command("mkdir '" + work + "'"), 0);
  return replay_test::run_in(work, executable);
}

}  // namespace

// The program a user sends with a bug report: the run failed, and the
// session gave back a result it never got.
TEST(failed_run_replay, compiles_and_exits_non_zero) {
  ostrel_test::temp_dir dir;
  const std::string program = dir.file("failed.cpp");
  ActivateCodeGeneration(true, program.c_str());
  {
    auto surface = tetrahedron_surface();
    auto mesher = Ostrel::hexa::New(*surface);
    // Cubes far larger than the part: no hexahedron fits, and the run fails.
    mesher->set_param("size", "1000");
    EXPECT_THROW(mesher->compute_mesh(), std::logic_error);
  }
  ActivateCodeGeneration(false, nullptr);
  const std::string text = ostrel_test::read_file(program);
  // No statement above hands a mesh back, yet the recording must contain the call.
  EXPECT_NE(text.find("\thexa_regain_mesh(hexa"), std::string::npos) << text;

  const auto run = compile_and_run(dir, program);
  EXPECT_EQ(run.status, 1) << run.output;
  // The text stops at the minus sign, so the check accepts whichever negative code is returned.
  EXPECT_NE(run.output.find("ostrel replay: hexa_compute_mesh returned -"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("engine calls, 0 engine objects still alive\n"), std::string::npos)
      << run.output;
}

TEST(failed_run_replay, a_relative_input_path_is_found_from_another_folder) {
  ostrel_test::temp_dir dir;
  const std::string program = dir.file("relative.cpp");
  // Written and released before recording starts, so the program only reads this file and does not
  // build it.
  tetrahedron_surface()->write_mesh(dir.file("input.mesh").c_str());
  {
    // Declared ahead of the recording, so the old directory returns only after the recording is
    // closed.
    const working_directory in_dir(dir.path());
    ActivateCodeGeneration(true, program.c_str());
    {
      auto read = Ostrel::mesh::read_mesh("input.mesh");
      EXPECT_EQ(read->get_triangle_count(), 4);
    }
    ActivateCodeGeneration(false, nullptr);
  }
  const std::string text = ostrel_test::read_file(program);
  // The session passed just input.mesh, but the program must hold the full path: the replay runs
  // in another folder, where the bare name would not be found.
  EXPECT_NE(text.find("mesh_new_read_mesh(ctx0,\"" + dir.file("input.mesh") + "\");"),
            std::string::npos)
      << text;

  const auto run = compile_and_run(dir, program);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "ostrel replay: 0 failed engine calls, 0 engine objects still alive\n");
}
