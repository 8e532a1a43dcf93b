/* Surface mesh checking and repair. */
#ifndef MESHGEMS_CLEANER_H
#define MESHGEMS_CLEANER_H

#include "context.h"
#include "mesh.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct meshgems_cleaner_session_t_ meshgems_cleaner_session_t;

/* A session belongs to the context it is made on; NULL on failure. */
MESHGEMS_API meshgems_cleaner_session_t* meshgems_cleaner_session_new(meshgems_context_t* context);
MESHGEMS_API void meshgems_cleaner_session_delete(meshgems_cleaner_session_t* session);
/* Takes a private copy of the mesh. */
MESHGEMS_API int meshgems_cleaner_set_surface_mesh(meshgems_cleaner_session_t* session,
                                                   meshgems_mesh_t* mesh);
/* Parameters are named texts; an unknown name or a bad value gives a
 * negative status and a message naming what is accepted. */
MESHGEMS_API int meshgems_cleaner_set_param(meshgems_cleaner_session_t* session, const char* name,
                                            const char* value);
/* Fills the defect lists from the session's surface; thresholds come from
 * the parameters. Sends a summary message; polls the interrupt callback. */
MESHGEMS_API int meshgems_cleaner_check(meshgems_cleaner_session_t* session);
/* Repairs the session's surface, in this order, each step set by a
 * parameter and counted in the summary message: merges vertices closer than
 * resolution_length; removes triangles left with a repeated corner and (by
 * default) triangles repeating another; splits free sides at the free
 * vertices of other patches within resolution_length (T-junctions, cracks);
 * removes unused vertices. When sides not shared by exactly two triangles,
 * degenerate triangles or crossing triangles remain (or wrap is set): removes
 * degenerate faces, splits non-manifold vertices, resolves crossings, fills
 * holes of up to max_hole_size sides, drops components smaller than
 * min_component_size and, with wrap, replaces the surface by an envelope
 * wrap_offset outside it; each of these steps runs in a process of its
 * own, and one that crashes or takes longer than repair_time_limit seconds
 * is reported as not done while the next runs on; these are kept only when
 * they leave fewer such problems than they found. Last, orients each connected component
 * consistently (closed ones outward). Tags follow their triangles; a new
 * triangle takes the tag of the nearest input triangle. Then checks the
 * repaired surface, which later checks and fixes start from. A stop or a
 * failure changes nothing. */
MESHGEMS_API int meshgems_cleaner_fix(meshgems_cleaner_session_t* session);
/* Lends the surface repaired by the last fix: it stays the session's until
 * it is regained. Fails when no fix has succeeded since it was regained. */
MESHGEMS_API int meshgems_cleaner_get_mesh(meshgems_cleaner_session_t* session,
                                           meshgems_mesh_t** mesh);
MESHGEMS_API int meshgems_cleaner_regain_mesh(meshgems_cleaner_session_t* session,
                                              meshgems_mesh_t* mesh);
/* Defect lists found by the last check or fix (empty before any), read by
 * 1-based position i. Entries are 1-based element numbers; counts are in
 * entries, except for Inter_1d:
 *   SmallTri  one triangle per entry, of area below small_triangle_area
 *     times the squared bounding-box diagonal, or with collinear corners;
 *   BadShape  one triangle per entry, of shape quality below
 *     min_shape_quality;
 *   Overlap  pairs of triangles: entries 2k-1 and 2k (ascending, the lower
 *     number first) are the two triangles of pair k, which lie on each other
 *     over an area; the count is twice the number of pairs;
 *   Inter  pairs as in Overlap, of triangles that cross or touch beyond the
 *     corners and side they share, judged as the volume meshers judge them;
 *   NearTri  pairs as in Overlap, of triangles with no vertex in common that
 *     are nearer than near_distance, or than a tenth of their shortest side
 *     when near_distance is 0;
 *   FreeEdge  one entry per side used by one triangle only: the triangle
 *     that has it (a triangle with two free sides appears twice); and for
 *     a non-manifold side, used by three triangles or more (bodies touching
 *     along an edge), one entry per triangle that has it;
 *   PointFixable  the vertices a fix merges into a lower-numbered vertex,
 *     ascending;
 *   Inter_1d  pairs of crossing edge elements, read a pair at a time; its
 *     count is in pairs.
 * Volume meshers refuse a surface while SmallTri (collinear corners), Overlap,
 * FreeEdge or Inter is not empty; BadShape and NearTri are warnings.
 * A position outside the list gives a negative status. */
MESHGEMS_API int meshgems_cleaner_mesh_get_SmallTri_count(meshgems_cleaner_session_t* session,
                                                          int* count);
MESHGEMS_API int meshgems_cleaner_mesh_get_SmallTri(meshgems_cleaner_session_t* session, int i,
                                                    int* entry);
MESHGEMS_API int meshgems_cleaner_mesh_get_BadShape_count(meshgems_cleaner_session_t* session,
                                                          int* count);
MESHGEMS_API int meshgems_cleaner_mesh_get_BadShape(meshgems_cleaner_session_t* session, int i,
                                                    int* entry);
MESHGEMS_API int meshgems_cleaner_mesh_get_Overlap_count(meshgems_cleaner_session_t* session,
                                                         int* count);
MESHGEMS_API int meshgems_cleaner_mesh_get_Overlap(meshgems_cleaner_session_t* session, int i,
                                                   int* entry);
MESHGEMS_API int meshgems_cleaner_mesh_get_FreeEdge_count(meshgems_cleaner_session_t* session,
                                                          int* count);
MESHGEMS_API int meshgems_cleaner_mesh_get_FreeEdge(meshgems_cleaner_session_t* session, int i,
                                                    int* entry);
MESHGEMS_API int meshgems_cleaner_mesh_get_Inter_count(meshgems_cleaner_session_t* session,
                                                       int* count);
MESHGEMS_API int meshgems_cleaner_mesh_get_Inter(meshgems_cleaner_session_t* session, int i,
                                                 int* entry);
MESHGEMS_API int meshgems_cleaner_mesh_get_NearTri_count(meshgems_cleaner_session_t* session,
                                                         int* count);
MESHGEMS_API int meshgems_cleaner_mesh_get_NearTri(meshgems_cleaner_session_t* session, int i,
                                                   int* entry);
MESHGEMS_API int meshgems_cleaner_mesh_get_PointFixable_count(meshgems_cleaner_session_t* session,
                                                              int* count);
/* Writes the first n fixable point indices to points. */
MESHGEMS_API int meshgems_cleaner_mesh_get_PointFixable_array(meshgems_cleaner_session_t* session,
                                                              int n, int* points);
MESHGEMS_API int meshgems_cleaner_mesh_get_Inter_1d_count(meshgems_cleaner_session_t* session,
                                                          int* count);
/* Writes the two intersecting edges of entry i to edges[0..1]. */
MESHGEMS_API int meshgems_cleaner_mesh_get_Inter_1d(meshgems_cleaner_session_t* session, int i,
                                                    int* edges);

#ifdef __cplusplus
}
#endif

#endif
