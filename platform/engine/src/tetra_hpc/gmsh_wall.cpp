// Hands a tetra_hpc job to the Gmsh worker and follows it by the lines it
// prints.
#include "tetra_hpc/gmsh_wall.h"

#include "core/engine.h"
#include "worker/worker_process.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

namespace mgs {
namespace tetra_hpc {
namespace {

bool starts_with(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

bool contains(const std::string& line, const char* part) {
  return line.find(part) != std::string::npos;
}

// Where the worker is in its run, from the lines it prints: its own
// "Region r of n" before each region, then Gmsh's stage lines for that
// region. Within a region the stages take these shares of its time:
//   up to 0.25  setting up and recovering the boundary
//   0.25..0.70  Delaunay refinement, one line per round, the rounds
//               shrinking geometrically
//   0.70..0.80  HXT's own improvement of the tetrahedra
//   0.80..1.00  Gmsh's optimiser
class stage_reader {
 public:
  // The run's share done (0..1), never less than before.
  double read(const std::string& line) {
    int r = 0, n = 0;
    if (std::sscanf(line.c_str(), "Region %d of %d", &r, &n) == 2 && n > 0 && r >= 1) {
      region_ = r - 1;
      regions_ = n;
      rounds_ = 0;
      within_ = 0;
    } else if (contains(line, "Creating an empty mesh")) {
      within_ = std::max(within_, 0.05);
    } else if (contains(line, "Initialization of tet. mesh") ||
               contains(line, "Recover Delaunay")) {
      within_ = std::max(within_, 0.15);
    } else if (contains(line, "All volumes of the BRep")) {
      within_ = std::max(within_, 0.25);
    } else if (contains(line, "Delaunay of")) {
      ++rounds_;
      within_ = std::max(within_, 0.25 + 0.45 * (1.0 - std::pow(0.7, rounds_)));
    } else if (contains(line, "Improving")) {
      within_ = std::max(within_, 0.72);
    } else if (contains(line, "Done meshing 3D")) {
      within_ = std::max(within_, 0.80);
    } else if (contains(line, "Optimizing volume") || contains(line, "edge swaps")) {
      within_ = std::max(within_, std::min(within_ + 0.03, 0.97));
    } else if (contains(line, "Done optimizing mesh")) {
      within_ = std::max(within_, 0.99);
    }
    done_ = std::max(done_, (region_ + within_) / std::max(regions_, 1));
    return done_;
  }

 private:
  int region_ = 0;
  int regions_ = 1;
  int rounds_ = 0;
  double within_ = 0;
  double done_ = 0;
};

}  // namespace

hxt_outcome run_hxt(const hxt_job& job, const hxt_input& input, run_monitor& monitor,
                    const hxt_feedback& feedback) {
  worker_job work;
  work.program = "gmsh-worker";
  // OpenMP threads that wait by spinning take the cores from each other
  // and from everything else on a loaded machine: they wait asleep.
  work.environment = {"OMP_WAIT_POLICY=PASSIVE"};
  work.input = write_job(job, input);
  stage_reader stages;
  double reported = feedback.from;
  work.on_line = [&](const std::string& line) {
    const bool warning = starts_with(line, "Warning") || starts_with(line, "Error") ||
                         starts_with(line, " Warning") || starts_with(line, " Error");
    if (feedback.message && (feedback.every_line || warning)) feedback.message(line);
    const double percent = feedback.from + (feedback.to - feedback.from) * stages.read(line);
    // Reports every whole percent gained: often enough to follow, not a
    // message per line.
    if (percent >= reported + 1.0) {
      reported = std::floor(percent);
      (void)monitor.progress(reported);
    }
  };

  hxt_outcome outcome;
  const worker_outcome run = run_worker(work, monitor);
  switch (run.how) {
    case worker_outcome::end::interrupted:
      outcome.how = hxt_outcome::end::interrupted;
      return outcome;
    case worker_outcome::end::not_started:
      outcome.reason = "cannot start Gmsh's worker: " + run.reason;
      return outcome;
    case worker_outcome::end::died:
      outcome.reason = "the tetrahedral mesher stopped unexpectedly (signal " +
                       std::to_string(run.signal) + ") on this input";
      return outcome;
    case worker_outcome::end::failed:
      outcome.reason = "Gmsh's worker failed (exit status " + std::to_string(run.exit_status) +
                       (run.reason.empty() ? std::string(")") : "): " + run.reason);
      return outcome;
    case worker_outcome::end::finished:
      break;
  }
  try {
    outcome.output = read_output(run.result);
  } catch (const std::exception& e) {
    outcome.reason = std::string("Gmsh's worker gave a garbled answer (") + e.what() + ")";
    return outcome;
  }
  if (outcome.output.failed) {
    outcome.reason = "Gmsh failed: " + outcome.output.reason;
    return outcome;
  }
  if (outcome.output.tetrahedra.empty()) {
    outcome.reason = "Gmsh produced no tetrahedron";
    return outcome;
  }
  outcome.how = hxt_outcome::end::meshed;
  return outcome;
}

}  // namespace tetra_hpc
}  // namespace mgs
