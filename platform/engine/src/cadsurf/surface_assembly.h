// One CAD surface meshing run: the edges, then every face, then the result
// mesh, proved before it is handed out.
#ifndef MGS_CADSURF_SURFACE_ASSEMBLY_H
#define MGS_CADSURF_SURFACE_ASSEMBLY_H

#include <string>

#include "cadsurf/cad_locations.h"
#include "cadsurf/cadsurf_run.h"

struct meshgems_mesh_t_;

namespace mgs {
namespace cadsurf {

// What a run asks beyond the sizes.
struct run_choices {
  sizing sizes;
  bool given_tags = true;  // triangles and edges carry the CAD tags, else the ids
};

// Meshes every face of `d` into `mesh` (empty, on the session's context) and
// fills `where`. Throws meshing_problem naming what failed (then `where`
// still lists the intersecting CAD entities, when that was the fault),
// cad::evaluation_failure for a failing callback and run_interrupted on a
// stop. `report` receives a one-line summary.
void mesh_description(const cad::description& d, const run_choices& choices, run_monitor& monitor,
                      meshgems_mesh_t_& mesh, locations& where, std::string& report);

}  // namespace cadsurf
}  // namespace mgs

#endif
