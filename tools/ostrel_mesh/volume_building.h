// Quadrangles and volume elements of a mesh read by the tool's own format
// readers, handed to the engine mesh through the engine's building calls.
#ifndef OSTREL_MESH_VOLUME_BUILDING_H
#define OSTREL_MESH_VOLUME_BUILDING_H

#include <ostrel/mesh.h>

#include <string>

#include "mesh_data.h"

namespace ostrel_mesh {

// Sets the quadrangles, tetrahedra, pyramids, prisms and hexahedra of data on
// mesh, whose vertices are already set. The library's building calls cover
// vertices, edges and triangles only, so these go to the engine mesh
// directly; an installed recorder is told about each, under the engine
// function's name, so a replay program rebuilds the same mesh. Throws
// tool_failure with the engine's reason when the engine refuses one; path
// names the file in that message.
void add_volume_elements(Ostrel::mesh& mesh, const mesh_data& data, const std::string& path);

}  // namespace ostrel_mesh

#endif
