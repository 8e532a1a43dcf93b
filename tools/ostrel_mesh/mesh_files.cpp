/*
 * Picks a reader or writer by a file's extension and turns any failure into a tool_failure that
 * carries the exit status. On the way in, medit files go straight through the engine, while the
 * other formats are first read into a mesh_data, from which build_surface makes the vertices,
 * edges and triangles and add_volume_elements the rest. On the way out, save_mesh hands the mesh
 * to one writer. The check functions need no finished mesh, so a command can call them before it
 * starts meshing; save_mesh repeats the path and surface checks itself.
 */
#include "mesh_files.h"

#include <ostrel/message_data.h>

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "export_gmsh.h"
#include "import_gmsh.h"
#include "import_polygon_soup.h"
#include "mesh_data.h"
#include "nastran_properties.h"
#include "partition_set.h"
#include "run_feedback.h"
#include "surface_writers.h"
#include "tool_failure.h"
#include "volume_building.h"
#include "vtu_writer.h"

namespace ostrel_mesh {

namespace {

// These two lists are only text for error messages. What is accepted is decided by the tests in
// load_mesh and check_output_path, so a new format has to be added in both places.
const char* const input_formats = ".mesh .meshb .stl .obj .off .ply .msh";
const char* const output_formats = ".mesh .meshb .msh .vtu .vtk .inp .unv .bdf .stl .obj .off .ply";

// Expects the extension as extension_of returns it, in lower case and with its dot; ".MSH" or
// "msh" would not match.
bool is_gmsh_output(const std::string& extension) {
  return extension == ".msh" || extension == ".inp" || extension == ".unv" || extension == ".vtk";
}

bool is_polygon_soup(const std::string& extension) {
  return extension == ".stl" || extension == ".obj" || extension == ".off" || extension == ".ply";
}

// Opens path for reading to report a missing, unreadable or special file in
// the system's words before any reader sees it.
void check_readable(const std::string& path) {
  std::error_code error;
  // With an error_code the test does not throw: a missing path gives false and is reported by the
  // open below. Directories are tested first because opening one for reading can succeed, with
  // only the later reads failing.
  if (std::filesystem::is_directory(path, error)) {
    throw tool_failure(exit_unreadable_input,
                       fmt::format("cannot read '{}': is a directory", path));
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // errno still holds the cause of the failed open; a call placed between the two could
    // overwrite it.
    throw tool_failure(exit_unreadable_input,
                       fmt::format("cannot read '{}': {}", path, std::strerror(errno)));
  }
}

mesh_handle read_through_engine(const std::string& path) {
  mesh_handle mesh = Ostrel::mesh::read_mesh(path.c_str());
  // A failed read shows as a mesh without engine data behind it, not as an exception. The message
  // is built while the handle is alive, since the engine's messages are reached through it.
  if (mesh->get_mg_ptr() == nullptr) {
    const auto data = mesh->get_engine_data();
    throw tool_failure(exit_unreadable_input,
                       fmt::format("cannot read '{}': {}", path,
                                   explain_failure(data ? data->message_data : nullptr)));
  }
  return mesh;
}

mesh_handle build_surface(const mesh_data& data, const std::string& path) {
  mesh_handle mesh = Ostrel::mesh::create_empty_mesh();
  const auto engine_data = mesh->get_engine_data();
  // Declared before the first building call so that it covers all of them. A failure while
  // building counts as unreadable input, because the data came from the file.
  const engine_failure_scope scope(fmt::format("cannot build the mesh read from '{}'", path),
                                   exit_unreadable_input, engine_data->message_data);
  const int vertices = static_cast<int>(data.vertex_count());
  mesh->set_vertex_count(vertices);
  for (int i = 0; i < vertices; ++i) {
    // The engine numbers from 1 and the arrays from 0: vertex 3 has i = 2 and its coordinates at
    // xyz[6] to xyz[8]. Edges and triangles below follow the same pattern with steps of 2 and 3.
    // Each count is set before its items are filled in.
    mesh->set_vertex_coordinates(i + 1, &data.xyz[3 * static_cast<std::size_t>(i)]);
  }
  const element_list& edges = data.of(element_kind::edge);
  if (edges.size() != 0) {
    mesh->set_edge_count(static_cast<int>(edges.size()));
    for (std::size_t e = 0; e < edges.size(); ++e) {
      const int index = static_cast<int>(e + 1);
      mesh->set_edge_vertices(index, &edges.vertices[2 * e]);
      mesh->set_edge_tag(index, &edges.tags[e]);
    }
  }
  const element_list& triangles = data.of(element_kind::triangle);
  mesh->set_triangle_count(static_cast<int>(triangles.size()));
  for (std::size_t t = 0; t < triangles.size(); ++t) {
    const int index = static_cast<int>(t + 1);
    mesh->set_triangle_vertices(index, &triangles.vertices[3 * t]);
    mesh->set_triangle_tag(index, &triangles.tags[t]);
  }
  return mesh;
}

}  // namespace

std::string extension_of(const std::string& path) {
  // Only the last extension counts: "a.tar.MESH" gives ".mesh", and a name such as ".mesh" gives
  // "" because a leading dot starts a stem. The lambda takes an unsigned char since tolower is
  // undefined for negative values.
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

mesh_handle load_mesh(const std::string& path, tag_names* names) {
  // A partition set is recognised before the extension is looked at. On this path, and for medit
  // files, *names is left as the caller passed it.
  if (is_partition_set(path)) {
    const mesh_data data = read_partition_set(path);
    mesh_handle mesh = build_surface(data, path);
    add_volume_elements(*mesh, data, path);
    return mesh;
  }
  const std::string extension = extension_of(path);
  const bool engine_format = extension == ".mesh" || extension == ".meshb";
  // Tested before the file is opened, so an unknown format is reported as such even when the file
  // does not exist.
  if (!engine_format && !is_polygon_soup(extension) && extension != ".msh") {
    throw tool_failure(exit_unreadable_input,
                       fmt::format("cannot read '{}': unknown format '{}' (known: {})", path,
                                   extension, input_formats));
  }
  check_readable(path);
  if (engine_format) return read_through_engine(path);
  const mesh_data data =
      extension == ".msh" ? read_gmsh_file(path) : read_polygon_soup_file(path, extension);
  if (names != nullptr) *names = data.names;
  mesh_handle mesh = build_surface(data, path);
  // Quadrangles count as not surface-only here, since build_surface skips them too.
  if (!data.is_surface_only()) add_volume_elements(*mesh, data, path);
  return mesh;
}

void check_output_path(const std::string& path) {
  const std::string extension = extension_of(path);
  const bool known = extension == ".mesh" || extension == ".meshb" || extension == ".bdf" ||
                     extension == ".vtu" || is_gmsh_output(extension) ||
                     is_surface_format(extension);
  if (!known) {
    throw tool_failure(exit_usage, fmt::format("cannot write '{}': unknown format '{}' (known: {})",
                                               path, extension, output_formats));
  }
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare name such as "out.vtu" has no parent path and is written to the current directory.
  const std::string directory = parent.empty() ? "." : parent.string();
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error)) {
    throw tool_failure(exit_usage, fmt::format("cannot write '{}': directory '{}' does not exist",
                                               path, directory));
  }
  // Asks about the directory, not the file, because creating or renaming a file needs write
  // permission there.
  if (::access(directory.c_str(), W_OK) != 0) {
    throw tool_failure(exit_usage, fmt::format("cannot write '{}': directory '{}': {}", path,
                                               directory, std::strerror(errno)));
  }
}

void check_output_order(const std::string& path, int order) {
  // Order 1 suits every format. For the rest the order itself is judged first: 3 is a bad
  // parameter whatever the path, while 2 with "out.vtu" gets the message about formats.
  if (order == 1 || (order == 2 && is_gmsh_output(extension_of(path)))) return;
  if (order != 2) {
    throw tool_failure(exit_usage, fmt::format("bad parameter order={}: expected 1 or 2", order));
  }
  throw tool_failure(exit_usage,
                     fmt::format("cannot write '{}': second-order elements are written to .msh, "
                                 ".vtk, .inp and .unv only",
                                 path));
}

int volume_element_count(Ostrel::mesh& mesh) {
  return mesh.get_tetrahedron_count() + mesh.get_pyramid_count() + mesh.get_prism_count() +
         mesh.get_hexahedron_count();
}

void check_surface_output(const std::string& path, bool has_volume, const std::string& holder) {
  // Past this line the extension is a surface format and so not empty, which substr(1) below needs
  // to drop the dot: ".stl" becomes "stl".
  if (!has_volume || !is_surface_format(extension_of(path))) return;
  throw tool_failure(exit_usage,
                     fmt::format("cannot write '{}': {} volume elements, which {} files cannot "
                                 "hold (write .mesh, .meshb, .msh, .vtu, .vtk, .inp, .unv or .bdf)",
                                 path, holder, extension_of(path).substr(1)));
}

bool written_through_gmsh(const std::string& path) { return is_gmsh_output(extension_of(path)); }

void save_mesh(Ostrel::mesh& mesh, const std::string& path, const write_options& options) {
  // Repeated here so that save_mesh holds by itself, and so that the last branch below can only
  // mean .mesh or .meshb. The element order is not checked: that is left to check_output_order.
  check_output_path(path);
  const std::string extension = extension_of(path);
  const auto data = mesh.get_engine_data();
  const engine_failure_scope scope(fmt::format("cannot write '{}'", path), exit_engine_failed,
                                   data ? data->message_data : nullptr);
  if (is_surface_format(extension)) {
    check_surface_output(path, volume_element_count(mesh) > 0,
                         fmt::format("the mesh holds {}", volume_element_count(mesh)));
    write_surface_file(mesh, path, options.ascii);
  } else if (is_gmsh_output(extension)) {
    write_through_gmsh(
        mesh, options.names, path,
        {options.msh2, options.binary, options.order, options.cad, options.kept_straight});
  } else if (extension == ".vtu") {
    write_vtu(mesh, path, options.names, options.ascii);
  } else if (extension == ".bdf") {
    // The engine has to write the file first, as add_nastran_properties works on what is at path.
    mesh.write_bdf(path.c_str());
    add_nastran_properties(path, options.names);
  } else {
    mesh.write_mesh(path.c_str());
  }
}

}  // namespace ostrel_mesh
