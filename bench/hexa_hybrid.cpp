// Hexahedra and prism layers per second, and their quality, of the hexa and
// hybrid meshers through the engine's C functions, against gmsh's
// subdivision of its tetrahedra into hexahedra on the same sphere. Both
// sides are counted and measured from the MSH 2.2 files they write.
// OSTREL_BENCH_HEXA_LEVEL sets the sphere's subdivision level (default 4,
// 5 120 triangles). Then the grid graded to a small bump against cubes of
// its coarsest and of its finest size.
#include <meshgems/hexa.h>
#include <meshgems/hybrid.h>
#include <meshgems/meshgems.h>

#include <benchmark/benchmark.h>


#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "volume_bench_inputs.h"

namespace {

const ostrel_test::surface& sphere() {
  return ostrel_bench::sphere_from_env("OSTREL_BENCH_HEXA_LEVEL", 4);
}

// MSH 2.2 element types and node counts.
constexpr int msh_hexahedron = 5, msh_prism = 6, msh_tetrahedron = 4;

// Writes a mesh's vertices, and its hexahedra, prisms and tetrahedra, as
// MSH 2.2 ASCII (the engine's corner orders are gmsh's for these kinds).
bool write_msh2(meshgems_mesh_t* m, const std::string& path) {
  int nv = 0, nh = 0, np = 0, nt = 0;
  (void)meshgems_mesh_get_vertex_count(m, &nv);
  (void)meshgems_mesh_get_hexahedron_count(m, &nh);
  (void)meshgems_mesh_get_prism_count(m, &np);
  (void)meshgems_mesh_get_tetrahedron_count(m, &nt);
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  std::fprintf(f, "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n%d\n", nv);
  for (int i = 1; i <= nv; ++i) {
    double p[3];
    (void)meshgems_mesh_get_vertex_coordinates(m, i, p);
    std::fprintf(f, "%d %.17g %.17g %.17g\n", i, p[0], p[1], p[2]);
  }
  std::fprintf(f, "$EndNodes\n$Elements\n%d\n", nh + np + nt);
  int id = 0;
  const auto element = [&](int type, const int* v, int n) {
    std::fprintf(f, "%d %d 2 1 1", ++id, type);
    for (int k = 0; k < n; ++k) std::fprintf(f, " %d", v[k]);
    std::fprintf(f, "\n");
  };
  int v[8];
  for (int i = 1; i <= nh; ++i)
    if (meshgems_mesh_get_hexahedron_vertices(m, i, v) == 0) element(msh_hexahedron, v, 8);
  for (int i = 1; i <= np; ++i)
    if (meshgems_mesh_get_prism_vertices(m, i, v) == 0) element(msh_prism, v, 6);
  for (int i = 1; i <= nt; ++i)
    if (meshgems_mesh_get_tetrahedron_vertices(m, i, v) == 0) element(msh_tetrahedron, v, 4);
  std::fprintf(f, "$EndElements\n");
  return std::fclose(f) == 0;
}

// What a written file holds: element counts, and the smallest and mean
// scaled Jacobian of its hexahedra and of its prisms (ostrel-mesh info's
// measure: the prism's divided by sin 60 degrees).
struct file_figures {
  long hexahedra = 0, prisms = 0, tetrahedra = 0;
  double hex_min = 1, hex_mean = 0, prism_min = 1, prism_mean = 0;
  bool read = false;
};

double corner_jacobian(const std::vector<std::array<double, 3>>& xyz, const std::vector<int>& v,
                       const int* row) {
  std::array<double, 3> e[3];
  double lengths = 1;
  for (int k = 0; k < 3; ++k) {
    for (int c = 0; c < 3; ++c)
      e[k][c] = xyz[static_cast<std::size_t>(v[row[k + 1]] - 1)][c] -
                xyz[static_cast<std::size_t>(v[row[0]] - 1)][c];
    lengths *= std::sqrt(e[k][0] * e[k][0] + e[k][1] * e[k][1] + e[k][2] * e[k][2]);
  }
  const double det = e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                     e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                     e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
  return lengths > 0 ? det / lengths : 0.0;
}

file_figures read_msh2(const std::string& path) {
  constexpr int hex_corners[8][4] = {{0, 1, 3, 4}, {1, 2, 0, 5}, {2, 3, 1, 6}, {3, 0, 2, 7},
                                     {4, 7, 5, 0}, {5, 4, 6, 1}, {6, 5, 7, 2}, {7, 6, 4, 3}};
  constexpr int prism_corners[6][4] = {{0, 1, 2, 3}, {1, 2, 0, 4}, {2, 0, 1, 5},
                                       {3, 5, 4, 0}, {4, 3, 5, 1}, {5, 4, 3, 2}};
  file_figures r;
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return r;
  std::vector<std::array<double, 3>> xyz;
  char line[1024];
  int section = 0;  // 1 nodes, 2 elements
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, "$Nodes", 6) == 0 || std::strncmp(line, "$Elements", 9) == 0) {
      section = line[1] == 'N' ? 1 : 2;
      (void)std::fgets(line, sizeof line, f);  // the count
      continue;
    }
    if (line[0] == '$') {
      section = 0;
      continue;
    }
    if (section == 1) {
      long id = 0;
      std::array<double, 3> p{};
      if (std::sscanf(line, "%ld %lf %lf %lf", &id, &p[0], &p[1], &p[2]) == 4) {
        if (static_cast<std::size_t>(id) > xyz.size()) xyz.resize(static_cast<std::size_t>(id));
        xyz[static_cast<std::size_t>(id - 1)] = p;
      }
    } else if (section == 2) {
      std::vector<long> field;
      for (char* t = std::strtok(line, " \n"); t != nullptr; t = std::strtok(nullptr, " \n"))
        field.push_back(std::atol(t));
      if (field.size() < 3) continue;
      const long type = field[1];
      const std::size_t first = 3 + static_cast<std::size_t>(field[2]);
      std::vector<int> v;
      for (std::size_t i = first; i < field.size(); ++i) v.push_back(static_cast<int>(field[i]));
      const auto worst = [&](const auto& table) {
        double least = 1e300;
        for (const auto& row : table) least = std::min(least, corner_jacobian(xyz, v, row));
        return least;
      };
      if (type == msh_hexahedron && v.size() == 8) {
        const double j = worst(hex_corners);
        ++r.hexahedra;
        r.hex_min = std::min(r.hex_min, j);
        r.hex_mean += (j - r.hex_mean) / static_cast<double>(r.hexahedra);
      } else if (type == msh_prism && v.size() == 6) {
        const double j = worst(prism_corners) / (std::sqrt(3.0) / 2);
        ++r.prisms;
        r.prism_min = std::min(r.prism_min, j);
        r.prism_mean += (j - r.prism_mean) / static_cast<double>(r.prisms);
      } else if (type == msh_tetrahedron) {
        ++r.tetrahedra;
      }
    }
  }
  std::fclose(f);
  r.read = true;
  return r;
}

void report(benchmark::State& state, const file_figures& r, long runs) {
  state.counters["hexahedra"] = static_cast<double>(r.hexahedra);
  state.counters["prisms"] = static_cast<double>(r.prisms);
  state.counters["tetrahedra"] = static_cast<double>(r.tetrahedra);
  if (r.hexahedra > 0) {
    state.counters["hex_sj_min"] = r.hex_min;
    state.counters["hex_sj_mean"] = r.hex_mean;
  }
  if (r.prisms > 0) {
    state.counters["prism_sj_min"] = r.prism_min;
    state.counters["prism_sj_mean"] = r.prism_mean;
  }
  state.SetItemsProcessed(runs * (r.hexahedra + r.prisms + r.tetrahedra));
}

using param_list = std::vector<std::pair<const char*, const char*>>;

// Meshes `shape` by hexa with `params` (which < 2) or by hybrid with five
// layers, timing the run alone, and reports the figures of the result.
void run_mesher(benchmark::State& state, const ostrel_test::surface& shape, int which,
                const param_list& params) {
  const std::filesystem::path dir = ostrel_bench::work_dir("bench_hexa_hybrid");
  const std::string out = (dir / "out.msh").string();
  long runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const ostrel_bench::run_input in = ostrel_bench::start_run(shape);
    meshgems_mesh_t* result = nullptr;
    int status = 0;
    if (which < 2) {
      meshgems_hexa_session_t* session = meshgems_hexa_session_new(in.context);
      (void)meshgems_hexa_set_surface_mesh(session, in.mesh);
      for (const auto& [name, value] : params) (void)meshgems_hexa_set_param(session, name, value);
      state.ResumeTiming();
      status = meshgems_hexa_compute_mesh(session);
      state.PauseTiming();
      if (status == 0) (void)meshgems_hexa_get_mesh(session, &result);
    } else {
      meshgems_hybrid_session_t* session = meshgems_hybrid_session_new(in.context);
      (void)meshgems_hybrid_set_surface_mesh(session, in.mesh);
      (void)meshgems_hybrid_set_param(session, "layers", "5");
      (void)meshgems_hybrid_set_param(session, "first_height", "0.01");
      state.ResumeTiming();
      status = meshgems_hybrid_compute_mesh(session);
      state.PauseTiming();
      if (status == 0) (void)meshgems_hybrid_get_mesh(session, &result);
    }
    if (status != 0 || result == nullptr || !write_msh2(result, out))
      state.SkipWithError("the engine made no mesh");
    meshgems_context_delete(in.context);
    ++runs;
    state.ResumeTiming();
  }
  report(state, read_msh2(out), runs);
  std::filesystem::remove_all(dir);
}

// Arg 0: hexa mode=grid, 1: hexa mode=subdivide, 2: hybrid (5 layers).
void engine(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  run_mesher(state, sphere(), which, {{"mode", which == 0 ? "grid" : "subdivide"}});
}

// The grid on a unit sphere with a narrow bump: arg 0 cubes of 0.2, 1 a
// graded grid from 0.05 near the bump to 0.2, 2 cubes of 0.05.
void graded_grid(benchmark::State& state) {
  static const ostrel_test::surface bump = ostrel_test::sphere_with_bump(0.25, 0.15, 5, 1);
  const param_list params[] = {{{"size", "0.2"}},
                               {{"size", "0.2"}, {"min_size", "0.05"}, {"gradation", "1.3"}},
                               {{"size", "0.05"}}};
  run_mesher(state, bump, 0, params[state.range(0)]);
}

// Gmsh's route to hexahedra: its tetrahedra, each split into four
// hexahedra (linear new nodes, as a discrete surface needs).
void gmsh_subdivide(benchmark::State& state) {
  const std::filesystem::path dir = ostrel_bench::work_dir("bench_hexa_gmsh");
  if (!ostrel_bench::write_gmsh_input(
          sphere(), dir, "Mesh.SubdivisionAlgorithm = 2;\nMesh.SecondOrderLinear = 1;\n"))
    state.SkipWithError("cannot write the sphere");
  const std::string line =
      "cd " + dir.string() + " && gmsh sphere.geo -3 -save_all -o out.msh -format msh2 > /dev/null";
  long runs = 0;
  for (auto _ : state) {
    if (std::system(line.c_str()) != 0) state.SkipWithError("gmsh failed");
    ++runs;
  }
  const file_figures r = read_msh2((dir / "out.msh").string());
  if (!r.read) state.SkipWithError("gmsh wrote no readable mesh");
  report(state, r, runs);
  std::filesystem::remove_all(dir);
}

BENCHMARK(engine)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(gmsh_subdivide)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(graded_grid)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
