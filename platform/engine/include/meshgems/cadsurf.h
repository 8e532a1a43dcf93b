/* Surface meshing of a CAD description. */
#ifndef MESHGEMS_CADSURF_H
#define MESHGEMS_CADSURF_H

#include "cad.h"
#include "context.h"
#include "mesh.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct meshgems_cadsurf_session_t_ meshgems_cadsurf_session_t;

/* A session belongs to the context it is made on; NULL on failure. */
MESHGEMS_API meshgems_cadsurf_session_t* meshgems_cadsurf_session_new(meshgems_context_t* context);
MESHGEMS_API void meshgems_cadsurf_session_delete(meshgems_cadsurf_session_t* session);
/* Parameters are named texts; an unknown name or a bad value gives a
 * negative status and a message naming what is accepted. */
MESHGEMS_API int meshgems_cadsurf_set_param(meshgems_cadsurf_session_t* session, const char* name,
                                            const char* value);
MESHGEMS_API int meshgems_cadsurf_compute_mesh(meshgems_cadsurf_session_t* session);
/* Lends the result mesh: it stays the session's until it is regained. */
MESHGEMS_API int meshgems_cadsurf_get_mesh(meshgems_cadsurf_session_t* session,
                                           meshgems_mesh_t** mesh);
MESHGEMS_API int meshgems_cadsurf_regain_mesh(meshgems_cadsurf_session_t* session,
                                              meshgems_mesh_t* mesh);
MESHGEMS_API int meshgems_cadsurf_set_cad(meshgems_cadsurf_session_t* session, meshgems_cad_t* cad);
/* Where the result's vertices lie on the CAD entities. */
MESHGEMS_API int meshgems_cadsurf_get_vertex_location_on_vertex_count(
    meshgems_cadsurf_session_t* session, int v, int* count);
MESHGEMS_API int meshgems_cadsurf_get_vertex_location_on_vertex(meshgems_cadsurf_session_t* session,
                                                                int v, int i, int* a, int* b);
MESHGEMS_API int meshgems_cadsurf_get_vertex_location_on_edge_count(
    meshgems_cadsurf_session_t* session, int e, int* count);
MESHGEMS_API int meshgems_cadsurf_get_vertex_location_on_edge(meshgems_cadsurf_session_t* session,
                                                              int e, int i, int* a, double* t,
                                                              int* b);
MESHGEMS_API int meshgems_cadsurf_get_vertex_location_on_wire_count(
    meshgems_cadsurf_session_t* session, int w, int* count);
MESHGEMS_API int meshgems_cadsurf_get_vertex_location_on_wire(meshgems_cadsurf_session_t* session,
                                                              int w, int i, int* a, double* t,
                                                              int* b);
MESHGEMS_API int meshgems_cadsurf_get_vertex_location_on_face_count(
    meshgems_cadsurf_session_t* session, int f, int* count);
MESHGEMS_API int meshgems_cadsurf_get_vertex_location_on_face(meshgems_cadsurf_session_t* session,
                                                              int f, int i, int* a, double* uv,
                                                              int* b);
MESHGEMS_API int meshgems_cadsurf_get_intersecting_edge_count(meshgems_cadsurf_session_t* session,
                                                              int* count);
MESHGEMS_API int meshgems_cadsurf_get_intersecting_edge(meshgems_cadsurf_session_t* session, int i,
                                                        int* edge);
MESHGEMS_API int meshgems_cadsurf_get_intersecting_face_count(meshgems_cadsurf_session_t* session,
                                                              int* count);
MESHGEMS_API int meshgems_cadsurf_get_intersecting_face(meshgems_cadsurf_session_t* session, int i,
                                                        int* face);

#ifdef __cplusplus
}
#endif

#endif
