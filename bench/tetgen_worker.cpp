// What running TetGen in a worker process costs, and what it buys.
//
//   in_process          TetGen called in this process (quiet), as the engine
//                       did before it had a worker
//   worker_program      the same request handed to the tetgen-worker program
//                       (TetGen's stage lines on, read line by line, result
//                       back); user_ms and system_ms are its own time
//   engine_tetra        the engine's tetra on the same box, end to end
//   engine_concurrent   the engine's tetra on 1 and 4 threads at once: the
//                       time of one run, each; 4 threads should cost about 1
//   stop_latency        the engine's tetra, stopped 1 s into a long run:
//                       milliseconds from the stop answer to the return
//                       (latency_ms), and the longest wait between two
//                       interrupt polls (max_gap_ms)
//
// OSTREL_BENCH_TETRAHEDRA sets about how many tetrahedra a run makes
// (default 500 000; CI runs it with far fewer). The concurrent runs make a
// quarter of that each.
#include "tetgen_run.h"

#include <meshgems/meshgems.h>
#include <meshgems/tetra.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/tetra_shapes.h"

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

double target_tetrahedra() {
  const char* text = std::getenv("OSTREL_BENCH_TETRAHEDRA");
  return text != nullptr ? std::atof(text) : 500000.0;
}

// A 4 x 3 x 1 box.
const ostrel_test::surface& box() {
  static const ostrel_test::surface s = [] {
    const double lo[3] = {0, 0, 0}, hi[3] = {4, 3, 1};
    const int n[3] = {16, 12, 4};
    return ostrel_test::box_surface(lo, hi, n, 1);
  }();
  return s;
}
// TetGen makes about 1.15 times as many tetrahedra as a volume bound alone
// asks for (the box's volume is 12).
double max_volume_for(double tetrahedra) { return 1.15 * 12.0 / tetrahedra; }
// The engine's max_size for about that many tetrahedra (the engine's own
// sizes make about 1.5 times as many as the volume bound of max_size asks
// for; a regular tetrahedron of edge h has volume h^3 / (6 sqrt 2)).
std::string max_size_for(double tetrahedra) {
  return std::to_string(std::cbrt(1.5 * 12.0 / tetrahedra * 6.0 * std::sqrt(2.0)));
}

// Quiet for TetGen in this process; printing its stages for the worker.
std::string switches(bool quiet) {
  char text[128];
  std::snprintf(text, sizeof text, "pq1.5/10a%.12fYAO2/7J%s", max_volume_for(target_tetrahedra()),
                quiet ? "Q" : "");
  return text;
}

mgs::tetra::tetgen_request request(bool quiet) {
  mgs::tetra::tetgen_request r;
  r.switches = switches(quiet);
  r.input.points = box().xyz;
  r.input.triangles = box().triangles;
  r.input.triangle_markers = box().tags;
  return r;
}

void in_process(benchmark::State& state) {
  long tets = 0;
  for (auto _ : state) {
    state.PauseTiming();
    mgs::tetra::tetgen_request r = request(true);
    state.ResumeTiming();
    mgs::tetra::tetgen_output out;
    if (mgs::tetra::run_tetgen_here(r, out) != 0) state.SkipWithError("TetGen failed");
    tets += static_cast<long>(out.tetrahedra.size() / 4);
    benchmark::DoNotOptimize(out.points.data());
  }
  state.counters["tets"] = static_cast<double>(tets) / static_cast<double>(state.iterations());
  state.SetLabel(switches(true));
}

// Starts the worker program on the request, reads its lines as the engine
// does (poll, read, split) and decodes its result. Its exit status.
int run_worker_program(const std::string& job, mgs::tetra::tetgen_output& out, long* lines) {
  const int job_fd = memfd_create("job", MFD_CLOEXEC);
  const int reply_fd = memfd_create("reply", MFD_CLOEXEC);
  int output[2];
  if (job_fd < 0 || reply_fd < 0 || pipe2(output, O_CLOEXEC) != 0) return -1;
  if (write(job_fd, job.data(), job.size()) != static_cast<ssize_t>(job.size())) return -1;
  (void)lseek(job_fd, 0, SEEK_SET);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, job_fd, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, output[1], 2);
  posix_spawn_file_actions_adddup2(&actions, reply_fd, 3);
  char program[] = OSTREL_TETGEN_WORKER;
  char* argv[] = {program, nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  close(job_fd);
  std::string line;
  char buffer[65536];
  for (;;) {
    pollfd watched{output[0], POLLIN, 0};
    if (poll(&watched, 1, 50) <= 0) continue;
    const ssize_t n = read(output[0], buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] != '\n') {
        line += buffer[i];
        continue;
      }
      ++*lines;
      line.clear();
    }
  }
  close(output[0]);
  int status = -1;
  if (spawned == 0) (void)waitpid(pid, &status, 0);
  struct stat info {};
  (void)fstat(reply_fd, &info);
  std::string reply(static_cast<std::size_t>(info.st_size), '\0');
  if (!reply.empty() && pread(reply_fd, &reply[0], reply.size(), 0) != info.st_size) status = -1;
  close(reply_fd);
  if (status == 0 && mgs::tetra::decode_reply(reply, out) != 0) status = -1;
  return status;
}

double children_ms(bool system) {
  rusage usage{};
  (void)getrusage(RUSAGE_CHILDREN, &usage);
  const timeval& t = system ? usage.ru_stime : usage.ru_utime;
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// user_ms, system_ms: the worker's own processor time per run.
void worker_program(benchmark::State& state) {
  long tets = 0;
  long lines = 0;
  const double user_before = children_ms(false), system_before = children_ms(true);
  for (auto _ : state) {
    state.PauseTiming();
    const mgs::tetra::tetgen_request r = request(false);
    state.ResumeTiming();
    const std::string job =
        mgs::tetra::encode_request(r.switches, mgs::tetra::tetgen_job{}, r.input);
    mgs::tetra::tetgen_output out;
    if (run_worker_program(job, out, &lines) != 0) state.SkipWithError("the worker failed");
    tets += static_cast<long>(out.tetrahedra.size() / 4);
    benchmark::DoNotOptimize(out.points.data());
  }
  state.counters["tets"] = static_cast<double>(tets) / static_cast<double>(state.iterations());
  state.counters["lines"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
  state.counters["user_ms"] =
      (children_ms(false) - user_before) / static_cast<double>(state.iterations());
  state.counters["system_ms"] =
      (children_ms(true) - system_before) / static_cast<double>(state.iterations());
  state.SetLabel(switches(false));
}

// One engine run of the box; the number of tetrahedra, or -1.
long engine_run(double tetrahedra, meshgems_interrupt_callback_t interrupt = nullptr,
                void* user = nullptr) {
  meshgems_context_t* context = meshgems_context_new();
  if (interrupt != nullptr) (void)meshgems_context_set_interrupt_callback(context, interrupt, user);
  meshgems_mesh_t* input = ostrel_test::make_engine_mesh(context, box());
  meshgems_tetra_session_t* session = meshgems_tetra_session_new(context);
  (void)meshgems_tetra_set_surface_mesh(session, input);
  (void)meshgems_tetra_set_param(session, "max_size", max_size_for(tetrahedra).c_str());
  (void)meshgems_tetra_set_param(session, "verbosity", "0");
  long count = -1;
  if (meshgems_tetra_compute_mesh(session) == 0) {
    meshgems_mesh_t* result = nullptr;
    int n = 0;
    (void)meshgems_tetra_get_mesh(session, &result);
    (void)meshgems_mesh_get_tetrahedron_count(result, &n);
    count = n;
  }
  meshgems_context_delete(context);
  return count;
}

void engine_tetra(benchmark::State& state) {
  long tets = 0;
  for (auto _ : state) {
    const long n = engine_run(target_tetrahedra());
    if (n < 0) state.SkipWithError("tetra failed");
    tets += n;
  }
  state.counters["tets"] = static_cast<double>(tets) / static_cast<double>(state.iterations());
}

// run_ms: the time of one run, as each thread sees it, averaged over the
// threads (the benchmark's own time divides the wall time by all threads'
// runs together).
void engine_concurrent(benchmark::State& state) {
  long tets = 0;
  double run_ms = 0;
  for (auto _ : state) {
    const auto start = clock_type::now();
    const long n = engine_run(target_tetrahedra() / 4);
    run_ms += std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
    if (n < 0) state.SkipWithError("tetra failed");
    tets += n;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["tets"] =
      benchmark::Counter(static_cast<double>(tets) / runs, benchmark::Counter::kAvgThreads);
  state.counters["run_ms"] = benchmark::Counter(run_ms / runs, benchmark::Counter::kAvgThreads);
}

// Answers stop once the run is a second old, and times the polls.
struct stopwatch {
  clock_type::time_point start, last_poll, stop_answered;
  bool started = false, stopped = false;
  double max_gap_ms = 0;
  static int answer(int* status, void* user) {
    auto* self = static_cast<stopwatch*>(user);
    const auto now = clock_type::now();
    if (!self->started) {
      self->started = true;
      self->start = now;
    } else {
      const double gap = std::chrono::duration<double, std::milli>(now - self->last_poll).count();
      if (gap > self->max_gap_ms) self->max_gap_ms = gap;
    }
    self->last_poll = now;
    *status = 0;
    if (!self->stopped && now - self->start >= std::chrono::seconds(1)) {
      self->stopped = true;
      self->stop_answered = now;
    }
    if (self->stopped) *status = 1;
    return 0;
  }
};

void stop_latency(benchmark::State& state) {
  double latency = 0, gap = 0;
  for (auto _ : state) {
    stopwatch watch;
    // Far more than a second's work, whatever the size asked for.
    const long n =
        engine_run(std::max(target_tetrahedra(), 200000.0) * 8, &stopwatch::answer, &watch);
    const auto returned = clock_type::now();
    if (n >= 0 || !watch.stopped) state.SkipWithError("the run was not stopped");
    latency += std::chrono::duration<double, std::milli>(returned - watch.stop_answered).count();
    gap = std::max(gap, watch.max_gap_ms);
  }
  state.counters["latency_ms"] = latency / static_cast<double>(state.iterations());
  state.counters["max_gap_ms"] = gap;
}

BENCHMARK(in_process)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(worker_program)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(engine_tetra)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(engine_concurrent)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2)
    ->Threads(1)
    ->Threads(4);
BENCHMARK(stop_latency)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
