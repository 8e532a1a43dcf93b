// Tetrahedra per second of the tetra mesher through the engine's C
// functions, against the tetgen command on the same surface with the same
// switches (one thread each). OSTREL_BENCH_TETRA_LEVEL sets the sphere's
// subdivision level (default 5, about 20 000 surface triangles); CI runs it
// with 2.
#include <meshgems/meshgems.h>
#include <meshgems/tetra.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

// Benchmarks link no test library: the shape builders are compiled in.
#include "support/tetra_shapes.cpp"  // NOLINT(bugprone-suspicious-include)

namespace {

// The tetgen command: OSTREL_TETGEN, or the Debian package's.
std::string tetgen_program() {
  const char* text = std::getenv("OSTREL_TETGEN");
  return text != nullptr ? text : "/usr/bin/tetgen";
}

int level() {
  const char* text = std::getenv("OSTREL_BENCH_TETRA_LEVEL");
  return text != nullptr ? std::atoi(text) : 5;
}

const ostrel_test::surface& sphere() {
  static const ostrel_test::surface s = ostrel_test::sphere_surface(1.0, level(), 1);
  return s;
}

// The switch string the engine reports in its summary message.
std::string* last_switches() {
  static std::string text;
  return &text;
}

int remember_switches(meshgems_message_t* message, void*) {
  const char* description = nullptr;
  (void)meshgems_message_get_description(message, &description);
  std::cmatch match;
  if (description != nullptr &&
      std::regex_search(description, match, std::regex("TetGen switches: ([A-Za-z0-9./]+)")))
    *last_switches() = match[1];
  return 0;
}

void engine(benchmark::State& state) {
  long tets = 0;
  for (auto _ : state) {
    state.PauseTiming();
    meshgems_context_t* context = meshgems_context_new();
    (void)meshgems_context_set_message_callback(context, &remember_switches, nullptr);
    meshgems_mesh_t* input = ostrel_test::make_engine_mesh(context, sphere());
    meshgems_tetra_session_t* session = meshgems_tetra_session_new(context);
    (void)meshgems_tetra_set_surface_mesh(session, input);
    (void)meshgems_tetra_set_param(session, "radius_edge_ratio", "1.3");
    state.ResumeTiming();
    if (meshgems_tetra_compute_mesh(session) != 0) state.SkipWithError("compute_mesh failed");
    meshgems_mesh_t* result = nullptr;
    (void)meshgems_tetra_get_mesh(session, &result);
    int count = 0;
    (void)meshgems_mesh_get_tetrahedron_count(result, &count);
    benchmark::DoNotOptimize(count);
    tets += count;
    state.PauseTiming();
    meshgems_context_delete(context);
    state.ResumeTiming();
  }
  state.counters["tets"] = static_cast<double>(tets) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(tets);
}

void command(benchmark::State& state) {
  if (last_switches()->empty()) {
    state.SkipWithError("run the engine benchmark first: it gives the switches");
    return;
  }
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bench_tetra_tetgen_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string input = (dir / "sphere.smesh").string();
  ostrel_test::write_smesh(sphere(), input);
  const std::string line =
      tetgen_program() + " -" + *last_switches() + " " + input + " > /dev/null";
  long tets = 0;
  for (auto _ : state) {
    if (std::system(line.c_str()) != 0) state.SkipWithError("tetgen failed");
    std::ifstream ele(dir / "sphere.1.ele");
    long count = 0;
    ele >> count;
    tets += count;
  }
  std::filesystem::remove_all(dir);
  state.SetLabel(*last_switches());
  state.counters["tets"] = static_cast<double>(tets) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(tets);
}

BENCHMARK(engine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(command)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
