/*
 * Copies the engine mesh into a point list and a list of index triples, then hands both to the
 * CGAL writer that the path's extension selects. The vertices are copied in engine order and none
 * is left out, because the triangles refer to them by position. Other element kinds and tags are
 * not read at all.
 */
#include "surface_writers.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/IO/OBJ.h>
#include <CGAL/IO/OFF.h>
#include <CGAL/IO/PLY.h>
#include <CGAL/IO/STL.h>

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "mesh_files.h"
#include "tool_failure.h"

namespace ostrel_mesh {

// The comparison is exact, so ".STL" gives false; callers pass the extension in lower case.
bool is_surface_format(const std::string& extension) {
  return extension == ".stl" || extension == ".obj" || extension == ".off" || extension == ".ply";
}

void write_surface(const Ostrel::mesh& mesh, const std::string& path, bool ascii_stl) {
  using point = CGAL::Exact_predicates_inexact_constructions_kernel::Point_3;
  std::vector<point> points;
  const int vertices = mesh.get_vertex_count();
  points.reserve(static_cast<std::size_t>(vertices));
  // Vertex v lands at index v - 1, unused vertices included; skipping one would shift every later
  // index.
  for (int v = 1; v <= vertices; ++v) {
    double xyz[3] = {0, 0, 0};
    mesh.get_vertex_coordinates(v, xyz);
    points.emplace_back(xyz[0], xyz[1], xyz[2]);
  }
  std::vector<std::array<std::size_t, 3>> triangles;
  const int count = mesh.get_triangle_count();
  triangles.reserve(static_cast<std::size_t>(count));
  for (int t = 1; t <= count; ++t) {
    int v[3] = {0, 0, 0};
    mesh.get_triangle_vertices(t, v);
    // The engine numbers vertices from 1, these formats' writers from 0.
    triangles.push_back({static_cast<std::size_t>(v[0] - 1), static_cast<std::size_t>(v[1] - 1),
                         static_cast<std::size_t>(v[2] - 1)});
  }
  // By our own reading of the extension, so that ".STL" is STL too.
  const std::string extension = extension_of(path);
  // 17 significant digits are enough to read the same double back from text. Only STL takes the
  // binary switch, so ascii_stl changes nothing for the other formats.
  const auto options = CGAL::parameters::use_binary_mode(!ascii_stl).stream_precision(17);
  bool written = false;
  if (extension == ".stl") written = CGAL::IO::write_STL(path, points, triangles, options);
  if (extension == ".obj")
    written = CGAL::IO::write_OBJ(path, points, triangles, CGAL::parameters::stream_precision(17));
  if (extension == ".off")
    written = CGAL::IO::write_OFF(path, points, triangles, CGAL::parameters::stream_precision(17));
  if (extension == ".ply")
    written = CGAL::IO::write_PLY(path, points, triangles, CGAL::parameters::stream_precision(17));
  // Also reached when no extension matched, since written then stays false.
  if (!written) {
    (void)std::remove(path.c_str());
    throw tool_failure(exit_engine_failed, fmt::format("cannot write '{}'", path));
  }
}

}  // namespace ostrel_mesh
