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

// Benchmarks link no test library: the shape builders are compiled in.
#include "support/tetra_shapes.cpp"  // NOLINT(bugprone-suspicious-include)

namespace {

int level() {
  const char* text = std::getenv("OSTREL_BENCH_TETRA_HPC_LEVEL");
  return text != nullptr ? std::atoi(text) : 7;
}

std::string size() {
  const char* text = std::getenv("OSTREL_BENCH_TETRA_HPC_SIZE");
  return text != nullptr ? text : "0.03";
}

const ostrel_test::surface& sphere() {
  static const ostrel_test::surface s = ostrel_test::sphere_surface(1.0, level(), 1);
  return s;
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
    meshgems_context_t* context = meshgems_context_new();
    meshgems_mesh_t* input = ostrel_test::make_engine_mesh(context, sphere());
    meshgems_tetra_hpc_session_t* session = meshgems_tetra_hpc_session_new(context);
    (void)meshgems_tetra_hpc_set_input_mesh(session, input);
    (void)meshgems_tetra_hpc_set_param(session, "threads", std::to_string(threads).c_str());
    (void)meshgems_tetra_hpc_set_param(session, "max_size", size().c_str());
    (void)meshgems_tetra_hpc_set_param(session, "verbosity", "0");
    (void)meshgems_tetra_hpc_set_param(session, "optimise", optimise ? "yes" : "no");
    state.ResumeTiming();
    if (meshgems_tetra_hpc_mesh(session) != 0) state.SkipWithError("tetra_hpc failed");
    meshgems_mesh_t* result = nullptr;
    (void)meshgems_tetra_hpc_get_mesh(session, &result);
    int count = 0;
    (void)meshgems_mesh_get_tetrahedron_count(result, &count);
    benchmark::DoNotOptimize(count);
    tets += count;
    state.PauseTiming();
    meshgems_context_delete(context);
    state.ResumeTiming();
  }
  const double per_run = static_cast<double>(tets) / static_cast<double>(state.iterations());
  state.counters["threads"] = threads;
  state.counters["optimise"] = optimise ? 1 : 0;
  state.counters["tets"] = per_run;
  // The worker is a child process: its peak is the children's.
  state.counters["peak_MB_per_Mtet"] = peak_megabytes(RUSAGE_CHILDREN) / (per_run / 1e6);
  state.SetItemsProcessed(tets);
}

// MSH 2.2 ASCII: the nodes, then the triangles as elements of type 2 with
// two tags (physical 1, elementary 1).
bool write_msh2(const ostrel_test::surface& s, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  std::fprintf(f, "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n%d\n", s.vertex_count());
  for (int v = 0; v < s.vertex_count(); ++v)
    std::fprintf(f, "%d %.17g %.17g %.17g\n", v + 1, s.xyz[3 * v], s.xyz[3 * v + 1],
                 s.xyz[3 * v + 2]);
  std::fprintf(f, "$EndNodes\n$Elements\n%d\n", s.triangle_count());
  for (int t = 0; t < s.triangle_count(); ++t)
    std::fprintf(f, "%d 2 2 1 1 %d %d %d\n", t + 1, s.triangles[3 * t], s.triangles[3 * t + 1],
                 s.triangles[3 * t + 2]);
  std::fprintf(f, "$EndElements\n");
  return std::fclose(f) == 0;
}

void command(benchmark::State& state) {
  const int threads = threads_of(state);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bench_tetra_hpc_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  write_msh2(sphere(), (dir / "sphere.msh").string());
  {
    std::FILE* geo = std::fopen((dir / "sphere.geo").c_str(), "w");
    std::fprintf(geo, "Merge \"sphere.msh\";\nSurface Loop(1) = {1};\nVolume(1) = {1};\n");
    std::fclose(geo);
  }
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
