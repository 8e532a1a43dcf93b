// The replay program's side of a recording: the engine functions under the
// names a recorded program calls them by (the engine's names without their
// prefix), the mesh type, and the start and end of a replay session.
//
// A recorded program includes this header first, outside extern "C", and the
// engine headers after it; so this header includes every engine header it
// forwards to, and their include guards make the later includes no-ops.
#ifndef OSTREL_REPLAY_OSTREL_SESSION_H
#define OSTREL_REPLAY_OSTREL_SESSION_H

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

// The substitute engine can count the objects still alive; an engine without
// its test-control interface is replayed without that report.
#if __has_include(<meshgems/engine_control.h>)
#include <meshgems/engine_control.h>
#define OSTREL_REPLAY_HAS_LIVE_COUNT 1
#endif

#include <cstdio>

using mesh_t = meshgems_mesh_t;

namespace ostrel_replay {

// Engine calls that failed so far (negative status or no object).
inline long failed_calls = 0;

// A replay repeats the recorded calls whatever they return, as the library
// did; a failure is only reported on stderr, so a run that departs from the
// recording shows where.
inline int checked_status(int status, const char* function) {
  if (status < 0) {
    ++failed_calls;
    std::fprintf(stderr, "ostrel replay: %s returned %d\n", function, status);
  }
  return status;
}

template <class T>
T* checked_object(T* object, const char* function) {
  if (object == nullptr) {
    ++failed_calls;
    std::fprintf(stderr, "ostrel replay: %s returned NULL\n", function);
  }
  return object;
}

// The engine needs no set-up beyond being loaded; the counter starts afresh.
inline void session_start() { failed_calls = 0; }

// Reports on stderr how many engine calls failed and, with the substitute
// engine, how many engine objects the program left alive (none, for a
// recording of a session that released everything it made).
inline void session_end() {
#ifdef OSTREL_REPLAY_HAS_LIVE_COUNT
  const char* const kinds[] = {"context", "mesh", "cad", "session", "sizemap", "message"};
  long alive = 0;
  for (const char* kind : kinds) {
    const long count = ostrel_engine_live_count(kind);
    if (count > 0) alive += count;
  }
  std::fprintf(stderr, "ostrel replay: %ld failed engine calls, %ld engine objects still alive",
               failed_calls, alive);
  for (const char* kind : kinds) {
    const long count = ostrel_engine_live_count(kind);
    if (count > 0) std::fprintf(stderr, " (%s: %ld)", kind, count);
  }
  std::fputc('\n', stderr);
#else
  std::fprintf(stderr, "ostrel replay: %ld failed engine calls\n", failed_calls);
#endif
}

}  // namespace ostrel_replay

// The recorded main() never uses its parameters; naming them here keeps a
// replay program free of unused-parameter warnings. For use in that main().
#define ostrel_session_start() \
  (static_cast<void>(argc), static_cast<void>(argv), ostrel_replay::session_start())

inline void ostrel_session_end() { ostrel_replay::session_end(); }

inline int adapt_compute(meshgems_adapt_session_t* session) {
  return ostrel_replay::checked_status(meshgems_adapt_compute(session), "adapt_compute");
}
inline int adapt_get_mesh(meshgems_adapt_session_t* session, meshgems_mesh_t** mesh) {
  return ostrel_replay::checked_status(meshgems_adapt_get_mesh(session, mesh), "adapt_get_mesh");
}
inline int adapt_regain_mesh(meshgems_adapt_session_t* session, meshgems_mesh_t* mesh) {
  return ostrel_replay::checked_status(meshgems_adapt_regain_mesh(session, mesh),
                                       "adapt_regain_mesh");
}
inline meshgems_adapt_session_t* adapt_session_new(meshgems_context_t* context) {
  return ostrel_replay::checked_object(meshgems_adapt_session_new(context), "adapt_session_new");
}
inline int adapt_set_param(meshgems_adapt_session_t* session, const char* name, const char* value) {
  return ostrel_replay::checked_status(meshgems_adapt_set_param(session, name, value),
                                       "adapt_set_param");
}
inline int adapt_set_surface_mesh(meshgems_adapt_session_t* session, meshgems_mesh_t* mesh) {
  return ostrel_replay::checked_status(meshgems_adapt_set_surface_mesh(session, mesh),
                                       "adapt_set_surface_mesh");
}
inline meshgems_cad_t* cad_new(meshgems_context_t* context) {
  return ostrel_replay::checked_object(meshgems_cad_new(context), "cad_new");
}
inline int cadsurf_compute_mesh(meshgems_cadsurf_session_t* session) {
  return ostrel_replay::checked_status(meshgems_cadsurf_compute_mesh(session),
                                       "cadsurf_compute_mesh");
}
inline int cadsurf_get_mesh(meshgems_cadsurf_session_t* session, meshgems_mesh_t** mesh) {
  return ostrel_replay::checked_status(meshgems_cadsurf_get_mesh(session, mesh),
                                       "cadsurf_get_mesh");
}
inline int cadsurf_regain_mesh(meshgems_cadsurf_session_t* session, meshgems_mesh_t* mesh) {
  return ostrel_replay::checked_status(meshgems_cadsurf_regain_mesh(session, mesh),
                                       "cadsurf_regain_mesh");
}
inline meshgems_cadsurf_session_t* cadsurf_session_new(meshgems_context_t* context) {
  return ostrel_replay::checked_object(meshgems_cadsurf_session_new(context),
                                       "cadsurf_session_new");
}
inline int cadsurf_set_cad(meshgems_cadsurf_session_t* session, meshgems_cad_t* cad) {
  return ostrel_replay::checked_status(meshgems_cadsurf_set_cad(session, cad), "cadsurf_set_cad");
}
inline int cadsurf_set_param(meshgems_cadsurf_session_t* session, const char* name,
                             const char* value) {
  return ostrel_replay::checked_status(meshgems_cadsurf_set_param(session, name, value),
                                       "cadsurf_set_param");
}
inline int cleaner_check(meshgems_cleaner_session_t* session) {
  return ostrel_replay::checked_status(meshgems_cleaner_check(session), "cleaner_check");
}
inline int cleaner_fix(meshgems_cleaner_session_t* session) {
  return ostrel_replay::checked_status(meshgems_cleaner_fix(session), "cleaner_fix");
}
inline int cleaner_get_mesh(meshgems_cleaner_session_t* session, meshgems_mesh_t** mesh) {
  return ostrel_replay::checked_status(meshgems_cleaner_get_mesh(session, mesh),
                                       "cleaner_get_mesh");
}
inline int cleaner_regain_mesh(meshgems_cleaner_session_t* session, meshgems_mesh_t* mesh) {
  return ostrel_replay::checked_status(meshgems_cleaner_regain_mesh(session, mesh),
                                       "cleaner_regain_mesh");
}
inline meshgems_cleaner_session_t* cleaner_session_new(meshgems_context_t* context) {
  return ostrel_replay::checked_object(meshgems_cleaner_session_new(context),
                                       "cleaner_session_new");
}
inline int cleaner_set_param(meshgems_cleaner_session_t* session, const char* name,
                             const char* value) {
  return ostrel_replay::checked_status(meshgems_cleaner_set_param(session, name, value),
                                       "cleaner_set_param");
}
inline int cleaner_set_surface_mesh(meshgems_cleaner_session_t* session, meshgems_mesh_t* mesh) {
  return ostrel_replay::checked_status(meshgems_cleaner_set_surface_mesh(session, mesh),
                                       "cleaner_set_surface_mesh");
}
inline void context_delete(meshgems_context_t* context) { meshgems_context_delete(context); }
inline meshgems_context_t* context_new() {
  return ostrel_replay::checked_object(meshgems_context_new(), "context_new");
}
inline int hexa_compute_mesh(meshgems_hexa_session_t* session) {
  return ostrel_replay::checked_status(meshgems_hexa_compute_mesh(session), "hexa_compute_mesh");
}
inline int hexa_get_mesh(meshgems_hexa_session_t* session, meshgems_mesh_t** mesh) {
  return ostrel_replay::checked_status(meshgems_hexa_get_mesh(session, mesh), "hexa_get_mesh");
}
inline int hexa_regain_mesh(meshgems_hexa_session_t* session, meshgems_mesh_t* mesh) {
  return ostrel_replay::checked_status(meshgems_hexa_regain_mesh(session, mesh),
                                       "hexa_regain_mesh");
}
inline meshgems_hexa_session_t* hexa_session_new(meshgems_context_t* context) {
  return ostrel_replay::checked_object(meshgems_hexa_session_new(context), "hexa_session_new");
}
inline int hexa_set_param(meshgems_hexa_session_t* session, const char* name, const char* value) {
  return ostrel_replay::checked_status(meshgems_hexa_set_param(session, name, value),
                                       "hexa_set_param");
}
inline int hexa_set_surface_mesh(meshgems_hexa_session_t* session, meshgems_mesh_t* mesh) {
  return ostrel_replay::checked_status(meshgems_hexa_set_surface_mesh(session, mesh),
                                       "hexa_set_surface_mesh");
}
inline int hybrid_compute_mesh(meshgems_hybrid_session_t* session) {
  return ostrel_replay::checked_status(meshgems_hybrid_compute_mesh(session),
                                       "hybrid_compute_mesh");
}
inline int hybrid_get_mesh(meshgems_hybrid_session_t* session, meshgems_mesh_t** mesh) {
  return ostrel_replay::checked_status(meshgems_hybrid_get_mesh(session, mesh), "hybrid_get_mesh");
}
inline int hybrid_regain_mesh(meshgems_hybrid_session_t* session, meshgems_mesh_t* mesh) {
  return ostrel_replay::checked_status(meshgems_hybrid_regain_mesh(session, mesh),
                                       "hybrid_regain_mesh");
}
inline meshgems_hybrid_session_t* hybrid_session_new(meshgems_context_t* context) {
  return ostrel_replay::checked_object(meshgems_hybrid_session_new(context), "hybrid_session_new");
}
inline int hybrid_set_param(meshgems_hybrid_session_t* session, const char* name,
                            const char* value) {
  return ostrel_replay::checked_status(meshgems_hybrid_set_param(session, name, value),
                                       "hybrid_set_param");
}
inline int hybrid_set_surface_mesh(meshgems_hybrid_session_t* session, meshgems_mesh_t* mesh) {
  return ostrel_replay::checked_status(meshgems_hybrid_set_surface_mesh(session, mesh),
                                       "hybrid_set_surface_mesh");
}
inline void mesh_delete(meshgems_mesh_t* mesh) { meshgems_mesh_delete(mesh); }
inline meshgems_mesh_t* mesh_new_copy(meshgems_mesh_t* mesh) {
  return ostrel_replay::checked_object(meshgems_mesh_new_copy(mesh), "mesh_new_copy");
}
inline meshgems_mesh_t* mesh_new_in_memory(meshgems_context_t* context) {
  return ostrel_replay::checked_object(meshgems_mesh_new_in_memory(context), "mesh_new_in_memory");
}
inline meshgems_mesh_t* mesh_new_in_memory_copy(meshgems_mesh_t* mesh) {
  return ostrel_replay::checked_object(meshgems_mesh_new_in_memory_copy(mesh),
                                       "mesh_new_in_memory_copy");
}
inline meshgems_mesh_t* mesh_new_read_mesh(meshgems_context_t* context, const char* path) {
  return ostrel_replay::checked_object(meshgems_mesh_new_read_mesh(context, path),
                                       "mesh_new_read_mesh");
}
inline int surfopt_compute(meshgems_surfopt_session_t* session) {
  return ostrel_replay::checked_status(meshgems_surfopt_compute(session), "surfopt_compute");
}
inline int surfopt_get_mesh(meshgems_surfopt_session_t* session, meshgems_mesh_t** mesh) {
  return ostrel_replay::checked_status(meshgems_surfopt_get_mesh(session, mesh),
                                       "surfopt_get_mesh");
}
inline int surfopt_regain_mesh(meshgems_surfopt_session_t* session, meshgems_mesh_t* mesh) {
  return ostrel_replay::checked_status(meshgems_surfopt_regain_mesh(session, mesh),
                                       "surfopt_regain_mesh");
}
inline meshgems_surfopt_session_t* surfopt_session_new(meshgems_context_t* context) {
  return ostrel_replay::checked_object(meshgems_surfopt_session_new(context),
                                       "surfopt_session_new");
}
inline int surfopt_set_param(meshgems_surfopt_session_t* session, const char* name,
                             const char* value) {
  return ostrel_replay::checked_status(meshgems_surfopt_set_param(session, name, value),
                                       "surfopt_set_param");
}
inline int surfopt_set_surface_mesh(meshgems_surfopt_session_t* session, meshgems_mesh_t* mesh) {
  return ostrel_replay::checked_status(meshgems_surfopt_set_surface_mesh(session, mesh),
                                       "surfopt_set_surface_mesh");
}
inline int tetra_compute_mesh(meshgems_tetra_session_t* session) {
  return ostrel_replay::checked_status(meshgems_tetra_compute_mesh(session), "tetra_compute_mesh");
}
inline int tetra_get_mesh(meshgems_tetra_session_t* session, meshgems_mesh_t** mesh) {
  return ostrel_replay::checked_status(meshgems_tetra_get_mesh(session, mesh), "tetra_get_mesh");
}
inline int tetra_hpc_get_mesh(meshgems_tetra_hpc_session_t* session, meshgems_mesh_t** mesh) {
  return ostrel_replay::checked_status(meshgems_tetra_hpc_get_mesh(session, mesh),
                                       "tetra_hpc_get_mesh");
}
inline int tetra_hpc_mesh(meshgems_tetra_hpc_session_t* session) {
  return ostrel_replay::checked_status(meshgems_tetra_hpc_mesh(session), "tetra_hpc_mesh");
}
inline int tetra_hpc_regain_mesh(meshgems_tetra_hpc_session_t* session, meshgems_mesh_t* mesh) {
  return ostrel_replay::checked_status(meshgems_tetra_hpc_regain_mesh(session, mesh),
                                       "tetra_hpc_regain_mesh");
}
inline meshgems_tetra_hpc_session_t* tetra_hpc_session_new(meshgems_context_t* context) {
  return ostrel_replay::checked_object(meshgems_tetra_hpc_session_new(context),
                                       "tetra_hpc_session_new");
}
inline int tetra_hpc_set_input_mesh(meshgems_tetra_hpc_session_t* session, meshgems_mesh_t* mesh) {
  return ostrel_replay::checked_status(meshgems_tetra_hpc_set_input_mesh(session, mesh),
                                       "tetra_hpc_set_input_mesh");
}
inline int tetra_hpc_set_param(meshgems_tetra_hpc_session_t* session, const char* name,
                               const char* value) {
  return ostrel_replay::checked_status(meshgems_tetra_hpc_set_param(session, name, value),
                                       "tetra_hpc_set_param");
}
inline int tetra_regain_mesh(meshgems_tetra_session_t* session, meshgems_mesh_t* mesh) {
  return ostrel_replay::checked_status(meshgems_tetra_regain_mesh(session, mesh),
                                       "tetra_regain_mesh");
}
inline meshgems_tetra_session_t* tetra_session_new(meshgems_context_t* context) {
  return ostrel_replay::checked_object(meshgems_tetra_session_new(context), "tetra_session_new");
}
inline int tetra_set_param(meshgems_tetra_session_t* session, const char* name, const char* value) {
  return ostrel_replay::checked_status(meshgems_tetra_set_param(session, name, value),
                                       "tetra_set_param");
}
inline int tetra_set_surface_mesh(meshgems_tetra_session_t* session, meshgems_mesh_t* mesh) {
  return ostrel_replay::checked_status(meshgems_tetra_set_surface_mesh(session, mesh),
                                       "tetra_set_surface_mesh");
}
inline int mesh_get_vertex_count(meshgems_mesh_t* mesh, int* count) {
  return ostrel_replay::checked_status(meshgems_mesh_get_vertex_count(mesh, count),
                                       "mesh_get_vertex_count");
}
inline int mesh_get_edge_count(meshgems_mesh_t* mesh, int* count) {
  return ostrel_replay::checked_status(meshgems_mesh_get_edge_count(mesh, count),
                                       "mesh_get_edge_count");
}
inline int mesh_get_triangle_count(meshgems_mesh_t* mesh, int* count) {
  return ostrel_replay::checked_status(meshgems_mesh_get_triangle_count(mesh, count),
                                       "mesh_get_triangle_count");
}
inline int mesh_get_quadrangle_count(meshgems_mesh_t* mesh, int* count) {
  return ostrel_replay::checked_status(meshgems_mesh_get_quadrangle_count(mesh, count),
                                       "mesh_get_quadrangle_count");
}
inline int mesh_get_tetrahedron_count(meshgems_mesh_t* mesh, int* count) {
  return ostrel_replay::checked_status(meshgems_mesh_get_tetrahedron_count(mesh, count),
                                       "mesh_get_tetrahedron_count");
}
inline int mesh_get_hexahedron_count(meshgems_mesh_t* mesh, int* count) {
  return ostrel_replay::checked_status(meshgems_mesh_get_hexahedron_count(mesh, count),
                                       "mesh_get_hexahedron_count");
}
inline int mesh_get_pyramid_count(meshgems_mesh_t* mesh, int* count) {
  return ostrel_replay::checked_status(meshgems_mesh_get_pyramid_count(mesh, count),
                                       "mesh_get_pyramid_count");
}
inline int mesh_get_prism_count(meshgems_mesh_t* mesh, int* count) {
  return ostrel_replay::checked_status(meshgems_mesh_get_prism_count(mesh, count),
                                       "mesh_get_prism_count");
}
inline int mesh_get_subdomain_count(meshgems_mesh_t* mesh, int* count) {
  return ostrel_replay::checked_status(meshgems_mesh_get_subdomain_count(mesh, count),
                                       "mesh_get_subdomain_count");
}
inline int mesh_set_vertex_count(meshgems_mesh_t* mesh, int count) {
  return ostrel_replay::checked_status(meshgems_mesh_set_vertex_count(mesh, count),
                                       "mesh_set_vertex_count");
}
inline int mesh_set_edge_count(meshgems_mesh_t* mesh, int count) {
  return ostrel_replay::checked_status(meshgems_mesh_set_edge_count(mesh, count),
                                       "mesh_set_edge_count");
}
inline int mesh_set_triangle_count(meshgems_mesh_t* mesh, int count) {
  return ostrel_replay::checked_status(meshgems_mesh_set_triangle_count(mesh, count),
                                       "mesh_set_triangle_count");
}
inline int mesh_set_edge_tag(meshgems_mesh_t* mesh, int i, const int* tag) {
  return ostrel_replay::checked_status(meshgems_mesh_set_edge_tag(mesh, i, tag),
                                       "mesh_set_edge_tag");
}
inline int mesh_set_triangle_tag(meshgems_mesh_t* mesh, int i, const int* tag) {
  return ostrel_replay::checked_status(meshgems_mesh_set_triangle_tag(mesh, i, tag),
                                       "mesh_set_triangle_tag");
}
inline int mesh_set_vertex_coordinates(meshgems_mesh_t* mesh, int i, const double* xyz) {
  return ostrel_replay::checked_status(meshgems_mesh_set_vertex_coordinates(mesh, i, xyz),
                                       "mesh_set_vertex_coordinates");
}
inline int mesh_set_edge_vertices(meshgems_mesh_t* mesh, int i, const int* v) {
  return ostrel_replay::checked_status(meshgems_mesh_set_edge_vertices(mesh, i, v),
                                       "mesh_set_edge_vertices");
}
inline int mesh_set_triangle_vertices(meshgems_mesh_t* mesh, int i, const int* v) {
  return ostrel_replay::checked_status(meshgems_mesh_set_triangle_vertices(mesh, i, v),
                                       "mesh_set_triangle_vertices");
}
inline int mesh_write_mesh(meshgems_mesh_t* mesh, const char* path) {
  return ostrel_replay::checked_status(meshgems_mesh_write_mesh(mesh, path), "mesh_write_mesh");
}
inline int mesh_write_bdf(meshgems_mesh_t* mesh, const char* path) {
  return ostrel_replay::checked_status(meshgems_mesh_write_bdf(mesh, path), "mesh_write_bdf");
}
inline int mesh_write_msh2(meshgems_mesh_t* mesh, const char* path) {
  return ostrel_replay::checked_status(meshgems_mesh_write_msh2(mesh, path), "mesh_write_msh2");
}

#endif
