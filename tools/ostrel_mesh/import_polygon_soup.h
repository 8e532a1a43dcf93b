// STL (ASCII and binary), OBJ, OFF and PLY surfaces, read through CGAL's
// polygon-soup readers.
#ifndef OSTREL_MESH_IMPORT_POLYGON_SOUP_H
#define OSTREL_MESH_IMPORT_POLYGON_SOUP_H

#include <string>

#include "mesh_data.h"

namespace ostrel_mesh {

// Reads the surface at path; `extension` is its lower-case extension with
// the dot (".stl", ".obj", ".off", ".ply"). Polygons with more than three
// vertices are split into a fan of triangles; every triangle gets tag 1.
// Vertices at exactly the same position are merged for STL, whose facets
// carry their own copies. Throws tool_failure (unreadable input) naming the
// file and the cause.
mesh_data read_polygon_soup_file(const std::string& path, const std::string& extension);

}  // namespace ostrel_mesh

#endif
