// Surface outputs written through CGAL's writers: STL (binary or ASCII),
// OBJ, OFF and PLY (binary or ASCII).
#ifndef OSTREL_MESH_SURFACE_WRITERS_H
#define OSTREL_MESH_SURFACE_WRITERS_H

#include <ostrel/mesh.h>

#include <string>

namespace ostrel_mesh {

// True for the extensions write_surface_file writes (".stl", ...).
bool is_surface_format(const std::string& extension);

// Writes the triangles and quadrangles of the mesh as a polygon soup, by
// path's extension; quadrangles are split into two triangles in STL, which
// holds triangles only. These formats have no tags, no edges and no volume
// elements: callers refuse a mesh with volume elements first. Binary is
// the default for STL and PLY, `ascii` asks for text. Coordinates are
// written with 17 significant digits. Throws tool_failure.
void write_surface_file(Ostrel::mesh& mesh, const std::string& path, bool ascii);

}  // namespace ostrel_mesh

#endif
