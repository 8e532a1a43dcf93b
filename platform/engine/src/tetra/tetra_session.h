// The tetrahedral mesher's session and the volume mesh it works on.
#ifndef MGS_TETRA_TETRA_SESSION_H
#define MGS_TETRA_TETRA_SESSION_H

#include <meshgems/tetra.h>

#include <array>
#include <vector>

#include "core/engine.h"
#include "core/lent_result.h"
#include "core/mesh_store.h"

namespace mgs {
namespace tetra {

// One subdomain of the current volume mesh.
struct subdomain {
  int tag = 0;                   // carried by its tetrahedra
  std::array<double, 3> seed{};  // a point strictly inside it
  std::array<int, 4>
      description{};  // a, b, c, d as meshgems_mesh_get_subdomain_description gives them
};

// How far the session's volume mesh has come.
enum class stage {
  none,      // no volume mesh yet
  delaunay,  // Delaunay mesh of the boundary vertices; the boundary is not recovered
  boundary,  // the boundary is in the mesh; no volume vertex added yet
  volume,    // a volume mesh (meshed, refined, optimised, or given by the caller)
};

// The session's current volume mesh. Vertex indices are 1-based; the
// vertices of the reference surface keep their index in every stage.
struct volume_mesh {
  stage reached = stage::none;
  // True when the mesh was made from the session's surface (so it can be
  // remade from it), false when the caller handed it in.
  bool from_surface = false;
  std::vector<double> xyz;      // 3 per vertex
  std::vector<int> tetrahedra;  // 4 per tetrahedron, positively oriented
  std::vector<int> tetrahedron_tags;
  std::vector<int> triangles;         // boundary and internal surface triangles, 3 each
  std::vector<int> triangle_parents;  // 1-based index of the reference triangle each lies on
  std::vector<int> edges;             // 2 per edge
  std::vector<int> edge_tags;
  std::vector<subdomain> subdomains;
};

}  // namespace tetra
}  // namespace mgs

struct meshgems_tetra_session_t_ {
  mgs::session_head base;  // kind session, detail mesher_id::tetra
  mgs::param_table params;
  bool has_surface = false;
  meshgems_mesh_t_ surface;  // the session's copy of the input surface (not on any context)
  // The surface the volume mesh is bound to: the input surface, or the
  // boundary of a volume mesh the caller handed in. Its vertices are the
  // volume mesh's first vertices; its triangles' tags and orientations are
  // what the result's boundary triangles carry; its edges must appear in the
  // volume mesh.
  meshgems_mesh_t_ reference;
  mgs::tetra::volume_mesh volume;
  // Each get_mesh lends a mesh of its own, on base.context; none is kept as
  // the latest result.
  mgs::lent_result result;

  explicit meshgems_tetra_session_t_(meshgems_context_t_* context);
};

namespace mgs {
namespace tetra {

// The parameter table, registered under "tetra".
const param_spec* parameter_specs(std::size_t* count);

// The meshing steps. Each returns a status and sends its messages on the
// session's context; a stop request gives code::interrupted.
int compute_mesh(meshgems_tetra_session_t_& session, run_monitor& monitor);
int mesh_before_boundary_integrity(meshgems_tetra_session_t_& session, run_monitor& monitor);
int mesh_after_boundary_integrity(meshgems_tetra_session_t_& session, run_monitor& monitor);
int mesh_boundary(meshgems_tetra_session_t_& session, run_monitor& monitor);
int insert_volume_vertices(meshgems_tetra_session_t_& session, run_monitor& monitor);
enum class optimisation { overconstrained, sliver, regular };
int optimise_volume(meshgems_tetra_session_t_& session, optimisation kind, run_monitor& monitor);
// Takes a tetrahedral mesh as the session's volume mesh.
int set_volume_mesh(meshgems_tetra_session_t_& session, const meshgems_mesh_t_& mesh,
                    const char* function);
// Builds an engine mesh of the current volume mesh on the session's context.
meshgems_mesh_t_* make_result(meshgems_tetra_session_t_& session);

}  // namespace tetra
}  // namespace mgs

#endif
