#include "import_counts.h"

#include <fmt/format.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>

#include "tool_failure.h"

namespace ostrel_mesh {

namespace {

[[noreturn]] void too_many(const std::string& path, const std::string& what,
                           unsigned long long count) {
  throw tool_failure(exit_unreadable_input,
                     fmt::format("cannot read '{}': {} declares {}, more than the rest of the file "
                                 "can hold",
                                 path, what, count));
}

// Binary STL: an 80-byte header, a 32-bit little-endian triangle count,
// then 50 bytes per triangle. A file starting with "solid" is ASCII, unless
// its size is exactly what the binary count says.
void check_stl(const std::string& path, std::string_view bytes) {
  if (bytes.size() < 84) return;
  std::uint32_t count = 0;
  for (int i = 3; i >= 0; --i) {
    count = (count << 8) | static_cast<unsigned char>(bytes[80 + static_cast<std::size_t>(i)]);
  }
  const unsigned long long needed = 84 + 50ULL * count;
  if (bytes.substr(0, 5) == "solid" && needed != bytes.size()) return;
  if (needed > bytes.size()) too_many(path, "the binary header", count);
}

}  // namespace

void check_declared_counts(const std::string& path, const std::string& extension) {
  if (extension != ".stl") return;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  check_stl(path, bytes);
}

}  // namespace ostrel_mesh
