// The C++ side of the Python package's overhead figure: the tetra mesher
// through the public library on a surface file, as a C++ host calls it
// (operator, parameter, run, result handle), and reading every tetrahedron of
// the result through the mesh queries. bench/python_overhead.py times the same
// work through the Python package against these figures.
// OSTREL_BENCH_TETRA_INPUT names the surface (.mesh/.meshb; default: the
// bundled part), OSTREL_BENCH_TETRA_MAX_SIZE the max_size parameter.
#include <benchmark/benchmark.h>
#include <ostrel/mesh.h>
#include <ostrel/tetra.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using mesh_handle = Ostrel::uptr<Ostrel::mesh, Ostrel::releaser>;

std::string setting(const char* name, const char* fallback) {
  const char* text = std::getenv(name);
  return text != nullptr ? text : fallback;
}

const std::string& input_path() {
  static const std::string path =
      setting("OSTREL_BENCH_TETRA_INPUT", OSTREL_SOURCE_DIR "/examples/data/part_with_hole.mesh");
  return path;
}

mesh_handle run_tetra(Ostrel::mesh& surface) {
  auto mesher = Ostrel::tetra::New(surface);
  const std::string max_size = setting("OSTREL_BENCH_TETRA_MAX_SIZE", "0");
  mesher->set_param("max_size", max_size.c_str());
  mesher->compute_mesh();
  return mesher->get_mesh();
}

void tetra_call(benchmark::State& state) {
  mesh_handle surface = Ostrel::mesh::read_mesh(input_path().c_str());
  long tetrahedra = 0;
  for (auto _ : state) {
    mesh_handle volume = run_tetra(*surface);
    tetrahedra = volume->get_tetrahedron_count();
    benchmark::DoNotOptimize(volume.get());
  }
  state.counters["tetrahedra"] = static_cast<double>(tetrahedra);
  state.SetItemsProcessed(state.iterations() * tetrahedra);
}
BENCHMARK(tetra_call)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every tetrahedron's vertices read one query at a time, into one array: of
// the mesh in OSTREL_BENCH_READ_INPUT when set, else of the tetra result.
void tetrahedron_reads(benchmark::State& state) {
  mesh_handle surface = Ostrel::mesh::read_mesh(input_path().c_str());
  const std::string read_input = setting("OSTREL_BENCH_READ_INPUT", "");
  mesh_handle volume =
      read_input.empty() ? run_tetra(*surface) : Ostrel::mesh::read_mesh(read_input.c_str());
  const int n = volume->get_tetrahedron_count();
  std::vector<int> vertices(4 * static_cast<std::size_t>(n));
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) volume->get_tetrahedron_vertices(i + 1, &vertices[4 * i]);
    benchmark::DoNotOptimize(vertices.data());
  }
  state.counters["tetrahedra"] = n;
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(tetrahedron_reads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
