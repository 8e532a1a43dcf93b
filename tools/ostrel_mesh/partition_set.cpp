/*
 * Joins a mesh stored as a surface file and several part files into one mesh_data.
 * read_partition_set finds the partition file, reads the counts and file names from it, and passes
 * the surface and then each part to join. The files share one global vertex numbering, carried in
 * their vertex tags, and this is what lets join merge vertices that occur in several files.
 * Tetrahedron counts are checked after each part, and vertex coverage once all files are in.
 */
#include "partition_set.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <vector>

#include "mesh_files.h"
#include "tool_failure.h"

namespace ostrel_mesh {
namespace {

struct part_entry {
  std::string file;
  long long vertices = 0;
  long long tetrahedra = 0;
};

struct partition {
  long long vertices = 0;
  long long tetrahedra = 0;
  std::string surface;
  std::vector<part_entry> parts;
};

[[noreturn]] void unreadable(const std::string& path, const std::string& why) {
  throw tool_failure(exit_unreadable_input, fmt::format("cannot read '{}': {}", path, why));
}

// The partition file's lines, in their fixed order (see the manual page).
partition read_partition_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) unreadable(path, "cannot open it");
  partition p;
  std::string header, word;
  std::size_t count = 0;
  std::getline(in, header);
  if (header != "ostrel-partition 1") unreadable(path, "not a partition file");
  // Takes the next word and requires it to be the given keyword. A value that failed to parse
  // leaves the stream failed, so the next expect reports it too.
  const auto expect = [&](const char* name) {
    if (!(in >> word) || word != name) unreadable(path, fmt::format("'{}' line missing", name));
  };
  expect("vertices");
  in >> p.vertices;
  expect("tetrahedra");
  in >> p.tetrahedra;
  expect("surface");
  in >> p.surface;
  expect("parts");
  in >> count;
  // Vertex numbers are handled as int further on, so the count may not exceed the largest 32-bit
  // one. The limits also bound the memory allocated from these numbers.
  if (!in || p.vertices <= 0 || p.vertices > 2147483647LL || p.tetrahedra < 0 || count == 0 ||
      count > 65536)
    unreadable(path, "bad counts");
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // File names are taken relative to the partition file's folder, not the working directory:
  // "a_0.mesh" listed in "out/a.partition" becomes "out/a_0.mesh". An absolute name stays as it
  // is.
  p.surface = (folder / p.surface).string();
  for (std::size_t r = 0; r < count; ++r) {
    part_entry e;
    std::size_t rank = 0;
    expect("part");
    // Parts must be listed as 0, 1, 2 and so on, without gaps or repeats.
    if (!(in >> rank >> e.file >> e.vertices >> e.tetrahedra) || rank != r)
      unreadable(path, fmt::format("bad line for part {}", r));
    e.file = (folder / e.file).string();
    p.parts.push_back(e);
  }
  return p;
}

// Adds one file of the set: its vertices go to their global numbers (tags),
// its triangles and tetrahedra follow them there.
void join(const std::string& file, mesh_data& whole, std::vector<char>& seen) {
  const mesh_handle mesh = load_mesh(file);
  const int nv = mesh->get_vertex_count();
  // Maps the file's own vertex numbers to global ones; slot 0 is unused because the engine counts
  // from 1.
  std::vector<int> global(static_cast<std::size_t>(nv) + 1, 0);
  for (int v = 1; v <= nv; ++v) {
    const int g = mesh->get_vertex_tag(v);
    if (g < 1 || static_cast<std::size_t>(g) > whole.vertex_count())
      unreadable(file, fmt::format("vertex {} has no global number of the set ({})", v, g));
    double xyz[3];
    mesh->get_vertex_coordinates(v, xyz);
    double* at = &whole.xyz[3 * static_cast<std::size_t>(g - 1)];
    // A vertex shared between files must have exactly equal coordinates in each, with no
    // tolerance. The first file to give it sets the position.
    if (seen[g - 1] != 0 && (at[0] != xyz[0] || at[1] != xyz[1] || at[2] != xyz[2]))
      unreadable(file,
                 fmt::format("global vertex {} is not where another file of the set puts it", g));
    std::copy(xyz, xyz + 3, at);
    seen[g - 1] = 1;
    global[v] = g;
  }
  // Elements come after the vertex loop because they need the finished global table.
  element_list& triangles = whole.of(element_kind::triangle);
  for (int t = 1; t <= mesh->get_triangle_count(); ++t) {
    int v[3];
    mesh->get_triangle_vertices(t, v);
    for (const int x : v) triangles.vertices.push_back(global[x]);
    triangles.tags.push_back(mesh->get_triangle_tag(t));
  }
  element_list& tetrahedra = whole.of(element_kind::tetrahedron);
  for (int t = 1; t <= mesh->get_tetrahedron_count(); ++t) {
    int v[4];
    mesh->get_tetrahedron_vertices(t, v);
    for (const int x : v) tetrahedra.vertices.push_back(global[x]);
    tetrahedra.tags.push_back(mesh->get_tetrahedron_tag(t));
  }
}

}  // namespace

bool is_partition_set(const std::string& path) {
  return extension_of(path) == ".partition" || path.find("%r") != std::string::npos;
}

// "out/cube_%r.mesh" gives "out/cube.partition", and "out/%r.mesh" gives "out/parts.partition".
std::string partition_file_of(const std::string& path) {
  if (extension_of(path) == ".partition") return path;
  // The rule the engine names the partition file by: %r and one '_', '-'
  // or '.' before it taken out, the extension turned to .partition.
  const std::size_t dot = path.rfind('.');
  std::string name = dot == std::string::npos ? path : path.substr(0, dot);
  std::size_t at = name.find("%r");
  // Without %r in the stem only the extension is exchanged.
  if (at == std::string::npos) return name + ".partition";
  name.erase(at, 2);
  if (at > 0 && (name[at - 1] == '_' || name[at - 1] == '-' || name[at - 1] == '.')) {
    name.erase(at - 1, 1);
    --at;
  }
  // Nothing is left of the file name before this point, so "parts" is put in to start it.
  if (at == 0 || name[at - 1] == '/') name.insert(at, "parts");
  return name + ".partition";
}

// The vertex arrays get their full size first, since join checks global numbers against it and
// writes by index.
mesh_data read_partition_set(const std::string& path) {
  const std::string list = partition_file_of(path);
  const partition p = read_partition_file(list);
  mesh_data whole;
  whole.xyz.assign(3 * static_cast<std::size_t>(p.vertices), 0.0);
  std::vector<char> seen(static_cast<std::size_t>(p.vertices), 0);
  join(p.surface, whole, seen);
  // Tested before the parts are joined, because they may add triangles to the same list.
  if (whole.of(element_kind::triangle).size() == 0) unreadable(p.surface, "it holds no triangle");
  for (const part_entry& e : p.parts) {
    // All files append to one list, so a part's own share is the growth across its join.
    const std::size_t before = whole.of(element_kind::tetrahedron).size();
    join(e.file, whole, seen);
    const std::size_t added = whole.of(element_kind::tetrahedron).size() - before;
    if (static_cast<long long>(added) != e.tetrahedra)
      unreadable(e.file, fmt::format("it holds {} tetrahedra, the partition file says {}", added,
                                     e.tetrahedra));
  }
  // A number no file supplied would otherwise remain as a vertex at the origin.
  for (std::size_t v = 0; v < seen.size(); ++v)
    if (seen[v] == 0)
      unreadable(list, fmt::format("no file of the set gives global vertex {}", v + 1));
  return whole;
}

}  // namespace ostrel_mesh
