// The tetrahedral mesher's C functions, on the engine's session frame.
#include "tetra/tetra_session.h"

#include "core/session_frame.h"

#include <meshgems/tetra.h>

#include <memory>
#include <string>

namespace {

using session_t = meshgems_tetra_session_t_;

// The same descriptor goes to creation, deletion and the calls in between, so a handle is judged
// and refused in the same terms wherever it is passed.
constexpr mgs::session_kind kind{mgs::mesher_id::tetra, "the handle is not a tetra session",
                                 "the handle is not a tetra session", mgs::not_a_context,
                                 "the output pointer is null"};

// The body gets only the context; callers reach the session through their own captured pointer, so
// they must dereference it inside the body, never before this call. Being noexcept, an exception
// that gets past session_call would end the process instead of crossing the C boundary.
template <class Body>
int with_session(const char* function, session_t* s, Body&& body) noexcept {
  return mgs::session_call<session_t>(
      s, function, kind, [&](session_t&, meshgems_context_t_* context) { return body(context); });
}

// Gives each step a fresh monitor carrying the public function's name, which the step then uses as
// the sender of its messages and errors. The step's status is returned unchanged.
template <class Step>
int run_step(const char* function, session_t* s, Step&& step) noexcept {
  return with_session(function, s, [&](meshgems_context_t_* context) {
    mgs::run_monitor monitor(context, function);
    return step(*s, monitor);
  });
}

bool is_mesh(const meshgems_mesh_t* m) { return mgs::has_kind(m, mgs::object_kind::mesh); }

}  // namespace

// The lambda is called on the spot because parameter_specs returns the table and its length
// separately, and param_table needs both within the initialiser list.
meshgems_tetra_session_t_::meshgems_tetra_session_t_(meshgems_context_t_* context)
    : base(mgs::new_session_head(context, mgs::mesher_id::tetra)), params([] {
        std::size_t count = 0;
        const mgs::param_spec* specs = mgs::tetra::parameter_specs(&count);
        return mgs::param_table(specs, count);
      }()) {}

extern "C" {

meshgems_tetra_session_t* meshgems_tetra_session_new(meshgems_context_t* context) {
  return mgs::new_session<session_t>(context, "meshgems_tetra_session_new", kind,
                                     [&] { return std::make_unique<session_t>(context); });
}

void meshgems_tetra_session_delete(meshgems_tetra_session_t* session) {
  mgs::delete_session<session_t>(session, "meshgems_tetra_session_delete", kind);
}

int meshgems_tetra_set_surface_mesh(meshgems_tetra_session_t* session, meshgems_mesh_t* mesh) {
  static const char* const function = "meshgems_tetra_set_surface_mesh";
  return with_session(function, session, [&](meshgems_context_t_* context) {
    // Tested before anything is changed, so a refused handle leaves the earlier surface and volume
    // mesh in place.
    if (!is_mesh(mesh))
      return mgs::fail(context, mgs::code::bad_handle, function, "the mesh is not a valid mesh");
    // The triangles are not checked here: a meshing step runs find_fault on this copy and only
    // then makes it the reference, so a faulty surface is reported by the step.
    mgs::copy_mesh_content(session->surface, *mesh);
    session->has_surface = true;
    // A new surface starts the session over.
    session->volume = mgs::tetra::volume_mesh{};
    return 0;
  });
}

// Steps read the settings when they start, so a new value acts on the next step and leaves the
// mesh already held as it is.
int meshgems_tetra_set_param(meshgems_tetra_session_t* session, const char* name,
                             const char* value) {
  return mgs::session_set_param<session_t>(session, "meshgems_tetra_set_param", kind, name, value);
}

// Goes from surface to refined mesh in one run, without needing an earlier step. The session's
// volume is replaced only once TetGen and the optional verification have succeeded; a failure
// before that keeps the previous mesh.
int meshgems_tetra_compute_mesh(meshgems_tetra_session_t* session) {
  return run_step("meshgems_tetra_compute_mesh", session,
                  [](session_t& s, mgs::run_monitor& m) { return mgs::tetra::compute_mesh(s, m); });
}

int meshgems_tetra_mesh_boundary(meshgems_tetra_session_t* session) {
  return run_step("meshgems_tetra_mesh_boundary", session, [](session_t& s, mgs::run_monitor& m) {
    return mgs::tetra::mesh_boundary(s, m);
  });
}

// Meshes the points alone: no boundary faces are kept and every tetrahedron is tagged 0. The
// insertion and optimisation steps refuse this stage until the boundary has been recovered.
int meshgems_tetra_mesh_before_boundary_integrity(meshgems_tetra_session_t* session) {
  return run_step("meshgems_tetra_mesh_before_boundary_integrity", session,
                  [](session_t& s, mgs::run_monitor& m) {
                    return mgs::tetra::mesh_before_boundary_integrity(s, m);
                  });
}

// Accepted only straight after the Delaunay step. A successful run moves the stage on to boundary,
// so a second call in a row is refused.
int meshgems_tetra_mesh_after_boundary_integrity(meshgems_tetra_session_t* session) {
  return run_step("meshgems_tetra_mesh_after_boundary_integrity", session,
                  [](session_t& s, mgs::run_monitor& m) {
                    return mgs::tetra::mesh_after_boundary_integrity(s, m);
                  });
}

// Needs a mesh that has its boundary. One that came from the surface is remade from the reference,
// so earlier optimisation is not carried over; one handed in by the caller is refined directly.
int meshgems_tetra_insert_volume_vertices(meshgems_tetra_session_t* session) {
  return run_step(
      "meshgems_tetra_insert_volume_vertices", session,
      [](session_t& s, mgs::run_monitor& m) { return mgs::tetra::insert_volume_vertices(s, m); });
}

// Adds the centroid of each tetrahedron with two or more boundary faces, except nearly flat ones:
// with a longest edge of 2, a volume6 below 8e-6 is skipped. With no point to add, it succeeds and
// leaves the mesh unchanged.
int meshgems_tetra_optimise_volume_overconstrained(meshgems_tetra_session_t* session) {
  return run_step("meshgems_tetra_optimise_volume_overconstrained", session,
                  [](session_t& s, mgs::run_monitor& m) {
                    return mgs::tetra::optimise_volume(s, mgs::tetra::optimisation::overconstrained,
                                                       m);
                  });
}

// Raises the optimisation level to at least 4: a setting of 2 becomes 4, while 7 stays 7.
int meshgems_tetra_optimise_volume_sliver(meshgems_tetra_session_t* session) {
  return run_step("meshgems_tetra_optimise_volume_sliver", session,
                  [](session_t& s, mgs::run_monitor& m) {
                    return mgs::tetra::optimise_volume(s, mgs::tetra::optimisation::sliver, m);
                  });
}

// Works on the current tetrahedra even when they came from the surface. A level setting of 0 is
// raised to 1, so the pass still runs.
int meshgems_tetra_optimise_volume_regular(meshgems_tetra_session_t* session) {
  return run_step("meshgems_tetra_optimise_volume_regular", session,
                  [](session_t& s, mgs::run_monitor& m) {
                    return mgs::tetra::optimise_volume(s, mgs::tetra::optimisation::regular, m);
                  });
}

int meshgems_tetra_get_mesh(meshgems_tetra_session_t* session, meshgems_mesh_t** mesh) {
  static const char* const function = "meshgems_tetra_get_mesh";
  return with_session(function, session, [&](meshgems_context_t_* context) {
    if (mesh == nullptr)
      return mgs::fail(context, mgs::code::bad_argument, function, "the output pointer is null");
    // Only the empty stage is refused, so a Delaunay mesh without its boundary can be fetched too.
    // The caller's pointer is written only after this test.
    if (session->volume.reached == mgs::tetra::stage::none)
      return mgs::fail(
          context, mgs::code::no_result, function,
          "no volume mesh yet: run meshgems_tetra_compute_mesh or a meshing step first");
    *mesh = session->result.lend_new(mgs::tetra::make_result(*session));
    return 0;
  });
}

int meshgems_tetra_regain_mesh(meshgems_tetra_session_t* session, meshgems_mesh_t* mesh) {
  return mgs::session_regain_mesh<session_t>(session, "meshgems_tetra_regain_mesh", kind, mesh);
}

// Only the handle is tested here; the function name is passed on so that errors found in the
// content still name this call.
int meshgems_tetra_set_volume_mesh(meshgems_tetra_session_t* session, meshgems_mesh_t* mesh) {
  static const char* const function = "meshgems_tetra_set_volume_mesh";
  return with_session(function, session, [&](meshgems_context_t_* context) {
    if (!is_mesh(mesh))
      return mgs::fail(context, mgs::code::bad_handle, function, "the mesh is not a valid mesh");
    return mgs::tetra::set_volume_mesh(*session, *mesh, function);
  });
}

// Zero is a normal answer, not an error: after the Delaunay step no regions have been numbered and
// the list is empty.
int meshgems_tetra_get_subdomain_count(meshgems_tetra_session_t* session, int* count) {
  static const char* const function = "meshgems_tetra_get_subdomain_count";
  return with_session(function, session, [&](meshgems_context_t_* context) {
    if (count == nullptr)
      return mgs::fail(context, mgs::code::bad_argument, function, "the output pointer is null");
    *count = static_cast<int>(session->volume.subdomains.size());
    return 0;
  });
}

int meshgems_tetra_get_subdomain_seed(meshgems_tetra_session_t* session, int index,
                                      meshgems_real* xyz) {
  static const char* const function = "meshgems_tetra_get_subdomain_seed";
  return with_session(function, session, [&](meshgems_context_t_* context) {
    if (xyz == nullptr)
      return mgs::fail(context, mgs::code::bad_argument, function, "the output pointer is null");
    const auto& subdomains = session->volume.subdomains;
    // Indices are 1-based: with two subdomains, 1 and 2 are accepted and 2 reads element 1, while
    // 0 and 3 are refused. An empty list refuses every index.
    if (index < 1 || index > static_cast<int>(subdomains.size()))
      return mgs::fail(context, mgs::code::bad_index, function,
                       "subdomain index " + std::to_string(index) + " is out of range 1.." +
                           std::to_string(subdomains.size()));
    // The caller must provide room for three values; they are left untouched when the call fails.
    for (int c = 0; c < 3; ++c) xyz[c] = subdomains[index - 1].seed[c];
    return 0;
  });
}

}  // extern "C"
