// Triangles per second of the surface checks through the engine's C
// functions: the cleaner's check of a sound torus, and the volume mesher's
// pre-check of two crossing tori, which tetra refuses once the last check
// (crossing triangles) has run, so that no meshing is timed; and the
// cleaner's check of one planar polygon of many sides as a fan of needles
// around one corner, where every pair of needles has boxes that meet, and of
// a finely divided cylinder with such caps.
#include <meshgems/cleaner.h>
#include <meshgems/meshgems.h>
#include <meshgems/tetra.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

// Benchmarks link no test library: the shape builders are compiled in.
#include "support/tetra_shapes.cpp"  // NOLINT(bugprone-suspicious-include)

namespace {

// A torus of about `triangles` triangles, shifted along x by `shift`.
ostrel_test::surface torus(long triangles, double shift) {
  const int n = static_cast<int>(std::sqrt(static_cast<double>(triangles) / 2));
  ostrel_test::surface s = ostrel_test::torus_surface(3, 1, n, n, 1);
  for (std::size_t i = 0; i < s.xyz.size(); i += 3) s.xyz[i] += shift;
  return s;
}

// The engine objects of one benchmark, made outside the timed loop.
struct engine_run {
  meshgems_context_t* context = meshgems_context_new();
  meshgems_mesh_t* mesh = nullptr;
  explicit engine_run(const ostrel_test::surface& s)
      : mesh(ostrel_test::make_engine_mesh(context, s)) {}
  ~engine_run() {
    meshgems_mesh_delete(mesh);
    meshgems_context_delete(context);
  }
  engine_run(const engine_run&) = delete;
  engine_run& operator=(const engine_run&) = delete;
};

// Times the cleaner's check of s, which must find no pair of triangles that
// crosses or overlaps (`what` names s in the error otherwise).
void time_cleaner_check(benchmark::State& state, const ostrel_test::surface& s, const char* what) {
  engine_run run(s);
  meshgems_cleaner_session_t* session = meshgems_cleaner_session_new(run.context);
  if (meshgems_cleaner_set_surface_mesh(session, run.mesh) != 0) state.SkipWithError("no surface");
  for (auto _ : state) benchmark::DoNotOptimize(meshgems_cleaner_check(session));
  int crossing = -1, overlapping = -1;
  (void)meshgems_cleaner_mesh_get_Inter_count(session, &crossing);
  (void)meshgems_cleaner_mesh_get_Overlap_count(session, &overlapping);
  if (crossing != 0 || overlapping != 0)
    state.SkipWithError((std::string(what) + " should have no crossing triangles").c_str());
  meshgems_cleaner_session_delete(session);
  state.SetItemsProcessed(state.iterations() * s.triangle_count());
}

void cleaner_check(benchmark::State& state) {
  time_cleaner_check(state, torus(state.range(0), 0), "the torus");
}

// The polygon of `sides` sides on the unit circle, as the fan of triangles
// around its first corner that a reader makes of it.
ostrel_test::surface polygon_fan(long sides) {
  ostrel_test::surface s;
  for (long i = 0; i < sides; ++i) {
    const double a = 2 * M_PI * static_cast<double>(i) / static_cast<double>(sides);
    s.xyz.insert(s.xyz.end(), {std::cos(a), std::sin(a), 0.0});
  }
  for (int i = 2; i + 1 <= sides; ++i) {
    s.triangles.insert(s.triangles.end(), {1, i, i + 1});
    s.tags.push_back(1);
  }
  return s;
}

void cleaner_check_fan(benchmark::State& state) {
  time_cleaner_check(state, polygon_fan(state.range(0)), "the fan");
}

// A cylinder of `sides` sides whose caps are fans from one rim corner each,
// as exporters write a finely divided cylinder: the sides' thin upright
// triangles stand across the caps' needles' boxes.
ostrel_test::surface capped_cylinder(long sides) {
  ostrel_test::surface s;
  const int n = static_cast<int>(sides);
  for (int level = 0; level < 2; ++level)
    for (int k = 0; k < n; ++k) {
      const double a = 2 * M_PI * k / n;
      s.xyz.insert(s.xyz.end(), {std::cos(a), std::sin(a), 1.0 * level});
    }
  const auto add = [&](int a, int b, int c) {
    s.triangles.insert(s.triangles.end(), {a, b, c});
    s.tags.push_back(1);
  };
  for (int k = 0; k < n; ++k) {
    const int a = k + 1, b = (k + 1) % n + 1;
    add(a, b, b + n);
    add(a, b + n, a + n);
  }
  for (int k = 1; k + 1 < n; ++k) {
    add(1, k + 2, k + 1);
    add(n + 1, n + k + 1, n + k + 2);
  }
  return s;
}

void cleaner_check_capped_cylinder(benchmark::State& state) {
  time_cleaner_check(state, capped_cylinder(state.range(0)), "the cylinder");
}

void tetra_pre_check(benchmark::State& state) {
  ostrel_test::surface s = torus(state.range(0) / 2, 0);
  ostrel_test::append_surface(s, torus(state.range(0) / 2, 1.5));
  engine_run run(s);
  meshgems_tetra_session_t* session = meshgems_tetra_session_new(run.context);
  if (meshgems_tetra_set_surface_mesh(session, run.mesh) != 0) state.SkipWithError("no surface");
  for (auto _ : state) {
    const int status = meshgems_tetra_compute_mesh(session);
    if (status >= 0) state.SkipWithError("crossing tori were meshed");
    benchmark::DoNotOptimize(status);
  }
  meshgems_tetra_session_delete(session);
  state.SetItemsProcessed(state.iterations() * s.triangle_count());
}

BENCHMARK(cleaner_check)
    ->RangeMultiplier(16)
    ->Range(1 << 12, 1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(cleaner_check_fan)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(cleaner_check_capped_cylinder)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(tetra_pre_check)
    ->RangeMultiplier(16)
    ->Range(1 << 12, 1 << 20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
