// Cost of recording: a session of one million mesh-building calls written as
// a replay program, against writing the same text with plain fprintf; and
// what an installed but paused recorder adds to the library's calls.
#include <benchmark/benchmark.h>
#include <meshgems/context.h>
#include <meshgems/mesh.h>
#include <ostrel/codegen.h>
#include <ostrel/mesh.h>
#include <ostrel/observer.h>
#include <ostrel/tetra.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// One million building calls: vertex and triangle counts, then for each of
// 250 000 vertices its coordinates, and for each of 249 999 triangles its
// vertices and its tag.
constexpr int vertex_count = 250000;
constexpr int triangle_count = 249999;  // 2 + 250000 + 3 * 249999 = 1 000 000 calls

// Values "%lg" writes exactly, so recorder and baseline write the same text.
double coordinate(int i, int axis) { return 0.5 * (i % 1000) + axis; }

std::string scratch_path(const char* name) {
  return (std::filesystem::temp_directory_path() /
          (std::string("ostrel_bench_") + std::to_string(getpid()) + "_" + name))
      .string();
}

long file_size(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<long>(size);
}

void build_mesh(Ostrel::mesh& mesh) {
  mesh.set_vertex_count(vertex_count);
  for (int i = 1; i <= vertex_count; ++i) {
    const double xyz[3] = {coordinate(i, 0), coordinate(i, 1), coordinate(i, 2)};
    mesh.set_vertex_coordinates(i, xyz);
  }
  mesh.set_triangle_count(triangle_count);
  for (int i = 1; i <= triangle_count; ++i) {
    const int v[3] = {i, i + 1, (i % vertex_count) + 1};
    mesh.set_triangle_vertices(i, v);
    const int tag = i % 7;
    mesh.set_triangle_tag(i, &tag);
  }
}

// The whole session through the library, recorded: engine calls included.
void BM_recorded_building_session(benchmark::State& state) {
  const std::string path = scratch_path("session.cpp");
  long bytes = 0;
  for (auto _ : state) {
    ActivateCodeGeneration(true, path.c_str());
    {
      auto mesh = Ostrel::mesh::create_empty_mesh();
      build_mesh(*mesh);
    }
    ActivateCodeGeneration(false, nullptr);
    bytes += file_size(path);
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(state.iterations() * 1000000);
  std::filesystem::remove(path);
}

// The same session without a recorder: what the engine calls cost alone.
void BM_unrecorded_building_session(benchmark::State& state) {
  for (auto _ : state) {
    auto mesh = Ostrel::mesh::create_empty_mesh();
    build_mesh(*mesh);
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}

// The recorder alone: the same notifications sent straight to it.
void BM_recorder_notifications(benchmark::State& state) {
  const std::string path = scratch_path("notifications.cpp");
  int fake_mesh_storage = 0, fake_context_storage = 0;
  auto* const new_context = reinterpret_cast<void*>(&meshgems_context_new);
  auto* const new_mesh = reinterpret_cast<void*>(&meshgems_mesh_new_in_memory);
  auto* const mesh = reinterpret_cast<meshgems_mesh_t_*>(&fake_mesh_storage);
  auto* const set_coordinates = reinterpret_cast<void*>(&meshgems_mesh_set_vertex_coordinates);
  auto* const set_vertices = reinterpret_cast<void*>(&meshgems_mesh_set_triangle_vertices);
  auto* const set_tag = reinterpret_cast<void*>(&meshgems_mesh_set_triangle_tag);
  auto* const set_vertex_count = reinterpret_cast<void*>(&meshgems_mesh_set_vertex_count);
  auto* const set_triangle_count = reinterpret_cast<void*>(&meshgems_mesh_set_triangle_count);
  long bytes = 0;
  for (auto _ : state) {
    ActivateCodeGeneration(true, path.c_str());
    Ostrel::observer* const o = Ostrel::observer::get();
    // Named as the library's session names it: ctx0, then p1.
    o->observe(static_cast<void*>(&fake_context_storage), {new_context});
    o->observe(static_cast<void*>(mesh), {new_mesh, &fake_context_storage});
    o->observe_set_count(set_vertex_count, mesh, vertex_count);
    for (int i = 1; i <= vertex_count; ++i) {
      double xyz[3] = {coordinate(i, 0), coordinate(i, 1), coordinate(i, 2)};
      o->observe_set_data(set_coordinates, mesh, i, xyz);
    }
    o->observe_set_count(set_triangle_count, mesh, triangle_count);
    for (int i = 1; i <= triangle_count; ++i) {
      int v[3] = {i, i + 1, (i % vertex_count) + 1};
      o->observe_set_data(set_vertices, mesh, i, v);
      o->observe_set_tag(set_tag, mesh, i, i % 7);
    }
    ActivateCodeGeneration(false, nullptr);
    bytes += file_size(path);
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(state.iterations() * 1000000);
  std::filesystem::remove(path);
}

// The baseline: the same statements written with fprintf in a loop.
void BM_plain_fprintf(benchmark::State& state) {
  const std::string path = scratch_path("plain.cpp");
  long bytes = 0;
  for (auto _ : state) {
    std::FILE* const file = std::fopen(path.c_str(), "wt");
    std::fputs("\tauto ctx0 = context_new();\n\tauto p1 = mesh_new_in_memory(ctx0);\n", file);
    int counter = 2;
    std::fprintf(file, "\tmesh_set_vertex_count(%s,%d);\n", "p1", vertex_count);
    for (int i = 1; i <= vertex_count; ++i) {
      const int name = counter++;
      std::fprintf(file, "\tdouble pos%d[3]={%lg,%lg,%lg};\n", name, coordinate(i, 0),
                   coordinate(i, 1), coordinate(i, 2));
      std::fprintf(file, "\t%s(%s,%d,pos%d);\n", "mesh_set_vertex_coordinates", "p1", i, name);
    }
    std::fprintf(file, "\tmesh_set_triangle_count(%s,%d);\n", "p1", triangle_count);
    for (int i = 1; i <= triangle_count; ++i) {
      const int v = counter++;
      std::fprintf(file, "\tint v%d[3]={%d,%d, %d};\n", v, i, i + 1, (i % vertex_count) + 1);
      std::fprintf(file, "\t%s(%s,%d,v%d);\n", "mesh_set_triangle_vertices", "p1", i, v);
      const int t = counter++;
      std::fprintf(file, "\tint tag%d = %d;\n", t, i % 7);
      std::fprintf(file, "\t%s(%s,%d,&tag%d);\n", "mesh_set_triangle_tag", "p1", i, t);
    }
    std::fclose(file);
    bytes += file_size(path);
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(state.iterations() * 1000000);
  std::filesystem::remove(path);
}

// Installs a paused recorder for the benchmark's life (arg 1), or none (arg 0).
struct paused_recorder {
  explicit paused_recorder(bool installed) : path_(scratch_path("paused.cpp")) {
    if (!installed) return;
    ActivateCodeGeneration(true, path_.c_str());
    Ostrel::observer::get()->observation_on(false);
  }
  ~paused_recorder() {
    ActivateCodeGeneration(false, nullptr);
    std::filesystem::remove(path_);
  }
  std::string path_;
};

// A count query: a direct notification, no call record.
void BM_count_query(benchmark::State& state) {
  auto mesh = Ostrel::mesh::create_empty_mesh();
  paused_recorder recorder(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(mesh->get_vertex_count());
}

// A building call: a direct notification with plain values.
void BM_building_call(benchmark::State& state) {
  auto mesh = Ostrel::mesh::create_empty_mesh();
  mesh->set_vertex_count(1);
  const double xyz[3] = {1, 2, 3};
  paused_recorder recorder(state.range(0) != 0);
  for (auto _ : state) mesh->set_vertex_coordinates(1, xyz);
}

// An observed engine call: the library builds a call record for any
// installed observer, paused or not.
void BM_observed_set_param(benchmark::State& state) {
  auto surface = Ostrel::mesh::create_empty_mesh();
  auto mesher = Ostrel::tetra::New(*surface);
  paused_recorder recorder(state.range(0) != 0);
  for (auto _ : state) mesher->set_param("verbosity", "1");
}

}  // namespace

BENCHMARK(BM_plain_fprintf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_recorder_notifications)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_recorded_building_session)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_unrecorded_building_session)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_count_query)->Arg(0)->Arg(1);
BENCHMARK(BM_building_call)->Arg(0)->Arg(1);
BENCHMARK(BM_observed_set_param)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
