#include "import_counts.h"

#include <fmt/format.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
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

// Whitespace-separated words of an ASCII OFF file, '#' comments skipped.
class off_words {
 public:
  explicit off_words(std::string_view text) : text_(text) {}

  // The next word, or empty at the end.
  std::string_view next() {
    skip_space();
    const std::size_t start = at_;
    while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) &&
           text_[at_] != '#') {
      ++at_;
    }
    return text_.substr(start, at_ - start);
  }
  // Skips the rest of the current line.
  void end_line() {
    while (at_ < text_.size() && text_[at_] != '\n') ++at_;
  }
  std::size_t remaining() const { return text_.size() - at_; }

 private:
  void skip_space() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '#') {
        end_line();
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++at_;
      } else {
        return;
      }
    }
  }
  std::string_view text_;
  std::size_t at_ = 0;
};

// A non-negative decimal count; false for anything else.
bool parse_count(std::string_view word, unsigned long long* count) {
  if (word.empty() || word.size() > 19) return false;
  unsigned long long value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long long>(c - '0');
  }
  *count = value;
  return true;
}

// The smallest text a vertex ("0 0 0") and a face ("3 0 1 2") can take,
// separators included, and a face's index ("0 ").
constexpr unsigned long long off_vertex_bytes = 6;
constexpr unsigned long long off_face_bytes = 8;
constexpr unsigned long long off_index_bytes = 2;

void check_off(const std::string& path, std::string_view text) {
  off_words words(text);
  std::string_view word = words.next();
  if (word.size() >= 3 && word.substr(word.size() - 3) == "OFF") word = words.next();
  if (word == "BINARY") return;
  unsigned long long vertices = 0;
  unsigned long long faces = 0;
  unsigned long long edges = 0;
  if (!parse_count(word, &vertices) || !parse_count(words.next(), &faces) ||
      !parse_count(words.next(), &edges)) {
    return;
  }
  words.end_line();
  const unsigned long long rest = words.remaining();
  if (vertices > rest / off_vertex_bytes) too_many(path, "the header", vertices);
  if (faces > rest / off_face_bytes) too_many(path, "the header", faces);
  if (vertices * off_vertex_bytes + faces * off_face_bytes > rest) {
    too_many(path, "the header", vertices + faces);
  }
  for (unsigned long long v = 0; v < vertices; ++v) {
    if (words.next().empty()) return;
    words.end_line();
  }
  for (unsigned long long f = 0; f < faces; ++f) {
    unsigned long long sides = 0;
    if (!parse_count(words.next(), &sides)) return;
    if (sides > (words.remaining() + 1) / off_index_bytes) {
      too_many(path, fmt::format("face {}", f + 1), sides);
    }
    words.end_line();
  }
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

// PLY: a text header of "element NAME COUNT" lines ending at "end_header".
// Every element with a property takes at least one byte, ASCII or binary.
void check_ply(const std::string& path, std::string_view bytes) {
  const std::size_t end = bytes.find("end_header");
  if (end == std::string_view::npos) return;
  std::istringstream header{std::string(bytes.substr(0, end))};
  const unsigned long long rest = bytes.size() - end;
  std::string line;
  while (std::getline(header, line)) {
    std::istringstream words(line);
    std::string keyword;
    std::string name;
    std::string count_word;
    words >> keyword >> name >> count_word;
    unsigned long long count = 0;
    if (keyword != "element" || !parse_count(count_word, &count)) continue;
    if (count > rest) too_many(path, fmt::format("element '{}'", name), count);
  }
}

}  // namespace

void check_declared_counts(const std::string& path, const std::string& extension) {
  if (extension != ".off" && extension != ".stl" && extension != ".ply") return;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (extension == ".off") check_off(path, bytes);
  if (extension == ".stl") check_stl(path, bytes);
  if (extension == ".ply") check_ply(path, bytes);
}

}  // namespace ostrel_mesh
