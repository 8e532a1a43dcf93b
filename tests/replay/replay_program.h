// Compiling and running recorded replay programs, reading what they name,
// and comparing the meshes they write with the meshes of the session.
#ifndef OSTREL_TESTS_REPLAY_REPLAY_PROGRAM_H
#define OSTREL_TESTS_REPLAY_REPLAY_PROGRAM_H

#include <ostream>
#include <string>
#include <vector>

namespace Ostrel {
class mesh;
}

namespace replay_test {

struct command_result {
  int status = -1;
  std::string output;  // standard output and error together
};

// Compiles source into executable against the build tree, with the flags of
// ostrel_add_replay.
command_result compile_in_build_tree(const std::string& source, const std::string& executable);
// Runs executable with directory as its working directory.
command_result run_in(const std::string& directory, const std::string& executable);

// Names the program declares with "\tauto NAME = function(", in order.
std::vector<std::string> names_created_by(const std::string& program, const std::string& function);
// Names of the meshes the program fetches with "\t<mesher>_get_mesh(s, &NAME);", in order.
std::vector<std::string> meshes_fetched_by(const std::string& program, const std::string& mesher);

// Everything the comparison looks at: counts, positions, connectivity, tags.
struct mesh_snapshot {
  std::vector<int> counts;  // vertex, edge, triangle, tetrahedron
  std::vector<double> coordinates;
  std::vector<int> edges, triangles, tetrahedra;
  std::vector<int> edge_tags, triangle_tags;
  bool operator==(const mesh_snapshot& other) const;
};
std::ostream& operator<<(std::ostream& out, const mesh_snapshot& snapshot);

// Read with the library's queries; call while no recorder records (or paused).
mesh_snapshot snapshot_of(const Ostrel::mesh& mesh);
// Reads the file with the library, then snapshots it.
mesh_snapshot snapshot_of_file(const std::string& path);

}  // namespace replay_test

#endif
