// Reading any supported input into an engine mesh, and writing a mesh by the
// output's extension.
#ifndef OSTREL_MESH_MESH_FILES_H
#define OSTREL_MESH_MESH_FILES_H

#include <ostrel/mesh.h>

#include <string>

namespace ostrel_mesh {

using mesh_handle = Ostrel::uptr<Ostrel::mesh, Ostrel::releaser>;

// The lower-case extension of path, with its dot ("" when there is none).
std::string extension_of(const std::string& path);

// Reads .mesh and .meshb through the engine; STL, OBJ, OFF and PLY through
// CGAL and .msh through Gmsh, then builds the engine mesh with the library's
// building calls (or, for quadrangles and volume elements, which have no
// building calls, through a temporary medit file that the engine reads).
// Throws tool_failure (unreadable input) naming the file and the cause.
mesh_handle load_mesh(const std::string& path);

// Throws tool_failure (usage) unless the extension of path is one that
// save_mesh writes.
void check_output_path(const std::string& path);

// Writes by extension: .mesh and .meshb (engine's medit writer), .bdf,
// .msh (Gmsh 2.2) and .vtu (VTK XML, written here); throws tool_failure.
// Commands write through write_output, which gives this a temporary path.
void save_mesh(Ostrel::mesh& mesh, const std::string& path);

}  // namespace ostrel_mesh

#endif
