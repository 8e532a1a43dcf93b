#include "import_polygon_soup.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/IO/polygon_soup_io.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>

#include <fmt/format.h>

#include <cstddef>
#include <stdexcept>
#include <vector>

#include "import_counts.h"
#include "tool_failure.h"

namespace ostrel_mesh {

namespace {

using kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using point = kernel::Point_3;
using polygon = std::vector<std::size_t>;

}  // namespace

mesh_data read_polygon_soup_file(const std::string& path, const std::string& extension) {
  check_declared_counts(path, extension);
  std::vector<point> points;
  std::vector<polygon> polygons;
  bool read = false;
  try {
    read = CGAL::IO::read_polygon_soup(path, points, polygons, CGAL::parameters::verbose(false));
  } catch (const std::length_error&) {
    // A list count in the data beyond what a vector can hold: bad input,
    // not a failure of the program.
    read = false;
  }
  if (!read) {
    throw tool_failure(exit_unreadable_input,
                       fmt::format("cannot read '{}': not a valid {} file (malformed or truncated)",
                                   path, extension.substr(1)));
  }
  if (polygons.empty()) {
    throw tool_failure(exit_unreadable_input, fmt::format("cannot read '{}': no faces", path));
  }
  if (extension == ".stl") {
    CGAL::Polygon_mesh_processing::merge_duplicate_points_in_polygon_soup(points, polygons);
  }

  mesh_data data;
  data.xyz.reserve(points.size() * 3);
  for (const point& p : points) {
    data.xyz.push_back(p.x());
    data.xyz.push_back(p.y());
    data.xyz.push_back(p.z());
  }
  element_list& triangles = data.of(element_kind::triangle);
  for (std::size_t f = 0; f < polygons.size(); ++f) {
    const polygon& face = polygons[f];
    if (face.size() < 3) {
      throw tool_failure(
          exit_unreadable_input,
          fmt::format("cannot read '{}': face {} has {} vertices", path, f + 1, face.size()));
    }
    for (std::size_t k = 0; k < face.size(); ++k) {
      if (face[k] >= points.size()) {
        throw tool_failure(exit_unreadable_input,
                           fmt::format("cannot read '{}': face {} uses vertex {} of {}", path,
                                       f + 1, face[k] + 1, points.size()));
      }
    }
    // A fan from the first vertex: exact for triangles, and for the convex
    // polygons these formats usually hold.
    for (std::size_t k = 1; k + 1 < face.size(); ++k) {
      triangles.vertices.push_back(static_cast<int>(face[0] + 1));
      triangles.vertices.push_back(static_cast<int>(face[k] + 1));
      triangles.vertices.push_back(static_cast<int>(face[k + 1] + 1));
      triangles.tags.push_back(1);
    }
  }
  return data;
}

}  // namespace ostrel_mesh
