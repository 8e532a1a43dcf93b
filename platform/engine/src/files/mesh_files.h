// The engine's mesh file readers and writers, behind the C entry points of
// mesh_files_api.cpp.
#ifndef MGS_FILES_MESH_FILES_H
#define MGS_FILES_MESH_FILES_H

#include "core/mesh_store.h"
#include "files/file_io.h"

namespace mgs {
namespace files {

// Reads a medit file (ASCII or binary, told apart by its first bytes) into a
// new mesh on the context. On failure sends exactly one error message naming
// the file, the position and the reason (`function` as sender), and returns
// null. Throws only std::bad_alloc.
meshgems_mesh_t_* read_medit(meshgems_context_t_* context, const char* path, const char* function);

// Writers: each writes the whole mesh into `out` and throws io_failure when
// the file cannot be written.
void write_medit_ascii(const meshgems_mesh_t_& mesh, output_file& out);
void write_medit_binary(const meshgems_mesh_t_& mesh, output_file& out);
void write_bdf(const meshgems_mesh_t_& mesh, output_file& out);
void write_msh2(const meshgems_mesh_t_& mesh, output_file& out);

}  // namespace files
}  // namespace mgs

#endif
