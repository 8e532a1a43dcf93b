/*
 * Builds binary medit files in a string, one field after another, in a chosen version and byte
 * order. All fields go through put, which alone deals with byte order. Next-keyword offsets are
 * absolute positions computed from the bytes written so far, so calls must follow file order and
 * finish with end.
 */
#include "support/files_medit_bytes.h"

#include <cstring>

namespace ostrel_test {

medit_bytes::medit_bytes(int version, bool big_endian) : version_(version), big_(big_endian) {
  put(1, 4);
  put(static_cast<std::uint64_t>(version), 4);
  put(3, 4);  // Dimension
  // Offsets take 8 bytes from version 3 on, whereas integers in block widen only from version 4.
  const int offset_width = version >= 3 ? 8 : 4;
  // Points just past the dimension value. In version 1, 12 bytes are already written, so the
  // offset is 12 + 4 + 4 = 20.
  put(bytes_.size() + static_cast<std::size_t>(offset_width) + 4, offset_width);
  put(3, 4);
}

void medit_bytes::put(std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) {
    // For value 1 and width 4, little endian gives 01 00 00 00 and big endian 00 00 00 01.
    const int shift = 8 * (big_ ? width - 1 - i : i);
    bytes_ += static_cast<char>((value >> shift) & 0xff);
  }
}

void medit_bytes::put_real(double value) {
  if (version_ == 1) {
    const float narrow = static_cast<float>(value);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &narrow, 4);
    put(bits, 4);
  } else {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    put(bits, 8);
  }
}

void medit_bytes::block(int code, const std::vector<std::vector<double>>& reals,
                        const std::vector<std::vector<long long>>& ints) {
  const int offset_width = version_ >= 3 ? 8 : 4;
  const int int_width = version_ >= 4 ? 8 : 4;
  const int real_width = version_ == 1 ? 4 : 8;
  // When both arrays are given they describe the same items, so ints needs an entry for each one
  // in reals. Item size is taken from the first entry, so all entries must have equal length.
  const std::size_t count = reals.empty() ? ints.size() : reals.size();
  std::size_t item = 0;
  if (!reals.empty()) item += reals[0].size() * static_cast<std::size_t>(real_width);
  if (!ints.empty()) item += ints[0].size() * static_cast<std::size_t>(int_width);
  put(static_cast<std::uint64_t>(code), 4);
  // The keyword is already counted in bytes_.size(). In version 2, two items of three reals and
  // one integer take 28 bytes each, so the next keyword starts 4 + 4 + 56 = 64 bytes further on.
  put(bytes_.size() + static_cast<std::size_t>(offset_width + int_width) + count * item,
      offset_width);
  put(count, int_width);
  for (std::size_t i = 0; i < count; ++i) {
    if (!reals.empty()) {
      for (double r : reals[i]) put_real(r);
    }
    if (!ints.empty()) {
      for (long long v : ints[i]) put(static_cast<std::uint64_t>(v), int_width);
    }
  }
}

void medit_bytes::unknown_block(int code, std::size_t payload) {
  const int offset_width = version_ >= 3 ? 8 : 4;
  put(static_cast<std::uint64_t>(code), 4);
  put(bytes_.size() + static_cast<std::size_t>(offset_width) + payload, offset_width);
  bytes_.append(payload, '\x5a');
}

void medit_bytes::end() {
  put(54, 4);
  // A zero offset, because no keyword follows.
  put(0, version_ >= 3 ? 8 : 4);
}

}  // namespace ostrel_test
