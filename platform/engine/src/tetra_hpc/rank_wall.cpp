// Starts the distributed run and follows it by the lines its ranks print.
#include "tetra_hpc/rank_wall.h"

#include "core/engine.h"
#include "worker/worker_process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace mgs {
namespace tetra_hpc {
namespace {

// A folder of its own for one run's job and answer, removed with them.
class run_folder {
 public:
  // An empty TMPDIR counts as unset and falls back to /tmp. mkdtemp fills in the six X's inside
  // the string itself, so path_ takes the pattern only after the call succeeds; on failure it
  // stays empty, which is what made() and the destructor test.
  run_folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/ostrel-ranks-XXXXXX";
    if (::mkdtemp(&pattern[0]) != nullptr) path_ = pattern;
  }
  // A copy would delete the same folder a second time, perhaps while the first object still needs
  // it.
  run_folder(const run_folder&) = delete;
  run_folder& operator=(const run_folder&) = delete;
  // rmdir removes only an empty folder, so both files go first. Failures are ignored: the result
  // file need not exist when a run ends early.
  ~run_folder() {
    if (path_.empty()) return;
    (void)::unlink(job().c_str());
    (void)::unlink(result().c_str());
    (void)::rmdir(path_.c_str());
  }
  bool made() const { return !path_.empty(); }
  std::string job() const { return path_ + "/job"; }
  std::string result() const { return path_ + "/result"; }

 private:
  std::string path_;
};

// Splits at any run of whitespace, with no quoting: "  -x  A=1 " gives "-x" and "A=1", and blank
// text gives no words.
std::vector<std::string> words_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// "rank 2", from the launcher's report of a process that died, or empty.
std::string dead_rank(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    // The first line that names a rank wins. The number is read from the match onwards, so the
    // text before it in the line does not matter.
    const std::size_t at = line.find("process rank ");
    if (at == std::string::npos) continue;
    int rank = -1;
    if (std::sscanf(line.c_str() + at, "process rank %d", &rank) == 1 && rank >= 0)
      return "rank " + std::to_string(rank);
  }
  return std::string();
}

// The launcher's own lines, for a message: neither the ranks' progress nor
// its blank or decoration lines.
std::string launcher_words(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    // An empty line is skipped here too, since it holds no character outside the set.
    if (line.find_first_not_of(" -=*") == std::string::npos) continue;
    // The limit is tested before a line is added, so lines stay whole and the text can pass 600
    // characters by the last one.
    if (text.size() > 600) break;
    if (!text.empty()) text += " ";
    text += line;
  }
  return text;
}

}  // namespace

hxt_outcome run_ranks(const rank_job& job, const rank_launch& launch, run_monitor& monitor,
                      const hxt_feedback& feedback) {
  hxt_outcome outcome;
  const std::string program = worker_path(rank_program);
  if (program.empty() || ::access(program.c_str(), X_OK) != 0) {
    outcome.reason = "this engine was built without the distributed mesher (" +
                     std::string(rank_program) + " is not installed beside it)";
    return outcome;
  }
  if (!launch.hosts.empty() && ::access(launch.hosts.c_str(), R_OK) != 0) {
    outcome.reason = "cannot read the host file \"" + launch.hosts + "\": " + std::strerror(errno);
    return outcome;
  }
  // Lives until the function returns, so each return below removes the job and the answer, and the
  // ranks find both paths valid throughout the run.
  run_folder folder;
  if (!folder.made()) {
    outcome.reason =
        std::string("cannot make a folder for the distributed job: ") + std::strerror(errno);
    return outcome;
  }
  {
    // The inner block closes the stream, and so flushes the job to disk, before the launcher
    // starts.
    std::ofstream out(folder.job(), std::ios::binary);
    const std::string bytes = write_rank_job(job);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      outcome.reason = "cannot write the distributed job to " + folder.job();
      return outcome;
    }
  }

  worker_job work;
  work.program = rank_program;
  work.launcher = launch.launcher;
  work.whole_group = true;
  work.args = {"-np", std::to_string(launch.ranks)};
  if (!launch.hosts.empty()) {
    work.args.push_back("--hostfile");
    work.args.push_back(launch.hosts);
  }
  // The launcher takes its own options before the program's path; what follows the path goes to
  // the rank program, so the extra arguments have to be added here.
  for (std::string& w : words_of(launch.launcher_args)) work.args.push_back(std::move(w));
  // The zeroed buffer and the length one short keep the name terminated even when it is cut.
  char host[256] = {0};
  (void)::gethostname(host, sizeof host - 1);
  work.args.insert(work.args.end(), {program, "--job", folder.job(), "--result", folder.result(),
                                     "--engine", std::to_string(::getpid()) + "@" + host});
  if (!launch.parts.empty()) work.args.insert(work.args.end(), {"--parts", launch.parts});

  // Progress is the slowest rank's: a rank not heard from yet is at 0.
  std::vector<double> done(static_cast<std::size_t>(launch.ranks), 0.0);
  double reported = feedback.from;
  // Ordered by rank, so the message below names the lowest rank that reported a failure.
  std::map<int, std::string> failures;
  // The launcher's and the ranks' other lines, the last ones kept: the
  // launcher's report of a dead rank comes at the end.
  std::vector<std::string> said;
  work.on_line = [&](const std::string& line) {
    int rank = -1;
    double percent = 0;
    if (std::sscanf(line.c_str(), "#rank-progress %d %lf", &rank, &percent) == 2) {
      // Guards the index into done; a line with a rank out of range is dropped.
      if (rank < 0 || rank >= launch.ranks) return;
      // Slowest-rank example: from 20 to 80 with two ranks at 50 and 30 percent, the slowest gives
      // 20 + 60 * 0.30 = 38. The next report then waits for 39.
      done[rank] = std::max(done[rank], percent);
      const double slowest = *std::min_element(done.begin(), done.end());
      const double at = feedback.from + (feedback.to - feedback.from) * slowest / 100.0;
      if (at >= reported + 1.0) {
        reported = at;
        (void)monitor.progress(reported);
      }
      return;
    }
    char why[512] = {0};
    // The width 511 leaves room for the terminating zero. A line with no reason after the rank
    // matches one field only and is kept among the other lines. emplace keeps a rank's first
    // reason if it prints several.
    if (std::sscanf(line.c_str(), "#rank-failed %d %511[^\n]", &rank, why) == 2) {
      failures.emplace(rank, why);
      return;
    }
    if (said.size() == 100) said.erase(said.begin());
    said.push_back(line);
    if (feedback.message && feedback.every_line) feedback.message(line);
  };

  const worker_outcome run = run_worker(work, monitor);
  const std::string ranks_text = std::to_string(launch.ranks) + " ranks";
  // outcome.how starts as failed, so the failing branches set only the reason.
  switch (run.how) {
    case worker_outcome::end::interrupted:
      outcome.how = hxt_outcome::end::interrupted;
      return outcome;
    case worker_outcome::end::not_started:
      outcome.reason = "cannot start the MPI launcher \"" + launch.launcher + "\": " + run.reason;
      return outcome;
    case worker_outcome::end::died:
      outcome.reason = "the MPI launcher \"" + launch.launcher + "\" stopped unexpectedly (" +
                       describe_signal(run.signal) + ")";
      return outcome;
    // The most telling source comes first: a rank's own reason, then the launcher's report of a
    // dead rank, then the exit status with whatever was said.
    case worker_outcome::end::failed: {
      const std::string rank = dead_rank(said);
      if (!failures.empty()) {
        outcome.reason = "rank " + std::to_string(failures.begin()->first) + " of " + ranks_text +
                         " failed: " + failures.begin()->second;
      } else if (!rank.empty()) {
        outcome.reason = "the distributed run failed: " + rank + " of " + ranks_text + " died (" +
                         launcher_words(said) + ")";
      } else {
        outcome.reason = "the distributed run on " + ranks_text + " failed (launcher exit status " +
                         std::to_string(run.exit_status) + "): " + launcher_words(said);
      }
      return outcome;
    }
    case worker_outcome::end::finished:
      break;
  }
  std::string bytes;
  {
    // A launcher that finished normally is no proof of an answer, so a missing result file is a
    // failure of its own.
    std::ifstream in(folder.result(), std::ios::binary);
    if (!in) {
      outcome.reason = "the distributed run ended without an answer (" + launcher_words(said) + ")";
      return outcome;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  try {
    outcome.output = read_output(bytes);
  } catch (const std::exception& e) {
    outcome.reason = std::string("the distributed run gave a garbled answer (") + e.what() + ")";
    return outcome;
  }
  if (outcome.output.failed) {
    outcome.reason = "the distributed run failed: " + outcome.output.reason;
    return outcome;
  }
  // Written per rank, the tetrahedra stay in the ranks' files.
  if (outcome.output.tetrahedra.empty() && launch.parts.empty()) {
    outcome.reason = "the distributed run produced no tetrahedron";
    return outcome;
  }
  outcome.how = hxt_outcome::end::meshed;
  return outcome;
}

}  // namespace tetra_hpc
}  // namespace mgs
