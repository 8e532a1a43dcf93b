// The cleaner's side of the polygon-mesh repairs: one worker run per step,
// each bounded in time, and the summary of what they did.
#include "cleaner/surface_repair.h"

#include "core/engine.h"

#include "cleaner/surface_repair_wire.h"
#include "worker/worker_process.h"

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace mgs {
namespace cleaner {
namespace {

// A step's surface goes to its worker as bytes and comes back as bytes, and the caller's surface
// is replaced only once a whole result has been decoded. repair_surface_in_workers hands each step
// the surface left by the last step that succeeded, while run_step turns one worker run into new
// geometry and counts, or into a text saying why there are none. Counts are summed, failure texts
// are gathered, and sentence() joins both into one line. A stop leaves by exception instead, so no
// outcome is returned, though the surface keeps what finished steps made of it.
constexpr const char* worker_program = "cleaner-worker";

// %g drops trailing zeros: 90 gives "90", where std::to_string would give "90.000000".
std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

// Runs one step; on success replaces `soup` and returns "", otherwise
// returns why the step was not done and leaves `soup` as it was.
std::string run_step(editable_surface& soup, const surface_repair_options& options,
                     run_monitor& monitor, surface_repair_counts& counts) {
  worker_job job;
  job.program = worker_program;
  job.input = encode_job(soup, options);
  const worker_outcome ran = run_worker(job, monitor);
  switch (ran.how) {
    case worker_outcome::end::interrupted:
      throw run_interrupted{};
    case worker_outcome::end::died:
      // The worker's own timer ends it with SIGALRM when the step outlasts
      // its time limit.
      if (ran.signal == SIGALRM && options.time_limit > 0)
        return "it did not finish within its time limit of " + seconds_text(options.time_limit) +
               " s (repair_time_limit)";
      // SIGALRM also ends up here when time_limit is 0, since no limit was set that could have run
      // out.
      return "it stopped unexpectedly (" + describe_signal(ran.signal) + ") on this surface";
    case worker_outcome::end::not_started:
      return "it could not be started: " + ran.reason;
    case worker_outcome::end::failed:
      return "it ended with status " + std::to_string(ran.exit_status) +
             (ran.lines.empty() ? std::string() : " (" + ran.lines.back() + ")");
    case worker_outcome::end::finished:
      break;
  }
  // A stop can arrive after the worker has finished; its result is then dropped and the surface
  // stays as it was.
  if (monitor.stopped()) throw run_interrupted{};
  // Decoding fills points and triangles before the last corner is checked, so it can throw
  // halfway. A local surface takes the partial data and `soup` stays whole.
  editable_surface repaired;
  try {
    decode_result(ran.result, repaired, counts);
  } catch (const std::runtime_error& e) {
    return std::string("its result is unreadable: ") + e.what();
  }
  soup = std::move(repaired);
  // Empty means success to the caller; the failure texts all begin with fixed words, so none can
  // be empty.
  return "";
}

}  // namespace

const char* step_name(repair_step step) {
  switch (step) {
    case repair_step::prepare:
      return "splitting non-manifold vertices, stitching and removing degenerate faces";
    case repair_step::crossings:
      return "resolving crossings";
    case repair_step::holes:
      return "filling holes";
    case repair_step::components:
      return "removing small components";
    case repair_step::wrap:
      return "wrapping";
  }
  // Reached only by a value that matches no enumerator.
  return "an unknown step";
}

// The options are a copy, so setting the step for each run does not change the caller's.
surface_repair_outcome repair_surface_in_workers(editable_surface& soup,
                                                 surface_repair_options options,
                                                 const std::vector<repair_step>& steps,
                                                 run_monitor& monitor) {
  surface_repair_outcome outcome;
  for (const repair_step step : steps) {
    // Polled before each step, so that a stop between two steps starts no further worker.
    if (!monitor.poll()) throw run_interrupted{};
    options.step = step;
    surface_repair_counts counts;
    const std::string failure = run_step(soup, options, monitor, counts);
    if (failure.empty())
      outcome.counts.add(counts);
    else
      outcome.not_done.push_back(std::string(step_name(step)) + " was not done: " + failure);
  }
  return outcome;
}

void surface_repair_counts::add(const surface_repair_counts& step) {
  stitched += step.stitched;
  non_manifold_split += step.non_manifold_split;
  separated += step.separated;
  degenerate_removed += step.degenerate_removed;
  crossings_found += step.crossings_found;
  crossings_left += step.crossings_left;
  refined_parts += step.refined_parts;
  refilled_parts += step.refilled_parts;
  holes_filled += step.holes_filled;
  holes_left += step.holes_left;
  components_removed += step.components_removed;
  wrapped = wrapped || step.wrapped;
  // Taken over rather than summed, and only from a step that wrapped, so that a later step's 0
  // does not erase it.
  if (step.wrapped) wrap_distance = step.wrap_distance;
}

std::string surface_repair_outcome::sentence() const {
  const surface_repair_counts& c = counts;
  // With 12 crossings found and 3 left, this reads "resolved 9 of 12 crossing pairs".
  std::string text = "stitched " + std::to_string(c.stitched) + " free sides, split " +
                     std::to_string(c.non_manifold_split) + " non-manifold vertices (" +
                     std::to_string(c.separated) + " moved apart where bodies touched), removed " +
                     std::to_string(c.degenerate_removed) + " degenerate faces, resolved " +
                     std::to_string(c.crossings_found - c.crossings_left) + " of " +
                     std::to_string(c.crossings_found) + " crossing pairs";
  if (c.refined_parts + c.refilled_parts > 0)
    text += " (" + std::to_string(c.refined_parts) + " parts refined, " +
            std::to_string(c.refilled_parts) + " parts refilled)";
  text += ", filled " + std::to_string(c.holes_filled) + " holes (" + std::to_string(c.holes_left) +
          " left open), removed " + std::to_string(c.components_removed) + " small components";
  if (c.wrapped) {
    char distance[32];
    std::snprintf(distance, sizeof distance, "%.3g", c.wrap_distance);
    text += ", wrapped the surface (largest distance from the input " + std::string(distance) + ")";
  }
  for (const std::string& n : not_done) text += "; " + n;
  return text;
}

}  // namespace cleaner
}  // namespace mgs
