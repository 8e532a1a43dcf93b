// Runs a third-party mesher in a process of its own, so that a crash, an
// abort or a run that will not stop cannot take the host down, and so that
// what the mesher prints never reaches the host's standard output.
//
// The worker is a small program installed beside the engine libraries (in
// the folder "meshgems-workers" next to libmeshgems). It reads its job on
// standard input (fd 0) until end of file, prints what it likes on standard
// output and standard error (both reach the host as lines), writes its result
// on fd 3 and exits with status 0. Job and result are byte strings written
// and read with wire_format.h.
#ifndef MGS_WORKER_WORKER_PROCESS_H
#define MGS_WORKER_WORKER_PROCESS_H

#include <functional>
#include <string>
#include <vector>

namespace mgs {

class run_monitor;

struct worker_job {
  std::string program;            // the worker's file name, e.g. "tetgen-worker"
  std::vector<std::string> args;  // its arguments (not the program name)
  // When set, this program is started instead of the worker (a launcher,
  // such as an MPI one, found on PATH unless it holds a '/'), with `args`
  // as its arguments; `program` then only names the worker for faults and
  // messages, and the caller puts worker_path(program) among the args.
  std::string launcher;
  // A stop kills the child's whole process group (it is the group's
  // leader), so that what a launcher started ends with it.
  bool whole_group = false;
  std::string input;              // the job, given on the worker's fd 0
  // Variables added to the worker's environment, "NAME=VALUE", each only
  // where the host's environment does not set NAME already.
  std::vector<std::string> environment;
  // Called on the host's thread for every line the worker prints, in order,
  // without its end of line. May be empty.
  std::function<void(const std::string& line)> on_line;
};

struct worker_outcome {
  enum class end {
    finished,     // exit status 0; `result` holds what the worker wrote on fd 3
    failed,       // exit status other than 0 (`exit_status`)
    died,         // ended by a signal (`signal`)
    interrupted,  // the monitor reported a stop; the worker was killed
    not_started,  // the worker could not be started (`reason`)
  };
  end how = end::not_started;
  int exit_status = 0;
  int signal = 0;
  std::string reason;              // for not_started: why
  std::string result;              // for finished
  std::vector<std::string> lines;  // the first 200 lines it printed, for messages
};

// Starts the worker, hands it the job and waits for it to end. While it
// waits it polls the monitor at least every 50 ms; on a stop answer it kills
// the worker at once (SIGKILL) and reaps it. Safe to call from several
// threads at once: each call has its own process, pipes and files.
worker_outcome run_worker(const worker_job& job, run_monitor& monitor);

// Full path of a worker program, found beside the engine library; empty
// when the engine cannot tell where it was loaded from.
std::string worker_path(const std::string& program);

// "signal 6 (Aborted)", for messages about a worker that died.
std::string describe_signal(int signal);

// The signal a test asked the next run of that worker to die of (through
// ostrel_engine_worker_fault), or 0; taking it disarms it.
int take_worker_fault(const std::string& program) noexcept;

}  // namespace mgs

#endif
