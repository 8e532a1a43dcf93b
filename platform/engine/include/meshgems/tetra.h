/* Tetrahedral volume meshing of a closed surface mesh, in one call or stage by stage. */
#ifndef MESHGEMS_TETRA_H
#define MESHGEMS_TETRA_H

#include "context.h"
#include "mesh.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct meshgems_tetra_session_t_ meshgems_tetra_session_t;

/* A session belongs to the context it is made on; NULL on failure. */
MESHGEMS_API meshgems_tetra_session_t* meshgems_tetra_session_new(meshgems_context_t* context);
MESHGEMS_API void meshgems_tetra_session_delete(meshgems_tetra_session_t* session);
/* Takes a private copy of the mesh. */
MESHGEMS_API int meshgems_tetra_set_surface_mesh(meshgems_tetra_session_t* session,
                                                 meshgems_mesh_t* mesh);
/* Parameters are named texts; an unknown name or a bad value gives a
 * negative status and a message naming what is accepted. */
MESHGEMS_API int meshgems_tetra_set_param(meshgems_tetra_session_t* session, const char* name,
                                          const char* value);
MESHGEMS_API int meshgems_tetra_compute_mesh(meshgems_tetra_session_t* session);
MESHGEMS_API int meshgems_tetra_mesh_boundary(meshgems_tetra_session_t* session);
MESHGEMS_API int meshgems_tetra_mesh_before_boundary_integrity(meshgems_tetra_session_t* session);
MESHGEMS_API int meshgems_tetra_mesh_after_boundary_integrity(meshgems_tetra_session_t* session);
MESHGEMS_API int meshgems_tetra_insert_volume_vertices(meshgems_tetra_session_t* session);
MESHGEMS_API int meshgems_tetra_optimise_volume_overconstrained(meshgems_tetra_session_t* session);
MESHGEMS_API int meshgems_tetra_optimise_volume_sliver(meshgems_tetra_session_t* session);
MESHGEMS_API int meshgems_tetra_optimise_volume_regular(meshgems_tetra_session_t* session);
/* Lends the result mesh: it stays the session's until it is regained. */
MESHGEMS_API int meshgems_tetra_get_mesh(meshgems_tetra_session_t* session, meshgems_mesh_t** mesh);
MESHGEMS_API int meshgems_tetra_regain_mesh(meshgems_tetra_session_t* session,
                                            meshgems_mesh_t* mesh);
/* Starts the session from an existing tetrahedral mesh (copied). */
MESHGEMS_API int meshgems_tetra_set_volume_mesh(meshgems_tetra_session_t* session,
                                                meshgems_mesh_t* mesh);
/* Subdomains of the current volume mesh: count, and a point strictly
 * inside subdomain index (1-based) written to xyz[0..2]. */
MESHGEMS_API int meshgems_tetra_get_subdomain_count(meshgems_tetra_session_t* session, int* count);
MESHGEMS_API int meshgems_tetra_get_subdomain_seed(meshgems_tetra_session_t* session, int index,
                                                   meshgems_real* xyz);

#ifdef __cplusplus
}
#endif

#endif
