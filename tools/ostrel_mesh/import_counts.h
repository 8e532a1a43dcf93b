// Counts declared inside polygon-soup files, checked against the bytes that
// follow them before CGAL's readers see the file: those readers size their
// arrays by what the file declares, so a 48-byte OFF file declaring a face of
// 2^31 sides would make them allocate gigabytes.
#ifndef OSTREL_MESH_IMPORT_COUNTS_H
#define OSTREL_MESH_IMPORT_COUNTS_H

#include <string>

namespace ostrel_mesh {

// Throws tool_failure (unreadable input) naming the file and the count when
// a count of the OFF header or faces, of a binary STL or of a PLY element
// asks for more than the rest of the file can hold. Anything it cannot make
// sense of is left to the reader, which reports it in its own words.
void check_declared_counts(const std::string& path, const std::string& extension);

}  // namespace ostrel_mesh

#endif
