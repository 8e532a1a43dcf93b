// The cadsurf command of ostrel-mesh: surface meshing of a CAD file.
#ifndef OSTREL_MESH_CADSURF_COMMAND_H
#define OSTREL_MESH_CADSURF_COMMAND_H

#include <string>
#include <utility>
#include <vector>

#include "cad_import.h"
#include "commands.h"
#include "mesh_files.h"

namespace ostrel_mesh {

// Reads the CAD file `input` (STEP, IGES or BREP), meshes its surfaces with
// the parameters in order and writes the mesh to `output`. Throws
// tool_failure as the other commands do.
int run_cadsurf(const std::string& input, const std::string& output,
                const std::vector<std::pair<std::string, std::string>>& params,
                const run_options& options);

// The surface mesh of the CAD file `input`, for the volume meshers given a
// CAD file: cadsurf with the sizes of options.size_at and the parameters of
// options.surface_params, the rest its defaults; the engine's messages are
// printed unless options.quiet. `names`, when given, receives the names of
// the faces' tags. A shell that stays open is refused with
// exit_engine_failed naming its free CAD edges. Throws tool_failure as
// run_cadsurf does.
// `geometry`, when given, receives the CAD the mesh was made from, for
// projections onto it.
mesh_handle cad_surface(const std::string& input, const run_options& options,
                        tag_names* names = nullptr, cad_geometry_handle* geometry = nullptr);

}  // namespace ostrel_mesh

#endif
