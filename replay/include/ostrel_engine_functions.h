/* The engine functions a recording can name, in one table. The recorder
 * builds its catalogue of fixed names from it and the replay kit its
 * forwarders, so the names a recorded program calls and the functions it can
 * call are always the same set. Adding an engine function is one row.
 *
 * OSTREL_ENGINE_FUNCTIONS(X) expands X(name, result, statement) for every
 * row. name is the engine function's name without its "meshgems_" prefix:
 * the name it has in a replay program. result says what it returns:
 *
 *   status   an int, negative on failure
 *   object   a pointer to a new engine object, null on failure
 *   nothing  void
 *
 * statement is what the recorder writes when the library reports a call:
 *
 *   declare      a pointer result, declared under a fresh name
 *   call         a status result, written as a plain call
 *   get_mesh     the lent mesh declared, fetched and written to a file
 *   set_param    the parameter name and value as string literals
 *   count_query  a counter declared, then the mesh count query into it
 *   set_count    a mesh count setter
 *   set_tag      a tag declared, then the tag setter
 *   set_data     a coordinate or vertex array declared, then the setter
 *   unobserved   none: the library makes this call without reporting it
 *   wrapped      none for the engine's own address: the library reaches a
 *                function that returns nothing through its status-returning
 *                <name>_wrapper, whose calls are written as plain calls under
 *                this name
 *   replay_only  not named by the recorder (the library never reports it);
 *                forwarded for the mesh files a replay program writes and for
 *                a host's own statements, among them the building calls of
 *                quadrangles and volume elements, which a host makes on the
 *                engine mesh and reports under names it registers
 *
 * Rows are in the recorder's registration order; the wrappers of the wrapped
 * rows are registered after all rows. The recorder picks a writer by words in
 * the name, for names a host gives too: a name containing "get_mesh" gets the
 * get_mesh statement, one containing "set_param" the set_param statement, and
 * no other name either of them. The library's build checks every row against
 * these rules.
 *
 * Plain C: the table is macros only, after the engine headers it names. */
#ifndef OSTREL_REPLAY_OSTREL_ENGINE_FUNCTIONS_H
#define OSTREL_REPLAY_OSTREL_ENGINE_FUNCTIONS_H

#include <meshgems/adapt.h>
#include <meshgems/cad.h>
#include <meshgems/cadsurf.h>
#include <meshgems/cleaner.h>
#include <meshgems/context.h>
#include <meshgems/hexa.h>
#include <meshgems/hybrid.h>
#include <meshgems/mesh.h>
#include <meshgems/meshgems.h>
#include <meshgems/surfopt.h>
#include <meshgems/tetra.h>
#include <meshgems/tetra_hpc.h>

#define OSTREL_ENGINE_FUNCTIONS(X)                      \
  X(adapt_compute, status, call)                        \
  X(adapt_get_mesh, status, get_mesh)                   \
  X(adapt_regain_mesh, status, call)                    \
  X(adapt_session_new, object, declare)                 \
  X(adapt_set_param, status, set_param)                 \
  X(adapt_set_surface_mesh, status, call)               \
  X(cad_new, object, unobserved)                        \
  X(cadsurf_compute_mesh, status, call)                 \
  X(cadsurf_get_mesh, status, get_mesh)                 \
  X(cadsurf_regain_mesh, status, call)                  \
  X(cadsurf_session_new, object, declare)               \
  X(cadsurf_set_cad, status, call)                      \
  X(cadsurf_set_param, status, set_param)               \
  X(cleaner_check, status, call)                        \
  X(cleaner_fix, status, call)                          \
  X(cleaner_get_mesh, status, get_mesh)                 \
  X(cleaner_regain_mesh, status, call)                  \
  X(cleaner_session_new, object, declare)               \
  X(cleaner_set_param, status, set_param)               \
  X(cleaner_set_surface_mesh, status, call)             \
  X(context_delete, nothing, wrapped)                   \
  X(context_new, object, declare)                       \
  X(hexa_compute_mesh, status, call)                    \
  X(hexa_get_mesh, status, get_mesh)                    \
  X(hexa_regain_mesh, status, call)                     \
  X(hexa_session_new, object, declare)                  \
  X(hexa_set_param, status, set_param)                  \
  X(hexa_set_surface_mesh, status, call)                \
  X(hybrid_compute_mesh, status, call)                  \
  X(hybrid_get_mesh, status, get_mesh)                  \
  X(hybrid_regain_mesh, status, call)                   \
  X(hybrid_session_new, object, declare)                \
  X(hybrid_set_param, status, set_param)                \
  X(hybrid_set_surface_mesh, status, call)              \
  X(mesh_delete, nothing, wrapped)                      \
  X(mesh_new_copy, object, declare)                     \
  X(mesh_new_in_memory, object, declare)                \
  X(mesh_new_in_memory_copy, object, declare)           \
  X(mesh_new_read_mesh, object, declare)                \
  X(surfopt_compute, status, call)                      \
  X(surfopt_get_mesh, status, get_mesh)                 \
  X(surfopt_regain_mesh, status, call)                  \
  X(surfopt_session_new, object, declare)               \
  X(surfopt_set_param, status, set_param)               \
  X(surfopt_set_surface_mesh, status, call)             \
  X(tetra_compute_mesh, status, call)                   \
  X(tetra_get_mesh, status, get_mesh)                   \
  X(tetra_hpc_get_mesh, status, get_mesh)               \
  X(tetra_hpc_mesh, status, call)                       \
  X(tetra_hpc_regain_mesh, status, call)                \
  X(tetra_hpc_session_new, object, declare)             \
  X(tetra_hpc_set_input_mesh, status, call)             \
  X(tetra_hpc_set_param, status, set_param)             \
  X(tetra_regain_mesh, status, call)                    \
  X(tetra_session_new, object, declare)                 \
  X(tetra_set_param, status, set_param)                 \
  X(tetra_set_surface_mesh, status, call)               \
  X(mesh_get_vertex_count, status, count_query)         \
  X(mesh_get_edge_count, status, count_query)           \
  X(mesh_get_triangle_count, status, count_query)       \
  X(mesh_get_quadrangle_count, status, count_query)     \
  X(mesh_get_tetrahedron_count, status, count_query)    \
  X(mesh_get_hexahedron_count, status, count_query)     \
  X(mesh_get_pyramid_count, status, count_query)        \
  X(mesh_get_prism_count, status, count_query)          \
  X(mesh_get_subdomain_count, status, count_query)      \
  X(mesh_set_vertex_count, status, set_count)           \
  X(mesh_set_edge_count, status, set_count)             \
  X(mesh_set_triangle_count, status, set_count)         \
  X(mesh_set_edge_tag, status, set_tag)                 \
  X(mesh_set_triangle_tag, status, set_tag)             \
  X(mesh_set_vertex_coordinates, status, set_data)      \
  X(mesh_set_edge_vertices, status, set_data)           \
  X(mesh_set_triangle_vertices, status, set_data)       \
  X(mesh_set_quadrangle_count, status, replay_only)     \
  X(mesh_set_quadrangle_vertices, status, replay_only)  \
  X(mesh_set_quadrangle_tag, status, replay_only)       \
  X(mesh_set_tetrahedron_count, status, replay_only)    \
  X(mesh_set_tetrahedron_vertices, status, replay_only) \
  X(mesh_set_tetrahedron_tag, status, replay_only)      \
  X(mesh_set_pyramid_count, status, replay_only)        \
  X(mesh_set_pyramid_vertices, status, replay_only)     \
  X(mesh_set_pyramid_tag, status, replay_only)          \
  X(mesh_set_prism_count, status, replay_only)          \
  X(mesh_set_prism_vertices, status, replay_only)       \
  X(mesh_set_prism_tag, status, replay_only)            \
  X(mesh_set_hexahedron_count, status, replay_only)     \
  X(mesh_set_hexahedron_vertices, status, replay_only)  \
  X(mesh_set_hexahedron_tag, status, replay_only)       \
  X(mesh_write_mesh, status, replay_only)               \
  X(mesh_write_bdf, status, replay_only)                \
  X(mesh_write_msh2, status, replay_only)

/* The engine headers a recorded program's preamble includes, in its order,
 * by file name without ".h". (cad.h comes in through cadsurf.h.) */
#define OSTREL_REPLAY_PREAMBLE_HEADERS(X) \
  X(meshgems)                             \
  X(mesh)                                 \
  X(context)                              \
  X(cadsurf)                              \
  X(tetra)                                \
  X(tetra_hpc)                            \
  X(hexa)                                 \
  X(hybrid)                               \
  X(surfopt)                              \
  X(adapt)                                \
  X(cleaner)

#endif
