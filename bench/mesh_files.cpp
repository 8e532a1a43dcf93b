// Reading and writing medit files of a large tetrahedral mesh and of a large
// triangulated surface, ASCII and binary, beside a plain read of the same
// bytes (what `cat file > /dev/null` does) as the floor to compare with.
//
// The volume is a cube of n^3 cells split into 6 tetrahedra each, about
// 5 million tetrahedra by default; OSTREL_BENCH_TETRAHEDRA sets another
// target (CI runs a small one). The surface is a gently waved grid of about
// 2 million triangles; OSTREL_BENCH_FILE_TRIANGLES sets another target. Each is
// built and written once, outside the timed loops, into a temporary
// directory removed at exit.
#include <meshgems/meshgems.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// An unset variable gives the fallback. Text that does not start with a number reads as 0, which
// the builders below raise to a grid of one cell.
long long target_from(const char* variable, long long fallback) {
  const char* text = std::getenv(variable);
  return text != nullptr ? std::atoll(text) : fallback;
}

enum class shape { volume, surface };

// Holds one shape in memory and on disk: the read benchmarks use its two files, the write
// benchmark uses the mesh itself, so it must outlive them all.
struct bench_mesh {
  meshgems_context_t* context = nullptr;
  meshgems_mesh_t* mesh = nullptr;
  long long elements = 0;
  std::string dir;

  explicit bench_mesh(shape kind) {
    context = meshgems_context_new();
    mesh = meshgems_mesh_new_in_memory(context);
    if (kind == shape::volume) {
      build_volume(target_from("OSTREL_BENCH_TETRAHEDRA", 5000000));
    } else {
      build_surface(target_from("OSTREL_BENCH_FILE_TRIANGLES", 2000000));
    }
    // mkdtemp overwrites the six X's in place, so the string has to be mutable, and it holds the
    // real directory name only after the call.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "bench_mesh_files.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    // file() builds on dir, so dir must be set by now. Without both files there is nothing to
    // measure, hence the abort.
    if (meshgems_mesh_write_mesh(mesh, file(".mesh").c_str()) != 0 ||
        meshgems_mesh_write_mesh(mesh, file(".meshb").c_str()) != 0) {
      std::abort();
    }
    std::printf("mesh: %lld %s; files in %s\n", elements,
                kind == shape::volume ? "tetrahedra" : "triangles", dir.c_str());
  }

  // A grid of (n + 1)^2 vertices, two triangles per cell.
  void build_surface(long long target) {
    // Two triangles per cell: a target of 2000000 gives sqrt(1000000) = 1000 cells a side and 1001
    // * 1001 = 1002001 vertices. Truncation keeps the count at or below the target, except that at
    // least one cell is made.
    const int n = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(target) / 2.0)));
    const int side = n + 1;
    (void)meshgems_mesh_set_vertex_count(mesh, side * side);
    for (int j = 0; j < side; ++j) {
      for (int i = 0; i < side; ++i) {
        const double xyz[3] = {i / 3.0, j * 0.7, std::sin(i * 0.01) * std::cos(j * 0.013)};
        (void)meshgems_mesh_set_vertex_coordinates(mesh, 1 + i + side * j, xyz);
      }
    }
    // The LL makes the whole product 64-bit, before it is narrowed for the engine.
    elements = 2LL * n * n;
    (void)meshgems_mesh_set_triangle_count(mesh, static_cast<int>(elements));
    // Triangles are numbered from 1. Only the tag call advances t, so it must stay after the
    // vertex call for the same triangle.
    int t = 1;
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        // Lower corner of the cell; a + side is the vertex one row up. With n = 2, cell (1, 1) has
        // a = 5 and yields triangles 5 6 8 and 6 9 8.
        const int a = 1 + i + side * j;
        // Patches of 64 x 64 cells share a tag from 1 to 8; cell (64, 64) gets 1 + 2 % 8 = 3.
        const int tag = 1 + (i / 64 + j / 64) % 8;
        // Both triangles turn the same way and run along their shared edge in opposite directions,
        // which keeps the surface consistently oriented.
        const int first[3] = {a, a + 1, a + side};
        const int second[3] = {a + 1, a + side + 1, a + side};
        (void)meshgems_mesh_set_triangle_vertices(mesh, t, first);
        (void)meshgems_mesh_set_triangle_tag(mesh, t++, &tag);
        (void)meshgems_mesh_set_triangle_vertices(mesh, t, second);
        (void)meshgems_mesh_set_triangle_tag(mesh, t++, &tag);
      }
    }
  }

  void build_volume(long long target) {
    // A target of 5000000 gives a cube root of about 94.1, so n = 94 and 6 * 94^3 = 4983504
    // tetrahedra.
    const int n = std::max(1, static_cast<int>(std::cbrt(static_cast<double>(target) / 6.0)));
    const int side = n + 1;
    // Vertex numbers start at 1 and i varies fastest: with side = 3, id(1, 0, 2) = 2 + 3 * 6 = 20.
    auto id = [side](int i, int j, int k) { return 1 + i + side * (j + side * k); };
    (void)meshgems_mesh_set_vertex_count(mesh, side * side * side);
    for (int k = 0; k < side; ++k) {
      for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
          // Coordinates with full-length decimal forms, as real meshes have.
          const double xyz[3] = {i / 3.0, j * 0.7, k * std::sqrt(2.0)};
          (void)meshgems_mesh_set_vertex_coordinates(mesh, id(i, j, k), xyz);
        }
      }
    }
    elements = 6LL * n * n * n;
    (void)meshgems_mesh_set_tetrahedron_count(mesh, static_cast<int>(elements));
    // Six tetrahedra around the diagonal from corner 0 to corner 7 of a cell.
    static const int around[6][2] = {{1, 3}, {3, 2}, {2, 6}, {6, 4}, {4, 5}, {5, 1}};
    int t = 1;
    for (int k = 0; k < n; ++k) {
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
          int corner[8];
          // The bits of c choose the corner: bit 0 steps i, bit 1 steps j, bit 2 steps k. Corner 5
          // is (i + 1, j, k + 1).
          for (int c = 0; c < 8; ++c) corner[c] = id(i + (c & 1), j + (c >> 1 & 1), k + (c >> 2));
          // The pairs form a closed walk 1 3 2 6 4 5 along cell edges, and their order gives all
          // six tetrahedra the same orientation. Each cell is cut alike, so the face diagonals of
          // neighbouring cells coincide.
          for (const auto& a : around) {
            const int v[4] = {corner[0], corner[a[0]], corner[a[1]], corner[7]};
            const int tag = 1 + (i + j + k) % 4;
            (void)meshgems_mesh_set_tetrahedron_vertices(mesh, t, v);
            (void)meshgems_mesh_set_tetrahedron_tag(mesh, t++, &tag);
          }
        }
      }
    }
  }
  ~bench_mesh() {
    meshgems_context_delete(context);
    // With an error code, a failed removal does not throw out of the destructor. The removal also
    // takes the files write_file leaves in dir.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string file(const char* extension) const { return dir + "/bench" + extension; }
};

// Each shape is built the first time a benchmark asks for it.
const bench_mesh& shared_mesh(shape kind) {
  // Function-local statics keep a filtered run from building the shape it does not use, and
  // repeated calls of a benchmark reuse the same one.
  if (kind == shape::volume) {
    static const bench_mesh volume(shape::volume);
    return volume;
  }
  static const bench_mesh surface(shape::surface);
  return surface;
}

long long file_size(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<long long>(size);
}

// Call this after the timed loop: the iteration count is then final, and write_file's output
// exists to be measured.
void set_rates(benchmark::State& state, const bench_mesh& m, const std::string& path) {
  state.SetItemsProcessed(static_cast<long long>(state.iterations()) * m.elements);
  state.SetBytesProcessed(static_cast<long long>(state.iterations()) * file_size(path));
}

// The floor: the file's bytes read into memory in large blocks.
void raw_read(benchmark::State& state, shape kind, const char* extension) {
  const bench_mesh& m = shared_mesh(kind);
  const std::string path = m.file(extension);
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    long long total = 0;
    // Short reads are simply added up; both end of file (0) and an error (-1) end the loop.
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += n;
    ::close(fd);
    benchmark::DoNotOptimize(total);
  }
  set_rates(state, m, path);
}

void read_file(benchmark::State& state, shape kind, const char* extension) {
  const bench_mesh& m = shared_mesh(kind);
  const std::string path = m.file(extension);
  for (auto _ : state) {
    // A fresh context per iteration keeps meshes from piling up, so its creation and deletion are
    // part of the time.
    meshgems_context_t* context = meshgems_context_new();
    meshgems_mesh_t* read = meshgems_mesh_new_read_mesh(context, path.c_str());
    if (read == nullptr) state.SkipWithError("the file did not read");
    benchmark::DoNotOptimize(read);
    meshgems_context_delete(context);
  }
  set_rates(state, m, path);
}

void write_file(benchmark::State& state, shape kind, const char* extension) {
  const bench_mesh& m = shared_mesh(kind);
  // A name of its own, so that writing never replaces the input files the read benchmarks open.
  const std::string path = m.dir + "/written" + extension;
  for (auto _ : state) {
    if (meshgems_mesh_write_mesh(m.mesh, path.c_str()) != 0) {
      state.SkipWithError("the file was not written");
    }
  }
  set_rates(state, m, path);
}

// Real time is used because waiting for the disk does not show up as CPU time.
BENCHMARK_CAPTURE(raw_read, meshb, shape::volume, ".meshb")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(read_file, meshb, shape::volume, ".meshb")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(write_file, meshb, shape::volume, ".meshb")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(raw_read, mesh, shape::volume, ".mesh")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(read_file, mesh, shape::volume, ".mesh")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(write_file, mesh, shape::volume, ".mesh")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The second argument is only a label in the benchmark's name; the shape and extension after it
// select the file.
BENCHMARK_CAPTURE(raw_read, surface_meshb, shape::surface, ".meshb")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(read_file, surface_meshb, shape::surface, ".meshb")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(write_file, surface_meshb, shape::surface, ".meshb")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(raw_read, surface_mesh, shape::surface, ".mesh")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(read_file, surface_mesh, shape::surface, ".mesh")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(write_file, surface_mesh, shape::surface, ".mesh")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
