// The checks a .msh file passes before Gmsh reads it. Gmsh's readers trust
// what the file declares: a node tag above the range of an int crashes it,
// a huge count makes it allocate without bound, and a file that ends inside
// a section loses what its reader had allocated.
#ifndef OSTREL_MESH_GMSH_PRECHECK_H
#define OSTREL_MESH_GMSH_PRECHECK_H

#include <string>
#include <string_view>

namespace ostrel_mesh {

// For versions 2.2 and 4.1, ASCII and binary: every section ends with its
// end marker; the $Nodes and $Elements counts fit in the bytes that follow
// them (in binary files also those of $Entities); node tags are unique and
// within 1..2147483647; coordinates are finite and at most 1e150 in
// magnitude; element types are known, and their nodes are nodes of the file.
// Binary files hold no section beyond $PhysicalNames, $Entities, $Nodes and
// $Elements. Throws tool_failure (unreadable input) naming the file, the
// line (or, in binary data, the byte offset) and the cause.
void check_msh_file(const std::string& path);

// The same check of a file's bytes held in memory; `path` only names the
// file in messages.
void check_msh_bytes(const std::string& path, std::string_view bytes);

}  // namespace ostrel_mesh

#endif
