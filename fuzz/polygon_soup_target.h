// The body shared by the fuzz targets of ostrel-mesh's STL, OBJ, OFF and PLY
// readers: the input is written to a file with the format's extension and
// read as the tool reads it (its own readers for OFF and PLY, CGAL's after
// the declared-count check for STL and OBJ). A refusal
// (tool_failure) is the documented outcome for bad bytes; any other
// exception escapes and ends the run as a finding, like a crash or a hang.
// A surface that reads must be one the tool can build: triangles only, each
// on three vertices of the file, one tag per triangle.
#ifndef OSTREL_FUZZ_POLYGON_SOUP_TARGET_H
#define OSTREL_FUZZ_POLYGON_SOUP_TARGET_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "import_polygon_soup.h"
#include "mesh_data.h"
#include "scratch_file.h"
#include "tool_failure.h"

namespace ostrel_fuzz {

inline void check_read_surface(const ostrel_mesh::mesh_data& data) {
  using ostrel_mesh::element_kind;
  if (data.xyz.size() % 3 != 0 || !data.is_surface_only()) std::abort();
  const ostrel_mesh::element_list& triangles = data.of(element_kind::triangle);
  if (triangles.size() == 0 || triangles.vertices.size() != 3 * triangles.size()) std::abort();
  if (data.of(element_kind::edge).size() != 0) std::abort();
  const auto vertices = static_cast<long long>(data.vertex_count());
  for (const int v : triangles.vertices) {
    if (v < 1 || v > vertices) std::abort();
  }
}

// `extension` with its dot, lower case, as the tool passes it.
inline int read_polygon_soup_input(const char* extension, const std::uint8_t* data,
                                   std::size_t size) {
  const std::string path = scratch_path(std::string("input") + extension);
  if (!write_bytes(path, data, size)) return 0;
  try {
    check_read_surface(ostrel_mesh::read_polygon_soup_file(path, extension));
  } catch (const ostrel_mesh::tool_failure& refused) {
    if (refused.status() != ostrel_mesh::exit_unreadable_input) std::abort();
  }
  std::remove(path.c_str());
  return 0;
}

}  // namespace ostrel_fuzz

#endif
