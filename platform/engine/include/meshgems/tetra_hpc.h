/* Parallel tetrahedral volume meshing of a closed surface mesh. */
#ifndef MESHGEMS_TETRA_HPC_H
#define MESHGEMS_TETRA_HPC_H

#include "context.h"
#include "mesh.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct meshgems_tetra_hpc_session_t_ meshgems_tetra_hpc_session_t;

/* A session belongs to the context it is made on; NULL on failure. */
MESHGEMS_API meshgems_tetra_hpc_session_t* meshgems_tetra_hpc_session_new(
    meshgems_context_t* context);
MESHGEMS_API void meshgems_tetra_hpc_session_delete(meshgems_tetra_hpc_session_t* session);
/* Takes a private copy of the mesh. */
MESHGEMS_API int meshgems_tetra_hpc_set_input_mesh(meshgems_tetra_hpc_session_t* session,
                                                   meshgems_mesh_t* mesh);
/* Parameters are named texts; an unknown name or a bad value gives a
 * negative status and a message naming what is accepted. */
MESHGEMS_API int meshgems_tetra_hpc_set_param(meshgems_tetra_hpc_session_t* session,
                                              const char* name, const char* value);
MESHGEMS_API int meshgems_tetra_hpc_mesh(meshgems_tetra_hpc_session_t* session);
/* Lends the result mesh: it stays the session's until it is regained. */
MESHGEMS_API int meshgems_tetra_hpc_get_mesh(meshgems_tetra_hpc_session_t* session,
                                             meshgems_mesh_t** mesh);
MESHGEMS_API int meshgems_tetra_hpc_regain_mesh(meshgems_tetra_hpc_session_t* session,
                                                meshgems_mesh_t* mesh);

#ifdef __cplusplus
}
#endif

#endif
