// What the two surface meshers' sessions share: the private copy of the
// input, the parameters, the result and the meshes lent out, and the C entry
// points that only differ by the mesher's name and its run.
#ifndef MGS_SURFACE_SURFACE_SESSION_H
#define MGS_SURFACE_SURFACE_SESSION_H

#include <memory>
#include <string>

#include "core/engine.h"
#include "core/mesh_store.h"
#include "surface/surface_data.h"
#include "surface/working_surface.h"

namespace mgs {
namespace surface {

struct session_core {
  session_core(const param_spec* specs, std::size_t count) : params(specs, count) {}
  std::unique_ptr<surface_data> input;  // private copy; null until a mesh is given
  param_table params;
  lent_meshes lent;
  // The latest result, made on the session's context. Owned by the session
  // until it is lent; once lent it is in `lent` and goes back by regain.
  meshgems_mesh_t_* result = nullptr;
  bool result_lent = false;
};

// One mesher's names and run. Run returns the result surface, or throws
// run_interrupted, input_problem, or param_problem.
struct param_problem : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Entry points for a session type S with members `base` (session_head) and
// `core` (session_core). M provides: id, names of the C functions, kind
// ("an adapt session"), specs, and run(const surface_data&, const
// param_table&, run_monitor&, std::string& report).
template <class S, class M>
struct session_entry {
  static void destroy(void* object) noexcept {
    auto* s = static_cast<S*>(object);
    s->core.lent.clear();
    if (s->core.result != nullptr && !s->core.result_lent) delete_mesh(s->core.result);
    s->base.header.kind = object_kind::none;
    count_destroyed(object_kind::session);
    delete s;
  }

  static bool is_session(const void* p) noexcept {
    return has_kind(p, object_kind::session, static_cast<std::uint32_t>(M::id));
  }

  static int not_a_session(const void* p, const char* function) noexcept {
    return fail(context_of(p), code::bad_handle, function,
                std::string("the handle is not ") + M::kind);
  }

  static S* session_new(meshgems_context_t_* context) noexcept {
    if (enter(M::session_new_name)) return nullptr;
    if (!has_kind(context, object_kind::context)) {
      (void)fail(context_of(context), code::bad_handle, M::session_new_name,
                 "the handle is not a context");
      return nullptr;
    }
    return guarded_create<S>(context, M::session_new_name, [&] {
      auto s = std::make_unique<S>();
      s->base.header.kind = object_kind::session;
      s->base.header.detail = static_cast<std::uint32_t>(M::id);
      s->base.context = context;
      adopt(context, s.get(), owner_rank::session, &destroy);
      count_created(object_kind::session);
      return s.release();
    });
  }

  static void session_delete(S* s) noexcept {
    count_call(M::session_delete_name);
    if (!is_session(s)) return;
    disown(s->base.context, s);
    destroy(s);
  }

  static int set_surface_mesh(S* s, meshgems_mesh_t_* mesh) noexcept {
    constexpr const char* fn = M::set_surface_mesh_name;
    if (enter(fn)) return injected_failure(context_of(s), fn);
    if (!is_session(s)) return not_a_session(s, fn);
    meshgems_context_t_* context = s->base.context;
    if (!has_kind(mesh, object_kind::mesh)) {
      return fail(context, code::bad_handle, fn, "the handle given as the surface is not a mesh");
    }
    return guarded(context, fn, [&] {
      // The mesh may belong to another context and may be deleted as soon
      // as this returns: everything is copied now.
      s->core.input = std::make_unique<surface_data>(copy_surface(*mesh));
      return 0;
    });
  }

  static int set_param(S* s, const char* name, const char* value) noexcept {
    constexpr const char* fn = M::set_param_name;
    if (enter(fn)) return injected_failure(context_of(s), fn);
    if (!is_session(s)) return not_a_session(s, fn);
    meshgems_context_t_* context = s->base.context;
    if (name == nullptr || value == nullptr) {
      return fail(context, code::bad_argument, fn, "the parameter name and value must not be null");
    }
    return guarded(context, fn, [&] { return s->core.params.set(context, fn, name, value); });
  }

  static int compute(S* s) noexcept {
    constexpr const char* fn = M::compute_name;
    if (enter(fn)) return injected_failure(context_of(s), fn);
    if (!is_session(s)) return not_a_session(s, fn);
    meshgems_context_t_* context = s->base.context;
    return guarded(context, fn, [&] {
      session_core& core = s->core;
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
      // A result never lent is replaced; a lent one stays valid until it
      // is given back.
      if (core.result != nullptr && !core.result_lent) delete_mesh(core.result);
      core.result = mesh;
      core.result_lent = false;
      if (!report.empty())
        (void)send_message(context, code::info, fn, std::string(fn) + ": " + report);
      return 0;
    });
  }

  static int get_mesh(S* s, meshgems_mesh_t_** mesh) noexcept {
    constexpr const char* fn = M::get_mesh_name;
    if (enter(fn)) return injected_failure(context_of(s), fn);
    if (!is_session(s)) return not_a_session(s, fn);
    meshgems_context_t_* context = s->base.context;
    if (mesh == nullptr) return fail(context, code::bad_argument, fn, "the output pointer is null");
    return guarded(context, fn, [&] {
      session_core& core = s->core;
      if (core.result == nullptr) {
        return fail(context, code::no_result, fn,
                    std::string("there is no result to lend: ") + M::compute_name +
                        " has not succeeded since the last result was given back");
      }
      if (!core.result_lent) {
        core.lent.lend(core.result);
        core.result_lent = true;
      }
      *mesh = core.result;
      return 0;
    });
  }

  static int regain_mesh(S* s, meshgems_mesh_t_* mesh) noexcept {
    constexpr const char* fn = M::regain_mesh_name;
    if (enter(fn)) return injected_failure(context_of(s), fn);
    if (!is_session(s)) return not_a_session(s, fn);
    meshgems_context_t_* context = s->base.context;
    return guarded(context, fn, [&] {
      session_core& core = s->core;
      const int status = core.lent.regain(context, fn, mesh);
      if (status >= 0 && mesh != nullptr && mesh == core.result) {
        core.result = nullptr;
        core.result_lent = false;
      }
      return status;
    });
  }
};

}  // namespace surface
}  // namespace mgs

#endif
