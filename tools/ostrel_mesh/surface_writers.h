// Writing a mesh's triangles as a plain surface file: STL, OBJ, OFF, PLY.
#ifndef OSTREL_MESH_SURFACE_WRITERS_H
#define OSTREL_MESH_SURFACE_WRITERS_H

#include <ostrel/mesh.h>

#include <string>

namespace ostrel_mesh {

// Whether the extension (".stl", lower case) is one write_surface writes.
bool is_surface_format(const std::string& extension);

// Writes the mesh's vertices and triangles (tags and every other element
// kind are not kept by these formats) by the extension of path: .stl binary,
// or ASCII when `ascii_stl`; .obj, .off, .ply with coordinates in full
// precision. On failure nothing is left under path; throws tool_failure.
void write_surface(const Ostrel::mesh& mesh, const std::string& path, bool ascii_stl);

}  // namespace ostrel_mesh

#endif
