// Fuzzes ostrel-mesh's check of .msh files, the bytes Gmsh is handed only
// once they pass it. A refusal (tool_failure, naming the file) is the
// documented outcome for bad bytes; any other exception escapes and ends
// the run as a finding, like a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gmsh_precheck.h"
#include "tool_failure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    ostrel_mesh::check_msh_bytes("input.msh", bytes);
  } catch (const ostrel_mesh::tool_failure& refused) {
    if (refused.status() != ostrel_mesh::exit_unreadable_input) std::abort();
    if (std::string(refused.what()).rfind("cannot read 'input.msh': ", 0) != 0) std::abort();
  }
  return 0;
}
