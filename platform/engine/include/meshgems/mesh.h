/* Meshes: vertices, edges, triangles, quadrangles, tetrahedra, hexahedra,
 * pyramids, prisms and subdomains. Every index is 1-based and checked: an index
 * of 0, a negative one or one past the count gives a negative status. A count
 * may be raised or lowered at any time; nothing grows implicitly. */
#ifndef MESHGEMS_MESH_H
#define MESHGEMS_MESH_H

#include "context.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct meshgems_mesh_t_ meshgems_mesh_t;

/* Creation and deletion. A new mesh belongs to the context it is made on; a
 * copy belongs to the context of its source. NULL on failure. */
MESHGEMS_API meshgems_mesh_t* meshgems_mesh_new_in_memory(meshgems_context_t* context);
MESHGEMS_API meshgems_mesh_t* meshgems_mesh_new_copy(meshgems_mesh_t* mesh);
MESHGEMS_API meshgems_mesh_t* meshgems_mesh_new_in_memory_copy(meshgems_mesh_t* mesh);
/* Reads a medit mesh file (.mesh ASCII, .meshb binary); on failure returns
 * NULL and sends one error message on the context naming the file, the
 * position and the reason. A file of another mesh format (STL, OBJ, OFF,
 * PLY, Gmsh .msh, VTK), recognised by its first bytes, is named as such
 * in that message. */
MESHGEMS_API meshgems_mesh_t* meshgems_mesh_new_read_mesh(meshgems_context_t* context,
                                                          const char* path);
MESHGEMS_API void meshgems_mesh_delete(meshgems_mesh_t* mesh);
MESHGEMS_API int meshgems_mesh_get_context(meshgems_mesh_t* mesh, meshgems_context_t** context);

/* Writers: medit (.meshb by extension gives binary), NASTRAN bulk data and
 * Gmsh MSH 2.2 ASCII. A failed write leaves no file under the target name. */
MESHGEMS_API int meshgems_mesh_write_mesh(meshgems_mesh_t* mesh, const char* path);
MESHGEMS_API int meshgems_mesh_write_bdf(meshgems_mesh_t* mesh, const char* path);
MESHGEMS_API int meshgems_mesh_write_msh2(meshgems_mesh_t* mesh, const char* path);

/* Counts. Building a mesh: set a kind's count, then each element's vertices
 * and tag, numbered 1 to the count. Every kind is built the same way,
 * quadrangles and volume elements (tetrahedra, hexahedra, pyramids, prisms)
 * as much as edges and triangles; an element's vertices must be set before
 * the element is handed to a mesher, and vertex indices must lie between 1
 * and the vertex count when the mesh is used. A host library whose own mesh
 * class covers surfaces only reaches the volume calls on the engine mesh it
 * holds (for instance through a get_mg_ptr accessor). */
MESHGEMS_API int meshgems_mesh_get_vertex_count(meshgems_mesh_t* mesh, int* count);
MESHGEMS_API int meshgems_mesh_set_vertex_count(meshgems_mesh_t* mesh, int count);
MESHGEMS_API int meshgems_mesh_get_edge_count(meshgems_mesh_t* mesh, int* count);
MESHGEMS_API int meshgems_mesh_set_edge_count(meshgems_mesh_t* mesh, int count);
MESHGEMS_API int meshgems_mesh_get_triangle_count(meshgems_mesh_t* mesh, int* count);
MESHGEMS_API int meshgems_mesh_set_triangle_count(meshgems_mesh_t* mesh, int count);
MESHGEMS_API int meshgems_mesh_get_quadrangle_count(meshgems_mesh_t* mesh, int* count);
MESHGEMS_API int meshgems_mesh_set_quadrangle_count(meshgems_mesh_t* mesh, int count);
MESHGEMS_API int meshgems_mesh_get_tetrahedron_count(meshgems_mesh_t* mesh, int* count);
MESHGEMS_API int meshgems_mesh_set_tetrahedron_count(meshgems_mesh_t* mesh, int count);
MESHGEMS_API int meshgems_mesh_get_hexahedron_count(meshgems_mesh_t* mesh, int* count);
MESHGEMS_API int meshgems_mesh_set_hexahedron_count(meshgems_mesh_t* mesh, int count);
MESHGEMS_API int meshgems_mesh_get_pyramid_count(meshgems_mesh_t* mesh, int* count);
MESHGEMS_API int meshgems_mesh_set_pyramid_count(meshgems_mesh_t* mesh, int count);
MESHGEMS_API int meshgems_mesh_get_prism_count(meshgems_mesh_t* mesh, int* count);
MESHGEMS_API int meshgems_mesh_set_prism_count(meshgems_mesh_t* mesh, int count);
MESHGEMS_API int meshgems_mesh_get_subdomain_count(meshgems_mesh_t* mesh, int* count);
MESHGEMS_API int meshgems_mesh_set_subdomain_count(meshgems_mesh_t* mesh, int count);

/* Vertices. */
MESHGEMS_API int meshgems_mesh_get_vertex_coordinates(meshgems_mesh_t* mesh, int i, double* xyz);
MESHGEMS_API int meshgems_mesh_set_vertex_coordinates(meshgems_mesh_t* mesh, int i,
                                                      const double* xyz);
MESHGEMS_API int meshgems_mesh_get_vertex_normal_coordinates(meshgems_mesh_t* mesh, int i,
                                                             double* xyz);
MESHGEMS_API int meshgems_mesh_set_vertex_normal_coordinates(meshgems_mesh_t* mesh, int i,
                                                             const double* xyz);
MESHGEMS_API int meshgems_mesh_get_vertex_corner_property(meshgems_mesh_t* mesh, int i,
                                                          int* corner);
MESHGEMS_API int meshgems_mesh_set_vertex_corner_property(meshgems_mesh_t* mesh, int i, int corner);

/* Element connectivity: v holds 2, 3, 4, 4, 8, 5 or 6 vertex indices for an
 * edge, triangle, quadrangle, tetrahedron, hexahedron, pyramid or prism. */
MESHGEMS_API int meshgems_mesh_get_edge_vertices(meshgems_mesh_t* mesh, int i, int* v);
MESHGEMS_API int meshgems_mesh_set_edge_vertices(meshgems_mesh_t* mesh, int i, const int* v);
MESHGEMS_API int meshgems_mesh_get_triangle_vertices(meshgems_mesh_t* mesh, int i, int* v);
MESHGEMS_API int meshgems_mesh_set_triangle_vertices(meshgems_mesh_t* mesh, int i, const int* v);
MESHGEMS_API int meshgems_mesh_get_quadrangle_vertices(meshgems_mesh_t* mesh, int i, int* v);
MESHGEMS_API int meshgems_mesh_set_quadrangle_vertices(meshgems_mesh_t* mesh, int i, const int* v);
MESHGEMS_API int meshgems_mesh_get_tetrahedron_vertices(meshgems_mesh_t* mesh, int i, int* v);
MESHGEMS_API int meshgems_mesh_set_tetrahedron_vertices(meshgems_mesh_t* mesh, int i, const int* v);
MESHGEMS_API int meshgems_mesh_get_hexahedron_vertices(meshgems_mesh_t* mesh, int i, int* v);
MESHGEMS_API int meshgems_mesh_set_hexahedron_vertices(meshgems_mesh_t* mesh, int i, const int* v);
MESHGEMS_API int meshgems_mesh_get_pyramid_vertices(meshgems_mesh_t* mesh, int i, int* v);
MESHGEMS_API int meshgems_mesh_set_pyramid_vertices(meshgems_mesh_t* mesh, int i, const int* v);
MESHGEMS_API int meshgems_mesh_get_prism_vertices(meshgems_mesh_t* mesh, int i, int* v);
MESHGEMS_API int meshgems_mesh_set_prism_vertices(meshgems_mesh_t* mesh, int i, const int* v);

/* Tags and properties of every kind. */
MESHGEMS_API int meshgems_mesh_get_vertex_tag(meshgems_mesh_t* mesh, int i, int* tag);
MESHGEMS_API int meshgems_mesh_set_vertex_tag(meshgems_mesh_t* mesh, int i, const int* tag);
MESHGEMS_API int meshgems_mesh_get_vertex_required_property(meshgems_mesh_t* mesh, int i,
                                                            int* required);
MESHGEMS_API int meshgems_mesh_set_vertex_required_property(meshgems_mesh_t* mesh, int i,
                                                            int required);
MESHGEMS_API int meshgems_mesh_get_vertex_required_status(meshgems_mesh_t* mesh, int i,
                                                          int* status);
MESHGEMS_API int meshgems_mesh_set_vertex_required_status(meshgems_mesh_t* mesh, int i, int status);
MESHGEMS_API int meshgems_mesh_get_edge_tag(meshgems_mesh_t* mesh, int i, int* tag);
MESHGEMS_API int meshgems_mesh_set_edge_tag(meshgems_mesh_t* mesh, int i, const int* tag);
MESHGEMS_API int meshgems_mesh_get_edge_required_property(meshgems_mesh_t* mesh, int i,
                                                          int* required);
MESHGEMS_API int meshgems_mesh_set_edge_required_property(meshgems_mesh_t* mesh, int i,
                                                          int required);
MESHGEMS_API int meshgems_mesh_get_edge_required_status(meshgems_mesh_t* mesh, int i, int* status);
MESHGEMS_API int meshgems_mesh_set_edge_required_status(meshgems_mesh_t* mesh, int i, int status);
MESHGEMS_API int meshgems_mesh_get_triangle_tag(meshgems_mesh_t* mesh, int i, int* tag);
MESHGEMS_API int meshgems_mesh_set_triangle_tag(meshgems_mesh_t* mesh, int i, const int* tag);
MESHGEMS_API int meshgems_mesh_get_triangle_required_property(meshgems_mesh_t* mesh, int i,
                                                              int* required);
MESHGEMS_API int meshgems_mesh_set_triangle_required_property(meshgems_mesh_t* mesh, int i,
                                                              int required);
MESHGEMS_API int meshgems_mesh_get_triangle_required_status(meshgems_mesh_t* mesh, int i,
                                                            int* status);
MESHGEMS_API int meshgems_mesh_set_triangle_required_status(meshgems_mesh_t* mesh, int i,
                                                            int status);
MESHGEMS_API int meshgems_mesh_get_quadrangle_tag(meshgems_mesh_t* mesh, int i, int* tag);
MESHGEMS_API int meshgems_mesh_set_quadrangle_tag(meshgems_mesh_t* mesh, int i, const int* tag);
MESHGEMS_API int meshgems_mesh_get_quadrangle_required_property(meshgems_mesh_t* mesh, int i,
                                                                int* required);
MESHGEMS_API int meshgems_mesh_set_quadrangle_required_property(meshgems_mesh_t* mesh, int i,
                                                                int required);
MESHGEMS_API int meshgems_mesh_get_quadrangle_required_status(meshgems_mesh_t* mesh, int i,
                                                              int* status);
MESHGEMS_API int meshgems_mesh_set_quadrangle_required_status(meshgems_mesh_t* mesh, int i,
                                                              int status);
MESHGEMS_API int meshgems_mesh_get_tetrahedron_tag(meshgems_mesh_t* mesh, int i, int* tag);
MESHGEMS_API int meshgems_mesh_set_tetrahedron_tag(meshgems_mesh_t* mesh, int i, const int* tag);
MESHGEMS_API int meshgems_mesh_get_tetrahedron_required_property(meshgems_mesh_t* mesh, int i,
                                                                 int* required);
MESHGEMS_API int meshgems_mesh_set_tetrahedron_required_property(meshgems_mesh_t* mesh, int i,
                                                                 int required);
MESHGEMS_API int meshgems_mesh_get_hexahedron_tag(meshgems_mesh_t* mesh, int i, int* tag);
MESHGEMS_API int meshgems_mesh_set_hexahedron_tag(meshgems_mesh_t* mesh, int i, const int* tag);
MESHGEMS_API int meshgems_mesh_get_hexahedron_required_property(meshgems_mesh_t* mesh, int i,
                                                                int* required);
MESHGEMS_API int meshgems_mesh_set_hexahedron_required_property(meshgems_mesh_t* mesh, int i,
                                                                int required);
MESHGEMS_API int meshgems_mesh_get_hexahedron_required_status(meshgems_mesh_t* mesh, int i,
                                                              int* status);
MESHGEMS_API int meshgems_mesh_set_hexahedron_required_status(meshgems_mesh_t* mesh, int i,
                                                              int status);
MESHGEMS_API int meshgems_mesh_get_pyramid_tag(meshgems_mesh_t* mesh, int i, int* tag);
MESHGEMS_API int meshgems_mesh_set_pyramid_tag(meshgems_mesh_t* mesh, int i, const int* tag);
MESHGEMS_API int meshgems_mesh_get_pyramid_required_property(meshgems_mesh_t* mesh, int i,
                                                             int* required);
MESHGEMS_API int meshgems_mesh_set_pyramid_required_property(meshgems_mesh_t* mesh, int i,
                                                             int required);
MESHGEMS_API int meshgems_mesh_get_pyramid_required_status(meshgems_mesh_t* mesh, int i,
                                                           int* status);
MESHGEMS_API int meshgems_mesh_set_pyramid_required_status(meshgems_mesh_t* mesh, int i,
                                                           int status);
MESHGEMS_API int meshgems_mesh_get_prism_tag(meshgems_mesh_t* mesh, int i, int* tag);
MESHGEMS_API int meshgems_mesh_set_prism_tag(meshgems_mesh_t* mesh, int i, const int* tag);
MESHGEMS_API int meshgems_mesh_get_prism_required_property(meshgems_mesh_t* mesh, int i,
                                                           int* required);
MESHGEMS_API int meshgems_mesh_set_prism_required_property(meshgems_mesh_t* mesh, int i,
                                                           int required);
MESHGEMS_API int meshgems_mesh_get_prism_required_status(meshgems_mesh_t* mesh, int i, int* status);
MESHGEMS_API int meshgems_mesh_set_prism_required_status(meshgems_mesh_t* mesh, int i, int status);
MESHGEMS_API int meshgems_mesh_get_vertex_periodic_id(meshgems_mesh_t* mesh, int i, int* id);
MESHGEMS_API int meshgems_mesh_set_vertex_periodic_id(meshgems_mesh_t* mesh, int i, int id);
MESHGEMS_API int meshgems_mesh_get_edge_periodic_id(meshgems_mesh_t* mesh, int i, int* id);
MESHGEMS_API int meshgems_mesh_set_edge_periodic_id(meshgems_mesh_t* mesh, int i, int id);
MESHGEMS_API int meshgems_mesh_get_triangle_periodic_id(meshgems_mesh_t* mesh, int i, int* id);
MESHGEMS_API int meshgems_mesh_set_triangle_periodic_id(meshgems_mesh_t* mesh, int i, int id);
MESHGEMS_API int meshgems_mesh_get_quadrangle_periodic_id(meshgems_mesh_t* mesh, int i, int* id);
MESHGEMS_API int meshgems_mesh_set_quadrangle_periodic_id(meshgems_mesh_t* mesh, int i, int id);
MESHGEMS_API int meshgems_mesh_get_edge_ridge_property(meshgems_mesh_t* mesh, int i, int* ridge);
MESHGEMS_API int meshgems_mesh_set_edge_ridge_property(meshgems_mesh_t* mesh, int i, int ridge);

/* Normals and tangents at the j-th vertex (1-based) of an element. These,
 * like the vertex normals, are optional: until one of a kind is set the mesh
 * has none and reading one fails with a message ("the mesh has no vertex
 * normals"); once one is set, the others of that kind read as (0, 0, 0). */
MESHGEMS_API int meshgems_mesh_get_triangle_vertex_normal_coordinates(meshgems_mesh_t* mesh, int i,
                                                                      int j, double* xyz);
MESHGEMS_API int meshgems_mesh_set_triangle_vertex_normal_coordinates(meshgems_mesh_t* mesh, int i,
                                                                      int j, const double* xyz);
MESHGEMS_API int meshgems_mesh_get_quadrangle_vertex_normal_coordinates(meshgems_mesh_t* mesh,
                                                                        int i, int j, double* xyz);
MESHGEMS_API int meshgems_mesh_set_quadrangle_vertex_normal_coordinates(meshgems_mesh_t* mesh,
                                                                        int i, int j,
                                                                        const double* xyz);
MESHGEMS_API int meshgems_mesh_get_edge_vertex_tangent_coordinates(meshgems_mesh_t* mesh, int i,
                                                                   int j, double* xyz);
MESHGEMS_API int meshgems_mesh_set_edge_vertex_tangent_coordinates(meshgems_mesh_t* mesh, int i,
                                                                   int j, const double* xyz);

/* Extra (high-order) vertices of an element: *n receives their number and v
 * their indices (the caller's array must hold them). An element without
 * extra vertices gives *n = 0 and status 0. Setting n = 0 removes them. */
MESHGEMS_API int meshgems_mesh_get_edge_extra_vertices(meshgems_mesh_t* mesh, int i, int* n,
                                                       int* v);
MESHGEMS_API int meshgems_mesh_set_edge_extra_vertices(meshgems_mesh_t* mesh, int i, int n,
                                                       const int* v);
MESHGEMS_API int meshgems_mesh_get_triangle_extra_vertices(meshgems_mesh_t* mesh, int i, int* n,
                                                           int* v);
MESHGEMS_API int meshgems_mesh_set_triangle_extra_vertices(meshgems_mesh_t* mesh, int i, int n,
                                                           const int* v);
MESHGEMS_API int meshgems_mesh_get_quadrangle_extra_vertices(meshgems_mesh_t* mesh, int i, int* n,
                                                             int* v);
MESHGEMS_API int meshgems_mesh_set_quadrangle_extra_vertices(meshgems_mesh_t* mesh, int i, int n,
                                                             const int* v);
MESHGEMS_API int meshgems_mesh_get_tetrahedron_extra_vertices(meshgems_mesh_t* mesh, int i, int* n,
                                                              int* v);
MESHGEMS_API int meshgems_mesh_set_tetrahedron_extra_vertices(meshgems_mesh_t* mesh, int i, int n,
                                                              const int* v);
MESHGEMS_API int meshgems_mesh_get_hexahedron_extra_vertices(meshgems_mesh_t* mesh, int i, int* n,
                                                             int* v);
MESHGEMS_API int meshgems_mesh_set_hexahedron_extra_vertices(meshgems_mesh_t* mesh, int i, int n,
                                                             const int* v);
MESHGEMS_API int meshgems_mesh_get_pyramid_extra_vertices(meshgems_mesh_t* mesh, int i, int* n,
                                                          int* v);
MESHGEMS_API int meshgems_mesh_set_pyramid_extra_vertices(meshgems_mesh_t* mesh, int i, int n,
                                                          const int* v);
MESHGEMS_API int meshgems_mesh_get_prism_extra_vertices(meshgems_mesh_t* mesh, int i, int* n,
                                                        int* v);
MESHGEMS_API int meshgems_mesh_set_prism_extra_vertices(meshgems_mesh_t* mesh, int i, int n,
                                                        const int* v);

/* Quality measures (docs/quality.md): the ideal element scores 1. A
 * degenerate element has aspect ratio 1e30 (never inf or NaN), inverse
 * aspect ratio 0 and shape factor 0. */
MESHGEMS_API int meshgems_mesh_get_triangle_aspect_ratio(meshgems_mesh_t* mesh, int i, double* q);
MESHGEMS_API int meshgems_mesh_get_triangle_inverse_aspect_ratio(meshgems_mesh_t* mesh, int i,
                                                                 double* q);
MESHGEMS_API int meshgems_mesh_get_quadrangle_aspect_ratio(meshgems_mesh_t* mesh, int i, double* q);
MESHGEMS_API int meshgems_mesh_get_quadrangle_inverse_aspect_ratio(meshgems_mesh_t* mesh, int i,
                                                                   double* q);
MESHGEMS_API int meshgems_mesh_get_tetrahedron_aspect_ratio(meshgems_mesh_t* mesh, int i,
                                                            double* q);
MESHGEMS_API int meshgems_mesh_get_tetrahedron_inverse_aspect_ratio(meshgems_mesh_t* mesh, int i,
                                                                    double* q);
MESHGEMS_API int meshgems_mesh_get_hexahedron_aspect_ratio(meshgems_mesh_t* mesh, int i, double* q);
MESHGEMS_API int meshgems_mesh_get_hexahedron_inverse_aspect_ratio(meshgems_mesh_t* mesh, int i,
                                                                   double* q);
MESHGEMS_API int meshgems_mesh_get_tetrahedron_shape_factor(meshgems_mesh_t* mesh, int i,
                                                            double* q);
MESHGEMS_API int meshgems_mesh_get_hexahedron_shape_factor(meshgems_mesh_t* mesh, int i, double* q);
MESHGEMS_API int meshgems_mesh_get_pyramid_shape_factor(meshgems_mesh_t* mesh, int i, double* q);
MESHGEMS_API int meshgems_mesh_get_prism_shape_factor(meshgems_mesh_t* mesh, int i, double* q);

/* Subdomains: four integers per subdomain, in this order: the tag of a
 * boundary face seen from the subdomain, the orientation of that face (1: the
 * subdomain lies on the side of its normal, -1: the other side), the index
 * of that face, and the subdomain's tag. */
MESHGEMS_API int meshgems_mesh_get_subdomain_description(meshgems_mesh_t* mesh, int i, int* a,
                                                         int* b, int* c, int* d);
MESHGEMS_API int meshgems_mesh_set_subdomain_description(meshgems_mesh_t* mesh, int i, int a, int b,
                                                         int c, int d);

/* Composite tags: a tag standing for several tags. *n receives their number
 * and tags the tags themselves. A tag never defined as composite stands for
 * no other tag: *n = 0 and status 0. Setting n = 0 removes a definition. */
MESHGEMS_API int meshgems_mesh_get_composite_tag_definition(meshgems_mesh_t* mesh, int tag, int* n,
                                                            int* tags);
MESHGEMS_API int meshgems_mesh_set_composite_tag_definition(meshgems_mesh_t* mesh, int tag, int n,
                                                            const int* tags);

#ifdef __cplusplus
}
#endif

#endif
