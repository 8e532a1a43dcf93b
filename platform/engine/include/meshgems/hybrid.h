/* Hybrid volume meshing of a closed surface mesh: layers of prisms grown
 * from the surface into the volume meshed, and tetrahedra filling the rest.
 *
 * The volume meshed is what the outermost shells enclose, less what the
 * shells inside them enclose (bodies or cavities, which stay empty); which
 * way the triangles turn does not matter. Layers grow from every shell into
 * that volume ("direction" inward), or from the inner shells only, into the
 * space around them ("direction" outward); a shell all of whose tags are in
 * "excluded_tags" gets none. Triangles with an excluded tag may also share
 * a shell with triangles that get layers: where the two meet along an edge,
 * each layer ends in a pyramid on its side quadrangle, and the tetrahedra
 * meet the pyramids' triangles.
 *
 * The result mesh holds, in this order:
 * - vertices: the input surface's vertices first, unchanged and in their
 *   order; then the layer vertices, layer 1 (nearest the surface) to layer
 *   L, each layer holding one vertex per surface vertex of a triangle with
 *   layers, in the order of those vertices; then the vertices added inside
 *   the core (first the pyramids' apexes, one per edge with pyramids,
 *   shared by its L pyramids, in the pyramids' order). All indices are
 *   1-based.
 * - triangles: the input's triangles, exactly as given, with their tags.
 * - prisms: L * G of them, G being the number of input triangles with
 *   layers. Prism (k - 1) * G + g (k = 1..L, g = 1..G) is layer k over the
 *   g-th triangle with layers, in input order, and carries that triangle's
 *   tag. Its vertices 1, 2, 3 are its triangle nearer the surface, turned so
 *   that their normal points at vertices 4, 5, 6 (4 above 1, 5 above 2, 6
 *   above 3); in layer 1 they are the input's vertices.
 * - pyramids: one per layer on each edge where a triangle with layers meets
 *   one without, edge by edge (in the order of the triangles with layers
 *   and their edges), layer 1 to L on each. Vertices 1, 2, 3, 4 are the
 *   side quadrangle of the prism it closes, counter-clockwise seen from its
 *   apex, vertex 5; it carries that prism's tag.
 * - tetrahedra: the core, tagged by the subdomain they fill (1, 2, ...).
 *   They share the last layer's inner triangles, the pyramids' triangles
 *   and the triangles without layers, exactly.
 * Parameters: see meshgems_parameters_describe("hybrid", ...). */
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
