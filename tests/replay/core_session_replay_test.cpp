/*
 * Records a mesh session as a generated C++ program, compiles and runs that program, and checks
 * that the meshes it writes equal those the session held. The session is recorded twice: the first
 * program yields the names it gives the three meshes, and the second recording uses these names to
 * add host lines that write each mesh to disk. Taking the host lines out again must give the first
 * program, which shows that recording is repeatable. Snapshots taken while recording are the
 * reference for the files the replay leaves in its work folder.
 */
#include <gtest/gtest.h>
#include <ostrel/codegen.h>
#include <ostrel/mesh.h>
#include <ostrel/observer.h>

#include <string>
#include <vector>

#include "replay/replay_program.h"
#include "support/test_paths.h"

using replay_test::mesh_snapshot;

namespace {

// The replay names of the session's three meshes, read off an earlier
// recording of the same session.
struct session_names {
  // Variable names in the generated program, so they can be pasted into further statements of it.
  std::string built, read, copy;
};

struct session_meshes {
  mesh_snapshot built, read, copy;
};

// The file name is pasted without escaping and is relative, so the replay writes into whatever
// directory it runs in.
std::string host_write(const std::string& name, const char* file) {
  return "\tmesh_write_mesh(" + name + ", \"" + file + "\");\n";
}

// Builds a tetrahedron's surface, writes it, reads it back from a file whose
// name needs escaping, copies that and queries counts, all recorded into
// program. With names, the host also has the replay write each mesh (the
// library's own writers are not recorded).
session_meshes record_core_session(const ostrel_test::temp_dir& dir, const std::string& program,
                                   const session_names* names) {
  session_meshes meshes;
  ActivateCodeGeneration(true, program.c_str());
  {
    auto built = Ostrel::mesh::create_empty_mesh();
    // Coordinates that six digits would not keep.
    const double xyz[4][3] = {
        {0, 0, 0}, {1.0 / 3.0, 0, 0}, {0, 2.718281828459045, 0}, {0.1, 0.2, 123456.789}};
    built->set_vertex_count(4);
    // Vertex and triangle numbers in the mesh calls start at 1, the arrays here at 0.
    for (int i = 0; i < 4; ++i) built->set_vertex_coordinates(i + 1, xyz[i]);
    const int triangles[4][3] = {{1, 3, 2}, {1, 2, 4}, {2, 3, 4}, {3, 1, 4}};
    built->set_triangle_count(4);
    for (int i = 0; i < 4; ++i) {
      built->set_triangle_vertices(i + 1, triangles[i]);
      const int tag = 10 + i;
      built->set_triangle_tag(i + 1, &tag);
    }
    const int edge[2] = {1, 2}, edge_tag = 7;
    built->set_edge_count(1);
    built->set_edge_vertices(1, edge);
    built->set_edge_tag(1, &edge_tag);
    EXPECT_EQ(built->get_vertex_count(), 4);
    EXPECT_EQ(built->get_triangle_count(), 4);

    const std::string input = dir.file("in \"q\" \\ file.mesh");
    built->write_mesh(input.c_str());
    auto read = Ostrel::mesh::read_mesh(input.c_str());
    EXPECT_EQ(read->get_edge_count(), 1);
    auto copy = read->deep_copy();
    EXPECT_EQ(copy->get_triangle_count(), 4);

    Ostrel::observer* const recorder = Ostrel::observer::get();
    // Null on the first pass, because the names can only be read from the program which that pass
    // produces.
    if (names != nullptr) {
      recorder->observe_modeler_specific(
          (host_write(names->built, "built.mesh") + host_write(names->read, "read.mesh") +
           host_write(names->copy, "copy.mesh"))
              .c_str(),
          {});
    }
    // Observation is off so that the snapshots' many queries stay out of the program, and on again
    // before the scope ends, so that the release of the three handles is recorded.
    recorder->observation_on(false);
    meshes = {replay_test::snapshot_of(*built), replay_test::snapshot_of(*read),
              replay_test::snapshot_of(*copy)};
    recorder->observation_on(true);
  }
  ActivateCodeGeneration(false, nullptr);
  return meshes;
}

// EXPECT_EQ does not stop the function, so the fallback keeps front() from being called on an
// empty vector.
std::string only_name(const std::vector<std::string>& names) {
  EXPECT_EQ(names.size(), 1u);
  return names.empty() ? "(none)" : names.front();
}

}  // namespace

TEST(core_session_replay, replays_mesh_building_reading_and_copying) {
  ostrel_test::temp_dir dir;
  const std::string first = dir.file("first.cpp"), second = dir.file("second.cpp");
  record_core_session(dir, first, nullptr);
  const std::string first_program = ostrel_test::read_file(first);
  const session_names names{
      only_name(replay_test::names_created_by(first_program, "mesh_new_in_memory")),
      only_name(replay_test::names_created_by(first_program, "mesh_new_read_mesh")),
      only_name(replay_test::names_created_by(first_program, "mesh_new_in_memory_copy"))};
  // The file name reaches the program as a literal of the same text.
  EXPECT_NE(first_program.find("mesh_new_read_mesh(ctx"), std::string::npos);
  EXPECT_NE(first_program.find("in \\\"q\\\" \\\\ file.mesh\");\n"), std::string::npos)
      << first_program;

  // Passing the same dir keeps the input path equal in both programs; another folder would break
  // the comparison below.
  const session_meshes session = record_core_session(dir, second, &names);
  std::string second_program = ostrel_test::read_file(second);
  // The same calls give the same program: only the host's lines differ.
  const std::string host_lines = host_write(names.built, "built.mesh") +
                                 host_write(names.read, "read.mesh") +
                                 host_write(names.copy, "copy.mesh");
  const std::size_t host_at = second_program.find(host_lines);
  ASSERT_NE(host_at, std::string::npos) << second_program;
  // The lines are erased from a temporary copy, so second_program stays whole for the messages
  // below.
  EXPECT_EQ(std::string(second_program).erase(host_at, host_lines.size()), first_program);

  const std::string executable = dir.file("replay");
  const auto compiled = replay_test::compile_in_build_tree(second, executable);
  ASSERT_EQ(compiled.status, 0) << compiled.output << second_program;
  EXPECT_EQ(compiled.output, "") << "the program compiles without a warning";

  const std::string work = dir.file("work");
  ASSERT_EQ(ostrel_test::run_command("mkdir '" + work + "'"), 0);
  const auto run = replay_test::run_in(work, executable);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "ostrel replay: 0 failed engine calls, 0 engine objects still alive\n");

  EXPECT_EQ(replay_test::snapshot_of_file(work + "/built.mesh"), session.built);
  EXPECT_EQ(replay_test::snapshot_of_file(work + "/read.mesh"), session.read);
  EXPECT_EQ(replay_test::snapshot_of_file(work + "/copy.mesh"), session.copy);
  // Coordinates lie flat, three per vertex, so index 3 is the x of vertex 2. This pins the
  // reference itself: had the session rounded 1/3, the file comparisons alone could still match.
  EXPECT_EQ(session.built.coordinates.at(3), 1.0 / 3.0);
}
