// Writing a mesh through Gmsh's own writers, by the output's extension:
// .msh (4.1 or 2.2), .inp (Abaqus) and .unv (I-DEAS universal).
#ifndef OSTREL_MESH_EXPORT_GMSH_H
#define OSTREL_MESH_EXPORT_GMSH_H

#include <ostrel/mesh.h>

#include <string>

#include "mesh_data.h"

namespace ostrel_mesh {

class cad_geometry;

struct gmsh_write_options {
  bool msh2 = false;    // .msh 2.2 instead of 4.1
  bool binary = false;  // binary .msh instead of ASCII
  int order = 1;        // 2: second-order elements, mid-edge nodes added by Gmsh
  // With order 2, the CAD the mesh was made from (its triangles' tags are
  // the CAD face ids): boundary mid-edge nodes go onto it. Not owned.
  const cad_geometry* cad = nullptr;
  // Set, when not null, to the boundary mid-edge nodes left straight.
  int* kept_straight = nullptr;
};

// Builds a Gmsh model from the mesh and writes it: one discrete entity per
// dimension and tag, each entity with a positive tag in the physical group
// of that tag, named from `names` where a name is known. Node tags are the
// engine's vertex indices (both number from 1); element tags run from 1
// over edges, triangles, quadrangles, tetrahedra, pyramids, prisms and
// hexahedra, in that order. With order 2, Gmsh adds a node in the middle
// of every edge (and of quadrangle faces and hexahedra, as its second-order
// types have them): they lie on the straight edges, except, with `cad`, the
// boundary nodes that curve_boundary_onto_cad moves onto the CAD. Throws tool_failure naming path
// and Gmsh's reason.
void write_through_gmsh(Ostrel::mesh& mesh, const tag_names& names, const std::string& path,
                        const gmsh_write_options& options);

}  // namespace ostrel_mesh

#endif
