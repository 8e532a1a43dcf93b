// The two byte sources the medit reader is templated on: ASCII text, and
// binary data either whole in memory or read through a window. Both offer
// the reader the same calls (next_int, next_real, begin_items, offsets for
// messages), so the per-number work is inlined and nothing is virtual. Only
// the medit reader includes this header.
#ifndef MGS_FILES_MEDIT_BYTE_SOURCES_H
#define MGS_FILES_MEDIT_BYTE_SOURCES_H

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "files/file_io.h"

namespace mgs {
namespace files {

// A content error at a byte offset of the file.
struct read_failure {
  std::size_t offset;
  std::string reason;
};

[[noreturn]] inline void fail_at(std::size_t offset, std::string reason) {
  throw read_failure{offset, std::move(reason)};
}

// A word of the file for a message: printable characters only, cut short.
inline std::string quoted(std::string_view word) {
  std::string text = "'";
  for (std::size_t i = 0; i < word.size() && i < 40; ++i) {
    const auto c = static_cast<unsigned char>(word[i]);
    text += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  }
  if (word.size() > 40) text += "...";
  return text + "'";
}

// ---- ASCII source -----------------------------------------------------------

// Scans text that is followed by a NUL byte (file_bytes guarantees it).
class ascii_source {
 public:
  ascii_source(const char* data, std::size_t size) : begin_(data), p_(data), end_(data + size) {}

  // Skips blanks and comments; true when nothing is left.
  bool at_end() noexcept {
    skip();
    return p_ >= end_;
  }

  // The next whitespace-delimited word.
  std::string_view next_word(const char* what) {
    skip();
    last_ = p_;
    if (p_ >= end_) fail_at(offset(), std::string("unexpected end of file in ") + what);
    const char* start = p_;
    while (p_ < end_ && !is_delimiter(*p_)) ++p_;
    return {start, static_cast<std::size_t>(p_ - start)};
  }

  long long next_int(const char* what) {
    skip();
    last_ = p_;
    if (p_ >= end_) fail_at(offset(), std::string("unexpected end of file in ") + what);
    // By hand: the general from_chars is most of the time of a big file.
    // Eighteen digits cannot overflow; medit files hold nothing longer.
    const char* q = p_;
    const bool negative = *q == '-';
    if (*q == '-' || *q == '+') ++q;
    const char* digits = q;
    unsigned long long value = 0;
    while (static_cast<unsigned char>(*q - '0') < 10) {  // stops at the final NUL
      value = value * 10 + static_cast<unsigned>(*q - '0');
      ++q;
    }
    if (q == digits || q - digits > 18 || !is_delimiter(*q)) {
      bad_number("an integer", what);
    }
    p_ = q;
    return negative ? -static_cast<long long>(value) : static_cast<long long>(value);
  }

  double next_real(const char* what) {
    skip();
    last_ = p_;
    if (p_ >= end_) fail_at(offset(), std::string("unexpected end of file in ") + what);
    double value = 0;
    const char* start = *p_ == '+' ? p_ + 1 : p_;
    const auto r = std::from_chars(start, end_, value);
    if (r.ec != std::errc() || (r.ptr < end_ && !is_delimiter(*r.ptr)))
      bad_number("a number", what);
    p_ = r.ptr;
    return value;
  }

  // Refuses a count the rest of the file cannot hold: every number takes at
  // least one character and one separator.
  void begin_items(long long count, int numbers, const char* what) const {
    const auto left = static_cast<unsigned long long>(end_ - p_);
    if (static_cast<unsigned long long>(count) > left ||
        static_cast<unsigned long long>(count) * static_cast<unsigned>(numbers) * 2 > left + 1) {
      fail_at(last_offset(), "count " + std::to_string(count) + " in " + what +
                                 " is more than the rest of the file can hold");
    }
  }

  std::size_t offset() const noexcept { return static_cast<std::size_t>(p_ - begin_); }
  std::size_t last_offset() const noexcept { return static_cast<std::size_t>(last_ - begin_); }

 private:
  static bool is_delimiter(char c) noexcept {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '#' || c == '\f' || c == '\v' ||
           c == '\0';
  }

  void skip() noexcept {
    for (;;) {
      while (
          (*p_ == ' ' || *p_ == '\n' || *p_ == '\t' || *p_ == '\r' || *p_ == '\f' || *p_ == '\v')) {
        ++p_;
      }
      if (p_ >= end_ || *p_ != '#') return;
      while (p_ < end_ && *p_ != '\n') ++p_;
    }
  }

  [[noreturn]] void bad_number(const char* expected, const char* what) {
    const char* stop = p_;
    while (stop < end_ && !is_delimiter(*stop)) ++stop;
    fail_at(offset(), std::string("expected ") + expected + " in " + what + ", found " +
                          quoted({p_, static_cast<std::size_t>(stop - p_)}));
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  const char* last_ = nullptr;
};

// ---- Binary source ----------------------------------------------------------

// A binary file, either whole in memory or read from the file through a
// window of a few MiB that is refilled as the reader moves on: a big file
// then never sits in memory twice (its bytes and the mesh made of them).
class binary_source {
 public:
  binary_source(const char* data, std::size_t size, bool swap)
      : window_(reinterpret_cast<const unsigned char*>(data)),
        p_(window_),
        end_(window_ + size),
        size_(size),
        swap_(swap) {}

  binary_source(const input_file& file, bool swap)
      : file_(&file),
        // A small file needs no more than its size (the largest item is 224 bytes).
        window_bytes_(std::min(window_bytes, std::max<std::size_t>(file.size(), 256))),
        // Left uninitialised: every byte is read from the file before use.
        storage_(new unsigned char[window_bytes_]),
        window_(storage_.get()),
        p_(window_),
        end_(window_),
        size_(file.size()),
        swap_(swap) {}

  void set_version(int version) noexcept {
    real_bytes_ = version == 1 ? 4 : 8;
    int_bytes_ = version >= 4 ? 8 : 4;
    offset_bytes_ = version >= 3 ? 8 : 4;
  }

  std::size_t size() const noexcept { return size_; }
  std::size_t offset() const noexcept {
    return static_cast<std::size_t>(base_) + static_cast<std::size_t>(p_ - window_);
  }
  std::size_t last_offset() const noexcept { return last_; }
  std::size_t left() const noexcept { return size_ > offset() ? size_ - offset() : 0; }
  // Moves to an offset within the file (the caller has checked it).
  void seek(std::size_t offset) noexcept {
    const auto held = static_cast<std::size_t>(end_ - window_);
    if (offset >= base_ && offset - base_ <= held) {
      p_ = window_ + (offset - base_);
    } else {
      base_ = offset;
      p_ = end_ = window_;
    }
  }

  // Header fields.
  long long header_i32(const char* what) {
    ensure(4, what);
    return load32();
  }
  long long header_offset(const char* what) {
    ensure(static_cast<std::size_t>(offset_bytes_), what);
    return offset_bytes_ == 8 ? load64()
                              : static_cast<long long>(static_cast<std::uint32_t>(load32()));
  }
  long long header_count(const char* what) {
    ensure(static_cast<std::size_t>(int_bytes_), what);
    return int_bytes_ == 8 ? load64() : load32();
  }

  // The next run of whole items of `item` bytes, at least one and at most
  // `wanted`, for the decoders of the big blocks below; *got receives their
  // number. The bytes stay valid until the next call.
  const unsigned char* take_items(std::size_t item, long long wanted, long long* got,
                                  const char* what) {
    ensure(item, what);
    const auto fit = static_cast<long long>(static_cast<std::size_t>(end_ - p_) / item);
    *got = fit < wanted ? fit : wanted;
    const unsigned char* items = p_;
    p_ += static_cast<std::size_t>(*got) * item;
    return items;
  }
  // File offset of a byte handed out by take_items().
  std::size_t offset_of(const unsigned char* p) const noexcept {
    return static_cast<std::size_t>(base_) + static_cast<std::size_t>(p - window_);
  }
  int int_bytes() const noexcept { return int_bytes_; }
  int real_bytes() const noexcept { return real_bytes_; }
  bool swapped() const noexcept { return swap_; }

  // Item fields.
  long long next_int(const char* what) {
    ensure(static_cast<std::size_t>(int_bytes_), what);
    return int_bytes_ == 8 ? load64() : load32();
  }
  double next_real(const char* what) {
    ensure(static_cast<std::size_t>(real_bytes_), what);
    last_ = offset();
    if (real_bytes_ == 4) {
      std::uint32_t bits = raw32();
      float value;
      std::memcpy(&value, &bits, 4);
      return value;
    }
    std::uint64_t bits = raw64();
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
  }

  void begin_items(long long count, int reals, int ints, int dimension, const char* what) const {
    const std::size_t item =
        static_cast<std::size_t>(reals * dimension * real_bytes_ + ints * int_bytes_);
    if (item != 0 && static_cast<unsigned long long>(count) > left() / item) {
      fail_at(offset(), "count " + std::to_string(count) + " in " + what + " needs " +
                            "more bytes than the " + std::to_string(left()) + " left in the file");
    }
  }

 private:
  static constexpr std::size_t window_bytes = std::size_t{4} << 20;

  // Makes n bytes available at p_, refilling the window from the file.
  void ensure(std::size_t n, const char* what) {
    if (static_cast<std::size_t>(end_ - p_) >= n) return;
    if (file_ != nullptr) {
      const auto kept = static_cast<std::size_t>(end_ - p_);
      base_ = offset();
      std::memmove(storage_.get(), p_, kept);
      const long long got =
          file_->read_at(storage_.get() + kept, window_bytes_ - kept, base_ + kept);
      if (got < 0) fail_at(offset(), std::string("read error: ") + std::strerror(errno));
      p_ = window_;
      end_ = window_ + kept + static_cast<std::size_t>(got);
      if (static_cast<std::size_t>(end_ - p_) >= n) return;
    }
    fail_at(offset(), std::string("file truncated in ") + what);
  }
  std::uint32_t raw32() noexcept {
    std::uint32_t v;
    std::memcpy(&v, p_, 4);
    p_ += 4;
    return swap_ ? __builtin_bswap32(v) : v;
  }
  std::uint64_t raw64() noexcept {
    std::uint64_t v;
    std::memcpy(&v, p_, 8);
    p_ += 8;
    return swap_ ? __builtin_bswap64(v) : v;
  }
  long long load32() noexcept {
    last_ = offset();
    return static_cast<std::int32_t>(raw32());
  }
  long long load64() noexcept {
    last_ = offset();
    return static_cast<long long>(raw64());
  }

  const input_file* file_ = nullptr;  // null: the whole file is in memory
  std::size_t window_bytes_ = 0;
  std::unique_ptr<unsigned char[]> storage_;
  const unsigned char* window_;
  const unsigned char* p_;
  const unsigned char* end_;
  std::size_t base_ = 0;  // file offset of window_[0]
  std::size_t size_;
  std::size_t last_ = 0;  // file offset of the last field read
  bool swap_;
  int real_bytes_ = 8;
  int int_bytes_ = 4;
  int offset_bytes_ = 4;
};

}  // namespace files
}  // namespace mgs

#endif
