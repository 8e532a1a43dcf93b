// Fuzzes the engine's medit reader: the input is written to a file (.meshb
// when it starts like a binary medit file, .mesh otherwise) and read. A
// mesh that reads must also survive being written in both forms and read
// back; anything else the reader does with bad bytes must be a NULL with a
// message, never a crash, a leak or a hang.
#include <meshgems/engine_control.h>
#include <meshgems/meshgems.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// One scratch directory per process, removed when the process ends.
struct scratch {
  std::string path = (std::filesystem::temp_directory_path() / "fuzz_mesh_reader.XXXXXX").string();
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool binary = size > 0 && (data[0] == 0x01 || data[0] == 0x00);
  const std::string input = scratch_dir() + (binary ? "/input.meshb" : "/input.mesh");
  if (!write_input(input, data, size)) return 0;
  meshgems_context_t* context = meshgems_context_new();
  meshgems_mesh_t* mesh = meshgems_mesh_new_read_mesh(context, input.c_str());
  if (mesh != nullptr) {
    for (const char* name : {"/again.mesh", "/again.meshb"}) {
      const std::string again = scratch_dir() + name;
      if (meshgems_mesh_write_mesh(mesh, again.c_str()) != 0) std::abort();
      if (meshgems_mesh_new_read_mesh(context, again.c_str()) == nullptr) std::abort();
      std::remove(again.c_str());
    }
  }
  meshgems_context_delete(context);
  std::remove(input.c_str());
  if (ostrel_engine_live_count("mesh") != 0 || ostrel_engine_live_count("context") != 0) {
    std::abort();
  }
  return 0;
}
