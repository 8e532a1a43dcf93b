// Gmsh .msh files (versions 2.2 and 4.1, ASCII or binary), read through
// Gmsh's own API.
#ifndef OSTREL_MESH_IMPORT_GMSH_H
#define OSTREL_MESH_IMPORT_GMSH_H

#include <string>

#include "mesh_data.h"

namespace ostrel_mesh {

// Reads every first-order element of the file: lines, triangles,
// quadrangles, tetrahedra, pyramids, prisms and hexahedra (points are
// skipped). An element's tag is the first physical group of its entity, or
// the entity's own tag when the entity is in none; the names of physical
// groups ($PhysicalNames) go to the data's names. Throws tool_failure
// (unreadable input) naming the file and Gmsh's reason, also for elements of
// higher order.
mesh_data read_gmsh_file(const std::string& path);

}  // namespace ostrel_mesh

#endif
