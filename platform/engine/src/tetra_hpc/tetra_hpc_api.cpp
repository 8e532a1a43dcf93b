// The parallel tetrahedral mesher's C functions: handle checks, call
// accounting and the guard that keeps every exception inside the engine.
#include "tetra_hpc/tetra_hpc_session.h"

#include <meshgems/tetra_hpc.h>

#include <cstdint>
#include <memory>

namespace {

using session_t = meshgems_tetra_hpc_session_t_;

bool is_session(const session_t* s) {
  return mgs::has_kind(s, mgs::object_kind::session,
                       static_cast<std::uint32_t>(mgs::mesher_id::tetra_hpc));
}

// Frees a session, its result and the meshes it lent that were not given
// back; its context has forgotten it already, or is deleting it.
void destroy_session(void* object) noexcept {
  auto* s = static_cast<session_t*>(object);
  s->lent.clear();
  if (s->result != nullptr && !s->result_lent) mgs::delete_mesh(s->result);
  s->base.header.kind = mgs::object_kind::none;
  mgs::count_destroyed(mgs::object_kind::session);
  delete s;
}

template <class Body>
int with_session(const char* function, session_t* s, Body&& body) noexcept {
  if (mgs::enter(function)) return mgs::injected_failure(mgs::context_of(s), function);
  if (!is_session(s)) {
    return mgs::fail(mgs::context_of(s), mgs::code::bad_handle, function,
                     "the handle is not a tetra_hpc session");
  }
  meshgems_context_t_* context = s->base.context;
  return mgs::guarded(context, function, [&] { return body(context); });
}

}  // namespace

meshgems_tetra_hpc_session_t_::meshgems_tetra_hpc_session_t_(meshgems_context_t_* context)
    : params([] {
        std::size_t count = 0;
        const mgs::param_spec* specs = mgs::tetra_hpc::parameter_specs(&count);
        return mgs::param_table(specs, count);
      }()) {
  base.header.kind = mgs::object_kind::session;
  base.header.detail = static_cast<std::uint32_t>(mgs::mesher_id::tetra_hpc);
  base.context = context;
}

extern "C" {

meshgems_tetra_hpc_session_t* meshgems_tetra_hpc_session_new(meshgems_context_t* context) {
  static const char* const function = "meshgems_tetra_hpc_session_new";
  if (mgs::enter(function)) {
    (void)mgs::injected_failure(mgs::context_of(context), function);
    return nullptr;
  }
  if (!mgs::has_kind(context, mgs::object_kind::context)) {
    (void)mgs::fail(mgs::context_of(context), mgs::code::bad_handle, function,
                    "the handle is not a context");
    return nullptr;
  }
  return mgs::guarded_create<session_t>(context, function, [&] {
    auto s = std::make_unique<session_t>(context);
    mgs::adopt(context, s.get(), mgs::owner_rank::session, &destroy_session);
    mgs::count_created(mgs::object_kind::session);
    return s.release();
  });
}

void meshgems_tetra_hpc_session_delete(meshgems_tetra_hpc_session_t* session) {
  mgs::count_call("meshgems_tetra_hpc_session_delete");
  if (!is_session(session)) return;
  mgs::disown(session->base.context, session);
  destroy_session(session);
}

int meshgems_tetra_hpc_set_input_mesh(meshgems_tetra_hpc_session_t* session,
                                      meshgems_mesh_t* mesh) {
  static const char* const function = "meshgems_tetra_hpc_set_input_mesh";
  return with_session(function, session, [&](meshgems_context_t_* context) {
    if (!mgs::has_kind(mesh, mgs::object_kind::mesh))
      return mgs::fail(context, mgs::code::bad_handle, function,
                       "the handle given as the input is not a mesh");
    // The mesh may belong to another context and go away as soon as this
    // returns: it is copied now.
    mgs::copy_mesh_content(session->input, *mesh);
    session->has_input = true;
    return 0;
  });
}

int meshgems_tetra_hpc_set_param(meshgems_tetra_hpc_session_t* session, const char* name,
                                 const char* value) {
  static const char* const function = "meshgems_tetra_hpc_set_param";
  return with_session(function, session, [&](meshgems_context_t_* context) {
    if (name == nullptr || value == nullptr)
      return mgs::fail(context, mgs::code::bad_argument, function,
                       "the parameter name and value must not be null");
    return session->params.set(context, function, name, value);
  });
}

int meshgems_tetra_hpc_mesh(meshgems_tetra_hpc_session_t* session) {
  static const char* const function = "meshgems_tetra_hpc_mesh";
  return with_session(function, session, [&](meshgems_context_t_* context) {
    mgs::run_monitor monitor(context, function);
    return mgs::tetra_hpc::mesh(*session, monitor);
  });
}

int meshgems_tetra_hpc_get_mesh(meshgems_tetra_hpc_session_t* session, meshgems_mesh_t** mesh) {
  static const char* const function = "meshgems_tetra_hpc_get_mesh";
  return with_session(function, session, [&](meshgems_context_t_* context) {
    if (mesh == nullptr)
      return mgs::fail(context, mgs::code::bad_argument, function, "the output pointer is null");
    if (session->result == nullptr)
      return mgs::fail(
          context, mgs::code::no_result, function,
          "there is no result to lend: meshgems_tetra_hpc_mesh has not succeeded since "
          "the last result was given back");
    if (!session->result_lent) {
      session->lent.lend(session->result);
      session->result_lent = true;
    }
    *mesh = session->result;
    return 0;
  });
}

int meshgems_tetra_hpc_regain_mesh(meshgems_tetra_hpc_session_t* session, meshgems_mesh_t* mesh) {
  static const char* const function = "meshgems_tetra_hpc_regain_mesh";
  return with_session(function, session, [&](meshgems_context_t_* context) {
    const int status = session->lent.regain(context, function, mesh);
    if (status >= 0 && mesh != nullptr && mesh == session->result) {
      session->result = nullptr;
      session->result_lent = false;
    }
    return status;
  });
}

}  // extern "C"
