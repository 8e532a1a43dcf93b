// A surface as the polygon-soup readers (OFF, PLY) produce it: positions and
// polygons of any size, before they become triangles of a mesh_data.
#ifndef OSTREL_MESH_POLYGON_SOUP_H
#define OSTREL_MESH_POLYGON_SOUP_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel_mesh {

struct polygon_soup {
  std::vector<double> xyz;  // three coordinates per vertex
  // Polygon p holds corners[ends[p - 1] .. ends[p]) (from 0 for the first):
  // one array for all polygons, so a million faces make two allocations.
  std::vector<std::size_t> ends;
  std::vector<std::size_t> corners;  // vertex indices from 0

  std::size_t vertex_count() const { return xyz.size() / 3; }
  std::size_t polygon_count() const { return ends.size(); }
};

// Each reader takes the whole file (`bytes`) and the path, for its messages;
// both throw tool_failure (unreadable input) with "cannot read 'PATH': ..."
// naming the line or the element at fault. Every count is checked against
// the bytes left before anything is allocated for it, and every vertex index
// against the vertex count.
polygon_soup read_off(const std::string& path, std::string_view bytes);
polygon_soup read_ply(const std::string& path, std::string_view bytes);

}  // namespace ostrel_mesh

#endif
