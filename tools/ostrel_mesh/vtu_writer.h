// VTK XML UnstructuredGrid (.vtu) output, for ParaView and other VTK readers.
#ifndef OSTREL_MESH_VTU_WRITER_H
#define OSTREL_MESH_VTU_WRITER_H

#include <ostrel/mesh.h>

#include <string>

#include "mesh_data.h"

namespace ostrel_mesh {

// Writes every element of the mesh (edges, triangles, quadrangles,
// tetrahedra, pyramids, prisms, hexahedra) as cells, in that order, with the
// element tags as the cell data array "tag" and the vertex tags as the point
// data array "tag". Each named tag becomes a field data array of that name
// holding two integers, the tag and its dimension (1 edges, 2 faces, 3
// volumes), as meshio and Gmsh's converters lay out names. The arrays are
// appended raw binary, compressed with zlib in VTK's block layout (UInt64
// headers), or with `ascii` written as text, to read and diff. Throws
// tool_failure when the file cannot be written.
void write_vtu(Ostrel::mesh& mesh, const std::string& path, const tag_names& names, bool ascii);

}  // namespace ostrel_mesh

#endif
