/* Hybrid volume meshing of a closed surface mesh: layers of prisms grown
 * from the surface into the volume it encloses, and tetrahedra filling the
 * rest.
 *
 * The result mesh holds, in this order:
 * - vertices: the input surface's vertices first, unchanged and in their
 *   order; then the layer vertices, layer 1 (nearest the surface) to layer
 *   L, each layer holding one vertex per surface vertex that a triangle
 *   uses, in the order of those vertices; then the vertices added inside
 *   the core. All indices are 1-based.
 * - triangles: the input's triangles, exactly as given, with their tags.
 * - prisms: L * T of them for T input triangles. Prism (k - 1) * T + t
 *   (k = 1..L, t = 1..T) is layer k over input triangle t, and carries
 *   that triangle's tag. Its vertices 1, 2, 3 are its triangle nearer the
 *   surface, turned so that their normal points at vertices 4, 5, 6 (4 above
 *   1, 5 above 2, 6 above 3); in layer 1 they are the input's vertices.
 * - tetrahedra: the core, tagged by the subdomain they fill (1, 2, ... one
 *   per closed shell). They share the last layer's inner triangles exactly.
 * Every shell gets its layers on its inside, whichever way its triangles
 * turn. Parameters: see meshgems_parameters_describe("hybrid", ...). */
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
