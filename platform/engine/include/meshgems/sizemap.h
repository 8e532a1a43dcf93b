/* Size maps of CAD surface meshing sessions.
 *
 * A size map is an object of the session it is made on: it asks the
 * application, through one callback, for a value at a place of the CAD or
 * of space, and the session's runs mesh so that the result follows it. A
 * session may hold any number of size maps; where several apply, the
 * smallest size (or angle) wins, together with the session's parameters
 * and the description's size callbacks (cad.h). Size maps are freed with
 * their session, or one by one with meshgems_sizemap_delete; a deleted
 * size map no longer takes part in the session's next run.
 *
 * The callback answers 0 and writes *value, or answers another status,
 * which makes the run fail with a message naming the size map and the
 * entity. A value of 0 asks nothing at that place (so one map may speak of
 * a few faces only); a negative or non-finite value, or an angle above 90
 * degrees, fails the run the same way. The callback is called on the thread of the run; its user
 * pointer must stay valid while the size map lives.
 *
 * The kinds, what `id` and `where` are for each, what *value means, and the
 * size-map class of the library each one serves:
 *
 *   type                     id      where          value
 *   iso_cad_face             face    (u, v)         edge length on the face
 *   iso_cad_edge             edge    &t             edge length along the edge
 *   iso_cad_point            vertex  its xyz        edge length at the vertex
 *   geometric_cad_face       face    (u, v)         largest angle between a
 *                                                   triangle and the face's
 *                                                   normal at its corners (deg)
 *   geometric_cad_edge       edge    &t             largest turn of the tangent
 *                                                   across one mesh edge (deg)
 *   geometric_cad_point      vertex  its xyz        the same at the vertex (deg)
 *   iso_mesh_face_tag        tag     xyz            edge length on the faces
 *                                                   whose triangles get `tag`
 *   geometric_mesh_face_tag  tag     xyz            the same angle (deg) on
 *                                                   those faces
 *   iso_3d                   0       xyz            edge length over space
 *   number_of_vertices_cad_edge
 *                            edge    NULL           mesh vertices on the edge,
 *                                                   its two ends included (a
 *                                                   whole number >= 2, >= 4 for
 *                                                   a closed edge)
 *
 * The class sizemap_X of the library is served by the type of the same
 * name X. A size at a CAD vertex or edge spreads into the faces around it
 * by the session's gradation; an angle is met within [min_size, size].
 *
 * The session meshes a CAD description, not a mesh, and its triangles are
 * isotropic: the kinds iso_mesh_vertex, aniso_mesh_vertex, aniso_3d,
 * axisymmetric_along_cad_edge and boundary_layer_around_cad_edge are
 * refused by meshgems_sizemap_new with a message saying why. */
#ifndef MESHGEMS_SIZEMAP_H
#define MESHGEMS_SIZEMAP_H

#include "cadsurf.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct meshgems_sizemap_t_ meshgems_sizemap_t;

typedef enum meshgems_sizemap_type_ {
  meshgems_sizemap_type_iso_cad_face = 1,
  meshgems_sizemap_type_iso_cad_edge = 2,
  meshgems_sizemap_type_iso_cad_point = 3,
  meshgems_sizemap_type_geometric_cad_face = 4,
  meshgems_sizemap_type_geometric_cad_edge = 5,
  meshgems_sizemap_type_geometric_cad_point = 6,
  meshgems_sizemap_type_iso_mesh_vertex = 7,
  meshgems_sizemap_type_iso_mesh_face_tag = 8,
  meshgems_sizemap_type_geometric_mesh_face_tag = 9,
  meshgems_sizemap_type_aniso_mesh_vertex = 10,
  meshgems_sizemap_type_iso_3d = 11,
  meshgems_sizemap_type_aniso_3d = 12,
  meshgems_sizemap_type_number_of_vertices_cad_edge = 13,
  meshgems_sizemap_type_axisymmetric_along_cad_edge = 14,
  meshgems_sizemap_type_boundary_layer_around_cad_edge = 15
} meshgems_sizemap_type;

/* The value of the size map for entity `id` at `where` into *value. */
typedef int (*meshgems_sizemap_value_t)(int id, const double* where, double* value,
                                        void* user_data);

/* A new size map of the session; NULL with a message on the session's
 * context for a refused type, a NULL callback or a bad session. */
MESHGEMS_API meshgems_sizemap_t* meshgems_sizemap_new(meshgems_cadsurf_session_t* session,
                                                      meshgems_sizemap_type type,
                                                      meshgems_sizemap_value_t value,
                                                      void* user_data);
/* Removes the size map from its session and frees it. NULL is ignored. */
MESHGEMS_API void meshgems_sizemap_delete(meshgems_sizemap_t* sizemap);

#ifdef __cplusplus
}
#endif

#endif
