// PLY surfaces, ASCII and binary of either byte order: a text header of
// elements and their properties, then the elements' data in that order.
// The vertex element's x, y and z and the face element's vertex_indices (or
// vertex_index) list are kept; every other property and element is skipped.
#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "polygon_soup.h"
#include "text_scan.h"
#include "tool_failure.h"

namespace ostrel_mesh {

namespace {

// Marked noreturn, which is why read_header can end in a call to it without returning a header.
[[noreturn]] void refuse(const std::string& path, const std::string& why) {
  throw tool_failure(exit_unreadable_input, fmt::format("cannot read '{}': {}", path, why));
}

enum class ply_type { int8, uint8, int16, uint16, int32, uint32, float32, float64 };

// Both the names of the 1.0 format and the sized ones.
bool parse_type(std::string_view name, ply_type* type) {
  // Two names map to each type, so the rest of the reader deals only with ply_type and not with
  // the spelling in the file.
  static constexpr struct {
    std::string_view name;
    ply_type type;
  } names[] = {
      {"char", ply_type::int8},      {"int8", ply_type::int8},       {"uchar", ply_type::uint8},
      {"uint8", ply_type::uint8},    {"short", ply_type::int16},     {"int16", ply_type::int16},
      {"ushort", ply_type::uint16},  {"uint16", ply_type::uint16},   {"int", ply_type::int32},
      {"int32", ply_type::int32},    {"uint", ply_type::uint32},     {"uint32", ply_type::uint32},
      {"float", ply_type::float32},  {"float32", ply_type::float32}, {"double", ply_type::float64},
      {"float64", ply_type::float64}};
  for (const auto& entry : names) {
    if (entry.name == name) {
      *type = entry.type;
      return true;
    }
  }
  return false;
}

// The size of a value in binary data, which ASCII data does not follow. The largest result, 8, is
// also the size of the buffer in value_reader::read.
unsigned type_bytes(ply_type type) {
  switch (type) {
    case ply_type::int8:
    case ply_type::uint8:
      return 1;
    case ply_type::int16:
    case ply_type::uint16:
      return 2;
    case ply_type::int32:
    case ply_type::uint32:
    case ply_type::float32:
      return 4;
    case ply_type::float64:
      return 8;
  }
  return 8;
}

// Used to insist on integers for list counts and vertex indices, and to reject fractions in ASCII
// integers.
bool is_integer_type(ply_type type) {
  return type != ply_type::float32 && type != ply_type::float64;
}

struct ply_property {
  std::string name;
  bool list = false;
  ply_type count_type = ply_type::uint8;  // lists only
  ply_type type = ply_type::float32;      // the value, or each item of a list
};

// Properties stay in the order they were declared, because that is the order of their values
// within each element of the data.
struct ply_element {
  std::string name;
  unsigned long long count = 0;
  std::vector<ply_property> properties;
  // The fewest bytes one element takes: the values of its scalars and the
  // counts of its lists, or (ASCII) one character and a separator each.
  unsigned long long least_bytes(bool binary) const {
    // A vertex of three float32 and one uint8 takes at least 13 bytes in binary and 8 in ASCII. A
    // list adds only its count, as it may have no items. An element without properties gives 0,
    // which callers must not divide by.
    unsigned long long bytes = 0;
    for (const ply_property& property : properties) {
      bytes += binary ? type_bytes(property.list ? property.count_type : property.type) : 2;
    }
    return bytes;
  }
};

enum class ply_format { ascii, little_endian, big_endian };

struct ply_header {
  ply_format format = ply_format::ascii;
  std::vector<ply_element> elements;
  std::size_t data_start = 0;  // offset of the first byte after end_header's line
  long long data_line = 0;     // the line of the data's first byte (ASCII)
};

bool is_coordinate(const std::string& name) { return name == "x" || name == "y" || name == "z"; }
bool is_index_list(const std::string& name) {
  return name == "vertex_indices" || name == "vertex_index";
}

// Goes through the header line by line up to end_header, and throws on a line it does not know.
// Properties belong to the element declared last, so the order of lines matters. The words are
// views into `bytes`; names are copied into strings when they are kept.
ply_header read_header(const std::string& path, std::string_view bytes) {
  ply_header header;
  bool format_seen = false;
  std::size_t at = 0;
  long long line = 0;
  std::vector<std::string_view> words;
  const auto refuse_at = [&path, &line](const std::string& why) {
    refuse(path, fmt::format("line {}: {}", line, why));
  };
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view text = bytes.substr(at, end - at);
    // Moves past the line end, or to the end of the bytes if the last line has none, so the loop
    // ends and data_start is never beyond the data.
    at = end < bytes.size() ? end + 1 : end;
    ++line;
    words.clear();
    for (std::size_t i = 0; i < text.size();) {
      if (is_blank(text[i])) {
        ++i;
        continue;
      }
      const std::size_t start = i;
      while (i < text.size() && !is_blank(text[i])) ++i;
      words.push_back(text.substr(start, i - start));
    }
    // The first line is judged before blank lines and comments are skipped, so nothing may come
    // before "ply".
    if (line == 1) {
      if (words.size() != 1 || words[0] != "ply")
        refuse(path, "not a PLY file: no 'ply' line first");
      continue;
    }
    if (words.empty()) continue;
    const std::string_view keyword = words[0];
    if (keyword == "comment" || keyword == "obj_info") continue;
    if (keyword == "end_header") {
      // Without this check a header lacking its format line would be read as ASCII, the default of
      // ply_header.
      if (!format_seen) refuse_at("the header ends before its format line");
      // `at` is already past the line end of end_header, so binary data starts at this exact byte
      // and may hold any byte values.
      header.data_start = at;
      header.data_line = line + 1;
      return header;
    }
    if (keyword == "format") {
      if (words.size() != 3)
        refuse_at("expected 'format ascii|binary_little_endian|binary_big_endian 1.0'");
      if (words[1] == "ascii") {
        header.format = ply_format::ascii;
      } else if (words[1] == "binary_little_endian") {
        header.format = ply_format::little_endian;
      } else if (words[1] == "binary_big_endian") {
        header.format = ply_format::big_endian;
      } else {
        refuse_at(fmt::format("unknown format '{}'", shown(words[1])));
      }
      format_seen = true;
    } else if (keyword == "element") {
      unsigned long long count = 0;
      if (words.size() != 3 || !parse_count(words[2], &count)) {
        refuse_at("an element is declared without a name and a count");
      }
      header.elements.push_back({std::string(words[1]), count, {}});
    } else if (keyword == "property") {
      if (header.elements.empty()) refuse_at("a property is declared before any element");
      ply_element& element = header.elements.back();
      ply_property property;
      // The number of words tells the two forms apart: "property list uchar int vertex_indices"
      // has five, "property float x" has three.
      const bool list = words.size() == 5 && words[1] == "list";
      if (list) {
        property.list = true;
        if (!parse_type(words[2], &property.count_type) || !parse_type(words[3], &property.type)) {
          refuse_at(fmt::format("unknown property type in '{}'", shown(text)));
        }
        // With a real type, a count could be a fraction or NaN, and list_count converts it to an
        // integer.
        if (!is_integer_type(property.count_type)) {
          refuse_at(fmt::format("the list '{}' has a count of type '{}', not an integer",
                                shown(words[4]), shown(words[2])));
        }
        property.name = words[4];
      } else if (words.size() == 3) {
        if (!parse_type(words[1], &property.type)) {
          refuse_at(fmt::format("unknown property type '{}'", shown(words[1])));
        }
        property.name = words[2];
      } else {
        refuse_at("expected 'property TYPE NAME' or 'property list COUNT_TYPE TYPE NAME'");
      }
      // read_ply stores coordinates only from scalar properties. A list named x would be skipped
      // and leave the coordinate at 0.
      if (element.name == "vertex" && is_coordinate(property.name) && property.list) {
        refuse_at(
            fmt::format("vertex coordinate '{}' is declared as a list", shown(property.name)));
      }
      if (element.name == "face" && is_index_list(property.name)) {
        if (!property.list) {
          refuse_at(fmt::format("the face property '{}' is not a list", shown(property.name)));
        }
        // Together with the whole-number test in value_reader::read, this means that an index
        // reaching read_ply is neither NaN nor a fraction when it is cast.
        if (!is_integer_type(property.type)) {
          refuse_at(fmt::format("the face list '{}' holds reals, not vertex indices",
                                shown(property.name)));
        }
      }
      element.properties.push_back(property);
    } else {
      refuse_at(fmt::format("unexpected '{}' in the header", shown(keyword)));
    }
  }
  refuse(path, "the header has no end_header line");
}

// Values of the data part, one at a time in the order of the header, as
// doubles (exact for every PLY integer). False at the end of the data or on
// a word that is not a number.
class value_reader {
 public:
  // Two positions exist, but only one is used: words_ advances for ASCII data and at_ for binary.
  // The views refer to the caller's bytes, which must outlive the reader.
  value_reader(std::string_view bytes, const ply_header& header)
      : bytes_(bytes),
        at_(header.data_start),
        format_(header.format),
        words_(bytes.substr(header.data_start), false),
        first_line_(header.data_line) {}

  // Takes one value and moves past it, so callers must ask for every value in file order, even
  // those they drop. `type` decides the size in binary; in ASCII it only decides whether a
  // fraction is allowed.
  bool read(ply_type type, double* value) {
    if (format_ == ply_format::ascii) {
      const std::string_view word = words_.next_word();
      if (word.empty()) return false;
      // Kept before parsing so that element_reader::fail can quote the word that was refused.
      bad_word_ = word;
      if (!parse_real(word, value)) return false;
      // Integers in ASCII are plain integers; a fraction would lose data.
      return !is_integer_type(type) || (std::isfinite(*value) && std::trunc(*value) == *value);
    }
    const unsigned size = type_bytes(type);
    if (bytes_.size() - at_ < size) return false;
    unsigned char raw[8];
    std::memcpy(raw, bytes_.data() + at_, size);
    at_ += size;
    // True when the file's byte order and the host's differ: big-endian data on a little-endian
    // host, or the reverse. The bytes are then reversed in place, so a big-endian uint16 00 01
    // becomes 01 00 and decodes to 1 on a little-endian host.
    if ((format_ == ply_format::big_endian) == host_is_little_endian()) {
      for (unsigned i = 0; i < size / 2; ++i) std::swap(raw[i], raw[size - 1 - i]);
    }
    *value = decode(type, raw);
    return true;
  }

  std::size_t remaining() const {
    return format_ == ply_format::ascii ? words_.remaining() : bytes_.size() - at_;
  }
  // Where the last value was, for messages.
  std::string where() const {
    if (format_ != ply_format::ascii) return fmt::format("byte {}", at_);
    // words_ begins at the data and not at the top of the file, so its line number is shifted by
    // that of the first data line. When words_.line() is 1 the result is first_line_ itself.
    return fmt::format("line {}", first_line_ + words_.line() - 1);
  }
  // The ASCII word that failed to read, if any.
  std::string_view bad_word() const { return bad_word_; }
  bool ascii() const { return format_ == ply_format::ascii; }

 private:
  // Looks at the first byte in memory of the 16-bit value 1, which is 1 only if the low byte comes
  // first.
  static bool host_is_little_endian() {
    const std::uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
  }
  static double decode(ply_type type, const unsigned char* raw) {
    switch (type) {
      case ply_type::int8:
        return as<std::int8_t>(raw);
      case ply_type::uint8:
        return as<std::uint8_t>(raw);
      case ply_type::int16:
        return as<std::int16_t>(raw);
      case ply_type::uint16:
        return as<std::uint16_t>(raw);
      case ply_type::int32:
        return as<std::int32_t>(raw);
      case ply_type::uint32:
        return as<std::uint32_t>(raw);
      case ply_type::float32:
        return as<float>(raw);
      case ply_type::float64:
        return as<double>(raw);
    }
    return 0;
  }
  template <typename T>
  static double as(const unsigned char* raw) {
    // Copied and not read through a cast pointer, because `raw` is a plain byte buffer with no
    // promise of alignment for T.
    T value;
    std::memcpy(&value, raw, sizeof value);
    return static_cast<double>(value);
  }

  std::string_view bytes_;
  std::size_t at_;
  ply_format format_;
  text_scan words_;
  long long first_line_;
  std::string_view bad_word_;
};

// Puts the element, its number and the property into the messages of failed reads. It holds
// references only, so the path and the value_reader must outlive it, and each call advances that
// shared value_reader.
class element_reader {
 public:
  element_reader(const std::string& path, value_reader& values) : path_(path), values_(values) {}

  double scalar(const ply_element& element, unsigned long long index,
                const ply_property& property) {
    double value = 0;
    if (!values_.read(property.type, &value)) fail(element, index, property);
    return value;
  }

  // A list's count, checked against what is left to read.
  unsigned long long list_count(const ply_element& element, unsigned long long index,
                                const ply_property& property) {
    double count = 0;
    if (!values_.read(property.count_type, &count)) fail(element, index, property);
    // A signed count type can give a negative count. The upper bound keeps the cast below within
    // the range of unsigned long long.
    if (count < 0 || count > 1e18) {
      refuse(path_, fmt::format("{}: {} {} has a list '{}' of {} items", values_.where(),
                                shown(element.name), index + 1, shown(property.name), count));
    }
    const unsigned long long items = static_cast<unsigned long long>(count);
    // An ASCII item needs at least a character and a separator, and the 1 added below allows for a
    // last separator that is missing: "0 1 2" has 5 bytes, and (5 + 1) / 2 = 3 items.
    const unsigned long long item_bytes = values_.ascii() ? 2 : type_bytes(property.type);
    if (items > (values_.remaining() + 1) / item_bytes) {
      refuse(path_, fmt::format("{}: {} {} declares {}, more than the rest of the file can hold",
                                values_.where(), shown(element.name), index + 1, items));
    }
    return items;
  }

  [[noreturn]] void fail(const ply_element& element, unsigned long long index,
                         const ply_property& property) {
    if (values_.remaining() == 0 || (values_.ascii() && values_.bad_word().empty())) {
      refuse(path_, fmt::format("the file ends in {} {} (property '{}')", shown(element.name),
                                index + 1, shown(property.name)));
    }
    refuse(path_, fmt::format("{}: {} {}: '{}' is not a value of property '{}'", values_.where(),
                              shown(element.name), index + 1, shown(values_.bad_word()),
                              shown(property.name)));
  }

 private:
  const std::string& path_;
  value_reader& values_;
};

}  // namespace

// Checks the whole header against the size of the data first, then reads every value in one
// forward pass. Values that are not kept are still read, since the reader has no other way to
// reach the next one.
polygon_soup read_ply(const std::string& path, std::string_view bytes) {
  const ply_header header = read_header(path, bytes);
  const bool binary = header.format != ply_format::ascii;
  // Every element's count against the data left after the elements before it.
  unsigned long long rest = bytes.size() - header.data_start + (binary ? 0 : 1);
  bool has_vertices = false;
  for (const ply_element& element : header.elements) {
    const unsigned long long least = element.least_bytes(binary);
    // Since count is at most rest / least, the product below cannot overflow or exceed `rest`, and
    // the subtraction cannot wrap. With 120 bytes left and 12 per vertex, 10 vertices pass and
    // leave 0 for the elements after them.
    if (least != 0 && element.count > rest / least) {
      refuse(path, fmt::format("element '{}' declares {}, more than the rest of the file can hold",
                               shown(element.name), element.count));
    }
    rest -= element.count * least;
    if (element.name == "face") {
      bool found = false;
      for (const ply_property& property : element.properties) {
        found = found || is_index_list(property.name);
      }
      // The required list also gives each face a least size above 0, so its count has been bounded
      // by the file before memory is reserved for it.
      if (!found) refuse(path, "the face element has no 'vertex_indices' list");
    }
    if (element.name != "vertex") continue;
    has_vertices = true;
    for (const char* axis : {"x", "y", "z"}) {
      bool found = false;
      for (const ply_property& property : element.properties)
        found = found || property.name == axis;
      // The three axes may be declared in any order and among other properties. Requiring them
      // also bounds the vertex count, which sizes xyz below.
      if (!found) refuse(path, fmt::format("the vertex element has no property '{}'", axis));
    }
  }
  if (!has_vertices) refuse(path, "the header declares no vertex element");

  polygon_soup soup;
  value_reader values(bytes, header);
  element_reader read(path, values);
  bool vertices_read = false;
  for (const ply_element& element : header.elements) {
    // Only the first element named vertex fills xyz. A second one is read through and dropped, as
    // resizing again would overwrite positions that faces may already refer to.
    const bool vertex = element.name == "vertex" && !vertices_read;
    // Tested once per element, before its loop, so it stays true while this element fills `ends`.
    // A later face element is skipped if an earlier one gave polygons.
    const bool face = element.name == "face" && soup.ends.empty();
    if (vertex) {
      soup.xyz.resize(3 * element.count);
      vertices_read = true;
    }
    if (face) soup.ends.reserve(element.count);
    // An element without properties has no data, whatever its count says:
    // nothing to go through (a count in the billions would be a hang).
    if (element.properties.empty()) continue;
    for (unsigned long long e = 0; e < element.count; ++e) {
      for (const ply_property& property : element.properties) {
        if (!property.list) {
          const double value = read.scalar(element, e, property);
          if (vertex && is_coordinate(property.name)) {
            // The letter gives the offset: x is 0, y is 1 and z is 2. The y of the vertex with
            // index 2 goes to 3 * 2 + 1 = 7, wherever the property stands in the file.
            soup.xyz[3 * e + static_cast<unsigned long long>(property.name[0] - 'x')] = value;
          }
          continue;
        }
        // The count is read even for lists that are dropped, because it tells how many items to
        // step over.
        const unsigned long long items = read.list_count(element, e, property);
        const bool indices = face && is_index_list(property.name);
        for (unsigned long long k = 0; k < items; ++k) {
          const double item = read.scalar(element, e, property);
          if (!indices) continue;
          // The vertex element must come before the faces: until it is reached the vertex count is
          // 0 and any index is refused. With 8 vertices the valid indices are 0 to 7.
          if (item < 0 || item >= static_cast<double>(soup.vertex_count()) || !vertices_read) {
            refuse(path, fmt::format("{}: face {} uses vertex {} of {} (numbered from 0)",
                                     values.where(), e + 1, item, soup.vertex_count()));
          }
          soup.corners.push_back(static_cast<std::size_t>(item));
        }
        // Closes the polygon once its items are stored, so its range in corners runs from the
        // previous end to this one.
        if (indices) soup.ends.push_back(soup.corners.size());
      }
    }
  }
  return soup;
}

}  // namespace ostrel_mesh
