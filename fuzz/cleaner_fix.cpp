// Fuzzes the surface cleaner on what the medit reader accepts, perturbed:
// the first 8 bytes choose how vertices are moved (which ones, how far, and
// which are dropped onto another), the rest is a medit file. Check and fix
// must end with a status (a refusal is fine), never a crash, a leak or a
// hang (each repair step is bounded to a second); a fix that succeeds lends a surface that a second check accepts as
// input.
#include <meshgems/cleaner.h>
#include <meshgems/engine_control.h>
#include <meshgems/meshgems.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

struct scratch {
  std::string path = (std::filesystem::temp_directory_path() / "fuzz_cleaner_fix.XXXXXX").string();
  scratch() {
    if (mkdtemp(path.data()) == nullptr) std::abort();
  }
  ~scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const std::string& scratch_dir() {
  static const scratch dir;
  return dir.path;
}

bool write_input(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// A small deterministic generator, seeded by the input.
struct xorshift {
  std::uint64_t state;
  std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

// Moves one vertex in eight by up to 10^-k (k from the seed), and drops one
// in sixteen onto another vertex: the near-duplicates, slivers and folds
// real exports have.
void perturb(meshgems_mesh_t* mesh, std::uint64_t seed) {
  int n = 0;
  (void)meshgems_mesh_get_vertex_count(mesh, &n);
  if (n == 0) return;
  xorshift random{seed | 1};
  const double step = std::pow(10.0, -static_cast<double>(seed % 13));
  for (int v = 1; v <= n; ++v) {
    double xyz[3] = {0, 0, 0};
    if (meshgems_mesh_get_vertex_coordinates(mesh, v, xyz) != 0) continue;
    const std::uint64_t pick = random.next() % 16;
    if (pick < 2) {
      for (double& c : xyz) c += step * (2 * random.unit() - 1);
    } else if (pick == 2) {
      const int other = 1 + static_cast<int>(random.next() % static_cast<std::uint64_t>(n));
      (void)meshgems_mesh_get_vertex_coordinates(mesh, other, xyz);
    }
    (void)meshgems_mesh_set_vertex_coordinates(mesh, v, xyz);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  std::uint64_t seed = 0;
  std::memcpy(&seed, data, 8);
  data += 8;
  size -= 8;
  const bool binary = size > 0 && (data[0] == 0x01 || data[0] == 0x00);
  const std::string input = scratch_dir() + (binary ? "/input.meshb" : "/input.mesh");
  if (!write_input(input, data, size)) return 0;
  meshgems_context_t* context = meshgems_context_new();
  meshgems_mesh_t* mesh = meshgems_mesh_new_read_mesh(context, input.c_str());
  if (mesh != nullptr) {
    perturb(mesh, seed);
    meshgems_cleaner_session_t* session = meshgems_cleaner_session_new(context);
    // Each repair step gets a second: a step that cannot finish in it is
    // stopped and reported, which is what this target checks for hangs.
    if (meshgems_cleaner_set_param(session, "repair_time_limit", "1") != 0) std::abort();
    if (meshgems_cleaner_set_surface_mesh(session, mesh) == 0) {
      (void)meshgems_cleaner_check(session);
      if (meshgems_cleaner_fix(session) == 0) {
        meshgems_mesh_t* result = nullptr;
        if (meshgems_cleaner_get_mesh(session, &result) != 0) std::abort();
        meshgems_cleaner_session_t* again = meshgems_cleaner_session_new(context);
        if (meshgems_cleaner_set_surface_mesh(again, result) != 0) std::abort();
        if (meshgems_cleaner_check(again) != 0) std::abort();
        meshgems_cleaner_session_delete(again);
        if (meshgems_cleaner_regain_mesh(session, result) != 0) std::abort();
      }
    }
    meshgems_cleaner_session_delete(session);
  }
  meshgems_context_delete(context);
  std::remove(input.c_str());
  if (ostrel_engine_live_count("mesh") != 0 || ostrel_engine_live_count("context") != 0)
    std::abort();
  return 0;
}
