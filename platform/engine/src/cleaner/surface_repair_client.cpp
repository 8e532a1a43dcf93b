// The cleaner's side of the polygon-mesh repairs: the job and result
// layout shared with the worker, and the run of the worker.
#include "cleaner/surface_repair.h"

#include "core/engine.h"

#include "cleaner/surface_repair_wire.h"
#include "worker/worker_process.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace mgs {
namespace cleaner {
namespace {

constexpr const char* worker_program = "cleaner-worker";

}  // namespace

bool repair_surface_in_worker(editable_surface& soup, const surface_repair_options& options,
                              run_monitor& monitor, surface_repair_counts& counts,
                              std::string* failure) {
  worker_job job;
  job.program = worker_program;
  job.input = encode_job(soup, options);
  const worker_outcome ran = run_worker(job, monitor);
  switch (ran.how) {
    case worker_outcome::end::interrupted:
      throw run_interrupted{};
    case worker_outcome::end::died:
      *failure = "the surface repairs stopped unexpectedly (" + describe_signal(ran.signal) +
                 ") on this surface";
      return false;
    case worker_outcome::end::not_started:
      *failure = "the surface repairs could not be started: " + ran.reason;
      return false;
    case worker_outcome::end::failed:
      *failure = "the surface repairs ended with status " + std::to_string(ran.exit_status) +
                 (ran.lines.empty() ? std::string() : " (" + ran.lines.back() + ")");
      return false;
    case worker_outcome::end::finished:
      break;
  }
  if (monitor.stopped()) throw run_interrupted{};
  editable_surface repaired;
  try {
    decode_result(ran.result, repaired, counts);
  } catch (const std::runtime_error& e) {
    *failure = std::string("the surface repairs' result is unreadable: ") + e.what();
    return false;
  }
  soup = std::move(repaired);
  return true;
}

std::string surface_repair_counts::sentence() const {
  std::string text = "stitched " + std::to_string(stitched) + " free sides, split " +
                     std::to_string(non_manifold_split) + " non-manifold vertices, removed " +
                     std::to_string(degenerate_removed) + " degenerate faces, resolved " +
                     std::to_string(crossings_found - crossings_left) + " of " +
                     std::to_string(crossings_found) + " crossing pairs, filled " +
                     std::to_string(holes_filled) + " holes (" + std::to_string(holes_left) +
                     " left open), removed " + std::to_string(components_removed) +
                     " small components";
  if (wrapped) {
    char distance[32];
    std::snprintf(distance, sizeof distance, "%.3g", wrap_distance);
    text += ", wrapped the surface (largest distance from the input " + std::string(distance) + ")";
  }
  return text;
}

}  // namespace cleaner
}  // namespace mgs
