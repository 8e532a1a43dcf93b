// What the volume mesher benchmarks share: the sphere they mesh, built once
// from a level read from the environment; the engine's input for one run,
// made and deleted outside the timing; a timed tetra run; and the gmsh
// command's input files.
// Benchmarks link no test library: the shape builders are compiled in here,
// so a benchmark includes this header in its one source file.
#ifndef OSTREL_BENCH_VOLUME_BENCH_INPUTS_H
#define OSTREL_BENCH_VOLUME_BENCH_INPUTS_H

#include <meshgems/meshgems.h>
#include <meshgems/tetra.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "support/tetra_shapes.cpp"  // NOLINT(bugprone-suspicious-include)

namespace ostrel_bench {

// The integer in the environment variable, or the fallback when it is unset.
inline int int_from_env(const char* variable, int fallback) {
  const char* text = std::getenv(variable);
  return text != nullptr ? std::atoi(text) : fallback;
}

// The unit sphere subdivided as many times as the environment variable says
// (default_level when unset), tagged 1. Built on the first call, for the
// whole program: later calls return it whatever they name.
inline const ostrel_test::surface& sphere_from_env(const char* variable, int default_level) {
  static const ostrel_test::surface s =
      ostrel_test::sphere_surface(1.0, int_from_env(variable, default_level), 1);
  return s;
}

// A new context, and the surface as an engine mesh on it. Call with the
// timing paused; end_run deletes both.
struct run_input {
  meshgems_context_t* context = nullptr;
  meshgems_mesh_t* mesh = nullptr;
};
inline run_input start_run(const ostrel_test::surface& s,
                           meshgems_message_callback_t on_message = nullptr) {
  run_input in;
  in.context = meshgems_context_new();
  if (on_message != nullptr)
    (void)meshgems_context_set_message_callback(in.context, on_message, nullptr);
  in.mesh = ostrel_test::make_engine_mesh(in.context, s);
  return in;
}

// The tetrahedra of a run's result (0 when there is none), counted inside
// the timing and kept from the optimiser; then the run's context, with its
// sessions and meshes, is deleted outside the timing.
inline long end_run(benchmark::State& state, const run_input& in, meshgems_mesh_t* result) {
  int count = 0;
  (void)meshgems_mesh_get_tetrahedron_count(result, &count);
  benchmark::DoNotOptimize(count);
  state.PauseTiming();
  meshgems_context_delete(in.context);
  state.ResumeTiming();
  return count;
}

// One run of tetra on s with the given parameters (name, value), timed from
// meshing to counting the result; the rest is done with the timing paused.
// The tetrahedra it made (0 when it failed, which skips the benchmark).
inline long timed_tetra_run(benchmark::State& state, const ostrel_test::surface& s,
                            std::initializer_list<std::pair<const char*, const char*>> params,
                            meshgems_message_callback_t on_message = nullptr) {
  state.PauseTiming();
  const run_input in = start_run(s, on_message);
  meshgems_tetra_session_t* session = meshgems_tetra_session_new(in.context);
  (void)meshgems_tetra_set_surface_mesh(session, in.mesh);
  for (const auto& [name, value] : params) (void)meshgems_tetra_set_param(session, name, value);
  state.ResumeTiming();
  if (meshgems_tetra_compute_mesh(session) != 0) state.SkipWithError("compute_mesh failed");
  meshgems_mesh_t* result = nullptr;
  (void)meshgems_tetra_get_mesh(session, &result);
  return end_run(state, in, result);
}

// A new directory under the system's temporary one, named for the
// benchmark and this process, so that runs side by side do not collide.
inline std::filesystem::path work_dir(const char* name) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    (std::string(name) + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// Writes s into dir as sphere.msh (MSH 2.2 ASCII), and sphere.geo, which
// merges it and fills it with one volume, followed by the extra lines (gmsh
// options). False when either file cannot be written.
inline bool write_gmsh_input(const ostrel_test::surface& s, const std::filesystem::path& dir,
                             const char* extra = "") {
  if (!ostrel_test::write_surface_msh2(s, (dir / "sphere.msh").string())) return false;
  std::FILE* geo = std::fopen((dir / "sphere.geo").c_str(), "w");
  if (geo == nullptr) return false;
  std::fprintf(geo, "Merge \"sphere.msh\";\nSurface Loop(1) = {1};\nVolume(1) = {1};\n%s", extra);
  return std::fclose(geo) == 0;
}

}  // namespace ostrel_bench

#endif
