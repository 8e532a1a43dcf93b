// What the two surface meshers' sessions share: the private copy of the
// input and the parameters, and the C entry points that only differ by the
// mesher's name and its run.
#ifndef MGS_SURFACE_SURFACE_SESSION_H
#define MGS_SURFACE_SURFACE_SESSION_H

#include <memory>
#include <string>

#include "core/engine.h"
#include "core/mesh_store.h"
#include "core/session_frame.h"
#include "surface/surface_data.h"
#include "surface/working_surface.h"

namespace mgs {
namespace surface {

struct session_core {
  session_core(const param_spec* specs, std::size_t count) : params(specs, count) {}
  std::unique_ptr<surface_data> input;  // private copy; null until a mesh is given
  param_table params;
};

// One mesher's names and run. Run returns the result surface, or throws
// run_interrupted, input_problem, or param_problem.
struct param_problem : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Entry points for a session type S with members `base` (session_head),
// `core` (session_core) and `result` (lent_result). M provides: kind (its
// session_kind), names of the C functions, no_result (what get_mesh says
// without a result), specs, and run(const
// surface_data&, const param_table&, run_monitor&, std::string& report).
template <class S, class M>
struct session_entry {
  static S* session_new(meshgems_context_t_* context) noexcept {
    return new_session<S>(context, M::session_new_name, M::kind,
                          [] { return std::make_unique<S>(); });
  }

  static void session_delete(S* s) noexcept {
    delete_session<S>(s, M::session_delete_name, M::kind);
  }

  static int set_surface_mesh(S* s, meshgems_mesh_t_* mesh) noexcept {
    constexpr const char* fn = M::set_surface_mesh_name;
    return session_call<S>(s, fn, M::kind, [&](S& session, meshgems_context_t_* context) {
      if (!has_kind(mesh, object_kind::mesh)) {
        return fail(context, code::bad_handle, fn, "the handle given as the surface is not a mesh");
      }
      // The mesh may belong to another context and may be deleted as soon
      // as this returns: everything is copied now.
      session.core.input = std::make_unique<surface_data>(copy_surface(*mesh));
      return 0;
    });
  }

  static int set_param(S* s, const char* name, const char* value) noexcept {
    constexpr const char* fn = M::set_param_name;
    return session_call<S>(s, fn, M::kind, [&](S& session, meshgems_context_t_* context) {
      return session.core.params.set(context, fn, name, value);
    });
  }

  static int compute(S* s) noexcept {
    constexpr const char* fn = M::compute_name;
    return session_call<S>(s, fn, M::kind, [&](S& session, meshgems_context_t_* context) {
      session_core& core = session.core;
      if (!core.input) {
        return fail(
            context, code::bad_input, fn,
            std::string("no surface mesh was given (call ") + M::set_surface_mesh_name + " first)");
      }
      run_monitor monitor(context, fn);
      std::string report;
      surface_data out;
      try {
        const std::string problem = find_input_problem(*core.input, &monitor);
        if (!problem.empty()) return fail(context, code::bad_input, fn, problem);
        if (core.input->quadrangle_count > 0) {
          (void)send_message(context, code::warning, fn,
                             std::string(fn) + ": " + std::to_string(core.input->quadrangle_count) +
                                 " quadrangles are ignored: only triangles are remeshed");
        }
        out = M::run(*core.input, core.params, monitor, report);
      } catch (const run_interrupted&) {
        return monitor.interrupted();
      } catch (const input_problem& e) {
        return fail(context, code::bad_input, fn, e.what());
      } catch (const param_problem& e) {
        return fail(context, code::bad_parameter, fn, e.what());
      }
      meshgems_mesh_t_* mesh = new_mesh(context);
      try {
        fill_mesh(*mesh, out);
      } catch (...) {
        delete_mesh(mesh);
        throw;
      }
      session.result.replace(mesh);
      if (!report.empty())
        (void)send_message(context, code::info, fn, std::string(fn) + ": " + report);
      return 0;
    });
  }

  static int get_mesh(S* s, meshgems_mesh_t_** mesh) noexcept {
    return session_get_mesh<S>(s, M::get_mesh_name, M::kind, mesh, M::no_result);
  }

  static int regain_mesh(S* s, meshgems_mesh_t_* mesh) noexcept {
    return session_regain_mesh<S>(s, M::regain_mesh_name, M::kind, mesh);
  }
};

}  // namespace surface
}  // namespace mgs

// The session struct and the seven C functions of a surface mesher `name`
// (adapt, surfopt) whose run is `mesher` and whose compute function is
// meshgems_<name>_<compute>: each C function is the frame's step of the same
// name, so the meshers differ only by their run and their parameter table.
#define MGS_SURFACE_MESHER_C_FUNCTIONS(name, compute, mesher, params, param_count)         \
  struct meshgems_##name##_session_t_ {                                                    \
    mgs::session_head base;                                                                \
    mgs::surface::session_core core{params, param_count};                                  \
    mgs::lent_result result;                                                               \
  };                                                                                       \
  namespace {                                                                              \
  using name##_entry = mgs::surface::session_entry<meshgems_##name##_session_t_, mesher>;  \
  }                                                                                        \
  extern "C" meshgems_##name##_session_t* meshgems_##name##_session_new(                   \
      meshgems_context_t* context) {                                                       \
    return name##_entry::session_new(context);                                             \
  }                                                                                        \
  extern "C" void meshgems_##name##_session_delete(meshgems_##name##_session_t* session) { \
    name##_entry::session_delete(session);                                                 \
  }                                                                                        \
  extern "C" int meshgems_##name##_set_surface_mesh(meshgems_##name##_session_t* session,  \
                                                    meshgems_mesh_t* mesh) {               \
    return name##_entry::set_surface_mesh(session, mesh);                                  \
  }                                                                                        \
  extern "C" int meshgems_##name##_set_param(meshgems_##name##_session_t* session,         \
                                             const char* param, const char* value) {       \
    return name##_entry::set_param(session, param, value);                                 \
  }                                                                                        \
  extern "C" int meshgems_##name##_##compute(meshgems_##name##_session_t* session) {       \
    return name##_entry::compute(session);                                                 \
  }                                                                                        \
  extern "C" int meshgems_##name##_get_mesh(meshgems_##name##_session_t* session,          \
                                            meshgems_mesh_t** mesh) {                      \
    return name##_entry::get_mesh(session, mesh);                                          \
  }                                                                                        \
  extern "C" int meshgems_##name##_regain_mesh(meshgems_##name##_session_t* session,       \
                                               meshgems_mesh_t* mesh) {                    \
    return name##_entry::regain_mesh(session, mesh);                                       \
  }

#endif
