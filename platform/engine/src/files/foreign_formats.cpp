/*
 * Names the format of a mesh file that is not medit, from text signatures and, for binary STL,
 * from the size its header implies. foreign_format_of runs the tests in a fixed order and the
 * first match wins, with medit text let through before the others. The helpers work on views into
 * the caller's bytes, so nothing is copied and the caller's buffer must outlive the call.
 */
#include "files/foreign_formats.h"

#include <strings.h>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace mgs {
namespace files {

namespace {

bool starts_with(std::string_view text, std::string_view prefix) noexcept {
  return text.substr(0, prefix.size()) == prefix;
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) noexcept {
  return text.size() >= prefix.size() &&
         strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

bool is_blank(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view skip_blanks(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  return text.substr(i);
}

// The first line that is neither blank nor a '#' comment.
std::string_view first_statement(std::string_view text) noexcept {
  for (;;) {
    text = skip_blanks(text);
    if (text.empty() || text[0] != '#') return text.substr(0, text.find('\n'));
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return {};
    text.remove_prefix(end + 1);
  }
}

// Binary STL: an 80-byte header, a little-endian 32-bit triangle count and
// 50 bytes per triangle, which fixes the file's size exactly.
bool is_binary_stl(const char* data, std::size_t size) noexcept {
  if (size < 84) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(data) + 80;
  // Held in 64 bits so that 50 * count cannot wrap. Two triangles, for example, need exactly 84 +
  // 100 = 184 bytes.
  const std::uint64_t count = std::uint64_t{b[0]} | std::uint64_t{b[1]} << 8 |
                              std::uint64_t{b[2]} << 16 | std::uint64_t{b[3]} << 24;
  return size == 84 + 50 * count;
}

// An OBJ statement keyword: vertex data, faces, groups or materials.
bool is_obj_statement(std::string_view line) noexcept {
  // The blank that ends each keyword keeps longer words out: "vertex" does not match "v ".
  for (std::string_view keyword :
       {"v ", "vt ", "vn ", "vp ", "f ", "l ", "o ", "g ", "s ", "mtllib ", "usemtl "}) {
    if (starts_with(line, keyword)) return true;
  }
  return false;
}

}  // namespace

const char* foreign_format_of(const char* data, std::size_t size) noexcept {
  const std::string_view text(data, size);
  const std::string_view lead = skip_blanks(text);
  if (starts_with_nocase(first_statement(text), "MeshVersionFormatted")) return nullptr;
  if (is_binary_stl(data, size)) return "an STL file (binary)";
  if (starts_with(lead, "solid")) return "an STL file (ASCII)";
  if (starts_with(text, "ply\n") || starts_with(text, "ply\r\n")) return "a PLY file";
  if (starts_with(lead, "$MeshFormat")) return "a Gmsh .msh file";
  // Tested on lead, because first_statement would drop this line as a '#' comment.
  if (starts_with(lead, "# vtk DataFile")) return "a legacy VTK file";
  if (starts_with(lead, "<?xml") || starts_with(lead, "<VTKFile")) return "an XML (VTK) file";
  const std::string_view line = first_statement(text);
  const std::string_view word = line.substr(0, line.find_first_of(" \t\r"));
  // Takes prefixed headers too: "COFF" has four letters and its last three are "OFF".
  if (word.size() >= 3 && word.size() <= 6 && word.substr(word.size() - 3) == "OFF") {
    return "an OFF file";
  }
  if (is_obj_statement(line)) return "an OBJ file";
  return nullptr;
}

}  // namespace files
}  // namespace mgs
