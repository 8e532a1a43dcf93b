#include "surface_writers.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/IO/polygon_soup_io.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "mesh_data.h"
#include "mesh_files.h"
#include "mesh_walk.h"
#include "tool_failure.h"

namespace ostrel_mesh {

namespace {

using kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using point = kernel::Point_3;
using polygon = std::vector<std::size_t>;

}  // namespace

bool is_surface_format(const std::string& extension) {
  return extension == ".stl" || extension == ".obj" || extension == ".off" || extension == ".ply";
}

void write_surface_file(Ostrel::mesh& mesh, const std::string& path, bool ascii) {
  const int vertices = std::max(mesh.get_vertex_count(), 0);
  std::vector<point> points;
  points.reserve(static_cast<std::size_t>(vertices));
  for (int i = 1; i <= vertices; ++i) {
    double xyz[3] = {0.0, 0.0, 0.0};
    mesh.get_vertex_coordinates(i, xyz);
    points.emplace_back(xyz[0], xyz[1], xyz[2]);
  }
  // CGAL's soups number points from 0; the engine from 1.
  std::vector<polygon> polygons;
  const element_list triangles = read_elements(mesh, element_kind::triangle);
  for (std::size_t t = 0; t < triangles.size(); ++t) {
    const int* v = &triangles.vertices[3 * t];
    polygons.push_back({static_cast<std::size_t>(v[0] - 1), static_cast<std::size_t>(v[1] - 1),
                        static_cast<std::size_t>(v[2] - 1)});
  }
  const bool triangles_only = extension_of(path) == ".stl";
  const element_list quadrangles = read_elements(mesh, element_kind::quadrangle);
  for (std::size_t q = 0; q < quadrangles.size(); ++q) {
    const int* v = &quadrangles.vertices[4 * q];
    polygon corners;
    for (int j = 0; j < 4; ++j) corners.push_back(static_cast<std::size_t>(v[j] - 1));
    if (!triangles_only) {
      polygons.push_back(corners);
      continue;
    }
    polygons.push_back({corners[0], corners[1], corners[2]});
    polygons.push_back({corners[0], corners[2], corners[3]});
  }
  const bool written = CGAL::IO::write_polygon_soup(
      path, points, polygons,
      CGAL::parameters::use_binary_mode(!ascii).stream_precision(17).verbose(false));
  if (!written) {
    throw tool_failure(exit_engine_failed, fmt::format("cannot write '{}'", path));
  }
}

}  // namespace ostrel_mesh
