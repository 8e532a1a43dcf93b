#include "import_counts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <vector>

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
  // A run of letters and digits, as CGAL reads the header's keywords: the
  // character that ends the run is taken with it. Empty when the next
  // character is neither.
  std::string_view keyword() {
    skip_space();
    const std::size_t start = at_;
    while (at_ < text_.size() && std::isalnum(static_cast<unsigned char>(text_[at_]))) ++at_;
    const std::string_view run = text_.substr(start, at_ - start);
    if (at_ < text_.size()) ++at_;
    return run;
  }
  // Whether the next word starts with a digit.
  bool at_digit() {
    skip_space();
    return at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]));
  }
  // The words of the next line that holds any, up to a comment; moves past
  // them. Empty at the end.
  std::vector<std::string_view> line() {
    skip_space();
    std::vector<std::string_view> found;
    while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '#') {
      if (std::isspace(static_cast<unsigned char>(text_[at_]))) {
        ++at_;
        continue;
      }
      const std::size_t start = at_;
      while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) &&
             text_[at_] != '#') {
        ++at_;
      }
      found.push_back(text_.substr(start, at_ - start));
    }
    return found;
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

// A colour CGAL's OFF reader converts without undefined behaviour: every
// component a real in [0, 1] (it scales those by 255), or every one an
// integer in [0, 255]; a lone component (an index into its colour map) the
// same way. Anything else it would convert out of range, or use as a
// negative index.
bool is_safe_colour(const std::vector<std::string_view>& components) {
  bool unit = true;
  bool bytes = true;
  for (const std::string_view word : components) {
    const std::string text(word);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0') return false;
    unit = unit && value >= 0 && value <= 1;
    unsigned long long integer = 0;
    bytes = bytes && parse_count(word, &integer) && integer <= 255;
  }
  return unit || bytes;
}

bool is_colour_size(long long count) {
  return count == 0 || count == 1 || count == 3 || count == 4;
}

// Decimal numbers only ("-1", "0.5", "2e3"), which every reader of reals
// reads whole and alike.
bool are_plain_numbers(const std::vector<std::string_view>& words) {
  for (const std::string_view word : words) {
    std::size_t i = 0;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
    std::size_t digits = 0;
    for (; i < word.size() && std::isdigit(static_cast<unsigned char>(word[i])); ++i) ++digits;
    if (i < word.size() && word[i] == '.') {
      for (++i; i < word.size() && std::isdigit(static_cast<unsigned char>(word[i])); ++i) {
        ++digits;
      }
    }
    if (digits == 0) return false;
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
      ++i;
      if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
      std::size_t exponent_digits = 0;
      for (; i < word.size() && std::isdigit(static_cast<unsigned char>(word[i])); ++i) {
        ++exponent_digits;
      }
      if (exponent_digits == 0) return false;
    }
    if (i != word.size()) return false;
  }
  return true;
}

[[noreturn]] void not_numbers(const std::string& path, const char* what, unsigned long long index) {
  throw tool_failure(exit_unreadable_input,
                     fmt::format("cannot read '{}': {} {} holds something other than plain "
                                 "numbers",
                                 path, what, index));
}

[[noreturn]] void ends_before(const std::string& path, const char* what, unsigned long long index) {
  throw tool_failure(
      exit_unreadable_input,
      fmt::format("cannot read '{}': the file ends before {} {}", path, what, index));
}

[[noreturn]] void unsafe_colour(const std::string& path, const char* what,
                                unsigned long long index) {
  throw tool_failure(exit_unreadable_input,
                     fmt::format("cannot read '{}': {} {} has a colour other than 1, 3 or 4 "
                                 "reals in 0..1 or integers in 0..255",
                                 path, what, index));
}

void check_off(const std::string& path, std::string_view text) {
  off_words words(text);
  // The keyword, [ST][C][N][4][n]OFF: its prefix letters say what a vertex
  // line holds after its coordinates (texture, colour, normal,
  // homogeneous; n puts a dimension before the counts). Anything else CGAL
  // refuses in its own words.
  const std::string_view keyword = words.keyword();
  if (keyword.size() < 3 || keyword.substr(keyword.size() - 3) != "OFF") return;
  const std::string_view prefix = keyword.substr(0, keyword.size() - 3);
  // CGAL reads texture coordinates past the array it reads a line into.
  if (prefix.find("ST") != std::string_view::npos) {
    throw tool_failure(exit_unreadable_input,
                       fmt::format("cannot read '{}': OFF files with texture coordinates are not "
                                   "read",
                                   path));
  }
  if (prefix.find('n') != std::string_view::npos) {
    throw tool_failure(
        exit_unreadable_input,
        fmt::format("cannot read '{}': OFF files of n dimensions are not read", path));
  }
  // CGAL converts the colours of binary files without a range check, and
  // they cannot be told apart from other data without reading it all.
  if (!words.at_digit()) {
    if (words.keyword() == "BINARY") {
      throw tool_failure(exit_unreadable_input,
                         fmt::format("cannot read '{}': binary OFF files are not read", path));
    }
    return;
  }
  const std::string_view word = words.next();
  const bool texture = prefix.find("ST") != std::string_view::npos;
  const bool colour = prefix.find('C') != std::string_view::npos;
  const bool normals = prefix.find('N') != std::string_view::npos;
  unsigned long long vertices = 0;
  unsigned long long faces = 0;
  unsigned long long edges = 0;
  // CGAL reads each count up to its first other character, so anything
  // but plain counts could slip a count past these checks.
  if (!parse_count(word, &vertices) || !parse_count(words.next(), &faces) ||
      !parse_count(words.next(), &edges)) {
    throw tool_failure(
        exit_unreadable_input,
        fmt::format("cannot read '{}': the header's counts are not plain numbers", path));
  }
  // CGAL doubles the edge count in an int (each edge has two sides).
  if (edges > INT_MAX / 2) {
    throw tool_failure(exit_unreadable_input,
                       fmt::format("cannot read '{}': the header declares {} edges, more than the "
                                   "reader can count",
                                   path, edges));
  }
  // No skip to the end of the line: CGAL reads the first vertex from just
  // after the last count, wherever that is.
  const unsigned long long rest = words.remaining();
  if (vertices > rest / off_vertex_bytes) too_many(path, "the header", vertices);
  if (faces > rest / off_face_bytes) too_many(path, "the header", faces);
  if (vertices * off_vertex_bytes + faces * off_face_bytes > rest) {
    too_many(path, "the header", vertices + faces);
  }
  // CGAL reads each vertex and face line into an array of reals and takes
  // its parts by position, computing the colour's share in an unsigned
  // count: only lines of plain numbers, with a colour of 0, 1, 3 or 4
  // components, keep its reads inside that array.
  const long long homogeneous = prefix.find('4') != std::string_view::npos ? 1 : 0;
  const long long colour_start = 3 + homogeneous + (normals ? 3 + homogeneous : 0);
  bool vertex_colours = false;
  bool face_colours = false;
  for (unsigned long long v = 0; v < vertices; ++v) {
    const std::vector<std::string_view> entries = words.line();
    // CGAL takes even a missing line for a vertex, colour included.
    if (entries.empty()) ends_before(path, "vertex", v + 1);
    if (!are_plain_numbers(entries)) not_numbers(path, "vertex", v + 1);
    const long long colour_count =
        static_cast<long long>(entries.size()) - colour_start - (texture ? 2 + homogeneous : 0);
    // Once a vertex has a colour, CGAL reads one for every later vertex.
    if (colour && (!is_colour_size(colour_count) || (vertex_colours && colour_count == 0) ||
                   !is_safe_colour({entries.begin() + colour_start,
                                    entries.begin() + colour_start + colour_count}))) {
      unsafe_colour(path, "vertex", v + 1);
    }
    vertex_colours = vertex_colours || colour_count > 0;
  }
  for (unsigned long long f = 0; f < faces; ++f) {
    const std::size_t line_start = words.remaining();
    const std::vector<std::string_view> entries = words.line();
    if (entries.empty()) ends_before(path, "face", f + 1);
    unsigned long long sides = 0;
    // The side count and the indices are converted to unsigned integers.
    if (!parse_count(entries[0], &sides)) not_numbers(path, "face", f + 1);
    if (sides > (line_start + 1) / off_index_bytes) {
      too_many(path, fmt::format("face {}", f + 1), sides);
    }
    if (!are_plain_numbers(entries)) not_numbers(path, "face", f + 1);
    for (std::size_t k = 1; k <= sides && k < entries.size(); ++k) {
      unsigned long long index = 0;
      if (!parse_count(entries[k], &index)) not_numbers(path, "face", f + 1);
    }
    const long long colour_count =
        static_cast<long long>(entries.size()) - 1 - static_cast<long long>(sides);
    if (colour && (!is_colour_size(colour_count) || (face_colours && colour_count == 0) ||
                   !is_safe_colour({entries.end() - colour_count, entries.end()}))) {
      unsafe_colour(path, "face", f + 1);
    }
    face_colours = face_colours || colour_count > 0;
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
// The word at `index` (from 0) of a header line, or empty.
std::string words_after(const std::string& line, int index) {
  std::istringstream words(line);
  std::string word;
  for (int i = 0; i <= index; ++i) {
    if (!(words >> word)) return {};
  }
  return word;
}

bool is_coordinate(const std::string& name) { return name == "x" || name == "y" || name == "z"; }

bool is_real_type(const std::string& type) {
  return type == "float" || type == "double" || type == "float32" || type == "float64";
}

void check_ply(const std::string& path, std::string_view bytes) {
  // The header ends at a line whose first word is end_header, as CGAL's
  // reader reads it; without one, it takes every line for the header.
  std::size_t at = 0;
  bool element_declared = false;
  std::string element;
  while (at < bytes.size()) {
    const std::size_t line_end = std::min(bytes.find('\n', at), bytes.size());
    const std::string line_text(bytes.substr(at, line_end - at));
    std::istringstream words{line_text};
    at = std::min(line_end + 1, bytes.size());
    const unsigned long long rest = bytes.size() - at;
    std::string keyword;
    std::string name;
    std::string count_word;
    words >> keyword >> name >> count_word;
    if (keyword == "end_header") return;
    // CGAL's reader adds a property to the last element declared, whether
    // there is one or not.
    if (keyword == "property" && !element_declared) {
      throw tool_failure(
          exit_unreadable_input,
          fmt::format("cannot read '{}': a property is declared before any element", path));
    }
    // CGAL takes a vertex's x, y and z as reals and a face's vertex
    // indices as a list, without checking that they are declared so.
    // "property TYPE NAME" or "property list COUNT_TYPE TYPE NAME".
    const std::string property = name == "list" ? words_after(line_text, 4) : count_word;
    if (keyword == "property" && element == "vertex" && is_coordinate(property) &&
        (name == "list" || !is_real_type(name))) {
      throw tool_failure(exit_unreadable_input,
                         fmt::format("cannot read '{}': vertex coordinate '{}' is not declared as "
                                     "a float or a double",
                                     path, property));
    }
    if (keyword == "property" && element == "face" && name != "list" &&
        (property == "vertex_indices" || property == "vertex_index")) {
      throw tool_failure(
          exit_unreadable_input,
          fmt::format("cannot read '{}': the face property '{}' is not a list", path, property));
    }
    if (keyword != "element") continue;
    unsigned long long count = 0;
    if (name.empty() || !parse_count(count_word, &count)) {
      throw tool_failure(
          exit_unreadable_input,
          fmt::format("cannot read '{}': an element is declared without a name and a count", path));
    }
    element_declared = true;
    element = name;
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
