// A mesh written per rank by the distributed tetrahedral mesher: a
// partition file (NAME.partition) listing the input surface's file and one
// file per rank, each vertex tagged with its global number. Reading the set
// joins the parts into one mesh by those numbers.
#ifndef OSTREL_MESH_PARTITION_SET_H
#define OSTREL_MESH_PARTITION_SET_H

#include <string>

#include "mesh_data.h"

namespace ostrel_mesh {

// True for a partition file's path (.partition) or a per-rank pattern
// (holding %r, as given to tetra-hpc -o).
bool is_partition_set(const std::string& path);

// The partition file of a per-rank pattern: out_%r.meshb gives
// out.partition; a .partition path is answered as it is.
std::string partition_file_of(const std::string& path);

// Reads the whole set into one mesh: global vertices, the surface's
// triangles and every part's tetrahedra. Throws tool_failure (unreadable
// input) naming the file at fault: a file missing or cut short, counts
// that differ from the partition file's, a vertex two files place apart, a
// global number no file gives.
mesh_data read_partition_set(const std::string& path);

}  // namespace ostrel_mesh

#endif
