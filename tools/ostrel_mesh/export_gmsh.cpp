#include "export_gmsh.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "curved_boundary.h"
#include "gmsh_runtime.h"
#include "mesh_files.h"
#include "mesh_walk.h"
#include "tag_names.h"
#include "tool_failure.h"

namespace ostrel_mesh {

namespace {

// Gmsh's numbers of the first-order element types, in the order of
// element_kind. Its corner orders are the engine's for all of them.
constexpr int gmsh_type[element_kind_count] = {1, 2, 3, 4, 7, 6, 5};

// The elements of one entity: per Gmsh element type, element and node tags.
struct entity_elements {
  int entity = 0;
  std::map<int, std::pair<std::vector<std::size_t>, std::vector<std::size_t>>> by_type;
};

// Gmsh heads an Abaqus file with the name of the file it wrote, which is
// the temporary the result goes to before it is renamed: the heading names
// the program instead.
void name_abaqus_heading(const std::string& path) {
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string heading = "*Heading\n";
  if (text.compare(0, heading.size(), heading) != 0) return;
  const std::size_t end = text.find('\n', heading.size());
  if (end == std::string::npos) return;
  text.replace(heading.size(), end - heading.size(), " written by ostrel-mesh");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.flush();
  if (!out) {
    throw tool_failure(exit_engine_failed, fmt::format("cannot write '{}'", path));
  }
}

}  // namespace

void write_through_gmsh(Ostrel::mesh& mesh, const tag_names& names, const std::string& path,
                        const gmsh_write_options& options) {
  const std::string doing = fmt::format("cannot write '{}'", path);
  const gmsh_runtime& gmsh = gmsh_runtime::get(doing, exit_engine_failed);
  const gmsh_session session(gmsh, doing, exit_engine_failed);

  // (dimension, tag) -> the entity holding those elements. An entity's tag
  // is the element tag where that is positive (Gmsh's tags are); others
  // get tags above the largest.
  std::map<std::pair<int, int>, entity_elements> entities;
  std::size_t element_tag = 0;
  for (std::size_t k = 0; k < element_kind_count; ++k) {
    const auto kind = static_cast<element_kind>(k);
    const element_list list = read_elements(mesh, kind);
    const auto n = static_cast<std::size_t>(vertices_per_element[k]);
    for (std::size_t e = 0; e < list.size(); ++e) {
      auto& block = entities[{dimension_of(kind), list.tags[e]}].by_type[gmsh_type[k]];
      block.first.push_back(++element_tag);
      for (std::size_t j = 0; j < n; ++j) {
        block.second.push_back(static_cast<std::size_t>(list.vertices[n * e + j]));
      }
    }
  }
  int largest_tag = 0;
  for (const auto& [key, elements] : entities) largest_tag = std::max(largest_tag, key.second);
  int next_tag = largest_tag + 1;
  bool all_tags_positive = true;
  for (auto& [key, elements] : entities) {
    elements.entity = key.second > 0 ? key.second : next_tag++;
    all_tags_positive = all_tags_positive && key.second > 0;
  }

  int error = 0;
  gmsh.add_model("ostrel", &error);
  session.check(error);
  for (const auto& [key, elements] : entities) {
    gmsh.add_discrete_entity(key.first, elements.entity, nullptr, 0, &error);
    session.check(error);
  }
  // Every node goes to one entity of the highest dimension present (a
  // discrete volume of its own when there are no elements); elements of
  // other entities reach them by tag.
  int node_dimension = 3;
  int node_entity = 1;
  if (entities.empty()) {
    gmsh.add_discrete_entity(3, 1, nullptr, 0, &error);
    session.check(error);
  } else {
    const auto highest = std::max_element(
        entities.begin(), entities.end(),
        [](const auto& a, const auto& b) { return a.first.first < b.first.first; });
    node_dimension = highest->first.first;
    node_entity = highest->second.entity;
  }
  const int vertices = std::max(mesh.get_vertex_count(), 0);
  std::vector<std::size_t> node_tags(static_cast<std::size_t>(vertices));
  std::vector<double> xyz(3 * static_cast<std::size_t>(vertices));
  for (int i = 1; i <= vertices; ++i) {
    node_tags[static_cast<std::size_t>(i - 1)] = static_cast<std::size_t>(i);
    mesh.get_vertex_coordinates(i, &xyz[3 * static_cast<std::size_t>(i - 1)]);
  }
  gmsh.add_nodes(node_dimension, node_entity, node_tags.data(), node_tags.size(), xyz.data(),
                 xyz.size(), nullptr, 0, &error);
  session.check(error);

  for (auto& [key, elements] : entities) {
    for (auto& [type, block] : elements.by_type) {
      gmsh.add_elements_by_type(elements.entity, type, block.first.data(), block.first.size(),
                                block.second.data(), block.second.size(), &error);
      session.check(error);
    }
    if (key.second <= 0) continue;
    int entity = elements.entity;
    gmsh.add_physical_group(key.first, &entity, 1, key.second, &error);
    session.check(error);
    const auto& by_tag = names[static_cast<std::size_t>(key.first)];
    if (const auto name = by_tag.find(key.second); name != by_tag.end()) {
      gmsh.set_physical_name(key.first, key.second, name->second.c_str(), &error);
      session.check(error);
    }
  }

  if (options.order == 2) {
    gmsh.set_order(2, &error);
    session.check(error);
    if (options.cad != nullptr) {
      std::map<int, int> face_of_entity;
      for (const auto& [key, elements] : entities)
        if (key.first == 2 && key.second > 0) face_of_entity[elements.entity] = key.second;
      const int straight = curve_boundary_onto_cad(gmsh, session, *options.cad, face_of_entity);
      if (options.kept_straight != nullptr) *options.kept_straight = straight;
    }
  }

  // Gmsh's writers keep only the elements of physical groups unless told
  // to save all; every element is in one when all tags are positive.
  gmsh.set_number("Mesh.SaveAll", all_tags_positive ? 0 : 1, &error);
  session.check(error);
  gmsh.set_number("Mesh.MshFileVersion", options.msh2 ? 2.2 : 4.1, &error);
  session.check(error);
  gmsh.set_number("Mesh.Binary", options.binary ? 1 : 0, &error);
  session.check(error);
  // Abaqus and I-DEAS files get a set of elements per physical group.
  gmsh.set_number("Mesh.SaveGroupsOfElements", 1, &error);
  session.check(error);
  gmsh.write(path.c_str(), &error);
  session.check(error);
  if (extension_of(path) == ".inp") name_abaqus_heading(path);
}

}  // namespace ostrel_mesh
