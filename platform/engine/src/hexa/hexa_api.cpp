// The hexahedral mesher: its session on the engine's frame, its parameters,
// and the run that checks the input, meshes it by the chosen method,
// refuses an inverted or unproved result and lends the rest.
#include "checks/surface_check.h"
#include "core/engine.h"
#include "core/mesh_store.h"
#include "core/session_frame.h"
#include "core/volume_proof.h"
#include "hexa/grid_method.h"
#include "hexa/hex_mesh.h"
#include "hexa/subdivide_method.h"

#include <meshgems/hexa.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

// What one session keeps between API calls: the parameters, the input copy and the result. A run
// needs a surface first; parameters not set keep the table's defaults. compute reads params and
// surface, and touches result only once the new mesh has passed its checks, so a failed run does
// not overwrite an earlier one.
struct meshgems_hexa_session_t_ {
  mgs::session_head base;  // kind session, detail mesher_id::hexa
  mgs::param_table params;
  // Owned: the private copy of the input, on base.context (which outlives
  // the session); null until a surface is given.
  meshgems_mesh_t_* surface = nullptr;
  // Filled by compute, lent by meshgems_hexa_get_mesh and taken back by meshgems_hexa_regain_mesh.
  mgs::lent_result result;

  // Defined further down, because the parameter table it needs comes after this struct.
  meshgems_hexa_session_t_();
  ~meshgems_hexa_session_t_() { mgs::delete_mesh(surface); }
  // A copied session would hold the same surface pointer, and both destructors would delete it.
  meshgems_hexa_session_t_(const meshgems_hexa_session_t_&) = delete;
  meshgems_hexa_session_t_& operator=(const meshgems_hexa_session_t_&) = delete;
};

namespace mgs {
namespace hexa {
namespace {

// Each row holds the name, type, default as text, lower and upper bound, choices and help text.
// compute fetches the values by these names, so a renamed row needs the same change there. Rules
// that tie two parameters together, or leave a gap inside a range, do not fit a row and are
// checked in compute.
constexpr param_spec hexa_params[] = {
    {"mode", param_type::choice, "grid", 0, 0, "grid|subdivide",
     "grid: cubes inside the surface and one layer of hexahedra out to it (good shapes); "
     "subdivide: tetrahedra each split into four hexahedra (always valid, poorer shapes)"},
    {"size", param_type::real, "0", 0, unbounded, nullptr,
     "edge length of the grid's cubes; 0: a 25th of the bounding box diagonal, halved where no "
     "cube fits"},
    {"min_size", param_type::real, "0", 0, unbounded, nullptr,
     "smallest cube edge the grid may use (with gradation: its finest cells), 0 for no limit"},
    {"max_size", param_type::real, "0", 0, unbounded, nullptr,
     "largest cube edge (grid) or tetrahedron edge (subdivide), 0 for no limit"},
    {"gradation", param_type::real, "0", 0, 10, nullptr,
     "0: cubes of one size; above 1: the grid is graded, its cells growing by about this ratio "
     "from min_size (an eighth of the size when 0) near strong curvature, thin parts and narrow "
     "gaps to the size elsewhere; the grid stays rectilinear, so a refinement spans whole "
     "planes of cells"},
    {"feature_angle", param_type::real, "30", 0, 180, nullptr,
     "surface edges whose triangles turn by more than this many degrees are sharp, and the "
     "grid's edges and corners are put on them"},
    {"smoothing_iterations", param_type::integer, "10", 0, 1000, nullptr,
     "rounds of guarded smoothing (a vertex moves only where the worst scaled Jacobian around "
     "it does not drop)"},
    {"verbosity", param_type::integer, "1", 0, 10, nullptr,
     "amount of messages: 0 none, 10 every detail"},
    {"verify_result", param_type::boolean, "yes", 0, 0, nullptr,
     "prove the result (every corner positive, conforming, on the surface, volumes adding up) "
     "before it is lent"},
};
constexpr std::size_t hexa_param_count = sizeof(hexa_params) / sizeof(hexa_params[0]);
// Built during static initialisation, before any session exists. It gets the same array and count
// as each session's params, so the two cannot drift apart.
const parameter_registrar registrar("hexa", hexa_params, hexa_param_count);

// Below this worst scaled Jacobian a result is lent with a warning; the
// subdivision's hexahedra are poor by construction (0.05 is usual), so its
// bar is lower.
constexpr double poor_grid_quality = 0.1;
// A worst value of 0.05 therefore brings a warning in grid mode but none in subdivide mode.
constexpr double poor_subdivision_quality = 0.01;

// Passed to the shared helper behind each entry point, so they all test the handle against the
// same mesher and refuse it in the same words.
constexpr session_kind kind{mesher_id::hexa, "the handle is not a hexa session",
                            "the handle is not a hexa session", not_a_context,
                            "the output pointer is null"};

// The grid method fills one solid: a surface with internal walls (edges of
// three or more triangles) bounds several, which only the subdivision
// keeps apart.
bool has_internal_walls(const meshgems_mesh_t_& s) {
  // Triangles met so far per edge, keyed with the smaller vertex first. Neighbours usually run
  // along a shared edge in opposite directions: 3-7 in one and 7-3 in the other must count as one
  // edge.
  std::map<std::pair<int, int>, int> uses;
  for (int t = 0; t < s.triangles.count; ++t)
    for (int k = 0; k < 3; ++k) {
      int a = s.triangles.vertices[3 * t + k], b = s.triangles.vertices[3 * t + (k + 1) % 3];
      if (a > b) std::swap(a, b);
      // The third triangle on an edge settles it, so the scan stops there.
      if (++uses[{a, b}] > 2) return true;
    }
  return false;
}

// Copies the working mesh into a new engine mesh, which the caller then owns. The parent arrays
// stay behind: they serve the proof, which reads the hex_mesh itself.
meshgems_mesh_t_* make_engine_mesh(meshgems_context_t_* context, const hex_mesh& h) {
  meshgems_mesh_t_* mesh = new_mesh(context);
  try {
    mesh->vertices.resize(h.vertex_count());
    mesh->vertices.xyz = h.xyz;
    mesh->hexahedra.resize(h.hexahedron_count());
    mesh->hexahedra.vertices = h.hexahedra;
    mesh->hexahedra.tag = h.hexahedron_tags;
    mesh->quadrangles.resize(static_cast<int>(h.quadrangles.size() / 4));
    mesh->quadrangles.vertices = h.quadrangles;
    mesh->quadrangles.tag = h.quadrangle_tags;
  } catch (...) {
    // The mesh is a raw pointer until it is returned, so an allocation that throws midway would
    // leak it.
    delete_mesh(mesh);
    throw;
  }
  return mesh;
}

// Hands the result and the input to the volume proof and returns the fault it finds, or an empty
// text when there is none. Both structures only point into h and surface, so nothing is copied and
// neither may change during the check.
std::string prove(const hex_mesh& h, const meshgems_mesh_t_& surface) {
  proof::volume_result r;
  r.xyz = h.xyz.data();
  r.vertex_count = h.vertex_count();
  r.hexahedra = h.hexahedra.data();
  r.hexahedron_tags = h.hexahedron_tags.data();
  r.hexahedron_count = h.hexahedron_count();
  r.quadrangles = h.quadrangles.data();
  r.quadrangle_tags = h.quadrangle_tags.data();
  r.quadrangle_parents = h.quadrangle_parents.data();
  r.quadrangle_count = static_cast<int>(h.quadrangles.size() / 4);
  r.vertex_parents = h.vertex_parents.data();
  proof::input_surface in;
  in.xyz = surface.vertices.xyz.data();
  in.vertex_count = surface.vertices.count;
  in.triangles = surface.triangles.vertices.data();
  in.tags = surface.triangles.tag.data();
  in.triangle_count = surface.triangles.count;
  proof::options opt;
  opt.boundary_approximated = true;
  // Closest points are exact to rounding; a vertex further off was put
  // somewhere else.
  opt.surface_tolerance = 1e-9;
  // The quadrangles are chords of a curved surface and cut its sharp
  // edges where the grid could not reach them: a tenth of the volume is
  // the most that this may cost before the result is not the input's.
  opt.input_volume_tolerance = 0.1;
  return proof::check(r, in, opt);
}

// One run from input to lent result: check the surface, mesh it, refuse inverted hexahedra, prove,
// then store. Each step relies on those before it. Returns 0 on success; otherwise the code from
// fail or from the interrupted monitor, with s.result left as it was.
int compute(meshgems_hexa_session_t_& s, meshgems_context_t_* context, const char* fn) {
  if (s.surface == nullptr)
    return fail(context, code::bad_input, fn,
                "no surface mesh: give one with meshgems_hexa_set_surface_mesh first");
  run_monitor monitor(context, fn);
  hex_mesh out;
  std::string report;
  const bool subdivide = s.params.get_text("mode") == "subdivide";
  try {
    // The check calls back now and then; a requested stop leaves it as an exception and ends in
    // the catch below, like a stop during meshing.
    const std::string fault = surface_check::find_fault(*s.surface, [&] {
      if (!monitor.poll()) throw run_interrupted{};
    });
    if (!fault.empty()) return fail(context, code::bad_input, fn, fault);
    if (!monitor.progress(2)) throw run_interrupted{};
    if (subdivide) {
      // Only max_size reaches this method. The other size, gradation, angle and smoothing settings
      // have no effect here, and the checks on them below are skipped.
      out = subdivide_mesh(context, *s.surface, s.params.get_real("max_size"), monitor, report);
    } else {
      if (has_internal_walls(*s.surface))
        return fail(context, code::bad_input, fn,
                    "the surface has internal walls (edges of three or more triangles): the grid "
                    "method fills one solid; use mode=subdivide");
      grid_settings st;
      st.size = s.params.get_real("size");
      st.min_size = s.params.get_real("min_size");
      st.max_size = s.params.get_real("max_size");
      st.gradation = s.params.get_real("gradation");
      st.feature_angle = s.params.get_real("feature_angle");
      st.smoothing_iterations = static_cast<int>(s.params.get_int("smoothing_iterations"));
      // The table's range of 0 to 10 cannot exclude the stretch between: 0.5 is refused here, and
      // so is exactly 1, which would let cells grow not at all.
      if (st.gradation > 0 && !(st.gradation > 1))
        return fail(context, code::bad_parameter, fn,
                    "gradation (" + number(st.gradation) +
                        ") must be 0 (cubes of one size) or larger than 1");
      // 0 stands for no limit, so the two are compared only when both are set: min_size 2 with
      // max_size 0 passes.
      if (st.min_size > 0 && st.max_size > 0 && st.min_size > st.max_size)
        return fail(context, code::bad_parameter, fn,
                    "min_size (" + number(st.min_size) + ") is larger than max_size (" +
                        number(st.max_size) + ")");
      // Borrows the arrays of the session's own copy, the same surface that is passed beside it as
      // an engine mesh.
      const input_view in{s.surface->vertices.xyz.data(), s.surface->vertices.count,
                          s.surface->triangles.vertices.data(), s.surface->triangles.tag.data(),
                          s.surface->triangles.count};
      out = grid_mesh(*s.surface, in, st, monitor, report);
    }
  } catch (const run_interrupted&) {
    return monitor.interrupted();
  } catch (const method_failure& e) {
    // Other exceptions, such as a failed allocation, are not caught here and go on to the caller.
    return fail(context, code::meshing_failed, fn, e.what());
  }
  const quality_summary q = summarise(out);
  // Applies to both methods and does not depend on verify_result. A value of exactly 0 counts as
  // inverted.
  if (q.inverted > 0)
    return fail(context, code::meshing_failed, fn,
                std::to_string(q.inverted) +
                    (q.inverted == 1 ? " hexahedron is" : " hexahedra are") +
                    " inverted or flat (scaled Jacobian at or below 0; the worst, " +
                    number(q.worst) + ": " + where(out, q.worst_at) + "): give a smaller size" +
                    (!subdivide && s.params.get_real("gradation") > 1 ? " or gradation" : "") +
                    ", or use mode=subdivide");
  // Switching this off skips the proof alone; the test for inverted hexahedra has already run.
  if (s.params.get_bool("verify_result")) {
    const std::string fault = prove(out, *s.surface);
    if (!fault.empty())
      return fail(context, code::meshing_failed, fn, "the result failed its check: " + fault);
  }
  // The engine mesh is complete before replace is called, so an exception while copying leaves the
  // earlier result in place. From here on the run has succeeded: the outcomes of the messages and
  // of the last progress call are dropped on purpose.
  s.result.replace(make_engine_mesh(context, out));
  // Valid but nearly flat somewhere: worth a word, with what may help.
  if (q.worst < (subdivide ? poor_subdivision_quality : poor_grid_quality))
    (void)send_message(context, code::warning, fn,
                       "the worst hexahedron is nearly flat (scaled Jacobian " + number(q.worst) +
                           ", " + where(out, q.worst_at) +
                           "): a smaller size, or a larger feature_angle where the surface has "
                           "many sharp edges, may do better");
  // report is the text that the chosen method left about its own run.
  if (s.params.get_int("verbosity") > 0)
    (void)send_message(context, code::info, fn,
                       std::to_string(out.hexahedron_count()) + " hexahedra, " +
                           std::to_string(out.vertex_count()) + " vertices (" + report +
                           "); scaled Jacobian worst " + number(q.worst) + " (" +
                           where(out, q.worst_at) + "), mean " + number(q.mean));
  (void)monitor.progress(100);
  return 0;
}

}  // namespace
}  // namespace hexa
}  // namespace mgs

meshgems_hexa_session_t_::meshgems_hexa_session_t_()
    : params(mgs::hexa::hexa_params, mgs::hexa::hexa_param_count) {}

extern "C" {

// The lambda lets the shared helper decide when to build the session, once it has what it needs
// from the context.
meshgems_hexa_session_t* meshgems_hexa_session_new(meshgems_context_t* context) {
  return mgs::new_session<meshgems_hexa_session_t_>(
      context, "meshgems_hexa_session_new", mgs::hexa::kind,
      [] { return std::make_unique<meshgems_hexa_session_t_>(); });
}

// The surface copy and the result are members of the session and go with it.
void meshgems_hexa_session_delete(meshgems_hexa_session_t* session) {
  mgs::delete_session<meshgems_hexa_session_t_>(session, "meshgems_hexa_session_delete",
                                                mgs::hexa::kind);
}

// The session works on its own copy, so later changes to the caller's mesh do not reach compute.
// Must come before meshgems_hexa_compute_mesh, which otherwise answers bad_input.
int meshgems_hexa_set_surface_mesh(meshgems_hexa_session_t* session, meshgems_mesh_t* mesh) {
  static const char* const function = "meshgems_hexa_set_surface_mesh";
  return mgs::session_call<meshgems_hexa_session_t_>(
      session, function, mgs::hexa::kind,
      [&](meshgems_hexa_session_t_& s, meshgems_context_t_* context) {
        return mgs::replace_input_copy(context, function, mesh, s.surface);
      });
}

// Values arrive as text. min_size and max_size may be set in either order, since they are compared
// only when a run starts.
int meshgems_hexa_set_param(meshgems_hexa_session_t* session, const char* name, const char* value) {
  return mgs::session_set_param<meshgems_hexa_session_t_>(session, "meshgems_hexa_set_param",
                                                          mgs::hexa::kind, name, value);
}

// May be called again after changing a parameter: a run does not reset the parameters or drop the
// surface.
int meshgems_hexa_compute_mesh(meshgems_hexa_session_t* session) {
  static const char* const function = "meshgems_hexa_compute_mesh";
  return mgs::session_call<meshgems_hexa_session_t_>(
      session, function, mgs::hexa::kind,
      [&](meshgems_hexa_session_t_& s, meshgems_context_t_* context) {
        return mgs::hexa::compute(s, context, function);
      });
}

// The mesh is lent, not given: the caller hands it back with meshgems_hexa_regain_mesh.
int meshgems_hexa_get_mesh(meshgems_hexa_session_t* session, meshgems_mesh_t** mesh) {
  return mgs::session_get_mesh<meshgems_hexa_session_t_>(
      session, "meshgems_hexa_get_mesh", mgs::hexa::kind, mesh,
      "there is no result to lend: meshgems_hexa_compute_mesh has not succeeded since the last "
      "result was given back");
}

// Ends the loan made by meshgems_hexa_get_mesh. Getting a mesh after this takes another successful
// compute.
int meshgems_hexa_regain_mesh(meshgems_hexa_session_t* session, meshgems_mesh_t* mesh) {
  return mgs::session_regain_mesh<meshgems_hexa_session_t_>(session, "meshgems_hexa_regain_mesh",
                                                            mgs::hexa::kind, mesh);
}

}  // extern "C"
