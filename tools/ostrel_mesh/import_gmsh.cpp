#include "import_gmsh.h"

#include <gmsh.h>

#include <fmt/format.h>

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tool_failure.h"

namespace ostrel_mesh {

namespace {

// Gmsh is started here and finalised when the read is over, on every path
// out. Its configuration files are not read, it prints nothing, and its
// errors are left in its last-error slot instead of being thrown.
class gmsh_session {
 public:
  gmsh_session() {
    gmsh::initialize(0, nullptr, false);
    gmsh::option::setNumber("General.Terminal", 0);
    gmsh::option::setNumber("General.AbortOnError", 0);
  }
  ~gmsh_session() { gmsh::finalize(); }
  gmsh_session(const gmsh_session&) = delete;
  gmsh_session& operator=(const gmsh_session&) = delete;

  static std::string last_error() {
    std::string error;
    gmsh::logger::getLastError(error);
    return error;
  }
};

// Gmsh's numbers for the first-order element types we take.
bool kind_of_gmsh_type(int type, element_kind& kind) {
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

}  // namespace

mesh_data read_gmsh_file(const std::string& path) {
  const gmsh_session session;
  gmsh::open(path);
  if (const std::string error = gmsh_session::last_error(); !error.empty()) {
    throw tool_failure(exit_unreadable_input, fmt::format("cannot read '{}': {}", path, error));
  }

  mesh_data data;
  std::vector<std::size_t> node_tags;
  std::vector<double> coordinates;
  std::vector<double> parametric;
  gmsh::model::mesh::getNodes(node_tags, coordinates, parametric, -1, -1, true, false);
  if (node_tags.empty()) {
    throw tool_failure(exit_unreadable_input, fmt::format("cannot read '{}': no nodes", path));
  }
  // Gmsh's node tags may have gaps; the engine numbers vertices 1..n.
  std::unordered_map<std::size_t, int> vertex_of_node;
  vertex_of_node.reserve(node_tags.size());
  data.xyz = std::move(coordinates);
  for (std::size_t i = 0; i < node_tags.size(); ++i) {
    vertex_of_node.emplace(node_tags[i], static_cast<int>(i + 1));
  }

  gmsh::vectorpair entities;
  gmsh::model::getEntities(entities);
  for (const auto& [dim, entity] : entities) {
    std::vector<int> physical;
    gmsh::model::getPhysicalGroupsForEntity(dim, entity, physical);
    const int tag = physical.empty() ? entity : physical.front();
    std::vector<int> types;
    std::vector<std::vector<std::size_t>> element_tags;
    std::vector<std::vector<std::size_t>> element_nodes;
    gmsh::model::mesh::getElements(types, element_tags, element_nodes, dim, entity);
    for (std::size_t t = 0; t < types.size(); ++t) {
      if (types[t] == 15) continue;  // points carry nothing a mesher uses
      element_kind kind{};
      if (!kind_of_gmsh_type(types[t], kind)) {
        std::string name;
        int type_dim = 0, order = 0, nodes = 0, primary = 0;
        std::vector<double> local;
        gmsh::model::mesh::getElementProperties(types[t], name, type_dim, order, nodes, local,
                                                primary);
        throw tool_failure(exit_unreadable_input,
                           fmt::format("cannot read '{}': elements of type '{}' (order {}) are "
                                       "not supported; only first-order elements are",
                                       path, name, order));
      }
      element_list& list = data.of(kind);
      for (const std::size_t node : element_nodes[t]) {
        const auto found = vertex_of_node.find(node);
        if (found == vertex_of_node.end()) {
          throw tool_failure(exit_unreadable_input,
                             fmt::format("cannot read '{}': an element uses node {}, which is "
                                         "not defined",
                                         path, node));
        }
        list.vertices.push_back(found->second);
      }
      list.tags.insert(list.tags.end(), element_tags[t].size(), tag);
    }
  }
  return data;
}

}  // namespace ostrel_mesh
