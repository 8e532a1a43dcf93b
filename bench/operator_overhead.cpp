// What the library adds around the engine for one operator: the engine data
// (context, sink, callbacks, input copy, session, hand-over), the observed
// calls, the result handle and the teardown, against the same engine calls
// made directly. The input is a tiny closed surface (the 12 triangles of a
// cube, or a finer cube from ->Arg), so the wrapper's own cost is visible.
#include <benchmark/benchmark.h>
#include <meshgems/context.h>
#include <meshgems/mesh.h>
#include <meshgems/tetra.h>
#include <ostrel/mesh.h>
#include <ostrel/tetra.h>

#include <vector>

namespace {

using mesh_handle = Ostrel::uptr<Ostrel::mesh, Ostrel::releaser>;

// The surface of the cube [0, 1]^3, each face cut into n x n squares.
mesh_handle cube_surface(int n) {
  mesh_handle m = Ostrel::mesh::create_empty_mesh();
  const int per_side = n + 1;
  std::vector<int> number(per_side * per_side * per_side, 0);
  std::vector<double> xyz;
  auto vertex = [&](const int p[3]) {
    int& v = number[p[0] + p[1] * per_side + p[2] * per_side * per_side];
    if (v == 0) {
      xyz.insert(xyz.end(), {double(p[0]) / n, double(p[1]) / n, double(p[2]) / n});
      v = static_cast<int>(xyz.size() / 3);
    }
    return v;
  };
  std::vector<int> triangles;
  for (int axis = 0; axis < 3; ++axis) {
    for (int side = 0; side < 2; ++side) {
      for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
          int q[4];
          const int offsets[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
          for (int c = 0; c < 4; ++c) {
            int p[3];
            p[axis] = side * n;
            p[(axis + 1) % 3] = a + offsets[c][0];
            p[(axis + 2) % 3] = b + offsets[c][1];
            q[c] = vertex(p);
          }
          // Counter-clockwise seen from outside.
          if (side == 1) {
            triangles.insert(triangles.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
          } else {
            triangles.insert(triangles.end(), {q[0], q[2], q[1], q[0], q[3], q[2]});
          }
        }
      }
    }
  }
  const int vertex_count = static_cast<int>(xyz.size() / 3);
  m->set_vertex_count(vertex_count);
  for (int v = 0; v < vertex_count; ++v) m->set_vertex_coordinates(v + 1, &xyz[3 * v]);
  const int triangle_count = static_cast<int>(triangles.size() / 3);
  m->set_triangle_count(triangle_count);
  const int tag = 1;
  for (int t = 0; t < triangle_count; ++t) {
    m->set_triangle_vertices(t + 1, &triangles[3 * t]);
    m->set_triangle_tag(t + 1, &tag);
  }
  return m;
}

int message_sink(meshgems_message_t*, void*) { return 0; }
int interrupt_sink(int* answer, void*) {
  *answer = 0;
  return 0;
}

// The engine calls an operator's life consists of, made directly: context
// with callbacks, input copy, session, hand-over, optionally run and fetch,
// give-back, deletions.
void engine_alone(meshgems_mesh_t* input, bool compute, benchmark::State& state) {
  meshgems_context_t* context = meshgems_context_new();
  (void)meshgems_context_set_interrupt_callback(context, interrupt_sink, nullptr);
  (void)meshgems_context_set_message_callback(context, message_sink, nullptr);
  meshgems_mesh_t* copy = meshgems_mesh_new_copy(input);
  meshgems_tetra_session_t* session = meshgems_tetra_session_new(context);
  (void)meshgems_tetra_set_surface_mesh(session, copy);
  meshgems_mesh_t* result = nullptr;
  if (compute) {
    if (meshgems_tetra_compute_mesh(session) < 0 || meshgems_tetra_get_mesh(session, &result) < 0) {
      state.SkipWithError("the engine failed");
    }
    benchmark::DoNotOptimize(result);
  }
  (void)meshgems_tetra_regain_mesh(session, result);
  meshgems_mesh_delete(copy);
  meshgems_context_delete(context);
}

void library(Ostrel::mesh& input, bool compute) {
  auto op = Ostrel::tetra::New(input);
  if (compute) op->compute_mesh();
  mesh_handle result = op->get_mesh();
  benchmark::DoNotOptimize(result->get_mg_ptr());
}

void bm_lifecycle_engine(benchmark::State& state) {
  mesh_handle input = cube_surface(static_cast<int>(state.range(0)));
  for (auto _ : state) engine_alone(input->get_mg_ptr(), false, state);
  state.SetItemsProcessed(state.iterations());
}

void bm_lifecycle_library(benchmark::State& state) {
  mesh_handle input = cube_surface(static_cast<int>(state.range(0)));
  for (auto _ : state) library(*input, false);
  state.SetItemsProcessed(state.iterations());
}

void bm_tetra_engine(benchmark::State& state) {
  mesh_handle input = cube_surface(static_cast<int>(state.range(0)));
  for (auto _ : state) engine_alone(input->get_mg_ptr(), true, state);
  state.SetItemsProcessed(state.iterations());
}

void bm_tetra_library(benchmark::State& state) {
  mesh_handle input = cube_surface(static_cast<int>(state.range(0)));
  for (auto _ : state) library(*input, true);
  state.SetItemsProcessed(state.iterations());
}

// Creation and teardown alone: the part of an operator's life that is all wrapper.
BENCHMARK(bm_lifecycle_engine)->Range(1, 8);
BENCHMARK(bm_lifecycle_library)->Range(1, 8);
// A whole one-call tetrahedral run on a tiny input.
BENCHMARK(bm_tetra_engine)->Range(1, 8);
BENCHMARK(bm_tetra_library)->Range(1, 8);

}  // namespace

BENCHMARK_MAIN();
