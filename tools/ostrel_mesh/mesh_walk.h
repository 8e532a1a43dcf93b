// Reading the elements of an engine mesh kind by kind through the public
// queries, for the report and the VTU writer.
#ifndef OSTREL_MESH_MESH_WALK_H
#define OSTREL_MESH_MESH_WALK_H

#include <ostrel/mesh.h>

#include "mesh_data.h"

namespace ostrel_mesh {

// Number of elements of that kind in the mesh.
int element_count(Ostrel::mesh& mesh, element_kind kind);
// Every element of that kind: vertex indices (1-based) and tags.
element_list read_elements(Ostrel::mesh& mesh, element_kind kind);
// The engine's name of the kind, singular ("tetrahedron").
const char* kind_name(element_kind kind);
// Plural, for counts ("tetrahedra").
const char* kind_plural(element_kind kind);

}  // namespace ostrel_mesh

#endif
