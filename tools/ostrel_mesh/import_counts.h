// The triangle count of a binary STL file, checked against the bytes that
// follow it before CGAL's reader sees the file: that reader sizes its arrays
// by what the file declares, so a short file could make it allocate
// gigabytes. (The tool's own OFF and PLY readers check their counts as they
// read.)
#ifndef OSTREL_MESH_IMPORT_COUNTS_H
#define OSTREL_MESH_IMPORT_COUNTS_H

#include <string>

namespace ostrel_mesh {

// Throws tool_failure (unreadable input) naming the file and the count when
// the count of a binary STL (`extension` ".stl") asks for more than the rest
// of the file can hold; other extensions are not checked here. Anything it cannot make
// sense of is left to the reader, which reports it in its own words.
void check_declared_counts(const std::string& path, const std::string& extension);

}  // namespace ostrel_mesh

#endif
