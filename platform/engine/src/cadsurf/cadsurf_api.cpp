// The C functions of CAD surface meshing sessions, on the engine's session
// frame, and the mesher's parameter table.
#include "cad/cad_description.h"
#include "cadsurf/cad_locations.h"
#include "cadsurf/edge_discretisation.h"
#include "cadsurf/sizemaps.h"
#include "cadsurf/surface_assembly.h"
#include "core/engine.h"
#include "core/lent_result.h"
#include "core/mesh_store.h"
#include "core/session_frame.h"

#include <meshgems/cadsurf.h>
#include <meshgems/sizemap.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each session call enters through the engine's session frame, which hands the checked session and
// its context to a lambda. A caller sets parameters and a CAD description, then computes: the
// parameters become run choices, the description is checked, and a new mesh is filled and handed
// to the session's result. The same run fills the session's locations, which the later queries
// read through one common gate. This table feeds both the parameter set of each session and the
// registrar, so an entry added here reaches both.
constexpr mgs::param_spec cadsurf_parameters[] = {
    {"verbose", mgs::param_type::integer, "3", 0, 10, nullptr,
     "amount of messages: 0 none, 10 every detail"},
    {"size", mgs::param_type::real, "0", 0, mgs::unbounded, nullptr,
     "target edge length in the CAD's unit, 0 to take relative_size"},
    {"relative_size", mgs::param_type::real, "0.05", 0, 1, nullptr,
     "target edge length as a fraction of the diagonal of the CAD's bounding box, when size "
     "is 0"},
    {"min_size", mgs::param_type::real, "0", 0, mgs::unbounded, nullptr,
     "smallest edge length that curvature and quality may ask for, 0 for a thousandth of the "
     "target"},
    {"max_size", mgs::param_type::real, "0", 0, mgs::unbounded, nullptr,
     "largest edge length, 0 for no limit beyond the target"},
    {"gradation", mgs::param_type::real, "1.3", 1, mgs::unbounded, nullptr,
     "largest ratio of the lengths of two neighbouring edges"},
    {"chordal_error", mgs::param_type::real, "0", 0, mgs::unbounded, nullptr,
     "largest distance of the mesh from the CAD surfaces, 0 for none"},
    {"relative_chordal_error", mgs::param_type::real, "0", 0, 1, nullptr,
     "largest distance of the mesh from the CAD as a fraction of the local edge length, 0 for "
     "none"},
    {"angle", mgs::param_type::real, "15", 1, 90, nullptr,
     "largest turn in degrees of the CAD's normal or tangent across one mesh edge"},
    {"optimisation", mgs::param_type::choice, "standard", 0, 0, "off|standard|strong",
     "smoothing of the interior vertices of each face: off, 3 rounds or 10 rounds"},
    {"tags", mgs::param_type::choice, "given", 0, 0, "given|face_id",
     "triangles and edges carry the tags the CAD gives (its ids where none is given) or the CAD "
     "ids"},
};

}  // namespace

// What one session keeps between calls. A run reads params, cad and sizemaps, and writes result
// and where; the two outputs have different lifetimes, since where is cleared when a run starts
// and result is replaced only when one succeeds.
struct meshgems_cadsurf_session_t_ {
  mgs::session_head base;
  mgs::param_table params{cadsurf_parameters,
                          sizeof(cadsurf_parameters) / sizeof(cadsurf_parameters[0])};
  // The CAD object has to outlive its use here: a run reads the model through this pointer rather
  // than from a copy.
  meshgems_cad_t_* cad = nullptr;  // not owned: it belongs to its own context
  mgs::lent_result result;
  mgs::cadsurf::locations where;  // of the latest run, successful or not
  mgs::cadsurf::sizemap_set sizemaps;
};

namespace {

// Constructed during static initialisation, from the same array and count as each session's
// params.
const mgs::parameter_registrar registrar("cadsurf", cadsurf_parameters,
                                         sizeof(cadsurf_parameters) /
                                             sizeof(cadsurf_parameters[0]));

using session = meshgems_cadsurf_session_t_;

// The texts are the messages for a wrong or NULL handle, context or mesh pointer; each session
// call below passes this one constant, so they all word these refusals alike.
constexpr mgs::session_kind kind{mgs::mesher_id::cadsurf, "the handle is not a cadsurf session",
                                 "the session is NULL", "the context is NULL",
                                 "the mesh pointer is NULL"};

constexpr const char* no_result =
    "there is no result mesh: meshgems_cadsurf_compute_mesh has not succeeded since the last "
    "result was given back";

// Turns the user's parameters into the numbers the mesher works with. With size 0, relative_size
// 0.05 and a diagonal of 200, the target is 10; a max_size of 4 then lowers both target and max to
// 4. The size field is not set here: compute attaches it afterwards.
mgs::cadsurf::run_choices choices_of(const mgs::param_table& params,
                                     const mgs::cad::description& d) {
  mgs::cadsurf::run_choices c;
  mgs::cadsurf::sizing& s = c.sizes;
  s.target = params.get_real("size");
  // Zero is the default and means no absolute size was given, so the target scales with the model.
  // A description with no extent gives 0 here, which compute refuses.
  if (s.target <= 0)
    s.target = params.get_real("relative_size") * mgs::cadsurf::description_diagonal(d);
  const double max_size = params.get_real("max_size");
  // max_size can only lower the target; its default of 0 must not take part in the minimum, or it
  // would make the target 0.
  if (max_size > 0) s.target = std::min(s.target, max_size);
  // Taken after the cap, so the largest size equals the final target even when max_size is larger
  // or unset.
  s.max = s.target;
  // Passed on as given, so a 0 stays 0 at this point and still has to be read as "not set" further
  // on.
  s.min = params.get_real("min_size");
  // The parameter is in degrees and the sizing in radians: the default 15 becomes about 0.2618.
  s.angle = params.get_real("angle") * std::acos(-1.0) / 180;
  s.chordal = params.get_real("chordal_error");
  s.relative_chordal = params.get_real("relative_chordal_error");
  s.gradation = params.get_real("gradation");
  const std::string& optimisation = params.get_text("optimisation");
  // Any text other than off and strong gives 3 rounds, which within the table's choices is
  // standard.
  s.smoothing_rounds = optimisation == "off" ? 0 : optimisation == "strong" ? 10 : 3;
  c.given_tags = params.get_text("tags") == "given";
  return c;
}

// Runs the mesher once and turns each expected failure into a status with a message on the
// context. The previous result mesh is left alone on each failing path, as only the success path
// touches s.result. Exceptions of types not caught at the end go on to the session frame.
int compute(session& s, meshgems_context_t_* context, const char* fn) {
  // Cleared before the first check, so even a run refused for lack of a CAD description discards
  // the earlier locations and the queries do not answer from an older run.
  s.where = {};
  // s.cad is null until set_cad succeeds, and has_kind has to answer false for that. The kind is
  // tested again on each run, not just when the handle was stored.
  if (!mgs::has_kind(s.cad, mgs::object_kind::cad))
    return mgs::fail(context, mgs::code::bad_input, fn,
                     "no CAD description was given (call meshgems_cadsurf_set_cad first)");
  const mgs::cad::description& d = s.cad->model;
  // Declared outside the try block because the handler for an interrupted run still needs it to
  // produce the return status.
  mgs::run_monitor monitor(context, fn);
  try {
    // Inside the try block because the check calls the application's callbacks, which may throw
    // evaluation_failure. The limit of 5 keeps the message short on a badly broken model; two
    // faults A and B are joined as "A; B".
    const auto faults = mgs::cad::find_faults(d, 5);
    if (!faults.empty()) {
      std::string text = "the CAD description is not sound: ";
      for (std::size_t k = 0; k < faults.size(); ++k) text += (k > 0 ? "; " : "") + faults[k];
      return mgs::fail(context, mgs::code::bad_input, fn, text);
    }
    mgs::cadsurf::run_choices choices = choices_of(s.params, d);
    // The choices keep only a pointer to this local, so it must stay in scope until
    // mesh_description has returned.
    const mgs::cadsurf::size_field field(d, s.sizemaps.maps(), choices.given_tags);
    choices.sizes.field = &field;
    // Written as a negated comparison so that a NaN target is refused along with 0. Zero arises
    // when size is 0 and the bounding box has no diagonal.
    if (!(choices.sizes.target > 0))
      return mgs::fail(context, mgs::code::bad_input, fn,
                       "the CAD description has no extent: set the size parameter");
    // Compared with the target after max_size was applied: size 10, max_size 4 and min_size 5 are
    // refused because 5 exceeds 4. A min_size of 0 passes.
    if (choices.sizes.min > choices.sizes.target)
      return mgs::fail(context, mgs::code::bad_parameter, fn,
                       "min_size is larger than the target edge length");
    // Until the result takes it over, this raw pointer is owned here, hence the inner try around
    // the meshing.
    meshgems_mesh_t_* mesh = mgs::new_mesh(context);
    std::string report;
    try {
      mgs::cadsurf::mesh_description(d, choices, monitor, *mesh, s.where, report);
    } catch (...) {
      // Frees the partly built mesh, then rethrows so the outer handlers can choose the status.
      // s.where was filled by reference and is not cleared, so queries can still show how far a
      // failed run got.
      mgs::delete_mesh(mesh);
      throw;
    }
    // Reached only once meshing has finished, so a failed run cannot replace an earlier result
    // with a partial mesh.
    s.result.replace(mesh);
    // The report is information only: the status of sending it is dropped so that it cannot turn a
    // finished run into a failed one.
    if (s.params.get_int("verbose") > 0)
      (void)mgs::send_message(context, mgs::code::info, fn, std::string(fn) + ": " + report);
    return 0;
  } catch (const mgs::run_interrupted&) {
    // The monitor supplies the status of a stopped run, so no message is composed here.
    return monitor.interrupted();
  } catch (const mgs::cad::evaluation_failure& e) {
    // A failing callback counts as bad input from the application, whereas a meshing_problem below
    // is reported as the mesher's own failure.
    return mgs::fail(context, mgs::code::bad_input, fn, e.what());
  } catch (const mgs::cadsurf::meshing_problem& e) {
    return mgs::fail(context, mgs::code::meshing_failed, fn, e.what());
  }
}

// The list a location query reads, or null with a message when the entity
// has none.
template <class List>
const List* list_of(const std::map<int, List>& lists, int id, meshgems_context_t_* context,
                    const char* fn, const char* what, int& status) {
  // Looks up with find rather than operator[], since the map is const and a query must not create
  // an entry for an unknown id. The pointer returned points into the session's locations and is
  // good only until the next run clears them.
  const auto found = lists.find(id);
  if (found != lists.end()) return &found->second;
  // status is written only on this path; callers return it when they get null and ignore it
  // otherwise.
  status = mgs::fail(context, mgs::code::bad_index, fn,
                     std::string(what) + " " + std::to_string(id) +
                         " has no mesh vertices (it is not in the CAD description or no run "
                         "meshed it)");
  return nullptr;
}

// Indices are 1-based in the message as in the API; an empty list therefore reads "index 1 is
// outside 1..0".
int bad_item(meshgems_context_t_* context, const char* fn, int i, std::size_t count) {
  return mgs::fail(context, mgs::code::bad_index, fn,
                   "index " + std::to_string(i) + " is outside 1.." + std::to_string(count));
}

// The common gate of the location and intersection queries: it checks the session, refuses until a
// run has reached meshing, then hands the body the locations and the context. The test is on
// where.ran and not on the result mesh, so queries also work after a run that failed during
// meshing. The body returns the status, 0 for success.
template <class Body>
int query(meshgems_cadsurf_session_t* s, const char* fn, Body&& body) {
  return mgs::session_call<session>(s, fn, kind, [&](session& ss, meshgems_context_t_* context) {
    if (!ss.where.ran)
      return mgs::fail(context, mgs::code::no_result, fn,
                       "no run has meshed the CAD description (call "
                       "meshgems_cadsurf_compute_mesh first)");
    return body(ss.where, context);
  });
}

}  // namespace

extern "C" meshgems_cadsurf_session_t* meshgems_cadsurf_session_new(meshgems_context_t* context) {
  return mgs::new_session<session>(context, "meshgems_cadsurf_session_new", kind,
                                   [] { return std::make_unique<session>(); });
}

extern "C" void meshgems_cadsurf_session_delete(meshgems_cadsurf_session_t* s) {
  mgs::delete_session<session>(s, "meshgems_cadsurf_session_delete", kind);
}

extern "C" int meshgems_cadsurf_set_param(meshgems_cadsurf_session_t* s, const char* name,
                                          const char* value) {
  return mgs::session_set_param<session>(s, "meshgems_cadsurf_set_param", kind, name, value);
}

// Stores the handle without examining the model; faults in it come to light in compute. Earlier
// results and locations stay as they are until the next run, so queries made in between still
// describe the previous run's CAD.
extern "C" int meshgems_cadsurf_set_cad(meshgems_cadsurf_session_t* s, meshgems_cad_t* cad) {
  constexpr const char* fn = "meshgems_cadsurf_set_cad";
  return mgs::session_call<session>(s, fn, kind, [&](session& ss, meshgems_context_t_* context) {
    if (!mgs::has_kind(cad, mgs::object_kind::cad))
      return mgs::fail(
          context, mgs::code::bad_handle, fn,
          cad == nullptr ? "the CAD description is NULL" : "the handle is not a CAD description");
    ss.cad = cad;
    return 0;
  });
}

// Returns a handle instead of a status, so a refusal shows only as NULL plus the message on the
// context. The map is added to the session's own set, from which each later run builds its size
// field.
extern "C" meshgems_sizemap_t* meshgems_sizemap_new(meshgems_cadsurf_session_t* s,
                                                    meshgems_sizemap_type type,
                                                    meshgems_sizemap_value_t value,
                                                    void* user_data) {
  constexpr const char* fn = "meshgems_sizemap_new";
  // Stays null on each refusing path, including when the session frame rejects the handle and the
  // lambda does not run.
  meshgems_sizemap_t* made = nullptr;
  (void)mgs::session_call<session>(s, fn, kind, [&](session& ss, meshgems_context_t_* context) {
    // sizemap_refusal gives the reason as text, or null when the type is accepted.
    if (const char* why = mgs::cadsurf::sizemap_refusal(type))
      return mgs::fail(context, mgs::code::bad_argument, fn,
                       "size map type " + std::to_string(static_cast<int>(type)) + ": " + why);
    if (value == nullptr)
      return mgs::fail(context, mgs::code::bad_argument, fn, "the size map's callback is NULL");
    made = ss.sizemaps.add(context, type, value, user_data);
    return 0;
  });
  return made;
}

// Takes no session, so it does without the session frame: the call is counted by hand and the set
// to remove from is found through the map's owner. A NULL or foreign handle is ignored without a
// message, as there is no context here to report to.
extern "C" void meshgems_sizemap_delete(meshgems_sizemap_t* map) {
  mgs::count_call("meshgems_sizemap_delete");
  // Must come before owner is read: a handle of another kind does not have that field.
  if (!mgs::has_kind(map, mgs::object_kind::sizemap)) return;
  map->owner->remove(map);
}

extern "C" int meshgems_cadsurf_compute_mesh(meshgems_cadsurf_session_t* s) {
  constexpr const char* fn = "meshgems_cadsurf_compute_mesh";
  return mgs::session_call<session>(s, fn, kind, [&](session& ss, meshgems_context_t_* context) {
    return compute(ss, context, fn);
  });
}

// no_result is the message for a session that has no mesh to lend; the location queries use a
// different one, because they depend on where instead of on the mesh.
extern "C" int meshgems_cadsurf_get_mesh(meshgems_cadsurf_session_t* s, meshgems_mesh_t** mesh) {
  return mgs::session_get_mesh<session>(s, "meshgems_cadsurf_get_mesh", kind, mesh, no_result);
}

extern "C" int meshgems_cadsurf_regain_mesh(meshgems_cadsurf_session_t* s, meshgems_mesh_t* mesh) {
  return mgs::session_regain_mesh<session>(s, "meshgems_cadsurf_regain_mesh", kind, mesh);
}

// The count is 0 or 1, since the map holds at most one result vertex for each CAD vertex. An
// unknown id gives 0 and success, so callers may loop over ids without testing them first.
extern "C" int meshgems_cadsurf_get_vertex_location_on_vertex_count(meshgems_cadsurf_session_t* s,
                                                                    int v, int* count) {
  constexpr const char* fn = "meshgems_cadsurf_get_vertex_location_on_vertex_count";
  return query(s, fn, [&](const mgs::cadsurf::locations& w, meshgems_context_t_* context) {
    if (count == nullptr) return mgs::fail(context, mgs::code::bad_argument, fn, "count is NULL");
    *count = w.on_vertex.count(v) != 0 ? 1 : 0;
    return 0;
  });
}

extern "C" int meshgems_cadsurf_get_vertex_location_on_vertex(meshgems_cadsurf_session_t* s, int v,
                                                              int i, int* a, int* b) {
  constexpr const char* fn = "meshgems_cadsurf_get_vertex_location_on_vertex";
  return query(s, fn, [&](const mgs::cadsurf::locations& w, meshgems_context_t_* context) {
    if (a == nullptr || b == nullptr)
      return mgs::fail(context, mgs::code::bad_argument, fn, "an output pointer is NULL");
    const auto found = w.on_vertex.find(v);
    const std::size_t count = found == w.on_vertex.end() ? 0 : 1;
    // With at most one entry the only valid index is 1. Both an unknown vertex and an i other than
    // 1 end here, reported as outside 1..0 or 1..1.
    if (i != 1 || count == 0) return bad_item(context, fn, i, count);
    *a = found->second;
    *b = 1;
    return 0;
  });
}

extern "C" int meshgems_cadsurf_get_vertex_location_on_edge_count(meshgems_cadsurf_session_t* s,
                                                                  int e, int* count) {
  constexpr const char* fn = "meshgems_cadsurf_get_vertex_location_on_edge_count";
  return query(s, fn, [&](const mgs::cadsurf::locations& w, meshgems_context_t_* context) {
    if (count == nullptr) return mgs::fail(context, mgs::code::bad_argument, fn, "count is NULL");
    // An edge without an entry counts 0 here, while asking for one of its items fails with
    // bad_index.
    const auto found = w.on_edge.find(e);
    *count = found == w.on_edge.end() ? 0 : static_cast<int>(found->second.size());
    return 0;
  });
}

extern "C" int meshgems_cadsurf_get_vertex_location_on_edge(meshgems_cadsurf_session_t* s, int e,
                                                            int i, int* a, double* t, int* b) {
  constexpr const char* fn = "meshgems_cadsurf_get_vertex_location_on_edge";
  return query(s, fn, [&](const mgs::cadsurf::locations& w, meshgems_context_t_* context) {
    if (a == nullptr || t == nullptr || b == nullptr)
      return mgs::fail(context, mgs::code::bad_argument, fn, "an output pointer is NULL");
    int status = 0;
    // On a miss list_of has already sent the message and set status, so the caller only passes it
    // on.
    const auto* list = list_of(w.on_edge, e, context, fn, "edge", status);
    if (list == nullptr) return status;
    // The lower bound is tested first and cannot be dropped: i = 0 would pass the size test and
    // then wrap to a huge index at i - 1. With 5 entries, 1 to 5 read slots 0 to 4 and 6 is
    // refused.
    if (i < 1 || static_cast<std::size_t>(i) > list->size())
      return bad_item(context, fn, i, list->size());
    const auto& at = (*list)[static_cast<std::size_t>(i - 1)];
    *a = at.vertex;
    *t = at.t;
    *b = at.flag;
    return 0;
  });
}

extern "C" int meshgems_cadsurf_get_vertex_location_on_wire_count(meshgems_cadsurf_session_t* s,
                                                                  int wire, int* count) {
  constexpr const char* fn = "meshgems_cadsurf_get_vertex_location_on_wire_count";
  return query(s, fn, [&](const mgs::cadsurf::locations& w, meshgems_context_t_* context) {
    // Missing output pointers are refused before the wire number is looked at; a number outside
    // the list gives 0 and not an error.
    if (count == nullptr) return mgs::fail(context, mgs::code::bad_argument, fn, "count is NULL");
    *count = wire >= 1 && static_cast<std::size_t>(wire) <= w.on_wire.size()
                 ? static_cast<int>(w.on_wire[static_cast<std::size_t>(wire - 1)].size())
                 : 0;
    return 0;
  });
}

extern "C" int meshgems_cadsurf_get_vertex_location_on_wire(meshgems_cadsurf_session_t* s, int wire,
                                                            int i, int* a, double* t, int* b) {
  constexpr const char* fn = "meshgems_cadsurf_get_vertex_location_on_wire";
  return query(s, fn, [&](const mgs::cadsurf::locations& w, meshgems_context_t_* context) {
    if (a == nullptr || t == nullptr || b == nullptr)
      return mgs::fail(context, mgs::code::bad_argument, fn, "an output pointer is NULL");
    // Wires sit in a vector with consecutive numbers, so the message can name the valid range,
    // unlike the edge and face maps whose ids may have gaps.
    if (wire < 1 || static_cast<std::size_t>(wire) > w.on_wire.size())
      return mgs::fail(
          context, mgs::code::bad_index, fn,
          "wire " + std::to_string(wire) + " is outside 1.." + std::to_string(w.on_wire.size()));
    const auto& list = w.on_wire[static_cast<std::size_t>(wire - 1)];
    if (i < 1 || static_cast<std::size_t>(i) > list.size())
      return bad_item(context, fn, i, list.size());
    // For a wire the flag handed out through b is the id of the CAD edge that t refers to, not an
    // end marker as in the edge query.
    const auto& at = list[static_cast<std::size_t>(i - 1)];
    *a = at.vertex;
    *t = at.t;
    *b = at.flag;
    return 0;
  });
}

extern "C" int meshgems_cadsurf_get_vertex_location_on_face_count(meshgems_cadsurf_session_t* s,
                                                                  int f, int* count) {
  constexpr const char* fn = "meshgems_cadsurf_get_vertex_location_on_face_count";
  return query(s, fn, [&](const mgs::cadsurf::locations& w, meshgems_context_t_* context) {
    if (count == nullptr) return mgs::fail(context, mgs::code::bad_argument, fn, "count is NULL");
    const auto found = w.on_face.find(f);
    *count = found == w.on_face.end() ? 0 : static_cast<int>(found->second.size());
    return 0;
  });
}

// uv must have room for two doubles, u first; the other outputs take one value each. The value
// given through b tells vertices on the face's loops, 1, from interior ones, 0.
extern "C" int meshgems_cadsurf_get_vertex_location_on_face(meshgems_cadsurf_session_t* s, int f,
                                                            int i, int* a, double* uv, int* b) {
  constexpr const char* fn = "meshgems_cadsurf_get_vertex_location_on_face";
  return query(s, fn, [&](const mgs::cadsurf::locations& w, meshgems_context_t_* context) {
    if (a == nullptr || uv == nullptr || b == nullptr)
      return mgs::fail(context, mgs::code::bad_argument, fn, "an output pointer is NULL");
    int status = 0;
    const auto* list = list_of(w.on_face, f, context, fn, "face", status);
    if (list == nullptr) return status;
    if (i < 1 || static_cast<std::size_t>(i) > list->size())
      return bad_item(context, fn, i, list->size());
    // The index was checked against this same list above, so the subtraction cannot go below 0.
    const auto& at = (*list)[static_cast<std::size_t>(i - 1)];
    *a = at.vertex;
    uv[0] = at.uv[0];
    uv[1] = at.uv[1];
    *b = at.boundary;
    return 0;
  });
}

namespace {

// Serves both intersection counts: the pointer to member says which vector of the locations to
// read, so the edge and face functions differ only in that argument and in the name used for
// messages.
int id_count(meshgems_cadsurf_session_t* s, const char* fn, int* count,
             std::vector<int> mgs::cadsurf::locations::*list) {
  return query(s, fn, [&](const mgs::cadsurf::locations& w, meshgems_context_t_* context) {
    if (count == nullptr) return mgs::fail(context, mgs::code::bad_argument, fn, "count is NULL");
    *count = static_cast<int>((w.*list).size());
    return 0;
  });
}

// The counterpart that reads one id, with i from 1 to the count. As the lists ascend, the ids come
// out in increasing order. A run that found no intersections leaves the list empty, and each index
// is then refused.
int id_at(meshgems_cadsurf_session_t* s, const char* fn, int i, int* id,
          std::vector<int> mgs::cadsurf::locations::*list) {
  return query(s, fn, [&](const mgs::cadsurf::locations& w, meshgems_context_t_* context) {
    if (id == nullptr) return mgs::fail(context, mgs::code::bad_argument, fn, "the output is NULL");
    const auto& ids = w.*list;
    if (i < 1 || static_cast<std::size_t>(i) > ids.size())
      return bad_item(context, fn, i, ids.size());
    *id = ids[static_cast<std::size_t>(i - 1)];
    return 0;
  });
}

}  // namespace

// A count of 0 is a real answer only after a run has reached meshing; before that the shared gate
// returns no_result and count is not written.
extern "C" int meshgems_cadsurf_get_intersecting_edge_count(meshgems_cadsurf_session_t* s,
                                                            int* count) {
  return id_count(s, "meshgems_cadsurf_get_intersecting_edge_count", count,
                  &mgs::cadsurf::locations::intersecting_edges);
}

extern "C" int meshgems_cadsurf_get_intersecting_edge(meshgems_cadsurf_session_t* s, int i,
                                                      int* edge) {
  return id_at(s, "meshgems_cadsurf_get_intersecting_edge", i, edge,
               &mgs::cadsurf::locations::intersecting_edges);
}

extern "C" int meshgems_cadsurf_get_intersecting_face_count(meshgems_cadsurf_session_t* s,
                                                            int* count) {
  return id_count(s, "meshgems_cadsurf_get_intersecting_face_count", count,
                  &mgs::cadsurf::locations::intersecting_faces);
}

// Gives a CAD face id, not an index into the mesh, so the value can be passed on to the face
// location queries.
extern "C" int meshgems_cadsurf_get_intersecting_face(meshgems_cadsurf_session_t* s, int i,
                                                      int* face) {
  return id_at(s, "meshgems_cadsurf_get_intersecting_face", i, face,
               &mgs::cadsurf::locations::intersecting_faces);
}
