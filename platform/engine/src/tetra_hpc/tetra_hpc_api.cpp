// The parallel tetrahedral mesher's C functions: handle checks, call
// accounting and the guard that keeps every exception inside the engine.
#include "tetra_hpc/tetra_hpc_session.h"

#include "core/session_support.h"

#include <meshgems/tetra_hpc.h>

#include <cstdint>
#include <memory>
#include <utility>

namespace {

using session_t = meshgems_tetra_hpc_session_t_;

// Frees a session, its result and the meshes it lent that were not given
// back; its context has forgotten it already, or is deleting it.
void destroy_session(void* object) noexcept {
  auto* s = static_cast<session_t*>(object);
  s->lent.clear();
  if (s->result != nullptr && !s->result_lent) mgs::delete_mesh(s->result);
  // The header is a member of the session, so its kind is cleared and the destruction counted
  // while the object still exists; the delete has to stay last.
  s->base.header.kind = mgs::object_kind::none;
  mgs::count_destroyed(mgs::object_kind::session);
  delete s;
}

// Creation and deletion are both given this one record, so a session is freed by destroy_session
// whichever way it ends. Passing different records to the two would let them disagree on kind,
// rank or the freeing function.
constexpr mgs::ownership session_ownership{mgs::object_kind::session, mgs::owner_rank::session,
                                           &destroy_session};

// Binds what stays the same for this mesher, its id and the wrong-handle sentence, so that callers
// supply just their name and a body. The body receives the session's context for its messages and
// returns the C status. Functions taking an existing session go through here, except the delete
// function.
template <class Body>
int with_session(const char* function, session_t* s, Body&& body) noexcept {
  return mgs::with_session(s, function, mgs::mesher_id::tetra_hpc,
                           "the handle is not a tetra_hpc session", std::forward<Body>(body));
}

}  // namespace

// The parameter table needs the row pointer and the row count together, but parameter_specs
// returns one and writes the other through a pointer. The lambda makes that call first and then
// builds the table; with the present specs the count is 12.
meshgems_tetra_hpc_session_t_::meshgems_tetra_hpc_session_t_(meshgems_context_t_* context)
    : base(mgs::new_session_head(context, mgs::mesher_id::tetra_hpc)), params([] {
        std::size_t count = 0;
        const mgs::param_spec* specs = mgs::tetra_hpc::parameter_specs(&count);
        return mgs::param_table(specs, count);
      }()) {}

extern "C" {

meshgems_tetra_hpc_session_t* meshgems_tetra_hpc_session_new(meshgems_context_t* context) {
  // The factory captures the context by reference and runs within this call. The session stays in
  // a unique_ptr when it is returned, so it has an owner until the helper takes it over.
  return mgs::create_on_context<session_t>(context, "meshgems_tetra_hpc_session_new",
                                           session_ownership,
                                           [&] { return std::make_unique<session_t>(context); });
}

void meshgems_tetra_hpc_session_delete(meshgems_tetra_hpc_session_t* session) {
  mgs::delete_owned(session, "meshgems_tetra_hpc_session_delete", session_ownership,
                    static_cast<std::uint32_t>(mgs::mesher_id::tetra_hpc));
}

int meshgems_tetra_hpc_set_input_mesh(meshgems_tetra_hpc_session_t* session,
                                      meshgems_mesh_t* mesh) {
  static const char* const function = "meshgems_tetra_hpc_set_input_mesh";
  return with_session(function, session, [&](meshgems_context_t_* context) {
    // Tested before the session is touched, so a refused handle leaves an earlier input in place
    // and ready to mesh.
    if (!mgs::has_kind(mesh, mgs::object_kind::mesh))
      return mgs::fail(context, mgs::code::bad_handle, function,
                       "the handle given as the input is not a mesh");
    // The mesh may belong to another context and go away as soon as this
    // returns: it is copied now.
    mgs::copy_mesh_content(session->input, *mesh);
    // Set after the copy: if copying a first input throws, the flag stays false and a later run
    // answers that there is no surface mesh.
    session->has_input = true;
    return 0;
  });
}

int meshgems_tetra_hpc_set_param(meshgems_tetra_hpc_session_t* session, const char* name,
                                 const char* value) {
  static const char* const function = "meshgems_tetra_hpc_set_param";
  return with_session(function, session, [&](meshgems_context_t_* context) {
    // Limits that involve two parameters are settled when the run reads the table, not here. For
    // example, min_size 2 with max_size 1 is meshed with min_size lowered to 1.
    return mgs::set_param(context, function, session->params, name, value);
  });
}

int meshgems_tetra_hpc_mesh(meshgems_tetra_hpc_session_t* session) {
  static const char* const function = "meshgems_tetra_hpc_mesh";
  return with_session(function, session, [&](meshgems_context_t_* context) {
    // The monitor carries the context and this function's name into the run, which reads them back
    // for its messages, and it must outlive the call below. A missing input or a faulty surface is
    // found in there and comes back as bad_input.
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
