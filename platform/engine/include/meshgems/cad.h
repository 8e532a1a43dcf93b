/* CAD descriptions, the input of CAD surface meshing.
 *
 * The application describes a boundary representation through callbacks
 * that evaluate its own geometry: the engine never sees the application's
 * geometry kernel, only points and derivatives. A description is made of
 *
 * - vertices: a position and a tolerance;
 * - edges: a 3D curve t -> point on a parameter range [t0, t1], with a start
 *   vertex (at t0) and an end vertex (at t1); a degenerate edge (the pole of
 *   a sphere) has no 3D extent and may have no curve;
 * - faces: a surface (u, v) -> point over a parameter box, with the face's
 *   orientation relative to the solid it bounds (+1: the normal du x dv points
 *   out of the solid, -1: into it);
 * - loops of each face (outer or inner), each an ordered list of edge uses;
 * - edge uses: the edge's curve in the face's (u, v) domain (its pcurve,
 *   parameterised by the edge's own t) and its sense in the loop (+1: the
 *   loop runs from t0 to t1, -1: from t1 to t0). An edge used twice by one
 *   face is a seam (the side of a cylinder); an edge used by two faces is
 *   shared, and the mesh is conforming along it.
 *
 * Entities are named by positive ids chosen by the application (unique per
 * kind) and may be added in any order; loops are numbered per face from 1.
 * Tags default to the entity's id. Lengths are in the description's unit.
 * Every function returns 0 on success, or a negative status with a message
 * on the description's context naming the entity at fault. The whole
 * description is checked by meshgems_cad_check, which the surface mesher
 * runs before it meshes.
 *
 * Callbacks return 0 on success; any other value makes the run that called
 * them fail with a message naming the entity. They are called on the thread
 * that runs the mesher, and the user pointers must stay valid while a
 * session meshes the description. */
#ifndef MESHGEMS_CAD_H
#define MESHGEMS_CAD_H

#include "context.h"
#include "mesh.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct meshgems_cad_t_ meshgems_cad_t;

/* The point of a surface at (u, v) into xyz, and its first derivatives
 * along u and along v into du and dv. */
typedef int (*meshgems_cad_surface_t)(double u, double v, double xyz[3], double du[3], double dv[3],
                                      void* user_data);
/* The point of a 3D curve at t into xyz and its derivative into dxyz. */
typedef int (*meshgems_cad_curve_t)(double t, double xyz[3], double dxyz[3], void* user_data);
/* The point of a pcurve at t into uv and its derivative into duv. */
typedef int (*meshgems_cad_pcurve_t)(double t, double uv[2], double duv[2], void* user_data);
/* A target edge length at the 3D point xyz into *size (> 0). `id` is the
 * face, edge or vertex the point lies on, or 0 for the size over space. */
typedef int (*meshgems_cad_size_t)(int id, const double xyz[3], double* size, void* user_data);

/* A CAD description belongs to its context and is freed with it. */
MESHGEMS_API meshgems_cad_t* meshgems_cad_new(meshgems_context_t* context);
MESHGEMS_API void meshgems_cad_delete(meshgems_cad_t* cad);

/* The length of one unit of the description, in metres (default 1), and
 * the distance under which gaps are closed (default 1e-7 units). Both > 0. */
MESHGEMS_API int meshgems_cad_set_unit(meshgems_cad_t* cad, double metres);
MESHGEMS_API int meshgems_cad_set_tolerance(meshgems_cad_t* cad, double tolerance);

/* Adds vertex `id` at xyz; `tolerance` (>= 0, 0 for the description's)
 * bounds how far the ends of its edges may lie from it. */
MESHGEMS_API int meshgems_cad_add_vertex(meshgems_cad_t* cad, int id, const double xyz[3],
                                         double tolerance);

/* Adds edge `id` on [t0, t1] (t0 < t1) from vertex `start` to vertex `end`
 * (equal for a closed curve). `curve` may be NULL only for an edge then
 * marked degenerate. */
MESHGEMS_API int meshgems_cad_add_edge(meshgems_cad_t* cad, int id, double t0, double t1, int start,
                                       int end, meshgems_cad_curve_t curve, void* user_data);
/* Marks edge `id` as degenerate (1) or not (0): its whole curve is the one
 * point of its start vertex, which must also be its end vertex. */
MESHGEMS_API int meshgems_cad_set_edge_degenerate(meshgems_cad_t* cad, int id, int degenerate);
MESHGEMS_API int meshgems_cad_set_edge_tag(meshgems_cad_t* cad, int id, int tag);

/* Adds face `id` over uv_box = {umin, umax, vmin, vmax}, with orientation
 * +1 or -1 (see above). */
MESHGEMS_API int meshgems_cad_add_face(meshgems_cad_t* cad, int id, const double uv_box[4],
                                       int orientation, meshgems_cad_surface_t surface,
                                       void* user_data);
MESHGEMS_API int meshgems_cad_set_face_tag(meshgems_cad_t* cad, int id, int tag);

/* Adds loop number `loop` (1 for the first of the face, then 2, ...) to face
 * `face`; `outer` is 1 for the face's outer boundary, 0 for a hole. The face
 * need not be added yet. */
MESHGEMS_API int meshgems_cad_add_loop(meshgems_cad_t* cad, int face, int loop, int outer);
/* Appends a use of edge `edge` to loop `loop` of face `face`: the loop runs
 * through its uses in the order they are added, each from its start to its
 * end in the given sense (+1 or -1). */
MESHGEMS_API int meshgems_cad_add_edge_use(meshgems_cad_t* cad, int face, int loop, int edge,
                                           int sense, meshgems_cad_pcurve_t pcurve,
                                           void* user_data);

/* Optional sizes: per face, per edge, per vertex (the id given to the
 * callback is the entity's) and over space (id 0). The mesher takes the
 * smallest of the sizes that apply at a point and of its own. NULL removes
 * a callback. */
MESHGEMS_API int meshgems_cad_set_face_size(meshgems_cad_t* cad, meshgems_cad_size_t size,
                                            void* user_data);
MESHGEMS_API int meshgems_cad_set_edge_size(meshgems_cad_t* cad, meshgems_cad_size_t size,
                                            void* user_data);
MESHGEMS_API int meshgems_cad_set_vertex_size(meshgems_cad_t* cad, meshgems_cad_size_t size,
                                              void* user_data);
MESHGEMS_API int meshgems_cad_set_space_size(meshgems_cad_t* cad, meshgems_cad_size_t size,
                                             void* user_data);

/* Checks the whole description: every referenced entity exists, each face
 * has exactly one outer loop, each loop is closed (each use ends where the
 * next starts, at the same vertex and the same (u, v) within tolerance),
 * each pcurve maps its ends onto the edge's vertices within their tolerance,
 * and each edge's curve ends at its vertices. 0 when sound; otherwise
 * -1007 (bad input) and one message naming the first faults found (at most
 * five). Callbacks are called. */
MESHGEMS_API int meshgems_cad_check(meshgems_cad_t* cad);

/* How many faces, edges and vertices the description holds. */
MESHGEMS_API int meshgems_cad_get_counts(meshgems_cad_t* cad, int* faces, int* edges,
                                         int* vertices);

#ifdef __cplusplus
}
#endif

#endif
