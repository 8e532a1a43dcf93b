// Fuzzes the engine's medit reader: the input is written to a file (.meshb
// when it starts like a binary medit file, .mesh otherwise) and read. A
// mesh that reads must also survive being written in both forms and read
// back; anything else the reader does with bad bytes must be a NULL with a
// message, never a crash, a leak or a hang.
#include <meshgems/engine_control.h>
#include <meshgems/meshgems.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool binary = size > 0 && (data[0] == 0x01 || data[0] == 0x00);
  const std::string input = ostrel_fuzz::scratch_path(binary ? "input.meshb" : "input.mesh");
  if (!ostrel_fuzz::write_bytes(input, data, size)) return 0;
  meshgems_context_t* context = meshgems_context_new();
  meshgems_mesh_t* mesh = meshgems_mesh_new_read_mesh(context, input.c_str());
  if (mesh != nullptr) {
    for (const char* name : {"again.mesh", "again.meshb"}) {
      const std::string again = ostrel_fuzz::scratch_path(name);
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
