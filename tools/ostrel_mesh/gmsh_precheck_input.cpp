/*
 * Reads text words and raw binary values from bytes in memory through one cursor, at_, that moves
 * only forward. Sizes are held against the bytes left before anything is copied or skipped, and
 * every refusal goes through fail, which throws, so callers go on without testing results.
 * msh_nodes collects the node tags as they are added and answers for the elements that use them
 * later. start_binary has to run before the first binary value, since it finds the byte order that
 * read_raw corrects for.
 */
#include "gmsh_precheck_input.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "tool_failure.h"

namespace ostrel_mesh {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Makes a word from the file fit for a message: cut to 40 bytes, with control and non-ASCII bytes
// shown as '?'.
std::string printable(std::string_view w) {
  std::string out;
  for (std::size_t i = 0; i < w.size() && i < 40; ++i) {
    const auto c = static_cast<unsigned char>(w[i]);
    out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  }
  return out;
}

}  // namespace

// Returns 0 for an unknown type, which type_nodes turns into a failure.
int nodes_of_type(long long type) {
  // Index = type, for the first- and higher-order types up to 31.
  static const int nodes[] = {0, 2,  3,  4,  4, 8,  6,  5,  3,  6,  9, 10, 27, 18, 14, 1,
                              8, 20, 15, 13, 9, 10, 12, 15, 15, 21, 4, 5,  6,  20, 35, 56};
  if (type >= 1 && type < static_cast<long long>(std::size(nodes))) return nodes[type];
  if (type == 92) return 64;
  if (type == 93) return 125;
  return 0;
}

msh_reader::msh_reader(std::string path, std::string_view bytes)
    : path_(std::move(path)), bytes_(bytes) {}

// The result is a view into bytes_, not a copy. The cursor stops on the whitespace after the word,
// so next_line can still find the line break there and line_ is still the word's own line.
std::string_view msh_reader::word() {
  if (at_end()) fail("the file ends inside a section");
  const std::size_t start = at_;
  while (at_ < bytes_.size() && !is_space(bytes_[at_])) ++at_;
  return bytes_.substr(start, at_ - start);
}

bool msh_reader::at_end() {
  while (at_ < bytes_.size() && is_space(bytes_[at_])) {
    if (bytes_[at_] == '\n') ++line_;
    ++at_;
  }
  return at_ >= bytes_.size();
}

long long msh_reader::integer(const char* what) {
  const std::string w(word());
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(w.c_str(), &end, 10);
  // Trailing characters are refused, as in '1.5' or '12a'. Overflow shows only in errno, which
  // strtoll never clears, hence the reset above.
  if (end == w.c_str() || *end != '\0' || errno == ERANGE) {
    fail(fmt::format("expected {}, found '{}'", what, printable(w)));
  }
  return value;
}

// Divides rather than multiplies, so a huge count cannot overflow the test. With 20 bytes left and
// 8 per item, 20 / 8 + 1 = 3 items pass and 4 are refused.
long long msh_reader::count(const char* what, std::size_t bytes_each, unsigned long long limit) {
  const long long n = integer(what);
  if (n < 0) fail(fmt::format("negative {} {}", what, n));
  const auto wanted = static_cast<unsigned long long>(n);
  // One more than fits: the last item's separator may be missing.
  if (wanted > limit || wanted > remaining() / bytes_each + 1) {
    fail(fmt::format("{} {} is more than the rest of the file can hold", what, n));
  }
  return n;
}

// A number too large for a double comes back as infinity rather than failing here;
// check_coordinate refuses it for coordinates.
double msh_reader::real(const char* what) {
  const std::string w(word());
  char* end = nullptr;
  const double value = std::strtod(w.c_str(), &end);
  if (end == w.c_str() || *end != '\0') {
    fail(fmt::format("expected {}, found '{}'", what, printable(w)));
  }
  return value;
}

void msh_reader::skip_to(std::string_view marker) {
  // Ends even without the marker, because word fails at the end of the file.
  while (word() != marker) {
  }
}

void msh_reader::expect(std::string_view marker) {
  const std::string_view w = word();
  if (w != marker) fail(fmt::format("expected {}, found '{}'", marker, printable(w)));
}

void msh_reader::next_line() {
  const std::size_t end = bytes_.find('\n', at_);
  if (end == std::string_view::npos) fail("the file ends inside a section");
  at_ = end + 1;
  ++line_;
}

void msh_reader::start_binary() {
  unsigned char one[4] = {0, 0, 0, 0};
  // Read while binary_ is still false, so the four bytes arrive in file order; read_raw would
  // otherwise reverse them by an order not yet known.
  read_raw(one, sizeof one);
  binary_ = true;
  if (one[0] == 1 && one[1] == 0 && one[2] == 0 && one[3] == 0) {
    big_endian_ = false;
  } else if (one[0] == 0 && one[1] == 0 && one[2] == 0 && one[3] == 1) {
    big_endian_ = true;
  } else {
    fail("the binary check value is not 1 in either byte order");
  }
}

void msh_reader::read_raw(void* out, std::size_t size) {
  need(size, "a binary value");
  auto* bytes = static_cast<unsigned char*>(out);
  std::memcpy(bytes, bytes_.data() + at_, size);
  at_ += size;
  // Values are copied into native ones: reversed when the file's order is
  // not the host's.
  const bool little_host = [] {
    const std::uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
  }();
  // True for a big-endian file on a little-endian host and for the opposite pair: 00 00 00 01
  // becomes 01 00 00 00, which a little-endian host reads as 1.
  if (binary_ && big_endian_ == little_host) std::reverse(bytes, bytes + size);
}

std::int32_t msh_reader::int32() {
  std::int32_t value = 0;
  unsigned char raw[4];
  read_raw(raw, sizeof raw);
  std::memcpy(&value, raw, sizeof value);
  return value;
}

std::uint64_t msh_reader::uint64() {
  std::uint64_t value = 0;
  unsigned char raw[8];
  read_raw(raw, sizeof raw);
  std::memcpy(&value, raw, sizeof value);
  return value;
}

double msh_reader::float64() {
  double value = 0;
  unsigned char raw[8];
  read_raw(raw, sizeof raw);
  std::memcpy(&value, raw, sizeof value);
  return value;
}

void msh_reader::skip(std::uint64_t byte_count, const char* what) {
  need(byte_count, what);
  at_ += static_cast<std::size_t>(byte_count);
}

// Unlike count, allows no extra item, as binary items have no separators: 40 bytes left at 8 each
// allow 5. This also keeps n * bytes_each from overflowing in callers.
std::uint64_t msh_reader::binary_count(const char* what, std::size_t bytes_each) {
  const std::uint64_t n = uint64();
  if (n > remaining() / bytes_each) {
    fail(fmt::format("{} {} is more than the rest of the file can hold", what, n));
  }
  return n;
}

void msh_reader::need(std::uint64_t byte_count, const char* what) const {
  if (byte_count > remaining()) {
    fail(fmt::format("the file ends inside {} ({} bytes needed, {} left)", what, byte_count,
                     remaining()));
  }
}

// Binary reads do not count line breaks, so once binary_ is set the position is the cursor's byte
// offset, which lies after the value just read.
void msh_reader::fail(const std::string& reason) const {
  const std::string where = binary_ ? fmt::format("byte {}", at_) : fmt::format("line {}", line_);
  throw tool_failure(exit_unreadable_input,
                     fmt::format("cannot read '{}': {}: {}", path_, where, reason));
}

void msh_nodes::add(long long tag) {
  if (tag < 1 || tag > largest_tag) {
    in_.fail(fmt::format("node tag {} is outside 1..{}", tag, largest_tag));
  }
  if (!tags_.insert(tag).second) in_.fail(fmt::format("node tag {} appears twice", tag));
}

void msh_nodes::check_coordinate(double x) const {
  // Written as a negated <= so that NaN, for which every comparison is false, is refused along
  // with infinity.
  if (!(std::fabs(x) <= coordinate_limit)) {
    in_.fail(fmt::format("coordinate {} is not finite or beyond 1e150 in magnitude", x));
  }
}

void msh_nodes::check_used(long long tag) const {
  // Needs no range test: add lets no tag outside the range into the set.
  if (tags_.count(tag) == 0) in_.fail(fmt::format("an element uses node {}, not defined", tag));
}

void msh_nodes::check_used(std::uint64_t tag) const {
  // Tested before the cast, since a value above the signed range would turn negative: 2^64 - 1
  // would be reported as node -1.
  if (tag > static_cast<std::uint64_t>(largest_tag)) {
    in_.fail(fmt::format("an element uses node {}, not defined", tag));
  }
  check_used(static_cast<long long>(tag));
}

int msh_nodes::type_nodes(long long type) const {
  const int n = nodes_of_type(type);
  if (n == 0) in_.fail(fmt::format("unknown element type {}", type));
  return n;
}

}  // namespace ostrel_mesh
