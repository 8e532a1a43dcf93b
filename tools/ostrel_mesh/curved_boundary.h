// Second-order boundaries that follow the CAD: the mid-edge nodes Gmsh adds
// on the straight boundary edges are moved onto the CAD faces and edges the
// mesh was made from.
#ifndef OSTREL_MESH_CURVED_BOUNDARY_H
#define OSTREL_MESH_CURVED_BOUNDARY_H

#include <map>

#include "gmsh_runtime.h"

namespace ostrel_mesh {

class cad_geometry;

// In the second-order model of `session`, moves the mid-edge node of every
// boundary triangle edge onto the CAD: onto the surface of the face the
// triangle's entity stands for (`face_of_entity`: Gmsh's surface entity ->
// CAD face id), or, for an edge between triangles of two faces, onto the
// curve of the CAD edge those faces share. Nodes of quadrangles and of
// volume elements other than tetrahedra stay straight (only a tetrahedron's
// validity is checked here). A node whose
// move would turn a tetrahedron's Jacobian at one of its corners to the
// wrong side or to zero stays on its straight edge, as does one the CAD
// cannot take (no projection, or one farther than half the edge's length).
// Returns the number of boundary mid-edge nodes left straight.
int curve_boundary_onto_cad(const gmsh_runtime& gmsh, const gmsh_session& session,
                            const cad_geometry& cad, const std::map<int, int>& face_of_entity);

}  // namespace ostrel_mesh

#endif
