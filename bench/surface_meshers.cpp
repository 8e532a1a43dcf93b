// Throughput of the surface meshers (input triangles per second) on a noisy
// torus full of slivers, next to the same job done by calling CGAL's
// polygon mesh processing directly on the same surface, plus the quality
// figures of each result (as counters; computed outside the timed loop).
//
// OSTREL_BENCH_SURFACE_TRIANGLES=<n> runs one small size instead of 100k
// and 1M triangles (CI runs it briefly that way).
//
// The benchmark programs are built from one source each, so the quality
// report helper of the tests is compiled in here.
#include "support/surface_quality.cpp"  // NOLINT(bugprone-suspicious-include)

#include <benchmark/benchmark.h>

#include <meshgems/adapt.h>
#include <meshgems/context.h>
#include <meshgems/mesh.h>
#include <meshgems/surfopt.h>

// CGAL, header-only, with its own multi-precision numbers (no GMP linked);
// its interval filters want the FPU rounding mode respected.
#define CGAL_NO_GMP 1
#undef CGAL_USE_GMPXX
#pragma GCC optimize("rounding-math")
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/angle_and_area_smoothing.h>
#include <CGAL/Polygon_mesh_processing/remesh.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using surface_test::plain_surface;
using cgal_mesh = CGAL::Surface_mesh<CGAL::Exact_predicates_inexact_constructions_kernel::Point_3>;
namespace pmp = CGAL::Polygon_mesh_processing;

constexpr int iterations = 5;
// Quality figures of results above this size are skipped: measuring them
// takes longer than the run.
constexpr int measured_up_to = 200000;

// Jittered and noisy, with about n triangles (two per cell of a grid whose
// sides follow the torus's radii).
const plain_surface& torus(int n) {
  static std::map<int, plain_surface> cache;
  auto found = cache.find(n);
  if (found != cache.end()) return found->second;
  const int nv = std::max(3, static_cast<int>(std::sqrt(n / 5.0)));
  const int nu = std::max(3, n / (2 * nv));
  return cache.emplace(n, surface_test::noisy_torus(nu, nv, 0.45, 0.02, 11)).first->second;
}

void add_quality(benchmark::State& state, const plain_surface& result, const plain_surface& input) {
  state.counters["triangles_out"] = result.triangle_count();
  if (input.triangle_count() > measured_up_to) return;
  const auto before = surface_test::measure(input, input);
  const auto after = surface_test::measure(result, input);
  state.counters["q_min_in"] = before.min_quality;
  state.counters["inverted_in"] = before.inverted;
  state.counters["q_min"] = after.min_quality;
  state.counters["q_mean"] = after.mean_quality;
  state.counters["angle_min"] = after.min_angle;
  state.counters["edge_mean_in"] = before.mean_edge_length;
  state.counters["edge_mean"] = after.mean_edge_length;
  state.counters["hausdorff"] = after.hausdorff;
  state.counters["volume_change"] = after.volume_change;
  state.counters["inverted"] = after.inverted;
  state.counters["tag_changes"] = after.tag_changes;
}

// One engine run: session, input, parameters, compute, result read and
// given back, session deleted.
template <class Session>
struct engine_functions {
  Session* (*session_new)(meshgems_context_t*);
  void (*session_delete)(Session*);
  int (*set_surface_mesh)(Session*, meshgems_mesh_t*);
  int (*set_param)(Session*, const char*, const char*);
  int (*compute)(Session*);
  int (*get_mesh)(Session*, meshgems_mesh_t**);
  int (*regain_mesh)(Session*, meshgems_mesh_t*);
};

template <class Session>
void run_engine(benchmark::State& state, const engine_functions<Session>& f,
                const std::vector<std::pair<std::string, std::string>>& params) {
  const plain_surface& input = torus(static_cast<int>(state.range(0)));
  meshgems_context_t* context = meshgems_context_new();
  meshgems_mesh_t* mesh = surface_test::make_mesh(context, input);
  plain_surface result;
  for (auto _ : state) {
    Session* session = f.session_new(context);
    (void)f.set_surface_mesh(session, mesh);
    for (const auto& p : params) (void)f.set_param(session, p.first.c_str(), p.second.c_str());
    if (f.compute(session) != 0) state.SkipWithError("compute failed");
    meshgems_mesh_t* out = nullptr;
    if (f.get_mesh(session, &out) == 0) {
      state.PauseTiming();
      result = surface_test::read_surface(out);
      state.ResumeTiming();
      (void)f.regain_mesh(session, out);
    }
    f.session_delete(session);
  }
  state.SetItemsProcessed(state.iterations() * input.triangle_count());
  meshgems_context_delete(context);
  add_quality(state, result, input);
}

cgal_mesh to_cgal(const plain_surface& s) {
  cgal_mesh m;
  std::vector<cgal_mesh::Vertex_index> v;
  for (int i = 0; i < s.vertex_count(); ++i) {
    v.push_back(m.add_vertex({s.xyz[3 * i], s.xyz[3 * i + 1], s.xyz[3 * i + 2]}));
  }
  for (int t = 0; t < s.triangle_count(); ++t) {
    m.add_face(v[s.triangles[3 * t]], v[s.triangles[3 * t + 1]], v[s.triangles[3 * t + 2]]);
  }
  return m;
}

plain_surface from_cgal(const cgal_mesh& m) {
  plain_surface s;
  std::vector<int> index(m.num_vertices(), -1);
  for (auto v : m.vertices()) {
    index[v.idx()] = s.vertex_count();
    const auto& p = m.point(v);
    s.xyz.insert(s.xyz.end(), {p.x(), p.y(), p.z()});
  }
  for (auto f : m.faces()) {
    for (auto v : CGAL::vertices_around_face(m.halfedge(f), m))
      s.triangles.push_back(index[v.idx()]);
    s.triangle_tag.push_back(1);
  }
  return s;
}

template <class Job>
void run_cgal(benchmark::State& state, Job&& job) {
  const plain_surface& input = torus(static_cast<int>(state.range(0)));
  const cgal_mesh original = to_cgal(input);
  cgal_mesh m;
  for (auto _ : state) {
    state.PauseTiming();
    m = original;
    state.ResumeTiming();
    job(m, input);
    benchmark::DoNotOptimize(m.number_of_faces());
  }
  state.SetItemsProcessed(state.iterations() * input.triangle_count());
  m.collect_garbage();
  add_quality(state, from_cgal(m), input);
}

// CGAL's uniform isotropic remeshing, same target and number of rounds.
void bm_cgal_isotropic_remeshing(benchmark::State& state) {
  const plain_surface& input = torus(static_cast<int>(state.range(0)));
  const double size = surface_test::measure(input, input).mean_edge_length;
  run_cgal(state, [size](cgal_mesh& m, const plain_surface&) {
    pmp::isotropic_remeshing(faces(m), size, m, pmp::parameters::number_of_iterations(iterations));
  });
}

// CGAL's shape smoothing with Delaunay flips and projection, the nearest
// thing it offers to the optimiser.
void bm_cgal_angle_smoothing(benchmark::State& state) {
  run_cgal(state, [](cgal_mesh& m, const plain_surface&) {
    pmp::angle_and_area_smoothing(m, pmp::parameters::number_of_iterations(iterations)
                                         .use_area_smoothing(false)
                                         .use_Delaunay_flips(true)
                                         .do_project(true));
  });
}

// How quickly a stop request ends a run: an interrupt callback answers stop
// once `delay` has passed since the run began, and the time from that answer
// to the return of compute is the latency. Also the longest time between two
// polls of a run that is not stopped.
struct stop_watch {
  using clock = std::chrono::steady_clock;
  clock::time_point start, stop_answered, last_poll;
  double delay = 0.0;  // seconds; negative: never stop
  double max_gap = 0.0;
  bool stopped = false;

  static int poll(int* stop, void* user) {
    auto* w = static_cast<stop_watch*>(user);
    const auto now = clock::now();
    w->max_gap = std::max(w->max_gap, std::chrono::duration<double>(now - w->last_poll).count());
    w->last_poll = now;
    *stop = 0;
    if (w->delay >= 0.0 && std::chrono::duration<double>(now - w->start).count() >= w->delay) {
      if (!w->stopped) w->stop_answered = now;
      w->stopped = true;
      *stop = 1;
    }
    return 0;
  }
};

template <class Session>
void run_stops(benchmark::State& state, const engine_functions<Session>& f,
               const std::vector<std::pair<std::string, std::string>>& params) {
  const plain_surface& input = torus(static_cast<int>(state.range(0)));
  meshgems_context_t* context = meshgems_context_new();
  meshgems_mesh_t* mesh = surface_test::make_mesh(context, input);
  stop_watch watch;
  (void)meshgems_context_set_interrupt_callback(context, &stop_watch::poll, &watch);
  double worst_latency = 0.0;
  for (auto _ : state) {
    for (const double delay : {-1.0, 0.0, 0.05, 0.3, 1.0}) {
      Session* session = f.session_new(context);
      (void)f.set_surface_mesh(session, mesh);
      for (const auto& p : params) (void)f.set_param(session, p.first.c_str(), p.second.c_str());
      watch.delay = delay;
      watch.stopped = false;
      watch.start = watch.last_poll = stop_watch::clock::now();
      const int status = f.compute(session);
      const auto end = stop_watch::clock::now();
      if (watch.stopped) {
        if (status >= 0) state.SkipWithError("a stopped run reported success");
        worst_latency = std::max(worst_latency,
                                 std::chrono::duration<double>(end - watch.stop_answered).count());
      }
      f.session_delete(session);
    }
  }
  meshgems_context_delete(context);
  state.counters["stop_latency_ms"] = 1000.0 * worst_latency;
  state.counters["max_poll_gap_ms"] = 1000.0 * watch.max_gap;
}

const engine_functions<meshgems_adapt_session_t> adapt_functions = {
    meshgems_adapt_session_new, meshgems_adapt_session_delete, meshgems_adapt_set_surface_mesh,
    meshgems_adapt_set_param,   meshgems_adapt_compute,        meshgems_adapt_get_mesh,
    meshgems_adapt_regain_mesh};
const engine_functions<meshgems_surfopt_session_t> surfopt_functions = {
    meshgems_surfopt_session_new,      meshgems_surfopt_session_delete,
    meshgems_surfopt_set_surface_mesh, meshgems_surfopt_set_param,
    meshgems_surfopt_compute,          meshgems_surfopt_get_mesh,
    meshgems_surfopt_regain_mesh};

void bm_adapt(benchmark::State& state) {
  const plain_surface& input = torus(static_cast<int>(state.range(0)));
  const std::string size = std::to_string(surface_test::measure(input, input).mean_edge_length);
  run_engine(
      state, adapt_functions,
      {{"target_size", size}, {"iterations", std::to_string(iterations)}, {"ridge_angle", "180"}});
}

void bm_surfopt(benchmark::State& state) {
  run_engine(state, surfopt_functions,
             {{"iterations", std::to_string(iterations)}, {"ridge_angle", "180"}});
}

void bm_adapt_stop(benchmark::State& state) {
  const plain_surface& input = torus(static_cast<int>(state.range(0)));
  const std::string size = std::to_string(surface_test::measure(input, input).mean_edge_length);
  run_stops(state, adapt_functions, {{"target_size", size}, {"ridge_angle", "180"}});
}

void bm_surfopt_stop(benchmark::State& state) {
  run_stops(state, surfopt_functions, {{"ridge_angle", "180"}});
}

void sizes(benchmark::internal::Benchmark* b) {
  if (const char* small = std::getenv("OSTREL_BENCH_SURFACE_TRIANGLES")) {
    b->Arg(std::max(100, std::atoi(small)));
  } else {
    b->Arg(100000)->Arg(1000000);
  }
  b->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(bm_adapt)->Apply(sizes);
BENCHMARK(bm_cgal_isotropic_remeshing)->Apply(sizes);
BENCHMARK(bm_surfopt)->Apply(sizes);
BENCHMARK(bm_cgal_angle_smoothing)->Apply(sizes);
BENCHMARK(bm_adapt_stop)->Apply(sizes);
BENCHMARK(bm_surfopt_stop)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
