// The optimisation mesher: better shaped triangles on the same surface, with
// about the same sizing: quality-driven edge flips, smoothing in the tangent
// plane with projection back onto the input, and optionally the collapse of
// tiny edges and the split of over-long ones.
#include "core/engine.h"
#include "core/mesh_store.h"
#include "surface/surface_data.h"
#include "surface/surface_session.h"
#include "surface/working_surface.h"

#include <meshgems/surfopt.h>

#include <cstdio>
#include <string>

namespace mgs {
namespace surface {
namespace {

// run looks these rows up by name, so renaming one means changing its get_ call as well. The two
// ratios meet at 1, which keeps the tiny and long limits from crossing: with the defaults, edges
// between 0.2 and 2.5 times the local mean are neither collapsed nor split for their length.
constexpr param_spec surfopt_params[] = {
    {"mode", param_type::choice, "quality", 0, 0, "quality|flip|smooth|full",
     "quality: edge flips and smoothing; flip: edge flips only; smooth: vertex smoothing only; "
     "full: quality, after collapsing tiny edges and splitting over-long ones"},
    {"iterations", param_type::integer, "5", 1, 100, "", "Number of flip and smoothing rounds"},
    {"ridge_angle", param_type::real, "45", 0, 180, "",
     "Edges where the surface turns by more than this many degrees are ridges and are kept "
     "(180: none are detected)"},
    {"tiny_edge_ratio", param_type::real, "0.2", 0, 1, "",
     "full mode: edges shorter than this fraction of the local mean edge length are collapsed"},
    {"long_edge_ratio", param_type::real, "2.5", 1, 100, "",
     "full mode: edges longer than this multiple of the local mean edge length are split"},
};
constexpr std::size_t surfopt_param_count = sizeof(surfopt_params) / sizeof(surfopt_params[0]);
// Constructed during static initialisation; the table is constexpr and so is ready by then.
const parameter_registrar surfopt_registrar("surfopt", surfopt_params, surfopt_param_count);

// Six significant digits keep small values readable: 1e-7 prints as 1e-07, where six fixed
// decimals would show 0.000000. The longest such text fits well within the buffer.
std::string number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", x);
  return text;
}

// Holds no state: session_entry reads the constants and calls run, so what a session remembers
// lives in its session struct.
struct surfopt_mesher {
  static constexpr session_kind kind{mesher_id::surfopt, "the handle is not a surfopt session",
                                     "the handle is not a surfopt session",
                                     "the handle is not a context", "the output pointer is null"};
  // These names must match the functions that the macro at the end generates, since messages quote
  // them to the caller.
  static constexpr const char* session_new_name = "meshgems_surfopt_session_new";
  static constexpr const char* session_delete_name = "meshgems_surfopt_session_delete";
  static constexpr const char* set_surface_mesh_name = "meshgems_surfopt_set_surface_mesh";
  static constexpr const char* set_param_name = "meshgems_surfopt_set_param";
  static constexpr const char* compute_name = "meshgems_surfopt_compute";
  static constexpr const char* get_mesh_name = "meshgems_surfopt_get_mesh";
  static constexpr const char* regain_mesh_name = "meshgems_surfopt_regain_mesh";
  static constexpr const char* no_result =
      "there is no result to lend: meshgems_surfopt_compute has not succeeded since the last "
      "result was given back";

  // compute calls this only after find_input_problem has passed the input. A false return from
  // progress means stop, and the exception thrown for it is turned into a return code by compute.
  static surface_data run(const surface_data& input, const param_table& params,
                          run_monitor& monitor, std::string& report) {
    const std::string& mode = params.get_text("mode");
    // Each test excludes one mode, so both quality and full get flips as well as smoothing.
    const bool flips = mode != "smooth";
    const bool smoothing = mode != "flip";
    if (!monitor.progress(2)) throw run_interrupted{};
    working_surface work(input, params.get_real("ridge_angle"), monitor);
    // Sizes stay those of the input around each vertex.
    work.set_local_sizes(1.0);
    // Taken before the surface is changed, so that the report can set it against the final value.
    const double worst_before = work.worst_quality();
    if (!monitor.progress(10)) throw run_interrupted{};
    if (mode == "full") {
      const double long_ratio = params.get_real("long_edge_ratio");
      work.split_long_edges(long_ratio);
      work.collapse_short_edges(params.get_real("tiny_edge_ratio"), long_ratio);
      if (!monitor.progress(20)) throw run_interrupted{};
    }
    const auto iterations = static_cast<int>(params.get_int("iterations"));
    smooth_rule rule;
    rule.keep_ratio = 1.0;
    for (int i = 0; i < iterations; ++i) {
      int changes = 0;
      if (flips) changes += work.flip_edges(flip_rule::quality);
      if (smoothing) changes += work.smooth_vertices(rule);
      // The rounds share the range from 20 to 98: with 5 iterations the first ends at 35.6. The
      // 78.0 keeps the division in floating point.
      if (!monitor.progress(20.0 + 78.0 * (i + 1) / iterations)) throw run_interrupted{};
      // A round that changed nothing leaves the next one the same surface and rules, so the
      // remaining rounds are skipped.
      if (changes == 0) break;
    }
    report = std::to_string(work.triangle_count()) + " triangles, worst shape quality " +
             number(worst_before) + " -> " + number(work.worst_quality());
    bool held = false;
    const std::string holder = work.worst_triangle_holder(&held);
    // The holder is recognised by its exact text, here and for "a ridge" below, so these strings
    // must stay equal to those worst_triangle_holder returns.
    if (holder == "a required triangle") {
      report += "; the worst triangle is required, which keeps it as it is";
    } else if (!holder.empty()) {
      report += std::string("; the worst triangle ") +
                (held ? "is held by " : "has a side on ") + holder + ", which is kept" +
                (held ? " (its corners all lie on kept edges)" : "");
      if (holder == "a ridge") {
        report += "; ridges are the edges where the surface turns by more than ridge_angle (" +
                  number(params.get_real("ridge_angle")) + " degrees)";
      }
    }
    surface_data out = work.result();
    // A stop is still honoured here and discards the finished surface. The session's earlier
    // result then stays in place, because compute replaces it only after run has returned and the
    // new mesh is filled.
    if (!monitor.progress(100)) throw run_interrupted{};
    return out;
  }
};

}  // namespace
}  // namespace surface
}  // namespace mgs

// Has to stand outside the namespaces, since it defines the session struct and the C functions
// globally; hence the qualified arguments. The first two words are pasted into names, giving
// meshgems_surfopt_compute. It must also stay in this source file, where the unnamed namespace's
// mesher and table are visible.
MGS_SURFACE_MESHER_C_FUNCTIONS(surfopt, compute, mgs::surface::surfopt_mesher,
                               mgs::surface::surfopt_params, mgs::surface::surfopt_param_count)
