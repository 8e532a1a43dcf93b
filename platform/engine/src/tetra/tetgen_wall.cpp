// The only source that reaches TetGen: it hands each run to the TetGen
// worker program (workers/tetgen_worker.cpp) and reads back its result, its
// progress and what TetGen printed.
#include "tetra/tetgen_wall.h"

#include "core/engine.h"
#include "tetra/tetgen_exchange.h"
#include "worker/worker_process.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace mgs {
namespace tetra {
namespace {

// A number in a form TetGen's switch parser reads (no exponent: 'e' is a
// switch letter of its own).
std::string number(double v) {
  char buffer[64];
  const int digits = v > 0 ? std::max(0, 10 - static_cast<int>(std::floor(std::log10(v)))) : 0;
  std::snprintf(buffer, sizeof buffer, "%.*f", std::min(digits, 40), v);
  std::string s = buffer;
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

std::string failure_reason(int code) {
  switch (code) {
    case tetgen_failed_memory:
      return "TetGen ran out of memory";
    case tetgen_failed_internal:
      return "TetGen met an internal error";
    case tetgen_failed_intersection:
      return "TetGen found a self-intersection of the surface";
    case tetgen_failed_small_feature:
      return "TetGen found an input feature too small for its tolerance";
    case tetgen_failed_close_facets:
      return "TetGen found two surface triangles too close to each other";
    case tetgen_failed_input:
      return "TetGen refused the input";
    default:
      return "TetGen failed";
  }
}

constexpr std::size_t kept_lines = 200;

// Where each stage TetGen announces starts, in percent of the whole run (the
// mesher reports 10 before TetGen starts and 90 once it is done). The
// refinement, usually the longest stage, fills its span from the worker's
// own reports of the tetrahedra checked.
struct stage_mark {
  const char* line;  // as TetGen prints it, at the start of a line
  double percent;
};
constexpr stage_mark stage_marks[] = {
    {"Delaunizing vertices", 12},
    {"Reconstructing mesh", 15},
    {"Creating surface mesh", 20},
    {"Recovering boundaries", 25},
    {"Removing exterior tetrahedra", 35},
    {"Recovering Delaunayness", 38},
    {"Inserting point", 39},
    {"Refining mesh", 40},
    {"Optimizing mesh", 80},
    {"Jettisoning redundant points", 86},
    {"Total running seconds", 88},
};
constexpr double refinement_start = 40;
constexpr double refinement_span = 40;

// About how many tetrahedra TetGen checks while refining this job: some
// 1.3 checks per tetrahedron of the result, which has about 1.5 times as
// many tetrahedra as the volume bound alone asks for. Without a volume
// bound, a count in proportion to the input. Only a scale for the progress
// reports: the refinement's share of the run approaches its span as the
// count passes the estimate, and never exceeds it.
double expected_checks(const tetgen_job& job, const tetgen_input& in) {
  const double fallback = 20.0 * static_cast<double>(in.points.size() / 3) + 1000;
  if (!job.quality || job.max_volume <= 0) return fallback;
  const auto at = [&in](int v) { return &in.points[3 * static_cast<std::size_t>(v - 1)]; };
  const auto det = [](const double* a, const double* b, const double* c) {
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
           a[2] * (b[0] * c[1] - b[1] * c[0]);
  };
  const std::size_t vertex_count = in.points.size() / 3;
  const auto valid = [vertex_count](int v) {
    return v >= 1 && static_cast<std::size_t>(v) <= vertex_count;
  };
  double volume = 0;  // enclosed by the surface, or filled by the tetrahedra
  if (job.kind == tetgen_job::mode::volume) {
    for (std::size_t t = 0; t + 3 < in.tetrahedra.size(); t += 4) {
      const int* v = &in.tetrahedra[t];
      if (!valid(v[0]) || !valid(v[1]) || !valid(v[2]) || !valid(v[3])) continue;
      const double* o = at(v[0]);
      double e[3][3];
      for (int k = 0; k < 3; ++k)
        for (int d = 0; d < 3; ++d) e[k][d] = at(v[k + 1])[d] - o[d];
      volume += std::fabs(det(e[0], e[1], e[2])) / 6;
    }
  } else {
    for (std::size_t t = 0; t + 2 < in.triangles.size(); t += 3) {
      const int* v = &in.triangles[t];
      if (!valid(v[0]) || !valid(v[1]) || !valid(v[2])) continue;
      volume += det(at(v[0]), at(v[1]), at(v[2])) / 6;
    }
    volume = std::fabs(volume);
  }
  return std::max(fallback, 2.0 * volume / job.max_volume);
}

bool starts_with(const std::string& line, const char* prefix) {
  return line.compare(0, std::strlen(prefix), prefix) == 0;
}

// Reads the worker's lines: turns TetGen's stage announcements and the
// worker's refinement counts into monotone progress reports, and keeps the
// lines the job's verbosity asks for.
//
// The worker never runs TetGen quiet (switch Q), the only way to hear of
// every stage; it adds TetGen's trace (switch V) only where the job asks
// for it, as the trace ends with quality tables that cost a sixth of a run.
// Quiet, TetGen prints only its warnings and errors: a quiet job keeps only
// the lines that are not stages, steps, timings or statistics.
class line_reader {
 public:
  line_reader(int verbosity, double expected_checks, run_monitor& monitor)
      : verbosity_(verbosity), expected_checks_(expected_checks), monitor_(monitor) {}

  void read(const std::string& line) {
    if (starts_with(line, refinement_progress_prefix)) {
      const double checked =
          std::strtod(line.c_str() + std::strlen(refinement_progress_prefix), nullptr);
      report(refinement_start +
             refinement_span * (1 - std::exp(-1.5 * checked / expected_checks_)));
      return;
    }
    bool stage_line = false;
    for (const stage_mark& mark : stage_marks) {
      if (starts_with(line, mark.line)) {
        report(mark.percent);
        stage_line = true;
        break;
      }
    }
    if (starts_with(line, "Statistics:")) in_statistics_ = true;
    if (keep(line, stage_line) && lines_.size() < kept_lines) lines_.push_back(line);
  }

  std::vector<std::string> take_lines() { return std::move(lines_); }

 private:
  bool keep(const std::string& line, bool stage_line) const {
    if (verbosity_ >= 1) return true;
    const bool trace = !in_statistics_ && starts_with(line, "  ");
    // Quiet: no stage, step or timing line of a run that goes as planned.
    const bool timing = line.find(" seconds:") != std::string::npos;
    const bool step = line.size() >= 3 && line.compare(line.size() - 3, 3, "...") == 0;
    const bool routine = starts_with(line, "Writing ") || starts_with(line, "Spreading ") ||
                         starts_with(line, "Suppressing ");
    return !trace && !in_statistics_ && !stage_line && !timing && !step && !routine &&
           !line.empty();
  }
  void report(double percent) {
    if (percent <= reported_ + 0.05) return;
    reported_ = percent;
    (void)monitor_.progress(percent);
  }

  int verbosity_;
  double expected_checks_;
  run_monitor& monitor_;
  double reported_ = 10;
  bool in_statistics_ = false;
  std::vector<std::string> lines_;
};

}  // namespace

std::string switch_string(const tetgen_job& job) {
  std::string s;
  switch (job.kind) {
    case tetgen_job::mode::delaunay:
      break;  // no letter: Delaunay of the points
    case tetgen_job::mode::surface:
      s += 'p';
      break;  // p: mesh a piecewise linear complex
    case tetgen_job::mode::volume:
      s += 'r';
      break;  // r: start from the given tetrahedra
  }
  if (job.quality) {
    // q<ratio>/<angle>: insert vertices until every tetrahedron's
    // circumradius-to-shortest-edge ratio and smallest dihedral angle meet the bounds.
    s += 'q' + number(job.radius_edge_ratio) + '/' + number(job.min_dihedral);
    // a<volume>: no tetrahedron larger than this volume.
    if (job.max_volume > 0) s += 'a' + number(job.max_volume);
    // m: also honour the edge length wanted at each vertex.
    if (job.use_sizes) s += 'm';
  }
  // Y: add no Steiner point on the boundary, so that it stays the input surface.
  if (job.keep_boundary && job.kind != tetgen_job::mode::delaunay) s += 'Y';
  // A: number the regions the surface encloses (one attribute per tetrahedron).
  if (job.regions && job.kind != tetgen_job::mode::delaunay) s += 'A';
  // i: insert the additional points into the mesh.
  if (job.insert_points) s += 'i';
  // O<level>/<scheme>: mesh optimisation effort and the operations it may use.
  s += 'O' + std::to_string(job.optimisation_level) + '/' + std::to_string(job.optimisation_scheme);
  // o/<angle>: the largest dihedral angle optimisation works down to.
  if (job.optimisation_max_dihedral > 0) s += "o/" + number(job.optimisation_max_dihedral);
  // J: keep unused input vertices, so that input vertex i stays output vertex i.
  s += 'J';
  // Q: print nothing; V: print statistics and a trace of the run.
  if (job.verbosity <= 0) s += 'Q';
  if (job.verbosity >= 2) s += 'V';
  return s;
}

tetgen_outcome run_tetgen(const tetgen_job& job, const tetgen_input& input, tetgen_output& output,
                          run_monitor& monitor) {
  // The same run, with TetGen's stage lines on.
  tetgen_job traced = job;
  traced.verbosity = std::max(job.verbosity, 1);
  worker_job work;
  work.program = tetgen_worker_program;
  work.input = encode_request(switch_string(traced), job, input);
  line_reader lines(job.verbosity, expected_checks(job, input), monitor);
  work.on_line = [&lines](const std::string& line) { lines.read(line); };

  const worker_outcome ran = run_worker(work, monitor);
  tetgen_outcome outcome;
  outcome.output = lines.take_lines();
  switch (ran.how) {
    case worker_outcome::end::interrupted:
      throw run_interrupted{};
    case worker_outcome::end::died:
      outcome.failure = tetgen_failed_crashed;
      outcome.reason = "the tetrahedral mesher stopped unexpectedly (" +
                       describe_signal(ran.signal) + ") on this input";
      return outcome;
    case worker_outcome::end::not_started:
      outcome.failure = tetgen_failed_worker;
      outcome.reason = "the tetrahedral mesher could not be started: " + ran.reason;
      return outcome;
    case worker_outcome::end::failed:
      outcome.failure = tetgen_failed_worker;
      outcome.reason = "the tetrahedral mesher ended with status " +
                       std::to_string(ran.exit_status) +
                       (ran.reason.empty() ? std::string() : ": " + ran.reason) +
                       (ran.lines.empty() ? std::string() : " (" + ran.lines.back() + ")");
      return outcome;
    case worker_outcome::end::finished:
      break;
  }
  if (monitor.stopped()) throw run_interrupted{};
  tetgen_output result;
  try {
    outcome.failure = decode_reply(ran.result, result);
  } catch (const std::runtime_error& e) {
    outcome.failure = tetgen_failed_worker;
    outcome.reason = std::string("the tetrahedral mesher's result is unreadable: ") + e.what();
    return outcome;
  }
  if (outcome.failure != 0) {
    outcome.reason = failure_reason(outcome.failure);
    return outcome;
  }
  output = std::move(result);
  return outcome;
}

}  // namespace tetra
}  // namespace mgs
