// Mesh file formats that the medit reader does not read, recognised by
// their first bytes, so that a file handed to it by mistake is reported by
// what it is rather than by the first word that is not a medit keyword.
#ifndef MGS_FILES_FOREIGN_FORMATS_H
#define MGS_FILES_FOREIGN_FORMATS_H

#include <cstddef>

namespace mgs {
namespace files {

// The name of the format of the size bytes at data ("an STL file (binary)",
// "a Gmsh .msh file", ...), or null when they look like none the reader
// knows of. A text that opens with MeshVersionFormatted is never foreign.
const char* foreign_format_of(const char* data, std::size_t size) noexcept;

}  // namespace files
}  // namespace mgs

#endif
