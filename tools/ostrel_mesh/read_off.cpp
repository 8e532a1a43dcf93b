// OFF surfaces: "[ST][C][N][4][n]OFF [BINARY]", the counts "V F [E]", then
// V vertex lines and F face lines "N i1 .. iN [colour]". Only positions and
// faces are kept; normals, colours and texture coordinates are skipped.
#include <fmt/format.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "polygon_soup.h"
#include "text_scan.h"
#include "tool_failure.h"

namespace ostrel_mesh {

namespace {

// Throws with the path in front of the reason, so control does not come back to the caller. The
// unnamed namespace keeps it apart from the function of the same name in read_ply.cpp.
[[noreturn]] void refuse(const std::string& path, const std::string& why) {
  throw tool_failure(exit_unreadable_input, fmt::format("cannot read '{}': {}", path, why));
}

[[noreturn]] void refuse_at(const std::string& path, long long line, const std::string& why) {
  refuse(path, fmt::format("line {}: {}", line, why));
}

// What the keyword's prefix letters say a vertex holds.
struct off_layout {
  // Texture, colour and normal matter only to the binary reader, which has to know how many floats
  // to step over to reach the next vertex. The text reader takes the leading words of each vertex
  // line and ignores the rest.
  bool texture = false;
  bool colour = false;
  bool normal = false;
  bool homogeneous = false;  // four coordinates, x y z w
  // Only the value 3 is accepted, so this flag changes where the counts are looked for and not how
  // many coordinates a vertex has.
  bool dimension = false;    // the dimension comes before the counts
  bool binary = false;
};

// The keyword "[ST][C][N][4][n]OFF", or false when `word` is none.
bool parse_keyword(std::string_view word, off_layout* layout) {
  // The length is tested first because word.size() - 3 is unsigned: for a shorter word it would
  // wrap, and substr would throw std::out_of_range.
  if (word.size() < 3 || word.substr(word.size() - 3) != "OFF") return false;
  std::string_view prefix = word.substr(0, word.size() - 3);
  const auto take = [&prefix](std::string_view letters) {
    if (prefix.substr(0, letters.size()) != letters) return false;
    prefix.remove_prefix(letters.size());
    return true;
  };
  // Each call strips its letters from the front of the prefix if they are there, so the order of
  // the calls is the order the letters must have. "CNOFF" sets colour and normal and leaves
  // nothing. "NCOFF" takes N, is left with "C" and is no keyword. The layout may be partly filled
  // in when the result is false.
  layout->texture = take("ST");
  layout->colour = take("C");
  layout->normal = take("N");
  layout->homogeneous = take("4");
  layout->dimension = take("n");
  return prefix.empty();
}

// The smallest text a vertex ("0 0 0") and a face ("3 0 1 2") take, with
// their line ends, and one index of a face ("0 ").
constexpr unsigned long long vertex_text_bytes = 6;
constexpr unsigned long long face_text_bytes = 8;
constexpr unsigned long long index_text_bytes = 2;

// Refuses counts that cannot fit in `rest` bytes at the given least size per vertex and face.
// Callers run it before they reserve memory, so a short file with huge counts does not cause a
// huge allocation.
void check_counts(const std::string& path, unsigned long long vertices, unsigned long long faces,
                  unsigned long long vertex_bytes, unsigned long long face_bytes,
                  unsigned long long rest) {
  const auto too_many = [&path](unsigned long long count) {
    refuse(path,
           fmt::format("the header declares {}, more than the rest of the file can hold", count));
  };
  // Dividing `rest` avoids the overflow that multiplying an unchecked count could cause. Once both
  // counts have passed, their products are each at most `rest` and the sum below can be formed.
  // With 100 bytes left, 16 vertices of 6 bytes and 12 faces of 8 pass one by one (96 each) but
  // are refused together (192).
  if (vertices > rest / vertex_bytes) too_many(vertices);
  if (faces > rest / face_bytes) too_many(faces);
  if (vertices * vertex_bytes + faces * face_bytes > rest) too_many(vertices + faces);
}

// Binary OFF: big-endian 32-bit integers and floats.
class big_endian_cursor {
 public:
  big_endian_cursor(std::string_view bytes, std::size_t at) : bytes_(bytes), at_(at) {}
  std::size_t remaining() const { return bytes_.size() - at_; }
  bool read_u32(std::uint32_t* value) {
    // On failure neither the position nor *value changes. The position moves only after such a
    // check, so remaining() does not wrap below zero.
    if (remaining() < 4) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes_.data() + at_);
    *value = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
             (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
    at_ += 4;
    return true;
  }
  bool read_float(double* value) {
    // The integer is assembled by shifts, which gives the same bits on any host; copying them into
    // a float then reinterprets them without a conversion. The bytes 3F 80 00 00 become 1.0.
    std::uint32_t bits = 0;
    if (!read_u32(&bits)) return false;
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    *value = f;
    return true;
  }
  bool skip(unsigned long long bytes) {
    if (bytes > remaining()) return false;
    at_ += bytes;
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t at_;
};

// Appends one vertex to soup->xyz, so callers must go through the vertices in file order.
// Homogeneous values are divided by w: 2 4 6 2 is stored as 1 2 3. A `line` of 0 means there is no
// line to name, as in binary data.
void set_position(const std::string& path, unsigned long long vertex, const double* values,
                  bool homogeneous, long long line, polygon_soup* soup) {
  double w = 1;
  if (homogeneous) {
    w = values[3];
    if (w == 0) {
      const std::string why = fmt::format("vertex {} has the homogeneous coordinate 0", vertex + 1);
      if (line > 0) refuse_at(path, line, why);
      refuse(path, why);
    }
  }
  for (int c = 0; c < 3; ++c) soup->xyz.push_back(values[c] / w);
}

polygon_soup read_binary_off(const std::string& path, std::string_view bytes, std::size_t at,
                             const off_layout& layout) {
  big_endian_cursor in(bytes, at);
  std::uint32_t dimension = 3;
  if (layout.dimension && !in.read_u32(&dimension)) refuse(path, "the file ends before the counts");
  std::uint32_t vertices = 0;
  std::uint32_t faces = 0;
  std::uint32_t edges = 0;
  // The edge count is not used, but reading it moves the cursor to the first vertex.
  if (!in.read_u32(&vertices) || !in.read_u32(&faces) || !in.read_u32(&edges)) {
    refuse(path, "the file ends before the counts");
  }
  if (dimension != 3)
    refuse(path, fmt::format("OFF files of {} dimensions are not read", dimension));
  const int coordinates = layout.homogeneous ? 4 : 3;
  // Floats per vertex: its coordinates, then a normal, a colour (RGBA) and
  // texture coordinates where the keyword says so.
  const unsigned long long floats = static_cast<unsigned long long>(coordinates) +
                                    (layout.normal ? 3 : 0) + (layout.colour ? 4 : 0) +
                                    (layout.texture ? 2 : 0);
  // A face is at least its side count, three indices and its colour count.
  check_counts(path, vertices, faces, 4 * floats, 20, in.remaining());
  polygon_soup soup;
  soup.xyz.reserve(3ULL * vertices);
  for (unsigned long long v = 0; v < vertices; ++v) {
    double values[4] = {0, 0, 0, 1};
    for (int c = 0; c < coordinates; ++c) {
      if (!in.read_float(&values[c]))
        refuse(path, fmt::format("the file ends in vertex {}", v + 1));
    }
    // Steps over what follows the coordinates. With both normal and colour a plain vertex has 3 +
    // 3 + 4 = 10 floats, so 7 floats or 28 bytes are skipped here.
    if (!in.skip(4 * (floats - coordinates))) {
      refuse(path, fmt::format("the file ends in vertex {}", v + 1));
    }
    set_position(path, v, values, layout.homogeneous, 0, &soup);
  }
  soup.ends.reserve(faces);
  for (unsigned long long f = 0; f < faces; ++f) {
    const auto ends_in_face = [&path, f] {
      refuse(path, fmt::format("the file ends in face {}", f + 1));
    };
    std::uint32_t sides = 0;
    if (!in.read_u32(&sides)) ends_in_face();
    // Checked before the loop so that a false side count is reported at once, and not after
    // corners has grown to the end of the data.
    if (sides > in.remaining() / 4) {
      refuse(path, fmt::format("face {} declares {}, more than the rest of the file can hold",
                               f + 1, sides));
    }
    for (std::uint32_t k = 0; k < sides; ++k) {
      std::uint32_t index = 0;
      if (!in.read_u32(&index)) ends_in_face();
      if (index >= vertices) {
        refuse(path, fmt::format("face {} uses vertex {} of {}", f + 1, index, vertices));
      }
      soup.corners.push_back(index);
    }
    // Stored after the face's corners, as the end of its range: a triangle followed by a quad
    // gives ends 3 and 7. A face of no sides repeats the previous end.
    soup.ends.push_back(soup.corners.size());
    std::uint32_t colour = 0;
    if (!in.read_u32(&colour)) ends_in_face();
    // The components are skipped as 4 bytes each. The cursor must land exactly on the next face's
    // side count, or all later faces would be misread.
    if (colour > 4 || !in.skip(4ULL * colour)) {
      refuse(path, fmt::format("face {} has a colour of {} components", f + 1, colour));
    }
  }
  return soup;
}

}  // namespace

// Reads the keyword, then the counts, then one line per vertex and one per face. The binary form
// leaves for read_binary_off as soon as the keyword line shows it. `first_count` is the index in
// `words` of the next header word not yet used.
polygon_soup read_off(const std::string& path, std::string_view bytes) {
  text_scan scan(bytes, true);
  std::vector<std::string_view> words;
  if (!scan.next_line(words)) refuse(path, "the file is empty");
  off_layout layout;
  // The keyword may be left out, and the counts may follow it on its line.
  std::size_t first_count = 0;
  if (parse_keyword(words[0], &layout)) {
    first_count = 1;
    if (words.size() > 1 && words[1] == "BINARY") {
      // The binary data starts after the keyword line.
      return read_binary_off(path, bytes, scan.offset(), layout);
    }
  } else if (unsigned long long ignored = 0; !parse_count(words[0], &ignored)) {
    refuse_at(path, scan.line(),
              fmt::format("not an OFF file: it starts with '{}'", shown(words[0])));
  }
  // Moves to the next line when the words of this one are used up.
  const auto next_words = [&] {
    // Lets "OFF 8 6 12" on one line and "OFF" with "8 6 12" on the next take the same path. After
    // a call, words[first_count] exists.
    if (first_count < words.size()) return;
    if (!scan.next_line(words)) refuse(path, "the file ends before the counts");
    first_count = 0;
  };
  next_words();
  if (layout.dimension) {
    unsigned long long dimension = 0;
    if (!parse_count(words[first_count], &dimension) || dimension != 3) {
      refuse_at(path, scan.line(),
                fmt::format("OFF files of {} dimensions are not read", shown(words[first_count])));
    }
    ++first_count;
    next_words();
  }
  // "V F E"; some writers leave out E, which the reader does not use.
  const std::size_t count_words = words.size() - first_count;
  unsigned long long vertices = 0;
  unsigned long long faces = 0;
  unsigned long long edges = 0;
  // The number of words is tested first, so the indexing that follows stays inside `words`. A line
  // such as "8 6" is enough, and then `edges` stays 0.
  if (count_words < 2 || count_words > 3 || !parse_count(words[first_count], &vertices) ||
      !parse_count(words[first_count + 1], &faces) ||
      (count_words == 3 && !parse_count(words[first_count + 2], &edges))) {
    refuse_at(path, scan.line(), "expected the counts 'vertices faces edges'");
  }
  // The extra byte stands for the line end that the last line of a file may lack.
  check_counts(path, vertices, faces, vertex_text_bytes, face_text_bytes, scan.remaining() + 1);

  polygon_soup soup;
  soup.xyz.reserve(3 * vertices);
  const std::size_t coordinates = layout.homogeneous ? 4 : 3;
  for (unsigned long long v = 0; v < vertices; ++v) {
    if (!scan.next_line(words)) refuse(path, fmt::format("the file ends before vertex {}", v + 1));
    // Only too few words are an error; those beyond the coordinates are left unread.
    if (words.size() < coordinates) {
      refuse_at(path, scan.line(),
                fmt::format("vertex {} has {} numbers, fewer than its {} coordinates", v + 1,
                            words.size(), coordinates));
    }
    double values[4] = {0, 0, 0, 1};
    for (std::size_t c = 0; c < coordinates; ++c) {
      if (!parse_real(words[c], &values[c])) {
        refuse_at(path, scan.line(),
                  fmt::format("vertex {}: '{}' is not a number", v + 1, shown(words[c])));
      }
    }
    set_position(path, v, values, layout.homogeneous, scan.line(), &soup);
  }
  soup.ends.reserve(faces);
  for (unsigned long long f = 0; f < faces; ++f) {
    // Taken before next_line consumes the face's own line, since its indices are part of what the
    // side count is compared with. For a last line "3 0 1 2" of 7 bytes the limit is 7 / 2 + 1 =
    // 4, so 3 sides pass.
    const std::size_t rest = scan.remaining();
    if (!scan.next_line(words)) refuse(path, fmt::format("the file ends before face {}", f + 1));
    unsigned long long sides = 0;
    if (!parse_count(words[0], &sides)) {
      refuse_at(path, scan.line(),
                fmt::format("face {}: '{}' is not a number of sides", f + 1, shown(words[0])));
    }
    if (sides > rest / index_text_bytes + 1) {
      refuse_at(path, scan.line(),
                fmt::format("face {} declares {}, more than the rest of the file can hold", f + 1,
                            sides));
    }
    // All indices of a face must be on its own line; this also keeps words[k] below in range.
    if (words.size() - 1 < sides) {
      refuse_at(path, scan.line(),
                fmt::format("face {} declares {} sides but lists {} vertices", f + 1, sides,
                            words.size() - 1));
    }
    // Words after the indices are the face's colour, not read.
    for (std::size_t k = 1; k <= sides; ++k) {
      unsigned long long index = 0;
      if (!parse_count(words[k], &index)) {
        refuse_at(path, scan.line(),
                  fmt::format("face {}: '{}' is not a vertex index", f + 1, shown(words[k])));
      }
      // Keeps the promise of polygon_soup that every corner is a valid vertex index, so users of
      // the soup can index xyz with it.
      if (index >= vertices) {
        refuse_at(
            path, scan.line(),
            fmt::format("face {} uses vertex {} of {} (numbered from 0)", f + 1, index, vertices));
      }
      soup.corners.push_back(index);
    }
    soup.ends.push_back(soup.corners.size());
  }
  return soup;
}

}  // namespace ostrel_mesh
