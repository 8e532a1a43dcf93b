// The checks a .msh file passes before Gmsh reads it. Gmsh's readers trust
// what the file declares: a node tag above the range of an int crashes it,
// a huge count makes it allocate without bound, and a file that ends inside
// a section loses what its reader had allocated.
#ifndef OSTREL_MESH_GMSH_PRECHECK_H
#define OSTREL_MESH_GMSH_PRECHECK_H

#include <string>

namespace ostrel_mesh {

// For ASCII files of versions 2.2 and 4.1: every section ends with its end
// marker; the $Nodes and $Elements counts fit in the bytes that follow them;
// node tags are unique and within 1..2147483647; coordinates are finite and
// at most 1e150 in magnitude; element types are known, and their nodes are
// nodes of the file. Binary files are checked up to their header. Throws
// tool_failure (unreadable input) naming the file, the line and the cause.
void check_msh_file(const std::string& path);

}  // namespace ostrel_mesh

#endif
