/* Surface meshing of a CAD description (see cad.h).
 *
 * compute_mesh checks the description (as meshgems_cad_check), splits every
 * edge once, so that the faces sharing it or using it twice (a seam) meet
 * at the same vertices, then meshes each face in its (u, v) domain, with the
 * triangles judged by their image in space: size, shape, how closely their
 * normal follows the surface's and how far they stray from it. The result
 * is one surface mesh: triangles tagged by face (the face's tag, or its id
 * with tags=face_id), oriented by the faces' orientations (outwards for a
 * solid); the CAD edges as mesh edges tagged likewise, with the ridge flag
 * on every edge but seams; the CAD vertices as corner and required
 * vertices. Before it is lent the result is proved: no two triangles meet
 * away from the sides and corners they share; a description in which every
 * edge joins two faces (or is a seam) gives a closed, consistently oriented
 * surface enclosing a positive volume. A result that fails this is not
 * lent: compute_mesh returns -1014 with a message naming the CAD faces.
 *
 * Parameters: verbose, size (target edge length, in the CAD's unit),
 * relative_size (the same as a fraction of the bounding box diagonal, used
 * when size is 0), min_size, max_size, gradation, chordal_error (absolute),
 * relative_chordal_error (fraction of the local edge length), angle
 * (degrees), optimisation (off, standard, strong) and tags (given,
 * face_id). The size callbacks of the description lower the size where they
 * ask for less. Progress reports and interrupt polls go through the
 * context. */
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
/* Where the vertices of the latest result lie on the CAD entities. CAD
 * entities are named by their ids; the index i runs from 1 to the count;
 * `a` is always the result's vertex (1-based). A count is 0 for an entity
 * the latest run did not mesh; before any run got as far as meshing (the
 * description was never given, or was refused) every query returns -1013
 * (no result).
 * - on_vertex(v): one location, `b` = 1 (the vertex is required).
 * - on_edge(e): every vertex along the edge in increasing t, both ends
 *   included; `t` the edge's parameter there; `b` 1 at the two ends, 0
 *   inside. A degenerate edge lists its one vertex at every parameter.
 * - on_wire(w): the wires are the loops of every face, numbered from 1 in
 *   increasing face id, then loop number; the vertices around the loop in
 *   its order, each once; `t` the parameter on the edge it lies on, `b` that
 *   edge's id.
 * - on_face(f): every vertex of the face's triangles, with its (u, v) in
 *   uv[0], uv[1]; `b` 1 for a vertex on the face's loops, 0 inside. A
 *   vertex at a pole appears once for each (u, v) it has. */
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
/* After a run that failed because the CAD faces' meshes meet where the CAD
 * does not join them (a broken CAD: faces that cross, or a face that folds
 * onto itself), the ids of those faces, and of the CAD edges whose mesh
 * passes through another face's triangles, each once in increasing order,
 * i from 1 to the count. Both lists are empty after a sound run; before
 * any run the queries return -1013 as the location queries do. */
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
