// The adaptation mesher: remeshes a surface to a target size, uniform or
// varying with the input's curvature, keeping the user's constraints.
#include "core/element_estimate.h"
#include "core/engine.h"
#include "core/mesh_store.h"
#include "surface/size_field.h"
#include "surface/surface_data.h"
#include "surface/surface_session.h"
#include "surface/working_surface.h"

#include <meshgems/adapt.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace mgs {
namespace surface {
namespace {

// Resolves the session parameters into one sizing rule, refuses contradictory sizes and runs that
// would make too many triangles, then drives a working surface through rounds of splitting,
// collapsing, flipping and smoothing. The parameter table feeds both the registrar and the macro
// at the end, which binds the C functions to adapt_mesher. A run keeps nothing between calls: its
// state lives in the sizing rule and the working surface, both local. Failures leave as
// exceptions, and a progress call that returns false ends the run.
constexpr param_spec adapt_params[] = {
    {"target_size", param_type::real, "0", 0, unbounded, "",
     "Target edge length, in the mesh's units; 0 uses relative_target_size or, when that is 0 "
     "too, the mean edge length of the input"},
    {"relative_target_size", param_type::real, "0", 0, 10, "",
     "Target edge length as a fraction of the bounding box diagonal; used when target_size is 0"},
    {"min_size", param_type::real, "0", 0, unbounded, "",
     "Smallest edge length the sizing may ask for (0: no bound)"},
    {"max_size", param_type::real, "0", 0, unbounded, "",
     "Largest edge length the sizing may ask for (0: no bound)"},
    {"gradation", param_type::real, "1.3", 1, 100, "",
     "How fast sizes may grow away from a small one: by at most (gradation - 1) times the "
     "distance"},
    {"chordal_error", param_type::real, "0", 0, unbounded, "",
     "Largest distance allowed between an edge and the curved input, in the mesh's units; sizes "
     "shrink where the input curves (0: curvature is ignored)"},
    {"ridge_angle", param_type::real, "45", 0, 180, "",
     "Edges where the surface turns by more than this many degrees are ridges and are kept "
     "(180: none are detected)"},
    {"iterations", param_type::integer, "5", 1, 100, "",
     "Number of split, collapse, flip and smoothing rounds"},
    {"max_elements", param_type::integer, "200000000", 1, 1e18, "",
     "Largest number of triangles the target size may ask for; a run whose size would make more "
     "is refused before it starts"},
};
constexpr std::size_t adapt_param_count = sizeof(adapt_params) / sizeof(adapt_params[0]);
const parameter_registrar adapt_registrar("adapt", adapt_params, adapt_param_count);

// Sum of the triangle areas, in the mesh's units squared.
double surface_area(const surface_data& input) {
  double area = 0.0;
  const std::size_t vertex_count = input.xyz.size() / 3;
  // Testing t + 2 makes an incomplete last triple be ignored, and an empty list gives an area of
  // 0.
  for (std::size_t t = 0; t + 2 < input.triangles.size(); t += 3) {
    const int* tv = &input.triangles[t];
    // The cast turns a negative index into a huge unsigned value, so one comparison rejects both
    // negative and too large indices. It has to come before the vertex addresses are formed below.
    if (static_cast<std::size_t>(tv[0]) >= vertex_count ||
        static_cast<std::size_t>(tv[1]) >= vertex_count ||
        static_cast<std::size_t>(tv[2]) >= vertex_count) {
      continue;
    }
    const double* a = &input.xyz[3 * static_cast<std::size_t>(tv[0])];
    const double* b = &input.xyz[3 * static_cast<std::size_t>(tv[1])];
    const double* c = &input.xyz[3 * static_cast<std::size_t>(tv[2])];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                         u[0] * v[1] - u[1] * v[0]};
    // The cross product is twice the triangle's area as a length: legs of 3 and 4 at a right angle
    // give n = (0, 0, 12), hence 6. A degenerate triangle adds 0.
    area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  }
  return area;
}

// Six significant digits rather than std::to_string's six decimals, which would print a size of
// 1e-7 as 0.000000. The longest text this format gives fits well within the buffer.
std::string number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", x);
  return text;
}

struct adapt_mesher {
  static constexpr session_kind kind{mesher_id::adapt, "the handle is not an adapt session",
                                     "the handle is not an adapt session",
                                     "the handle is not a context", "the output pointer is null"};
  static constexpr const char* session_new_name = "meshgems_adapt_session_new";
  static constexpr const char* session_delete_name = "meshgems_adapt_session_delete";
  static constexpr const char* set_surface_mesh_name = "meshgems_adapt_set_surface_mesh";
  static constexpr const char* set_param_name = "meshgems_adapt_set_param";
  static constexpr const char* compute_name = "meshgems_adapt_compute";
  static constexpr const char* get_mesh_name = "meshgems_adapt_get_mesh";
  static constexpr const char* regain_mesh_name = "meshgems_adapt_regain_mesh";
  static constexpr const char* no_result =
      "there is no result to lend: meshgems_adapt_compute has not succeeded since the last "
      "result was given back";

  // Sets report just before the result is taken, so a stop at the final progress call leaves it
  // filled although no surface is returned.
  static surface_data run(const surface_data& input, const param_table& params,
                          run_monitor& monitor, std::string& report) {
    sizing rule;
    rule.min_size = params.get_real("min_size");
    rule.max_size = params.get_real("max_size");
    rule.gradation = params.get_real("gradation");
    rule.chordal_error = params.get_real("chordal_error");
    // A bound of 0 means none, so the two are compared only when both are set. Without this check
    // the clamps below would let the maximum win: min_size 2 with max_size 1 would give a target
    // of 1.
    if (rule.min_size > 0.0 && rule.max_size > 0.0 && rule.min_size > rule.max_size) {
      throw param_problem("min_size (" + number(rule.min_size) + ") is larger than max_size (" +
                          number(rule.max_size) + ")");
    }
    const double diagonal = bounding_box_diagonal(input);
    const double absolute = params.get_real("target_size");
    const double relative = params.get_real("relative_target_size");
    // The first positive setting wins, and the input's edges are measured only when both are 0.
    // For example, a relative size of 0.01 on a diagonal of 200 gives a target of 2.
    rule.target = absolute > 0.0   ? absolute
                  : relative > 0.0 ? relative * diagonal
                                   : mean_edge_length(input);
    if (rule.min_size > 0.0) rule.target = std::max(rule.target, rule.min_size);
    if (rule.max_size > 0.0) rule.target = std::min(rule.target, rule.max_size);
    // Written as a negation so that a NaN target is refused as well, which a test for <= 0 would
    // let through.
    if (!(rule.target > 0.0))
      throw input_problem("the surface has no extent: every vertex is at the same place");
    // The target is the largest size asked for anywhere (curvature only
    // shrinks it), so this count is what the run makes at the least.
    const double estimate = log10_triangles(surface_area(input), rule.target);
    // Both sides are base 10 logarithms, so a count too big for an integer can still be compared.
    // The default limit of 200000000 is about 8.3, so an estimate of 9, a billion triangles, is
    // refused.
    if (estimate > std::log10(static_cast<double>(params.get_int("max_elements")))) {
      throw param_problem("these sizes would make " + about_count(estimate) +
                          " triangles; raise target_size or max_elements (now " +
                          std::to_string(params.get_int("max_elements")) + ")");
    }
    if (!monitor.progress(2)) throw run_interrupted{};

    working_surface work(input, params.get_real("ridge_angle"), monitor);
    if (rule.chordal_error > 0.0) {
      work.set_input_vertex_sizes(input_vertex_sizes(input, rule));
    } else {
      work.set_uniform_size(rule.target);
    }
    if (!monitor.progress(10)) throw run_interrupted{};
    const auto iterations = static_cast<int>(params.get_int("iterations"));
    smooth_rule smoothing;
    smoothing.keep_ratio = 0.8;
    // Must stay the opposite of the chordal_error test above: with sizes that vary by vertex there
    // is no single mean to correct towards.
    const bool uniform = !(rule.chordal_error > 0.0);
    // Kept apart from rule.target, which stays the goal that each correction and the report refer
    // to.
    double working_size = rule.target;
    for (int i = 0; i < iterations; ++i) {
      // Splitting above 4/3 and collapsing below 4/5 of the size leaves
      // edges between the two, with a mean somewhat above the size.
      work.split_long_edges(4.0 / 3.0);
      work.collapse_short_edges(4.0 / 5.0, 4.0 / 3.0);
      work.flip_edges(flip_rule::valence);
      work.smooth_vertices(smoothing);
      // A uniform target is the mean edge length asked for: the working
      // size is corrected towards it while rounds remain.
      if (uniform && i + 1 < iterations) {
        const double mean = work.mean_edge_length();
        if (mean > 0.0) {
          // The factor is limited to 0.85 to 1.15 so that one round cannot swing the size far, and
          // corrections accumulate over rounds. With target and working size 2, a mean of 2.2
          // gives about 1.82; a mean of 4 asks for half but gets 1.7.
          working_size *= std::min(1.15, std::max(0.85, rule.target / mean));
          work.set_uniform_size(working_size);
        }
      }
      // Rounds share the range from 10 to 98: with five of them the first reports 27.6. The rest
      // is left for the polish and the result.
      if (!monitor.progress(10.0 + 88.0 * (i + 1) / iterations)) throw run_interrupted{};
    }
    // A last polish of the worst shapes, which the rounds above trade for
    // evenness: flips and smoothing that only ever improve them.
    smooth_rule polish;
    polish.keep_ratio = 1.0;
    for (int i = 0; i < 2; ++i) {
      work.flip_edges(flip_rule::quality);
      work.smooth_vertices(polish);
    }
    report = std::to_string(work.triangle_count()) + " triangles, mean edge length " +
             number(work.mean_edge_length()) + " for a target of " + number(rule.target) +
             ", worst shape quality " + number(work.worst_quality());
    // Taken before 100 is reported, so completion is announced only once the output exists.
    surface_data out = work.result();
    if (!monitor.progress(100)) throw run_interrupted{};
    return out;
  }
};

}  // namespace
}  // namespace surface
}  // namespace mgs

// Stands outside the namespaces, hence the qualified names; they reach into the unnamed namespace
// because this is the same translation unit.
MGS_SURFACE_MESHER_C_FUNCTIONS(adapt, compute, mgs::surface::adapt_mesher,
                               mgs::surface::adapt_params, mgs::surface::adapt_param_count)
