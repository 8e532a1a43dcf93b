// Writing a command's result so that nothing the user had is lost: the mesh
// goes to a temporary file beside the output, which is renamed onto the
// output only once it is complete and no interrupt is pending.
#ifndef OSTREL_MESH_OUTPUT_FILE_H
#define OSTREL_MESH_OUTPUT_FILE_H

#include <ostrel/mesh.h>

#include <string>

#include "mesh_files.h"

namespace ostrel_mesh {

// Throws tool_failure (usage) when output is an existing directory, or is
// the same file as input (same device and inode, whatever the names) and
// force is false. Call before the run, so a refused output costs nothing.
void check_output_target(const std::string& input, const std::string& output, bool force);

// Writes mesh to output by its extension (see save_mesh). The result is
// written to a new temporary file in output's directory; the interrupt is
// checked, then the temporary is renamed onto output. On any failure or
// interrupt only that temporary is removed: a file or directory already at
// output is never touched. Throws tool_failure.
void write_output(Ostrel::mesh& mesh, const std::string& output, const write_options& options = {});

}  // namespace ostrel_mesh

#endif
