// VTK XML UnstructuredGrid (.vtu) output, for ParaView and other VTK readers.
#ifndef OSTREL_MESH_VTU_WRITER_H
#define OSTREL_MESH_VTU_WRITER_H

#include <ostrel/mesh.h>

#include <string>

namespace ostrel_mesh {

// Writes every element of the mesh (edges, triangles, quadrangles,
// tetrahedra, pyramids, prisms, hexahedra) as cells, in that order, with the
// element tags as the cell data array "tag" and the vertex tags as the point
// data array "tag". ASCII, so that the file can be read and diffed. Throws
// tool_failure when the file cannot be written.
void write_vtu(Ostrel::mesh& mesh, const std::string& path);

}  // namespace ostrel_mesh

#endif
