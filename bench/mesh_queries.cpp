// Cost of reading a mesh through Ostrel::mesh against calling the engine
// directly, with no observer installed, and the allocations each query makes
// (counted by a replaced global operator new; the target is none).
#include "ostrel/mesh.h"

#include <meshgems/mesh.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>

#include <benchmark/benchmark.h>

namespace {

std::atomic<long> allocations{0};

}  // namespace

// Every replaceable form is replaced, so that whatever the library or the
// engine allocates is counted and each block is released by the matching
// function (sanitizer builds check the pairing).
namespace {

void* counted_alloc(std::size_t size) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}

void* counted_aligned_alloc(std::size_t size, std::align_val_t align) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  const auto alignment = static_cast<std::size_t>(align);
  // aligned_alloc wants a multiple of the alignment.
  const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
  return std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
}

void* or_throw(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return or_throw(counted_alloc(size)); }
void* operator new[](std::size_t size) { return or_throw(counted_alloc(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_alloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted_alloc(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
  return or_throw(counted_aligned_alloc(size, align));
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return or_throw(counted_aligned_alloc(size, align));
}

// Each block came from malloc or aligned_alloc above, so free is the
// matching release; GCC cannot see that pairing through the replacement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using mesh_handle = Ostrel::uptr<Ostrel::mesh, Ostrel::releaser>;

// A grid of n vertices on the plane z = 0 and about n triangles over it,
// built once per size through the engine's setters (outside any timing).
Ostrel::mesh& grid_mesh(int n) {
  static std::map<int, mesh_handle> meshes;
  mesh_handle& slot = meshes[n];
  if (slot) return *slot;
  slot = Ostrel::mesh::create_empty_mesh();
  meshgems_mesh_t* const m = slot->get_mg_ptr();
  int side = 1;
  while (side * side < n) ++side;
  (void)meshgems_mesh_set_vertex_count(m, n);
  for (int i = 1; i <= n; ++i) {
    const double xyz[3] = {static_cast<double>((i - 1) % side), static_cast<double>((i - 1) / side),
                           0.0};
    (void)meshgems_mesh_set_vertex_coordinates(m, i, xyz);
  }
  (void)meshgems_mesh_set_triangle_count(m, n);
  for (int i = 1; i <= n; ++i) {
    // Consecutive vertices, wrapped: valid indices are all that matter here.
    const int v[3] = {i, i % n + 1, (i + side - 1) % n + 1};
    (void)meshgems_mesh_set_triangle_vertices(m, i, v);
  }
  return *slot;
}

// Runs body(i) for every index 1..n per iteration, and reports items per
// second and allocations per query.
template <class Body>
void run_over_elements(benchmark::State& state, Body body) {
  const int n = static_cast<int>(state.range(0));
  // Counted around the queries only, not around the framework's own work.
  long made = 0;
  for (auto _ : state) {
    const long before = allocations.load(std::memory_order_relaxed);
    for (int i = 1; i <= n; ++i) body(i);
    made += allocations.load(std::memory_order_relaxed) - before;
  }
  const double queries = static_cast<double>(state.iterations()) * n;
  state.SetItemsProcessed(static_cast<std::int64_t>(queries));
  state.counters["allocs_per_query"] = static_cast<double>(made) / queries;
}

void vertex_coordinates_library(benchmark::State& state) {
  const Ostrel::mesh& m = grid_mesh(static_cast<int>(state.range(0)));
  double xyz[3];
  run_over_elements(state, [&](int i) {
    m.get_vertex_coordinates(i, xyz);
    benchmark::DoNotOptimize(xyz);
  });
}

void vertex_coordinates_engine(benchmark::State& state) {
  Ostrel::mesh& m = grid_mesh(static_cast<int>(state.range(0)));
  meshgems_mesh_t* const engine_mesh = m.get_mg_ptr();
  double xyz[3];
  run_over_elements(state, [&](int i) {
    benchmark::DoNotOptimize(meshgems_mesh_get_vertex_coordinates(engine_mesh, i, xyz));
    benchmark::DoNotOptimize(xyz);
  });
}

void triangle_vertices_library(benchmark::State& state) {
  const Ostrel::mesh& m = grid_mesh(static_cast<int>(state.range(0)));
  int v[3];
  run_over_elements(state, [&](int i) {
    m.get_triangle_vertices(i, v);
    benchmark::DoNotOptimize(v);
  });
}

void triangle_vertices_engine(benchmark::State& state) {
  Ostrel::mesh& m = grid_mesh(static_cast<int>(state.range(0)));
  meshgems_mesh_t* const engine_mesh = m.get_mg_ptr();
  int v[3];
  run_over_elements(state, [&](int i) {
    benchmark::DoNotOptimize(meshgems_mesh_get_triangle_vertices(engine_mesh, i, v));
    benchmark::DoNotOptimize(v);
  });
}

BENCHMARK(vertex_coordinates_library)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(vertex_coordinates_engine)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(triangle_vertices_library)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(triangle_vertices_engine)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
