// Triangles per second of the cleaner's check and fix on a sound torus,
// through the engine's C functions, next to the CGAL polygon mesh processing
// functions that do the same job called directly on the same triangles: for
// the check, finding crossing pairs, degenerate faces and borders on a
// halfedge surface; for the fix, also merging points, orienting the soup and
// building the halfedge surface from it.
//
// OSTREL_BENCH_CLEANER_TRIANGLES=<n> runs one small size instead of 64k and
// 1M triangles (CI runs it briefly that way).
#include <meshgems/cleaner.h>
#include <meshgems/meshgems.h>

#include <benchmark/benchmark.h>

// CGAL, header-only, with its own multi-precision numbers (no GMP linked);
// its interval filters want the FPU rounding mode respected.
#define CGAL_NO_GMP 1
#undef CGAL_USE_GMPXX
#pragma GCC optimize("rounding-math")
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/border.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Polygon_mesh_processing/shape_predicates.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

// Benchmarks link no test library: the shape builders are compiled in.
#include "support/tetra_shapes.cpp"  // NOLINT(bugprone-suspicious-include)

namespace {

namespace pmp = CGAL::Polygon_mesh_processing;
using point = CGAL::Exact_predicates_inexact_constructions_kernel::Point_3;
using halfedge_surface = CGAL::Surface_mesh<point>;

ostrel_test::surface torus(long triangles) {
  const int n = static_cast<int>(std::sqrt(static_cast<double>(triangles) / 2));
  return ostrel_test::torus_surface(3, 1, n, n, 1);
}

struct soup {
  std::vector<point> points;
  std::vector<std::vector<std::size_t>> polygons;
};

soup soup_of(const ostrel_test::surface& s) {
  soup out;
  for (std::size_t i = 0; i < s.xyz.size(); i += 3)
    out.points.emplace_back(s.xyz[i], s.xyz[i + 1], s.xyz[i + 2]);
  for (std::size_t i = 0; i < s.triangles.size(); i += 3)
    out.polygons.push_back({static_cast<std::size_t>(s.triangles[i] - 1),
                            static_cast<std::size_t>(s.triangles[i + 1] - 1),
                            static_cast<std::size_t>(s.triangles[i + 2] - 1)});
  return out;
}

// The check's questions asked of CGAL: crossing pairs, degenerate faces, borders.
std::size_t cgal_check(const halfedge_surface& surface) {
  std::vector<std::pair<halfedge_surface::Face_index, halfedge_surface::Face_index>> pairs;
  pmp::self_intersections(surface, std::back_inserter(pairs));
  std::size_t found = pairs.size();
  for (auto f : surface.faces()) found += pmp::is_degenerate_triangle_face(f, surface);
  std::vector<halfedge_surface::Halfedge_index> borders;
  pmp::extract_boundary_cycles(surface, std::back_inserter(borders));
  return found + borders.size();
}

struct engine_run {
  meshgems_context_t* context = meshgems_context_new();
  meshgems_mesh_t* mesh = nullptr;
  meshgems_cleaner_session_t* session = nullptr;
  explicit engine_run(const ostrel_test::surface& s)
      : mesh(ostrel_test::make_engine_mesh(context, s)),
        session(meshgems_cleaner_session_new(context)) {}
  ~engine_run() {
    meshgems_cleaner_session_delete(session);
    meshgems_mesh_delete(mesh);
    meshgems_context_delete(context);
  }
  engine_run(const engine_run&) = delete;
  engine_run& operator=(const engine_run&) = delete;
};

void cleaner_check(benchmark::State& state) {
  const ostrel_test::surface s = torus(state.range(0));
  engine_run run(s);
  if (meshgems_cleaner_set_surface_mesh(run.session, run.mesh) != 0)
    state.SkipWithError("no surface");
  for (auto _ : state) benchmark::DoNotOptimize(meshgems_cleaner_check(run.session));
  state.SetItemsProcessed(state.iterations() * s.triangle_count());
}

void cleaner_fix(benchmark::State& state) {
  const ostrel_test::surface s = torus(state.range(0));
  engine_run run(s);
  if (meshgems_cleaner_set_surface_mesh(run.session, run.mesh) != 0)
    state.SkipWithError("no surface");
  for (auto _ : state) {
    const int status = meshgems_cleaner_fix(run.session);
    if (status != 0) state.SkipWithError("the fix failed");
    meshgems_mesh_t* result = nullptr;
    if (meshgems_cleaner_get_mesh(run.session, &result) == 0)
      (void)meshgems_cleaner_regain_mesh(run.session, result);
  }
  int left = -1;
  (void)meshgems_cleaner_mesh_get_FreeEdge_count(run.session, &left);
  if (left != 0) state.SkipWithError("the sound torus has free edges after the fix");
  state.SetItemsProcessed(state.iterations() * s.triangle_count());
}

void cgal_check_directly(benchmark::State& state) {
  const ostrel_test::surface s = torus(state.range(0));
  soup given = soup_of(s);
  halfedge_surface surface;
  pmp::polygon_soup_to_polygon_mesh(given.points, given.polygons, surface);
  for (auto _ : state) benchmark::DoNotOptimize(cgal_check(surface));
  state.SetItemsProcessed(state.iterations() * s.triangle_count());
}

void cgal_fix_directly(benchmark::State& state) {
  const ostrel_test::surface s = torus(state.range(0));
  const soup given = soup_of(s);
  for (auto _ : state) {
    soup work = given;
    pmp::merge_duplicate_points_in_polygon_soup(work.points, work.polygons);
    (void)pmp::orient_polygon_soup(work.points, work.polygons);
    halfedge_surface surface;
    pmp::polygon_soup_to_polygon_mesh(work.points, work.polygons, surface);
    benchmark::DoNotOptimize(cgal_check(surface));
  }
  state.SetItemsProcessed(state.iterations() * s.triangle_count());
}

void sizes(benchmark::internal::Benchmark* b) {
  if (const char* n = std::getenv("OSTREL_BENCH_CLEANER_TRIANGLES")) {
    b->Arg(std::atol(n));
    return;
  }
  b->Arg(1 << 16)->Arg(1 << 20);
}

BENCHMARK(cleaner_check)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(cgal_check_directly)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(cleaner_fix)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(cgal_fix_directly)->Apply(sizes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
