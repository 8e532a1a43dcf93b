/*
 * Reads a surface file into a polygon soup and turns that into triangles in mesh_data. The
 * extension picks the reader: OFF and PLY go to the tool's own readers as whole files in memory,
 * anything else goes through CGAL. The readers all deliver the same form, a flat coordinate list
 * and faces with indices from 0. The faces are then walked twice, first to check their sizes and
 * count the triangles, then to check their indices and write the triangles with vertex numbers
 * from 1.
 */
#include "import_polygon_soup.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/IO/polygon_soup_io.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>

#include <fmt/format.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <vector>

#include "import_counts.h"
#include "polygon_soup.h"
#include "tool_failure.h"

namespace ostrel_mesh {

namespace {

using kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using point = kernel::Point_3;
using polygon = std::vector<std::size_t>;

// STL and OBJ, through CGAL's readers.
polygon_soup read_with_cgal(const std::string& path, const std::string& extension) {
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
  // Merging renumbers the corners in `polygons` as well as shortening `points`, so it has to come
  // before either is copied into the soup.
  if (extension == ".stl") {
    CGAL::Polygon_mesh_processing::merge_duplicate_points_in_polygon_soup(points, polygons);
  }
  polygon_soup soup;
  soup.xyz.reserve(points.size() * 3);
  for (const point& p : points) {
    soup.xyz.push_back(p.x());
    soup.xyz.push_back(p.y());
    soup.xyz.push_back(p.z());
  }
  soup.ends.reserve(polygons.size());
  for (const polygon& face : polygons) {
    // The corners of all faces form one run, and `ends` records where each face stops: a triangle
    // followed by a quadrangle gives 7 corners and ends {3, 7}.
    soup.corners.insert(soup.corners.end(), face.begin(), face.end());
    soup.ends.push_back(soup.corners.size());
  }
  return soup;
}

// The tool's own readers take the whole file at once.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw tool_failure(exit_unreadable_input,
                       fmt::format("cannot read '{}': cannot open it", path));
  }
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

mesh_data read_polygon_soup_file(const std::string& path, const std::string& extension) {
  polygon_soup soup;
  if (extension == ".off") {
    soup = read_off(path, file_bytes(path));
  } else if (extension == ".ply") {
    soup = read_ply(path, file_bytes(path));
  } else {
    soup = read_with_cgal(path, extension);
  }
  if (soup.polygon_count() == 0) {
    throw tool_failure(exit_unreadable_input, fmt::format("cannot read '{}': no faces", path));
  }

  mesh_data data;
  data.xyz = std::move(soup.xyz);
  const std::size_t points = data.vertex_count();
  // Vertices are stored as int and numbered from 1, so this bound is what lets the casts below
  // keep their values.
  if (points > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw tool_failure(
        exit_unreadable_input,
        fmt::format("cannot read '{}': {} vertices, more than a mesh can number", path, points));
  }
  element_list& triangles = data.of(element_kind::triangle);
  // A triangle per corner beyond the second of each face.
  std::size_t triangle_count = 0;
  // `start` takes the end of the current face just before f moves on. With ends {3, 7} the faces
  // have 3 and 4 sides and need 1 + 2 = 3 triangles. The size check must precede the unsigned
  // `sides - 2`, which would wrap for fewer than two.
  for (std::size_t f = 0, start = 0; f < soup.polygon_count(); start = soup.ends[f++]) {
    const std::size_t sides = soup.ends[f] - start;
    if (sides < 3) {
      throw tool_failure(
          exit_unreadable_input,
          fmt::format("cannot read '{}': face {} has {} vertices", path, f + 1, sides));
    }
    triangle_count += sides - 2;
  }
  triangles.vertices.reserve(3 * triangle_count);
  triangles.tags.assign(triangle_count, 1);
  for (std::size_t f = 0, start = 0; f < soup.polygon_count(); start = soup.ends[f++]) {
    const std::size_t* face = soup.corners.data() + start;
    const std::size_t sides = soup.ends[f] - start;
    for (std::size_t k = 0; k < sides; ++k) {
      // Indices are checked before they are narrowed to int. The message counts from 1, so index 8
      // among 8 points is reported as vertex 9 of 8.
      if (face[k] >= points) {
        throw tool_failure(exit_unreadable_input,
                           fmt::format("cannot read '{}': face {} uses vertex {} of {}", path,
                                       f + 1, face[k] + 1, points));
      }
    }
    // A fan from the first vertex: exact for triangles, and for the convex
    // polygons these formats usually hold.
    for (std::size_t k = 1; k + 1 < sides; ++k) {
      // A face {4, 5, 6, 7} gives the triangles (5, 6, 7) and (5, 7, 8), both in the face's own
      // direction.
      triangles.vertices.push_back(static_cast<int>(face[0] + 1));
      triangles.vertices.push_back(static_cast<int>(face[k] + 1));
      triangles.vertices.push_back(static_cast<int>(face[k + 1] + 1));
    }
  }
  return data;
}

}  // namespace ostrel_mesh
