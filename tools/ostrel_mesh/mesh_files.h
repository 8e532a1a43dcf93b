// Reading any supported input into an engine mesh, and writing a mesh by the
// output's extension.
#ifndef OSTREL_MESH_MESH_FILES_H
#define OSTREL_MESH_MESH_FILES_H

#include <ostrel/mesh.h>

#include <string>

#include "mesh_data.h"

namespace ostrel_mesh {

class cad_geometry;

using mesh_handle = Ostrel::uptr<Ostrel::mesh, Ostrel::releaser>;

// The lower-case extension of path, with its dot ("" when there is none).
std::string extension_of(const std::string& path);

// True when a mesh written to path goes through Gmsh (.msh, .inp, .unv, .vtk).
bool written_through_gmsh(const std::string& path);

// Reads .mesh and .meshb through the engine; STL, OBJ, OFF and PLY through
// CGAL and .msh through Gmsh, then builds the engine mesh with the library's
// building calls (or, for quadrangles and volume elements, which have no
// building calls, through a temporary medit file that the engine reads).
// Throws tool_failure (unreadable input) naming the file and the cause.
// The names of tags the file carries (.msh physical names) go to *names
// when names is not null.
mesh_handle load_mesh(const std::string& path, tag_names* names = nullptr);

// How a result is written, besides the format its extension gives.
struct write_options {
  bool msh2 = false;    // .msh 2.2 instead of 4.1
  bool binary = false;  // binary .msh
  bool ascii = false;   // ASCII .stl, .ply and .vtu
  int order = 1;        // 2: second-order elements (Gmsh's formats only)
  // With order 2, the CAD of the mesh and the count of boundary mid-edge
  // nodes left straight (see gmsh_write_options).
  const cad_geometry* cad = nullptr;
  int* kept_straight = nullptr;
  tag_names names;  // names of tags, for .msh, .inp, .unv, .bdf and .vtu
};

// Throws tool_failure (usage) unless the extension of path is one that
// save_mesh writes, its directory exists and can be written to. Call before
// any meshing, so that a run is not spent on a result that cannot be kept.
void check_output_path(const std::string& path);

// Throws tool_failure (usage) when path names a surface-only format and
// has_volume is true: those formats cannot hold volume elements. `holder`
// says what has them ("tetra makes", "'v.mesh' holds 12").
void check_surface_output(const std::string& path, bool has_volume, const std::string& holder);

// Writes by extension: .mesh and .meshb (engine's medit writer); .bdf (the
// engine's NASTRAN cards, with property and material cards added); .msh
// (4.1, or 2.2), .inp, .unv and .vtk (Gmsh's writers); .vtu (VTK XML,
// written here); .stl, .obj, .off and .ply (CGAL's writers); throws
// tool_failure. Commands write through write_output, which gives this a
// temporary path.
void save_mesh(Ostrel::mesh& mesh, const std::string& path, const write_options& options = {});

// Throws tool_failure (usage) unless path's format can hold elements of
// that order: order 2 goes to .msh, .vtk, .inp and .unv.
void check_output_order(const std::string& path, int order);

// Number of tetrahedra, pyramids, prisms and hexahedra of the mesh.
int volume_element_count(Ostrel::mesh& mesh);

}  // namespace ostrel_mesh

#endif
