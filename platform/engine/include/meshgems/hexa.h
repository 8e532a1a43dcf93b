/* Hexahedral volume meshing of a closed surface mesh. */
#ifndef MESHGEMS_HEXA_H
#define MESHGEMS_HEXA_H

#include "context.h"
#include "mesh.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct meshgems_hexa_session_t_ meshgems_hexa_session_t;

/* A session belongs to the context it is made on; NULL on failure. */
MESHGEMS_API meshgems_hexa_session_t* meshgems_hexa_session_new(meshgems_context_t* context);
MESHGEMS_API void meshgems_hexa_session_delete(meshgems_hexa_session_t* session);
/* Takes a private copy of the mesh. */
MESHGEMS_API int meshgems_hexa_set_surface_mesh(meshgems_hexa_session_t* session,
                                                meshgems_mesh_t* mesh);
/* Parameters are named texts; an unknown name or a bad value gives a
 * negative status and a message naming what is accepted. */
MESHGEMS_API int meshgems_hexa_set_param(meshgems_hexa_session_t* session, const char* name,
                                         const char* value);
MESHGEMS_API int meshgems_hexa_compute_mesh(meshgems_hexa_session_t* session);
/* Lends the result mesh: it stays the session's until it is regained. */
MESHGEMS_API int meshgems_hexa_get_mesh(meshgems_hexa_session_t* session, meshgems_mesh_t** mesh);
MESHGEMS_API int meshgems_hexa_regain_mesh(meshgems_hexa_session_t* session, meshgems_mesh_t* mesh);

#ifdef __cplusplus
}
#endif

#endif
