// Tetrahedra per second of the tetra_hpc mesher at 1, 2, 4 and all threads,
// with and without its optimisation after meshing, against the gmsh command
// meshing the same surface with HXT (the work of optimise=no), and the peak
// memory per million tetrahedra of each. The command's tetrahedra are
// counted in the file it writes (all elements: the surface's physical group
// would otherwise keep the tetrahedra out of it).
//   OSTREL_BENCH_TETRA_HPC_LEVEL  sphere subdivision level (default 7:
//                                 327 680 surface triangles)
//   OSTREL_BENCH_TETRA_HPC_SIZE   max_size inside (default 0.03; inside,
//                                 sizes grow from the surface's, so level 7
//                                 gives about 20 million tetrahedra)
// CI runs it with level 3 and size 0.2.
#include <meshgems/meshgems.h>
#include <meshgems/tetra_hpc.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "volume_bench_inputs.h"

namespace {

std::string size() {
  const char* text = std::getenv("OSTREL_BENCH_TETRA_HPC_SIZE");
  return text != nullptr ? text : "0.03";
}

const ostrel_test::surface& sphere() {
  return ostrel_bench::sphere_from_env("OSTREL_BENCH_TETRA_HPC_LEVEL", 7);
}

int threads_of(const benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  return n > 0 ? n : static_cast<int>(std::thread::hardware_concurrency());
}

double peak_megabytes(int who) {
  rusage usage{};
  (void)getrusage(who, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kilobytes
}

// Tetrahedra (element type 4) in an MSH 2.2 ASCII file, or -1 when it
// cannot be read.
long tetrahedra_in_msh2(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return -1;
  char line[512];
  bool in_elements = false;
  long count = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, "$Elements", 9) == 0) {
      in_elements = true;
      (void)std::fgets(line, sizeof line, f);  // the element count
      continue;
    }
    if (std::strncmp(line, "$EndElements", 12) == 0) break;
    long number = 0, type = 0;
    if (in_elements && std::sscanf(line, "%ld %ld", &number, &type) == 2 && type == 4) ++count;
  }
  std::fclose(f);
  return in_elements ? count : -1;
}

void engine(benchmark::State& state) {
  const int threads = threads_of(state);
  const bool optimise = state.range(1) != 0;
  long tets = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const ostrel_bench::run_input in = ostrel_bench::start_run(sphere());
    meshgems_tetra_hpc_session_t* session = meshgems_tetra_hpc_session_new(in.context);
    (void)meshgems_tetra_hpc_set_input_mesh(session, in.mesh);
    (void)meshgems_tetra_hpc_set_param(session, "threads", std::to_string(threads).c_str());
    (void)meshgems_tetra_hpc_set_param(session, "max_size", size().c_str());
    (void)meshgems_tetra_hpc_set_param(session, "verbosity", "0");
    (void)meshgems_tetra_hpc_set_param(session, "optimise", optimise ? "yes" : "no");
    state.ResumeTiming();
    if (meshgems_tetra_hpc_mesh(session) != 0) state.SkipWithError("tetra_hpc failed");
    meshgems_mesh_t* result = nullptr;
    (void)meshgems_tetra_hpc_get_mesh(session, &result);
    tets += ostrel_bench::end_run(state, in, result);
  }
  const double per_run = static_cast<double>(tets) / static_cast<double>(state.iterations());
  state.counters["threads"] = threads;
  state.counters["optimise"] = optimise ? 1 : 0;
  state.counters["tets"] = per_run;
  // The worker is a child process: its peak is the children's.
  state.counters["peak_MB_per_Mtet"] = peak_megabytes(RUSAGE_CHILDREN) / (per_run / 1e6);
  state.SetItemsProcessed(tets);
}

void command(benchmark::State& state) {
  const int threads = threads_of(state);
  const std::filesystem::path dir = ostrel_bench::work_dir("bench_tetra_hpc");
  if (!ostrel_bench::write_gmsh_input(sphere(), dir))
    state.SkipWithError("cannot write the sphere");
  const std::string line = "cd " + dir.string() + " && gmsh sphere.geo -3 -algo hxt -nt " +
                           std::to_string(threads) + " -clmax " + size() +
                           " -o out.msh -format msh2 -save_all 2>&1";
  long tets = 0;
  double meshing_seconds = 0;
  for (auto _ : state) {
    std::FILE* pipe = ::popen(line.c_str(), "r");
    std::string log;
    std::array<char, 4096> buffer{};
    while (pipe != nullptr && std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
      log += buffer.data();
    if (pipe == nullptr || ::pclose(pipe) != 0) state.SkipWithError("gmsh failed");
    std::smatch match;
    if (std::regex_search(log, match, std::regex("Done meshing 3D \\(Wall ([0-9.e+-]+)s")))
      meshing_seconds += std::stod(match[1]);
    const long written = tetrahedra_in_msh2((dir / "out.msh").string());
    if (written < 0) state.SkipWithError("gmsh wrote no readable mesh");
    tets += std::max(written, 0L);
  }
  std::filesystem::remove_all(dir);
  const double per_run = static_cast<double>(tets) / static_cast<double>(state.iterations());
  state.counters["threads"] = threads;
  state.counters["tets"] = per_run;
  state.counters["meshing_tets_per_s"] = tets / std::max(meshing_seconds, 1e-9);
  state.counters["peak_MB_per_Mtet"] = peak_megabytes(RUSAGE_CHILDREN) / (per_run / 1e6);
  state.SetItemsProcessed(tets);
}

BENCHMARK(engine)
    ->ArgsProduct({{1, 2, 4, 0}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(command)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
