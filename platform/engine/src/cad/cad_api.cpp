// The C functions of CAD descriptions. Each counts its call, applies an
// injected failure, checks the handle and its arguments, and names the
// entity in every refusal.
#include "cad/cad_description.h"
#include "core/context_store.h"
#include "core/engine.h"
#include "core/session_support.h"

#include <meshgems/cad.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using mgs::code::bad_argument;
using mgs::code::bad_handle;

// Reached through cad_ownership, which holds it as a plain function pointer; that is why it takes
// void* and casts back. The header's kind is cleared before the memory is released, so the object
// no longer carries the cad kind that cad_call looks for.
void destroy_cad(void* object) noexcept {
  auto* cad = static_cast<meshgems_cad_t_*>(object);
  cad->header.kind = mgs::object_kind::none;
  mgs::count_destroyed(mgs::object_kind::cad);
  delete cad;
}

// Both meshgems_cad_new and meshgems_cad_delete pass this one record, so a description is made and
// released under the same kind, rank and destroy function.
constexpr mgs::ownership cad_ownership{mgs::object_kind::cad, mgs::owner_rank::cad, &destroy_cad};

// The opening steps of every status function on a description, then `body`
// under the guard with the model and the context.
template <class Body>
int cad_call(meshgems_cad_t_* cad, const char* function, Body&& body) noexcept {
  // A nonzero answer from enter ends the call before the handle has been checked, so context_of is
  // asked here about a pointer that may be NULL or of another kind.
  if (mgs::enter(function)) return mgs::injected_failure(mgs::context_of(cad), function);
  // This test must come before cad->context and cad->model are read below. NULL and a wrong kind
  // give the same status and differ only in the message.
  if (!mgs::has_kind(cad, mgs::object_kind::cad))
    return mgs::fail(
        mgs::context_of(cad), bad_handle, function,
        cad == nullptr ? "the CAD description is NULL" : "the handle is not a CAD description");
  meshgems_context_t_* context = cad->context;
  // The status that body returns becomes the status of the C function. Since cad_call is noexcept,
  // an exception that got past guarded would end the program rather than reach the C caller.
  return mgs::guarded(context, function, [&] { return body(cad->model, context); });
}

// Reads n doubles from p, so the caller's array must hold at least that many. NULL, NaN and both
// infinities give false, which lets callers index p freely once this has returned true.
bool finite_point(const double* p, int n) {
  if (p == nullptr) return false;
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(p[i])) return false;
  return true;
}

std::string entity(const char* kind, int id) {
  return std::string(kind) + " " + std::to_string(id);
}

// Shared by the four size setters. They check nothing beyond the handle: each call replaces the
// earlier callback and user pointer together, and a NULL callback is stored as given.
template <class Set>
int set_size(meshgems_cad_t_* cad, const char* function, Set&& set) noexcept {
  return cad_call(cad, function, [&](mgs::cad::description& d, meshgems_context_t_*) {
    set(d);
    return 0;
  });
}

}  // namespace

extern "C" meshgems_cad_t* meshgems_cad_new(meshgems_context_t* context) {
  return mgs::create_on_context<meshgems_cad_t_>(context, "meshgems_cad_new", cad_ownership, [&] {
    auto cad = std::make_unique<meshgems_cad_t_>();
    // Without this kind, cad_call would refuse the new handle in each later call.
    cad->header.kind = mgs::object_kind::cad;
    // Kept as a plain pointer; cad_call hands it to the bodies so that their refusals are reported
    // on this context.
    cad->context = context;
    return cad;
  });
}

// Does not go through cad_call, as there is no status to return; delete_owned gets the same
// ownership record that creation used.
extern "C" void meshgems_cad_delete(meshgems_cad_t* cad) {
  mgs::delete_owned(cad, "meshgems_cad_delete", cad_ownership);
}

extern "C" int meshgems_cad_set_unit(meshgems_cad_t* cad, double metres) {
  constexpr const char* fn = "meshgems_cad_set_unit";
  return cad_call(cad, fn, [&](mgs::cad::description& d, meshgems_context_t_* context) {
    // Written as !(metres > 0) rather than metres <= 0 because every comparison with NaN is false:
    // this form refuses NaN as well as 0 and negatives. isfinite then refuses infinity.
    if (!(metres > 0) || !std::isfinite(metres))
      return mgs::fail(context, bad_argument, fn, "the unit must be a positive length in metres");
    d.unit = metres;
    return 0;
  });
}

extern "C" int meshgems_cad_set_tolerance(meshgems_cad_t* cad, double tolerance) {
  constexpr const char* fn = "meshgems_cad_set_tolerance";
  return cad_call(cad, fn, [&](mgs::cad::description& d, meshgems_context_t_* context) {
    if (!(tolerance > 0) || !std::isfinite(tolerance))
      return mgs::fail(context, bad_argument, fn, "the tolerance must be positive");
    d.tolerance = tolerance;
    return 0;
  });
}

extern "C" int meshgems_cad_add_vertex(meshgems_cad_t* cad, int id, const double xyz[3],
                                       double tolerance) {
  constexpr const char* fn = "meshgems_cad_add_vertex";
  return cad_call(cad, fn, [&](mgs::cad::description& d, meshgems_context_t_* context) {
    const std::string name = entity("vertex", id);
    if (id <= 0) return mgs::fail(context, bad_argument, fn, name + ": ids are positive");
    // Being in the map is enough to mean "added" here, since no other function of this file
    // creates a vertex entry. Edges and faces need a separate flag.
    if (d.vertices.count(id) != 0)
      return mgs::fail(context, bad_argument, fn, name + ": was already added");
    if (!finite_point(xyz, 3))
      return mgs::fail(context, bad_argument, fn, name + ": the position is NULL or not finite");
    if (!(tolerance >= 0) || !std::isfinite(tolerance))
      return mgs::fail(context, bad_argument, fn, name + ": the tolerance must be 0 or more");
    // The entry is created only after all checks have passed, so a refused call leaves no
    // half-filled vertex that would make a corrected retry look like a duplicate.
    mgs::cad::vertex& v = d.vertices[id];
    v.xyz = {xyz[0], xyz[1], xyz[2]};
    v.tolerance = tolerance;
    return 0;
  });
}

extern "C" int meshgems_cad_add_edge(meshgems_cad_t* cad, int id, double t0, double t1, int start,
                                     int end, meshgems_cad_curve_t curve, void* user_data) {
  constexpr const char* fn = "meshgems_cad_add_edge";
  return cad_call(cad, fn, [&](mgs::cad::description& d, meshgems_context_t_* context) {
    const std::string name = entity("edge", id);
    if (id <= 0) return mgs::fail(context, bad_argument, fn, name + ": ids are positive");
    auto found = d.edges.find(id);
    // An entry may already exist because a tag or degenerate flag was set first, so the added flag
    // decides, not the presence of the id.
    if (found != d.edges.end() && found->second.added)
      return mgs::fail(context, bad_argument, fn, name + ": was already added");
    if (!std::isfinite(t0) || !std::isfinite(t1) || !(t0 < t1))
      return mgs::fail(context, bad_argument, fn,
                       name + ": the parameter range must be finite with t0 < t1");
    // Only the sign is checked. Whether the vertices exist is left to find_faults, so an edge may
    // be added before its vertices.
    if (start <= 0 || end <= 0)
      return mgs::fail(context, bad_argument, fn, name + ": vertex ids are positive");
    mgs::cad::edge& e = d.edges[id];
    e.t0 = t0;
    e.t1 = t1;
    e.start = start;
    e.end = end;
    // A NULL curve is accepted at this point because the degenerate flag may still be set by a
    // later call; check_edges reports an edge that has neither.
    e.curve = curve;
    e.user_data = user_data;
    e.added = true;
    return 0;
  });
}

extern "C" int meshgems_cad_set_edge_degenerate(meshgems_cad_t* cad, int id, int degenerate) {
  constexpr const char* fn = "meshgems_cad_set_edge_degenerate";
  return cad_call(cad, fn, [&](mgs::cad::description& d, meshgems_context_t_* context) {
    if (id <= 0)
      return mgs::fail(context, bad_argument, fn, entity("edge", id) + ": ids are positive");
    if (degenerate != 0 && degenerate != 1)
      return mgs::fail(context, bad_argument, fn,
                       entity("edge", id) + ": the degenerate flag is 0 or 1");
    // Creates the edge entry if needed, so the flag may be set before or after
    // meshgems_cad_add_edge, which leaves it untouched. An entry that is never added is reported
    // by check_edges.
    d.edges[id].degenerate = degenerate == 1;
    return 0;
  });
}

extern "C" int meshgems_cad_set_edge_tag(meshgems_cad_t* cad, int id, int tag) {
  constexpr const char* fn = "meshgems_cad_set_edge_tag";
  return cad_call(cad, fn, [&](mgs::cad::description& d, meshgems_context_t_* context) {
    if (id <= 0 || tag <= 0)
      return mgs::fail(context, bad_argument, fn,
                       entity("edge", id) + ": ids and tags are positive");
    d.edges[id].tag = tag;
    return 0;
  });
}

extern "C" int meshgems_cad_add_face(meshgems_cad_t* cad, int id, const double uv_box[4],
                                     int orientation, meshgems_cad_surface_t surface,
                                     void* user_data) {
  constexpr const char* fn = "meshgems_cad_add_face";
  return cad_call(cad, fn, [&](mgs::cad::description& d, meshgems_context_t_* context) {
    const std::string name = entity("face", id);
    if (id <= 0) return mgs::fail(context, bad_argument, fn, name + ": ids are positive");
    auto found = d.faces.find(id);
    if (found != d.faces.end() && found->second.added)
      return mgs::fail(context, bad_argument, fn, name + ": was already added");
    // The order is umin, umax, vmin, vmax, so {0, 1, 0, 2} passes and {0, 0, 1, 2} is refused for
    // its empty u range. finite_point comes first so that a NULL box is never indexed.
    if (!finite_point(uv_box, 4) || !(uv_box[0] < uv_box[1]) || !(uv_box[2] < uv_box[3]))
      return mgs::fail(context, bad_argument, fn,
                       name + ": the parameter box must be finite, umin < umax and vmin < vmax");
    if (orientation != 1 && orientation != -1)
      return mgs::fail(context, bad_argument, fn, name + ": the orientation is +1 or -1");
    // Unlike an edge's curve, the surface is required at once: a face has no degenerate form that
    // could do without it.
    if (surface == nullptr)
      return mgs::fail(context, bad_argument, fn, name + ": the surface callback is NULL");
    mgs::cad::face& f = d.faces[id];
    f.box = {uv_box[0], uv_box[1], uv_box[2], uv_box[3]};
    f.orientation = orientation;
    f.surface = surface;
    f.user_data = user_data;
    f.added = true;
    return 0;
  });
}

extern "C" int meshgems_cad_set_face_tag(meshgems_cad_t* cad, int id, int tag) {
  constexpr const char* fn = "meshgems_cad_set_face_tag";
  return cad_call(cad, fn, [&](mgs::cad::description& d, meshgems_context_t_* context) {
    if (id <= 0 || tag <= 0)
      return mgs::fail(context, bad_argument, fn,
                       entity("face", id) + ": ids and tags are positive");
    d.faces[id].tag = tag;
    return 0;
  });
}

extern "C" int meshgems_cad_add_loop(meshgems_cad_t* cad, int face, int loop, int outer) {
  constexpr const char* fn = "meshgems_cad_add_loop";
  return cad_call(cad, fn, [&](mgs::cad::description& d, meshgems_context_t_* context) {
    const std::string name = entity("face", face) + ": loop " + std::to_string(loop);
    if (face <= 0 || loop <= 0)
      return mgs::fail(context, bad_argument, fn,
                       name + ": face ids and loop numbers are positive");
    if (outer != 0 && outer != 1)
      return mgs::fail(context, bad_argument, fn, name + ": the outer flag is 0 or 1");
    // Indexing creates the face and the loop when they are missing, so loops may come before their
    // face. Edge uses already pushed to this loop are kept.
    mgs::cad::loop& l = d.faces[face].loops[loop];
    if (l.declared) return mgs::fail(context, bad_argument, fn, name + ": was already added");
    l.declared = true;
    // Several outer loops can be recorded here; check_faces later demands exactly one declared
    // outer loop for each face.
    l.outer = outer == 1;
    return 0;
  });
}

extern "C" int meshgems_cad_add_edge_use(meshgems_cad_t* cad, int face, int loop, int edge,
                                         int sense, meshgems_cad_pcurve_t pcurve, void* user_data) {
  constexpr const char* fn = "meshgems_cad_add_edge_use";
  return cad_call(cad, fn, [&](mgs::cad::description& d, meshgems_context_t_* context) {
    const std::string name =
        entity("face", face) + ": loop " + std::to_string(loop) + ": edge " + std::to_string(edge);
    if (face <= 0 || loop <= 0 || edge <= 0)
      return mgs::fail(context, bad_argument, fn, name + ": ids and loop numbers are positive");
    if (sense != 1 && sense != -1)
      return mgs::fail(context, bad_argument, fn, name + ": the sense is +1 or -1");
    if (pcurve == nullptr)
      return mgs::fail(context, bad_argument, fn, name + ": the pcurve callback is NULL");
    // Call order is the order around the loop. check_loop joins each use to the next and the last
    // to the first, so three uses are compared as 1-2, 2-3 and 3-1. The same edge may be pushed
    // more than once, with its own sense and pcurve each time.
    d.faces[face].loops[loop].uses.push_back(mgs::cad::edge_use{edge, sense, pcurve, user_data});
    return 0;
  });
}

extern "C" int meshgems_cad_set_face_size(meshgems_cad_t* cad, meshgems_cad_size_t size,
                                          void* user_data) {
  return set_size(cad, "meshgems_cad_set_face_size", [&](mgs::cad::description& d) {
    d.face_size = {size, user_data};
  });
}

extern "C" int meshgems_cad_set_edge_size(meshgems_cad_t* cad, meshgems_cad_size_t size,
                                          void* user_data) {
  return set_size(cad, "meshgems_cad_set_edge_size", [&](mgs::cad::description& d) {
    d.edge_size = {size, user_data};
  });
}

extern "C" int meshgems_cad_set_vertex_size(meshgems_cad_t* cad, meshgems_cad_size_t size,
                                            void* user_data) {
  return set_size(cad, "meshgems_cad_set_vertex_size", [&](mgs::cad::description& d) {
    d.vertex_size = {size, user_data};
  });
}

extern "C" int meshgems_cad_set_space_size(meshgems_cad_t* cad, meshgems_cad_size_t size,
                                           void* user_data) {
  return set_size(cad, "meshgems_cad_set_space_size", [&](mgs::cad::description& d) {
    d.space_size = {size, user_data};
  });
}

extern "C" int meshgems_cad_check(meshgems_cad_t* cad) {
  constexpr const char* fn = "meshgems_cad_check";
  return cad_call(cad, fn, [&](mgs::cad::description& d, meshgems_context_t_* context) {
    std::vector<std::string> faults;
    try {
      // At most five faults are gathered, which keeps the message readable; a user with more sees
      // the rest on the next check.
      faults = mgs::cad::find_faults(d, 5);
    } catch (const mgs::cad::evaluation_failure& e) {
      // Thrown when a callback evaluation fails during the check. Faults found before it are lost,
      // as the list is assigned only when find_faults returns, and the message names the
      // evaluation alone.
      return mgs::fail(context, mgs::code::bad_input, fn, e.what());
    }
    if (faults.empty()) return 0;
    std::string text = "the CAD description is not sound: ";
    for (std::size_t k = 0; k < faults.size(); ++k) text += (k > 0 ? "; " : "") + faults[k];
    return mgs::fail(context, mgs::code::bad_input, fn, text);
  });
}

// Counts map entries, not completed entities: setting a tag on face 7 before adding it already
// makes the face count 1. If one output pointer is NULL, none of the three is written.
extern "C" int meshgems_cad_get_counts(meshgems_cad_t* cad, int* faces, int* edges, int* vertices) {
  constexpr const char* fn = "meshgems_cad_get_counts";
  return cad_call(cad, fn, [&](mgs::cad::description& d, meshgems_context_t_* context) {
    if (faces == nullptr || edges == nullptr || vertices == nullptr)
      return mgs::fail(context, bad_argument, fn, "an output pointer is NULL");
    *faces = static_cast<int>(d.faces.size());
    *edges = static_cast<int>(d.edges.size());
    *vertices = static_cast<int>(d.vertices.size());
    return 0;
  });
}
