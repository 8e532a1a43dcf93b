/* Hybrid volume meshing (boundary layers and tetrahedra) of a closed surface mesh. */
#ifndef MESHGEMS_HYBRID_H
#define MESHGEMS_HYBRID_H

#include "context.h"
#include "mesh.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct meshgems_hybrid_session_t_ meshgems_hybrid_session_t;

/* A session belongs to the context it is made on; NULL on failure. */
MESHGEMS_API meshgems_hybrid_session_t* meshgems_hybrid_session_new(meshgems_context_t* context);
MESHGEMS_API void meshgems_hybrid_session_delete(meshgems_hybrid_session_t* session);
/* Takes a private copy of the mesh. */
MESHGEMS_API int meshgems_hybrid_set_surface_mesh(meshgems_hybrid_session_t* session,
                                                  meshgems_mesh_t* mesh);
/* Parameters are named texts; an unknown name or a bad value gives a
 * negative status and a message naming what is accepted. */
MESHGEMS_API int meshgems_hybrid_set_param(meshgems_hybrid_session_t* session, const char* name,
                                           const char* value);
MESHGEMS_API int meshgems_hybrid_compute_mesh(meshgems_hybrid_session_t* session);
/* Lends the result mesh: it stays the session's until it is regained. */
MESHGEMS_API int meshgems_hybrid_get_mesh(meshgems_hybrid_session_t* session,
                                          meshgems_mesh_t** mesh);
MESHGEMS_API int meshgems_hybrid_regain_mesh(meshgems_hybrid_session_t* session,
                                             meshgems_mesh_t* mesh);

#ifdef __cplusplus
}
#endif

#endif
