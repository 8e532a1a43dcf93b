// The distributed tetra_hpc run at 1, 2, 4 and 8 ranks on one machine:
// seconds, tetrahedra, the largest process's peak memory, and the
// tetrahedra of quality below 0.1 (mean ratio 12 (3V)^(2/3) / sum of squared
// edges, 1 for a regular tetrahedron). One rank is the rank program started
// under the launcher by itself on the whole volume (one TetGen run, what
// the parts are measured against); more ranks go through the engine, with
// its proof of the result. For comparison, today's single-process run
// (Gmsh's HXT) at 1, 4 and 8 threads on the same surface. Needs OMPI_ALLOW_RUN_AS_ROOT=1 and
// OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 when run as root; ranks beyond the cores
// are allowed (--oversubscribe).
//   OSTREL_BENCH_RANKS_LEVEL  sphere subdivision level (default 5: 20 480
//                             surface triangles)
//   OSTREL_BENCH_RANKS_SIZE   max_size inside (default 0.018: about 3
//                             million tetrahedra)
#include <meshgems/meshgems.h>
#include <meshgems/tetra_hpc.h>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tetra_hpc/rank_job.h"

#include "volume_bench_inputs.h"

extern char** environ;

namespace {

double size() {
  const char* text = std::getenv("OSTREL_BENCH_RANKS_SIZE");
  return text != nullptr ? std::atof(text) : 0.018;
}

const ostrel_test::surface& sphere() {
  return ostrel_bench::sphere_from_env("OSTREL_BENCH_RANKS_LEVEL", 5);
}

double mean_ratio(const double* a, const double* b, const double* c, const double* d) {
  const double* p[4] = {a, b, c, d};
  double squares = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      for (int k = 0; k < 3; ++k) squares += (p[i][k] - p[j][k]) * (p[i][k] - p[j][k]);
  double u[3], v[3], w[3];
  for (int k = 0; k < 3; ++k) {
    u[k] = b[k] - a[k];
    v[k] = c[k] - a[k];
    w[k] = d[k] - a[k];
  }
  const double volume =
      std::fabs((u[1] * v[2] - u[2] * v[1]) * w[0] + (u[2] * v[0] - u[0] * v[2]) * w[1] +
                (u[0] * v[1] - u[1] * v[0]) * w[2]) /
      6.0;
  return squares > 0 ? 12.0 * std::cbrt(9.0 * volume * volume) / squares : 0.0;
}

long poor(const std::vector<double>& xyz, const std::vector<int>& tets) {
  long count = 0;
  for (std::size_t t = 0; t + 3 < tets.size(); t += 4) {
    const auto at = [&](int k) { return &xyz[3 * static_cast<std::size_t>(tets[t + k] - 1)]; };
    if (mean_ratio(at(0), at(1), at(2), at(3)) < 0.1) ++count;
  }
  return count;
}

double peak_megabytes() {
  rusage usage{};
  (void)getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One rank: the rank program alone under the launcher.
void one_rank(benchmark::State& state) {
  mgs::tetra_hpc::rank_job job;
  job.input.xyz = sphere().xyz;
  job.input.triangles = sphere().triangles;
  job.sizes.max_size = size();
  job.first_side = {0};
  char folder[] = "/tmp/ostrel-bench-ranks-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    state.SkipWithError("no folder");
    return;
  }
  const std::string dir = folder;
  std::ofstream(dir + "/job", std::ios::binary) << mgs::tetra_hpc::write_rank_job(job);
  mgs::tetra_hpc::hxt_output out;
  for (auto _ : state) {
    std::vector<std::string> words = {"mpirun", "-np",        "1",        OSTREL_RANK_PROGRAM,
                                      "--job",  dir + "/job", "--result", dir + "/result"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    pid_t pid = -1;
    int status = -1;
    if (::posix_spawnp(&pid, "mpirun", nullptr, nullptr, argv.data(), environ) != 0 ||
        ::waitpid(pid, &status, 0) != pid || status != 0) {
      state.SkipWithError("the rank program failed");
      break;
    }
    state.PauseTiming();
    std::ifstream in(dir + "/result", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out = mgs::tetra_hpc::read_output(bytes);
    state.ResumeTiming();
  }
  (void)::unlink((dir + "/job").c_str());
  (void)::unlink((dir + "/result").c_str());
  (void)::rmdir(folder);
  std::vector<double> xyz = sphere().xyz;
  xyz.insert(xyz.end(), out.added_xyz.begin(), out.added_xyz.end());
  state.counters["ranks"] = 1;
  state.counters["tets"] = static_cast<double>(out.tetrahedra.size() / 4);
  state.counters["below_0.1"] = static_cast<double>(poor(xyz, out.tetrahedra));
  state.counters["peak_MB"] = peak_megabytes();
}

// The engine on `count` ranks, or (threads) in one process with Gmsh's HXT
// on that many threads, today's run at the same number of cores.
void engine_run(benchmark::State& state, int count, bool threads) {
  std::vector<double> xyz;
  std::vector<int> tets;
  for (auto _ : state) {
    state.PauseTiming();
    const ostrel_bench::run_input in = ostrel_bench::start_run(sphere());
    meshgems_tetra_hpc_session_t* session = meshgems_tetra_hpc_session_new(in.context);
    (void)meshgems_tetra_hpc_set_input_mesh(session, in.mesh);
    (void)meshgems_tetra_hpc_set_param(session, threads ? "threads" : "ranks",
                                       std::to_string(count).c_str());
    (void)meshgems_tetra_hpc_set_param(session, "ranks_launcher_args", "--oversubscribe");
    (void)meshgems_tetra_hpc_set_param(session, "max_size", std::to_string(size()).c_str());
    (void)meshgems_tetra_hpc_set_param(session, "verbosity", "0");
    state.ResumeTiming();
    if (meshgems_tetra_hpc_mesh(session) != 0) state.SkipWithError("tetra_hpc failed");
    state.PauseTiming();
    meshgems_mesh_t* result = nullptr;
    if (meshgems_tetra_hpc_get_mesh(session, &result) == 0) {
      int nv = 0, nt = 0;
      (void)meshgems_mesh_get_vertex_count(result, &nv);
      (void)meshgems_mesh_get_tetrahedron_count(result, &nt);
      xyz.resize(3 * static_cast<std::size_t>(nv));
      tets.resize(4 * static_cast<std::size_t>(nt));
      for (int v = 1; v <= nv; ++v)
        (void)meshgems_mesh_get_vertex_coordinates(result, v, &xyz[3 * (v - 1)]);
      for (int t = 1; t <= nt; ++t)
        (void)meshgems_mesh_get_tetrahedron_vertices(result, t, &tets[4 * (t - 1)]);
    }
    meshgems_context_delete(in.context);
    state.ResumeTiming();
  }
  state.counters[threads ? "threads" : "ranks"] = count;
  state.counters["tets"] = static_cast<double>(tets.size() / 4);
  state.counters["below_0.1"] = static_cast<double>(poor(xyz, tets));
  state.counters["peak_MB"] = peak_megabytes();
}

void ranks(benchmark::State& state) { engine_run(state, static_cast<int>(state.range(0)), false); }

void hxt_threads(benchmark::State& state) {
  engine_run(state, static_cast<int>(state.range(0)), true);
}

}  // namespace

BENCHMARK(one_rank)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(ranks)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(hxt_threads)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

BENCHMARK_MAIN();
