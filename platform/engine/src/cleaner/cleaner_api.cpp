// The cleaner's session and C entry points: checking a surface mesh for
// defects and repairing it.
#include "cleaner/defect_lists.h"
#include "core/mesh_store.h"
#include "core/session_frame.h"

#include <meshgems/cleaner.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The first three keep their places: hosts list parameters by position.
constexpr mgs::param_spec cleaner_parameters[] = {
    {"verbose", mgs::param_type::integer, "3", 0, 10, nullptr,
     "amount of messages: 0 none, 10 every detail"},
    {"resolution_length", mgs::param_type::real, "0", 0, mgs::unbounded, nullptr,
     "distance below which two vertices are duplicates that fixing merges, 0 for a millionth "
     "of the bounding-box diagonal"},
    {"remove_duplicate_triangles", mgs::param_type::boolean, "yes", 0, 0, nullptr,
     "whether fixing removes triangles that repeat another"},
    {"small_triangle_area", mgs::param_type::real, "1e-10", 0, 1, nullptr,
     "area, relative to the squared bounding-box diagonal, below which a triangle is small"},
    {"min_shape_quality", mgs::param_type::real, "0.01", 0, 1, nullptr,
     "shape quality (1 for an equilateral triangle, 0 for a flat one) below which a triangle is "
     "badly shaped"},
    {"near_distance", mgs::param_type::real, "0", 0, mgs::unbounded, nullptr,
     "distance below which triangles without a common vertex are too near, 0 for a tenth of "
     "the shortest side of the two"},
    {"close_seams", mgs::param_type::boolean, "yes", 0, 0, nullptr,
     "whether fixing splits free sides at the free vertices of other patches that lie within "
     "resolution_length of them (T-junctions, narrow cracks)"},
    {"remove_degenerate_faces", mgs::param_type::boolean, "yes", 0, 0, nullptr,
     "whether fixing removes faces with no area (collinear corners, caps, needles) by collapsing "
     "and flipping edges"},
    {"resolve_intersections", mgs::param_type::boolean, "yes", 0, 0, nullptr,
     "whether fixing refines crossing triangles and keeps the outer surface, or else removes and "
     "refills the crossing patches"},
    {"max_hole_size", mgs::param_type::integer, "100", 0, mgs::unbounded, nullptr,
     "number of sides up to which fixing fills a hole, 0 for none"},
    {"min_component_size", mgs::param_type::integer, "0", 0, mgs::unbounded, nullptr,
     "number of triangles below which fixing removes a connected component, 0 for none"},
    {"repair_time_limit", mgs::param_type::real, "60", 0, mgs::unbounded, nullptr,
     "seconds each polygon-mesh repair step (splitting, crossings, holes, components, wrap) "
     "may take before it is stopped and reported as not done, 0 for no limit"},
    {"wrap", mgs::param_type::boolean, "no", 0, 0, nullptr,
     "whether fixing replaces the surface by a closed envelope without crossings that lies "
     "within wrap_offset outside it"},
    {"wrap_alpha", mgs::param_type::real, "0", 0, mgs::unbounded, nullptr,
     "size of the smallest opening the envelope does not enter, 0 for a fiftieth of the "
     "bounding-box diagonal"},
    {"wrap_offset", mgs::param_type::real, "0", 0, mgs::unbounded, nullptr,
     "distance of the envelope from the surface, 0 for a thousandth of the bounding-box "
     "diagonal"},
};
// Computed from the array itself, so a row added to the table is counted without a second edit.
constexpr std::size_t parameter_count = sizeof(cleaner_parameters) / sizeof(cleaner_parameters[0]);

// Constructed during static initialization from the same table and count that each session's
// params is built from, so both work from one list of parameters.
const mgs::parameter_registrar registrar("cleaner", cleaner_parameters, parameter_count);

}  // namespace

// The state of one cleaner session. The numbers in found index the elements of surface, so the two
// change together: a new input empties found, a check refills it, and a successful fix replaces
// both. Setting a parameter goes through none of these, so the lists keep reflecting the settings
// in force at the last check or fix.
struct meshgems_cleaner_session_t_ {
  mgs::session_head base;
  mgs::param_table params{cleaner_parameters, parameter_count};
  // The surface being worked on, on the session's context: the private copy
  // of the input, replaced by the repaired surface after each fix. Owned.
  meshgems_mesh_t_* surface = nullptr;
  mgs::cleaner::defects found;  // of the last check or fix
  mgs::lent_result result;      // the latest repaired surface
  // Declared because the deleted copy constructor below suppresses the implicit default one, which
  // make_unique needs.
  meshgems_cleaner_session_t_() = default;
  // The destructor deletes surface, so a member-wise copy would have two sessions deleting the
  // same mesh.
  meshgems_cleaner_session_t_(const meshgems_cleaner_session_t_&) = delete;
  meshgems_cleaner_session_t_& operator=(const meshgems_cleaner_session_t_&) = delete;
  // The surface lives on the context, which outlives the session.
  ~meshgems_cleaner_session_t_() { mgs::delete_mesh(surface); }
};

namespace {

using session_t = meshgems_cleaner_session_t_;

constexpr mgs::session_kind kind{mgs::mesher_id::cleaner, "the handle is not a cleaner session",
                                 "the handle is not a cleaner session", "the context is NULL",
                                 "the mesh pointer is NULL"};

// Common path of the calls that work on a session's surface or lists: the body receives the
// session and its context and returns a status, 0 for success. Since this is noexcept, an
// exception that session_call let through would end the program instead of unwinding into a C
// caller.
template <class Body>
int with_cleaner(session_t* session, const char* function, Body&& body) noexcept {
  return mgs::session_call<session_t>(session, function, kind, body);
}

// A vertex number out of range would make every check read out of bounds,
// and a coordinate that is not a finite number makes every geometric
// judgement meaningless: such a surface is refused whole.
std::string invalid_reference(const meshgems_mesh_t_& mesh) {
  const int n = mesh.vertices.count;
  // xyz holds three numbers per vertex, so position i belongs to vertex i / 3 + 1: position 7 is
  // the y of vertex 3.
  for (std::size_t i = 0; i < mesh.vertices.xyz.size(); ++i)
    if (!std::isfinite(mesh.vertices.xyz[i]))
      return "vertex " + std::to_string(i / 3 + 1) +
             " has a coordinate that is not a finite number";
  // Both blocks are tested because the checks follow triangle corners and edge ends alike. The
  // element number comes from the block's own node count: position 7 is in triangle 3 with three
  // nodes, in edge 4 with two.
  for (const auto* block : {&mesh.triangles, &mesh.edges}) {
    for (std::size_t i = 0; i < block->vertices.size(); ++i) {
      const int v = block->vertices[i];
      // Vertex numbers are 1-based, so 0 is refused and n itself is accepted.
      if (v < 1 || v > n) {
        return std::string(block == &mesh.triangles ? "triangle " : "edge ") +
               std::to_string(i / static_cast<std::size_t>(block->nodes) + 1) +
               " refers to vertex " + std::to_string(v) + ", outside 1.." + std::to_string(n);
      }
    }
  }
  // Empty means that nothing was found; otherwise the text names the first problem only,
  // coordinates being looked at before references.
  return "";
}

// Reads the parameters afresh for each check or fix, so a value set between two calls counts from
// the next one. Zeros that stand for a default pass through unchanged: resolve turns a zero
// resolution into a millionth of the diagonal, and a zero near_distance becomes a tenth of the
// shortest side during the pair search.
mgs::cleaner::settings settings_of(const mgs::param_table& params) {
  mgs::cleaner::settings s;
  s.small_area_ratio = params.get_real("small_triangle_area");
  s.min_quality = params.get_real("min_shape_quality");
  s.near_distance = params.get_real("near_distance");
  s.resolution = params.get_real("resolution_length");
  s.remove_duplicates = params.get_bool("remove_duplicate_triangles");
  s.close_seams = params.get_bool("close_seams");
  s.remove_degenerate = params.get_bool("remove_degenerate_faces");
  s.resolve_intersections = params.get_bool("resolve_intersections");
  // The parameter has no upper bound, so it is capped at 2^30 while still a long long; 5000000000
  // becomes 1073741824 instead of overflowing the int.
  s.max_hole_size = static_cast<int>(std::min<long long>(params.get_int("max_hole_size"), 1 << 30));
  s.min_component_size =
      static_cast<int>(std::min<long long>(params.get_int("min_component_size"), 1 << 30));
  s.wrap = params.get_bool("wrap");
  s.wrap_alpha = params.get_real("wrap_alpha");
  s.wrap_offset = params.get_real("wrap_offset");
  s.repair_time_limit = params.get_real("repair_time_limit");
  return s;
}

// The session's surface, or a failure naming what is missing or wrong.
int usable_surface(const session_t& s, meshgems_context_t_* context, const char* function) {
  if (s.surface == nullptr)
    return mgs::fail(context, mgs::code::bad_input, function,
                     "no surface mesh was given (call meshgems_cleaner_set_surface_mesh first)");
  // The whole surface is scanned at every check and fix, before any search uses its vertex numbers
  // as indices.
  const std::string problem = invalid_reference(*s.surface);
  if (!problem.empty()) return mgs::fail(context, mgs::code::bad_input, function, problem);
  return 0;
}

void report(meshgems_context_t_* context, const char* function, const mgs::param_table& params,
            const std::string& text) {
  // Only 0 silences this message; the levels from 1 to 10 act alike here. The status of sending is
  // dropped, so a message that fails to go out does not turn a finished check or fix into a
  // failure.
  if (params.get_int("verbose") > 0)
    (void)mgs::send_message(context, mgs::code::info, function,
                            std::string(function) + ": " + text);
}

// The length of a list, in entries of `per_entry` integers.
int count_of(session_t* session, const char* function,
             std::vector<int> mgs::cleaner::defects::*list, int* count,
             std::size_t per_entry = 1) noexcept {
  // The pointer to member picks the list, so one body serves every count function. The size is in
  // integers: six of them count as 6 with per_entry 1, and as 3 with per_entry 2.
  return with_cleaner(session, function, [&](session_t& s, meshgems_context_t_* context) {
    if (count == nullptr)
      return mgs::fail(context, mgs::code::bad_argument, function, "the count pointer is NULL");
    *count = static_cast<int>((s.found.*list).size() / per_entry);
    return 0;
  });
}

// Entries first..first+n-1 (1-based) of a list, copied to out.
int entries_of(session_t* session, const char* function,
               std::vector<int> mgs::cleaner::defects::*list, int first, int n, int* out) noexcept {
  return with_cleaner(session, function, [&](session_t& s, meshgems_context_t_* context) {
    if (out == nullptr)
      return mgs::fail(context, mgs::code::bad_argument, function, "the output pointer is NULL");
    const std::vector<int>& entries = s.found.*list;
    const long long size = static_cast<long long>(entries.size());
    // Worked out in long long so that a large first plus a large n cannot overflow. In a list of
    // 4, first 3 with n 2 gives 2 + 2 = 4 and passes, while first 4 with n 2 gives 5 and is
    // refused. An n of 0 passes up to first = size + 1 and copies nothing.
    if (first < 1 || n < 0 || first - 1LL + n > size)
      return mgs::fail(context, mgs::code::bad_index, function,
                       "entries " + std::to_string(first) + " to " +
                           std::to_string(first - 1LL + n) + " are outside the list of " +
                           std::to_string(size));
    // Reached only once the whole range is known to fit, so a refused call leaves out untouched.
    for (int k = 0; k < n; ++k) out[k] = entries[static_cast<std::size_t>(first - 1 + k)];
    return 0;
  });
}

}  // namespace

extern "C" meshgems_cleaner_session_t* meshgems_cleaner_session_new(meshgems_context_t* context) {
  // The allocation is passed as a lambda, so it runs inside new_session and not in this C
  // function.
  return mgs::new_session<session_t>(context, "meshgems_cleaner_session_new", kind,
                                     [] { return std::make_unique<session_t>(); });
}

extern "C" void meshgems_cleaner_session_delete(meshgems_cleaner_session_t* session) {
  mgs::delete_session<session_t>(session, "meshgems_cleaner_session_delete", kind);
}

extern "C" int meshgems_cleaner_set_surface_mesh(meshgems_cleaner_session_t* session,
                                                 meshgems_mesh_t* mesh) {
  constexpr const char* fn = "meshgems_cleaner_set_surface_mesh";
  return with_cleaner(session, fn, [&](session_t& s, meshgems_context_t_* context) {
    const int status = mgs::replace_input_copy(context, fn, mesh, s.surface);
    // The old lists number triangles of the former surface, so they are emptied once the new one
    // is in place. The last repaired result is not touched here.
    if (status == 0) s.found = {};
    return status;
  });
}

extern "C" int meshgems_cleaner_set_param(meshgems_cleaner_session_t* session, const char* name,
                                          const char* value) {
  // Only the value changes: nothing is checked again, and the lists stay as they are until the
  // next check or fix.
  return mgs::session_set_param<session_t>(session, "meshgems_cleaner_set_param", kind, name,
                                           value);
}

extern "C" int meshgems_cleaner_check(meshgems_cleaner_session_t* session) {
  constexpr const char* fn = "meshgems_cleaner_check";
  return with_cleaner(session, fn, [&](session_t& s, meshgems_context_t_* context) {
    const int status = usable_surface(s, context, fn);
    if (status < 0) return status;
    mgs::run_monitor monitor(context, fn);
    // Only a stop is handled here; other exceptions go on to session_call. As find_defects returns
    // its lists by value, an exception leaves the previous ones in place.
    try {
      // Relative settings become absolute ones for the present surface: with a diagonal of 10, the
      // default area ratio 1e-10 gives 1e-8, and the default merge distance is 1e-5.
      const auto limits = mgs::cleaner::resolve(settings_of(s.params), *s.surface);
      s.found = mgs::cleaner::find_defects(*s.surface, limits, monitor);
    } catch (const mgs::run_interrupted&) {
      return monitor.interrupted();
    }
    report(context, fn, s.params, s.found.summary());
    return 0;
  });
}

extern "C" int meshgems_cleaner_fix(meshgems_cleaner_session_t* session) {
  constexpr const char* fn = "meshgems_cleaner_fix";
  return with_cleaner(session, fn, [&](session_t& s, meshgems_context_t_* context) {
    const int status = usable_surface(s, context, fn);
    if (status < 0) return status;
    mgs::run_monitor monitor(context, fn);
    // Repaired on a copy, so that a stop or a failure leaves the session's
    // surface, lists and result as they were.
    meshgems_mesh_t_* repaired = mgs::new_mesh(context);
    // Stays null until the repair is done, so that both handlers can name it wherever the
    // exception arose; delete_mesh may therefore be given a null pointer.
    meshgems_mesh_t_* result = nullptr;
    std::string done;
    // Filled by repair and moved into the session only after success, so the old lists survive a
    // stop.
    mgs::cleaner::defects found;
    try {
      mgs::copy_mesh_content(*repaired, *s.surface);
      const auto given = settings_of(s.params);
      // The limits are taken from the surface before repair and hold for the whole run, even if
      // the repair changes the bounding box.
      const auto limits = mgs::cleaner::resolve(given, *s.surface);
      done = mgs::cleaner::repair(*repaired, limits, given, monitor, &found);
      // A second copy is made because the two meshes part ways: one stays as the session's working
      // surface, the other goes to result to be lent. Later checks therefore do not read the mesh
      // the host holds.
      result = mgs::new_mesh(context);
      mgs::copy_mesh_content(*result, *repaired);
    } catch (const mgs::run_interrupted&) {
      mgs::delete_mesh(result);
      mgs::delete_mesh(repaired);
      return monitor.interrupted();
    } catch (...) {
      // Both meshes are held by plain pointers, so they are deleted by hand before the exception
      // goes on to session_call.
      mgs::delete_mesh(result);
      mgs::delete_mesh(repaired);
      throw;
    }
    // The session changes only from here on, after all the copying and repairing that can fail or
    // be stopped. The repaired surface becomes the input of the next check or fix, so repeated
    // fixes build on one another.
    mgs::delete_mesh(s.surface);
    s.surface = repaired;
    s.found = std::move(found);
    s.result.replace(result);
    report(context, fn, s.params, done + "; left: " + s.found.summary());
    return 0;
  });
}

// Lends the mesh that the last successful fix stored. Once it has been given back through
// meshgems_cleaner_regain_mesh, another fix is needed before there is one to lend again.
extern "C" int meshgems_cleaner_get_mesh(meshgems_cleaner_session_t* session,
                                         meshgems_mesh_t** mesh) {
  return mgs::session_get_mesh<session_t>(
      session, "meshgems_cleaner_get_mesh", kind, mesh,
      "there is no repaired mesh to lend: meshgems_cleaner_fix has not succeeded since the last "
      "one was given back");
}

extern "C" int meshgems_cleaner_regain_mesh(meshgems_cleaner_session_t* session,
                                            meshgems_mesh_t* mesh) {
  return mgs::session_regain_mesh<session_t>(session, "meshgems_cleaner_regain_mesh", kind, mesh);
}

// The first argument is pasted into the function name and turned into text for messages; the
// second names the list. Inside the body the word kind is the macro's argument, not the session
// constant of that name.
#define MGS_CLEANER_LIST(kind, member)                                                         \
  extern "C" int meshgems_cleaner_mesh_get_##kind##_count(meshgems_cleaner_session_t* session, \
                                                          int* count) {                        \
    return count_of(session, "meshgems_cleaner_mesh_get_" #kind "_count",                      \
                    &mgs::cleaner::defects::member, count);                                    \
  }

// These counts are in single integers, also for the lists that hold pairs: three Overlap, Inter or
// NearTri pairs count as 6. FreeEdge lists a triangle once per side at fault, so one with two free
// sides counts twice.
MGS_CLEANER_LIST(SmallTri, small_tri)
MGS_CLEANER_LIST(BadShape, bad_shape)
MGS_CLEANER_LIST(Overlap, overlap)
MGS_CLEANER_LIST(FreeEdge, free_edge)
MGS_CLEANER_LIST(Inter, inter)
MGS_CLEANER_LIST(NearTri, near_tri)
MGS_CLEANER_LIST(PointFixable, point_fixable)

// Inter_1d counts pairs: each of its entries is two edges.
extern "C" int meshgems_cleaner_mesh_get_Inter_1d_count(meshgems_cleaner_session_t* session,
                                                        int* count) {
  // The list is flattened two edges to a pair, so six integers are reported as 3, matching the
  // pair number that meshgems_cleaner_mesh_get_Inter_1d takes.
  return count_of(session, "meshgems_cleaner_mesh_get_Inter_1d_count",
                  &mgs::cleaner::defects::inter_1d, count, 2);
}

// Reads one integer at the 1-based position i; 0 or a position past the count is refused by
// entries_of.
#define MGS_CLEANER_ENTRY(kind, member)                                                            \
  extern "C" int meshgems_cleaner_mesh_get_##kind(meshgems_cleaner_session_t* session, int i,      \
                                                  int* entry) {                                    \
    return entries_of(session, "meshgems_cleaner_mesh_get_" #kind, &mgs::cleaner::defects::member, \
                      i, 1, entry);                                                                \
  }

// For the pair lists, a caller reads two positions in a row: pair 2 is made of entries 3 and 4,
// the lower triangle number first.
MGS_CLEANER_ENTRY(SmallTri, small_tri)
MGS_CLEANER_ENTRY(BadShape, bad_shape)
MGS_CLEANER_ENTRY(Overlap, overlap)
MGS_CLEANER_ENTRY(FreeEdge, free_edge)
MGS_CLEANER_ENTRY(Inter, inter)
MGS_CLEANER_ENTRY(NearTri, near_tri)

extern "C" int meshgems_cleaner_mesh_get_PointFixable_array(meshgems_cleaner_session_t* session,
                                                            int n, int* points) {
  // Copies the first n entries, so points needs room for n integers. A smaller n than the count
  // gives the start of the list, a larger one is refused.
  return entries_of(session, "meshgems_cleaner_mesh_get_PointFixable_array",
                    &mgs::cleaner::defects::point_fixable, 1, n, points);
}

extern "C" int meshgems_cleaner_mesh_get_Inter_1d(meshgems_cleaner_session_t* session, int i,
                                                  int* edges) {
  // Pair i is made of entries 2i-1 and 2i.
  const long long first = 2LL * i - 1;
  // Pair 2 starts at entry 3 and fills edges with entries 3 and 4. A start that is below 1 or does
  // not fit an int, as for i = 0 or i = 1073741825, is passed as 0, which entries_of refuses as
  // out of range.
  return entries_of(
      session, "meshgems_cleaner_mesh_get_Inter_1d", &mgs::cleaner::defects::inter_1d,
      first < 1 || first > std::numeric_limits<int>::max() ? 0 : static_cast<int>(first), 2, edges);
}
