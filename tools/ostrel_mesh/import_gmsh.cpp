/*
 * Turns a .msh file into mesh_data: vertices numbered from 1 without gaps, and for each element
 * kind a flat list of vertices with one tag per element. The file has to pass a header check and
 * check_msh_file before Gmsh opens it. The nodes are read first, because they fill the map from
 * node tag to vertex number through which the elements, fetched entity by entity, are then
 * translated. Failures are thrown as tool_failure, and the arrays and the model are released as
 * the scopes unwind.
 */
#include "import_gmsh.h"

#include <fmt/format.h>

#include <cstddef>
#include <fstream>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gmsh_precheck.h"
#include "gmsh_runtime.h"
#include "tool_failure.h"

namespace ostrel_mesh {

namespace {

// Gmsh's numbers for the first-order element types we take.
bool kind_of_gmsh_type(int type, element_kind& kind) {
  // For an unsupported number `kind` is left as it was, so the caller may use it only when the
  // result is true.
  switch (type) {
    case 1:
      kind = element_kind::edge;
      return true;
    case 2:
      kind = element_kind::triangle;
      return true;
    case 3:
      kind = element_kind::quadrangle;
      return true;
    case 4:
      kind = element_kind::tetrahedron;
      return true;
    case 5:
      kind = element_kind::hexahedron;
      return true;
    case 6:
      kind = element_kind::prism;
      return true;
    case 7:
      kind = element_kind::pyramid;
      return true;
    default:
      return false;
  }
}

// The element blocks of one entity as Gmsh hands them out: one array of
// types, and per type an array of element tags and one of node tags.
struct element_blocks {
  explicit element_blocks(const gmsh_runtime& gmsh) : gmsh_(gmsh) {}
  // Each inner array is an allocation of its own, so these go before the outer arrays that hold
  // their addresses. `count` bounds both loops' work, as there is one inner array of each sort per
  // type.
  ~element_blocks() {
    for (std::size_t i = 0; i < count; ++i) {
      if (element_tags) gmsh_.free_memory(element_tags[i]);
      if (node_tags) gmsh_.free_memory(node_tags[i]);
    }
    gmsh_.free_memory(types);
    gmsh_.free_memory(element_tags);
    gmsh_.free_memory(element_tag_counts);
    gmsh_.free_memory(node_tags);
    gmsh_.free_memory(node_tag_counts);
  }
  element_blocks(const element_blocks&) = delete;
  element_blocks& operator=(const element_blocks&) = delete;

  int* types = nullptr;
  std::size_t count = 0;
  std::size_t** element_tags = nullptr;
  std::size_t* element_tag_counts = nullptr;
  std::size_t element_tag_blocks = 0;
  std::size_t** node_tags = nullptr;
  std::size_t* node_tag_counts = nullptr;
  std::size_t node_tag_blocks = 0;

 private:
  const gmsh_runtime& gmsh_;
};

// Gmsh decides by content, not by extension, how to read a file: whatever
// does not start exactly with a mesh-format header (leading blanks
// included) is run as a script of Gmsh's own language, which can run shell
// commands. Only a file whose first bytes are that header (in ASCII and
// binary files alike) is handed over.
void check_mesh_format_header(const std::string& path) {
  static const std::string expected = "$MeshFormat";
  std::ifstream in(path, std::ios::binary);
  std::string header(expected.size(), '\0');
  in.read(header.data(), static_cast<std::streamsize>(header.size()));
  // Cut to the bytes actually read, so a file shorter than the marker cannot match: "$Mesh" stays
  // 5 characters long and is refused.
  header.resize(static_cast<std::size_t>(in.gcount()));
  if (header != expected) {
    throw tool_failure(exit_unreadable_input,
                       fmt::format("cannot read '{}': not a Gmsh mesh file (it does not begin "
                                   "with $MeshFormat)",
                                   path));
  }
}

}  // namespace

mesh_data read_gmsh_file(const std::string& path) {
  check_mesh_format_header(path);
  check_msh_file(path);
  const std::string doing = fmt::format("cannot read '{}'", path);
  const gmsh_runtime& gmsh = gmsh_runtime::get(doing, exit_unreadable_input);
  // Made before the open, so the model is cleared even when opening fails. The arrays declared
  // later are freed before that clearing, since destruction runs in reverse order.
  const gmsh_session session(gmsh, doing, exit_unreadable_input);
  int error = 0;
  gmsh.open(path.c_str(), &error);
  session.check(error);

  mesh_data data;
  gmsh_array<std::size_t> node_tags(gmsh);
  gmsh_array<double> coordinates(gmsh);
  gmsh_array<double> parametric(gmsh);
  gmsh.get_nodes(&node_tags.data, &node_tags.size, &coordinates.data, &coordinates.size,
                 &parametric.data, &parametric.size, -1, -1, 0, 0, &error);
  session.check(error);
  // The copy below takes three doubles per node without looking at the array's length again, so
  // any other ratio has to be refused here.
  if (node_tags.size == 0 || coordinates.size != 3 * node_tags.size) {
    throw tool_failure(exit_unreadable_input, fmt::format("cannot read '{}': no nodes", path));
  }
  // Gmsh's node tags may have gaps; the engine numbers vertices 1..n. A
  // node listed twice (on an entity and on its boundary) is one vertex.
  std::unordered_map<std::size_t, int> vertex_of_node;
  vertex_of_node.reserve(node_tags.size);
  data.xyz.reserve(coordinates.size);
  for (std::size_t i = 0; i < node_tags.size; ++i) {
    // The size before the insertion, plus one, is the number a new tag receives. Tags 5, 9, 5 make
    // node 5 vertex 1 and node 9 vertex 2; the third entry is skipped together with its
    // coordinates, which keeps xyz at three values per vertex.
    const auto next = static_cast<int>(vertex_of_node.size() + 1);
    if (!vertex_of_node.emplace(node_tags.data[i], next).second) continue;
    data.xyz.insert(data.xyz.end(), coordinates.data + 3 * i, coordinates.data + 3 * i + 3);
  }

  gmsh_array<int> entities(gmsh);
  gmsh.get_entities(&entities.data, &entities.size, -1, &error);
  session.check(error);
  // The array is flat, a dimension followed by a tag: {2, 7, 3, 1} means surface 7 and volume 1.
  for (std::size_t e = 0; e + 1 < entities.size; e += 2) {
    const int dim = entities.data[e];
    const int entity = entities.data[e + 1];
    gmsh_array<int> physical(gmsh);
    gmsh.get_physical_groups(dim, entity, &physical.data, &physical.size, &error);
    session.check(error);
    const int tag = physical.size == 0 ? entity : physical.data[0];
    // `dim` is the index into data.names, and names are kept for dimensions 1 to 3 only. The
    // group's number is the key within its dimension, because a surface group and a volume group
    // may share a number.
    if (physical.size != 0 && dim >= 1 && dim <= 3) {
      char* name = nullptr;
      gmsh.get_physical_name(dim, tag, &name, &error);
      const std::string text = name ? name : "";
      // Freed before the check below, which may throw; the text has been copied by then.
      if (name != nullptr) gmsh.free_memory(name);
      session.check(error);
      if (!text.empty()) data.names[static_cast<std::size_t>(dim)][tag] = text;
    }

    element_blocks blocks(gmsh);
    gmsh.get_elements(&blocks.types, &blocks.count, &blocks.element_tags,
                      &blocks.element_tag_counts, &blocks.element_tag_blocks, &blocks.node_tags,
                      &blocks.node_tag_counts, &blocks.node_tag_blocks, dim, entity, &error);
    session.check(error);
    for (std::size_t t = 0; t < blocks.count; ++t) {
      if (blocks.types[t] == 15) continue;  // points carry nothing a mesher uses
      element_kind kind{};
      if (!kind_of_gmsh_type(blocks.types[t], kind)) {
        // These properties serve only the failure text; if Gmsh gives no name, the type's number
        // takes its place.
        char* name = nullptr;
        int type_dim = 0, order = 0, nodes = 0, primary = 0;
        gmsh_array<double> local(gmsh);
        gmsh.get_element_properties(blocks.types[t], &name, &type_dim, &order, &nodes, &local.data,
                                    &local.size, &primary, &error);
        const std::string type_name = name ? name : std::to_string(blocks.types[t]);
        if (name != nullptr) gmsh.free_memory(name);
        throw tool_failure(exit_unreadable_input,
                           fmt::format("cannot read '{}': elements of type '{}' (order {}) are "
                                       "not supported; only first-order elements are",
                                       path, type_name, order));
      }
      element_list& list = data.of(kind);
      // The nodes of all elements of this type follow one another in a single run, so they can be
      // translated without knowing where one element ends.
      const std::size_t* nodes = blocks.node_tags[t];
      for (std::size_t n = 0; n < blocks.node_tag_counts[t]; ++n) {
        const auto found = vertex_of_node.find(nodes[n]);
        if (found == vertex_of_node.end()) {
          throw tool_failure(exit_unreadable_input,
                             fmt::format("cannot read '{}': an element uses node {}, which is "
                                         "not defined",
                                         path, nodes[n]));
        }
        list.vertices.push_back(found->second);
      }
      // One tag per element, not per vertex: a block of two triangles adds 6 vertices and 2 tags,
      // and both lists stay in step.
      list.tags.insert(list.tags.end(), blocks.element_tag_counts[t], tag);
    }
  }
  return data;
}

}  // namespace ostrel_mesh
