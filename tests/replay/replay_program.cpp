/*
 * Holds the steps the replay tests share: compiling a generated program, running it in a chosen
 * folder, finding variable names in its text, and turning a mesh into plain values that can be
 * compared. The command helpers return status and output and leave the verdict to the caller.
 * Meshes in memory and meshes on disk pass through the same snapshot code, so a difference between
 * two snapshots lies in the meshes.
 */
#include "replay/replay_program.h"

#include <ostrel/mesh.h>

#include <regex>

#include "replay_build_config.h"
#include "support/test_paths.h"

namespace replay_test {

command_result compile_in_build_tree(const std::string& source, const std::string& executable) {
  command_result result;
  // The link part comes after the source, as many linkers resolve libraries only for objects
  // already seen.
  result.status = ostrel_test::run_command(std::string(OSTREL_REPLAY_COMPILE) + " '" + source +
                                               "' -o '" + executable + "' " + OSTREL_REPLAY_LINK,
                                           &result.output);
  return result;
}

// The cd comes first, so a relative executable path would be looked up from directory, not from
// the caller's folder.
command_result run_in(const std::string& directory, const std::string& executable) {
  command_result result;
  result.status =
      ostrel_test::run_command("cd '" + directory + "' && '" + executable + "'", &result.output);
  return result;
}

namespace {

// The pattern needs one capture group, whose text is collected. Names keep their order in the
// text, and repeats stay in, so callers can count them.
std::vector<std::string> all_matches(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> names;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    names.push_back((*it)[1].str());
  }
  return names;
}

}  // namespace

// A line starting with a tab and auto m = mesh_new_in_memory( yields m. The bracket at the end of
// the pattern keeps this from also matching mesh_new_in_memory_copy.
std::vector<std::string> names_created_by(const std::string& program, const std::string& function) {
  return all_matches(program, std::regex("\tauto (\\w+) = " + function + "\\("));
}

// Here the name is the second argument, passed by address: tetra_get_mesh(t, &m); yields m.
std::vector<std::string> meshes_fetched_by(const std::string& program, const std::string& mesher) {
  return all_matches(program, std::regex("\t" + mesher + "_get_mesh\\(\\w+, &(\\w+)\\);"));
}

// Coordinates are compared exactly and in order, so a rounded value or a renumbered vertex makes
// two meshes unequal.
bool mesh_snapshot::operator==(const mesh_snapshot& other) const {
  return counts == other.counts && coordinates == other.coordinates && edges == other.edges &&
         triangles == other.triangles && tetrahedra == other.tetrahedra &&
         edge_tags == other.edge_tags && triangle_tags == other.triangle_tags;
}

// GoogleTest prints a failed comparison through this operator. Six values, the first two vertices,
// keep the message short.
std::ostream& operator<<(std::ostream& out, const mesh_snapshot& snapshot) {
  out << "mesh{counts";
  for (int c : snapshot.counts) out << ' ' << c;
  out << "; first coordinates";
  for (std::size_t i = 0; i < snapshot.coordinates.size() && i < 6; ++i) {
    out << ' ' << snapshot.coordinates[i];
  }
  return out << "}";
}

mesh_snapshot snapshot_of(const Ostrel::mesh& mesh) {
  mesh_snapshot s;
  const int vertices = mesh.get_vertex_count(), edges = mesh.get_edge_count(),
            triangles = mesh.get_triangle_count(), tetrahedra = mesh.get_tetrahedron_count();
  s.counts = {vertices, edges, triangles, tetrahedra};
  // Mesh numbering starts at 1 and includes the count itself. Values are appended flat, so vertex
  // i starts at index 3 * (i - 1).
  for (int i = 1; i <= vertices; ++i) {
    double xyz[3] = {};
    mesh.get_vertex_coordinates(i, xyz);
    s.coordinates.insert(s.coordinates.end(), xyz, xyz + 3);
  }
  for (int i = 1; i <= edges; ++i) {
    int v[2] = {};
    mesh.get_edge_vertices(i, v);
    s.edges.insert(s.edges.end(), v, v + 2);
    s.edge_tags.push_back(mesh.get_edge_tag(i));
  }
  for (int i = 1; i <= triangles; ++i) {
    int v[3] = {};
    mesh.get_triangle_vertices(i, v);
    s.triangles.insert(s.triangles.end(), v, v + 3);
    s.triangle_tags.push_back(mesh.get_triangle_tag(i));
  }
  for (int i = 1; i <= tetrahedra; ++i) {
    int v[4] = {};
    mesh.get_tetrahedron_vertices(i, v);
    s.tetrahedra.insert(s.tetrahedra.end(), v, v + 4);
  }
  return s;
}

// The snapshot holds copies, so it stays valid after the mesh read here is released on return.
mesh_snapshot snapshot_of_file(const std::string& path) {
  auto mesh = Ostrel::mesh::read_mesh(path.c_str());
  return snapshot_of(*mesh);
}

}  // namespace replay_test
