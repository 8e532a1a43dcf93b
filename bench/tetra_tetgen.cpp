// Tetrahedra per second of the tetra mesher through the engine's C
// functions, against the tetgen command on the same surface with the same
// switches (one thread each). OSTREL_BENCH_TETRA_LEVEL sets the sphere's
// subdivision level (default 5, about 20 000 surface triangles); CI runs it
// with 2.
#include <meshgems/meshgems.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "volume_bench_inputs.h"

namespace {

// The tetgen command: OSTREL_TETGEN, or the Debian package's.
std::string tetgen_program() {
  const char* text = std::getenv("OSTREL_TETGEN");
  return text != nullptr ? text : "/usr/bin/tetgen";
}

const ostrel_test::surface& sphere() {
  return ostrel_bench::sphere_from_env("OSTREL_BENCH_TETRA_LEVEL", 5);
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
  for (auto _ : state)
    tets += ostrel_bench::timed_tetra_run(state, sphere(), {{"radius_edge_ratio", "1.3"}},
                                          &remember_switches);
  state.counters["tets"] = static_cast<double>(tets) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(tets);
}

void command(benchmark::State& state) {
  if (last_switches()->empty()) {
    state.SkipWithError("run the engine benchmark first: it gives the switches");
    return;
  }
  const std::filesystem::path dir = ostrel_bench::work_dir("bench_tetra_tetgen");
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
