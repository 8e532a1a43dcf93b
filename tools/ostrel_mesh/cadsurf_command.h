// The cadsurf command of ostrel-mesh: surface meshing of a CAD file.
#ifndef OSTREL_MESH_CADSURF_COMMAND_H
#define OSTREL_MESH_CADSURF_COMMAND_H

#include <string>
#include <utility>
#include <vector>

#include "commands.h"

namespace ostrel_mesh {

// Reads the CAD file `input` (STEP, IGES or BREP), meshes its surfaces with
// the parameters in order and writes the mesh to `output`. Throws
// tool_failure as the other commands do.
int run_cadsurf(const std::string& input, const std::string& output,
                const std::vector<std::pair<std::string, std::string>>& params,
                const run_options& options);

}  // namespace ostrel_mesh

#endif
