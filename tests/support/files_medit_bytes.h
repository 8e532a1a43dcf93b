// Hand-made binary medit files for the reader tests: any version (1 to 4)
// in either byte order, written field by field without the engine, so the
// tests check the reader against the layout itself.
#ifndef OSTREL_TESTS_SUPPORT_FILES_MEDIT_BYTES_H
#define OSTREL_TESTS_SUPPORT_FILES_MEDIT_BYTES_H

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel_test {

class medit_bytes {
 public:
  // Writes the header (1 and the version) and Dimension 3.
  medit_bytes(int version, bool big_endian);
  // A block: keyword code, next-keyword offset, count, then items made of
  // reals (`reals_per_item` of them) followed by integers.
  void block(int code, const std::vector<std::vector<double>>& reals,
             const std::vector<std::vector<long long>>& ints);
  // A block of a keyword the reader does not know, `payload` bytes long.
  void unknown_block(int code, std::size_t payload);
  void end();
  const std::string& bytes() const { return bytes_; }

 private:
  void put(std::uint64_t value, int width);
  void put_real(double value);
  int version_;
  bool big_;
  std::string bytes_;
};

}  // namespace ostrel_test

#endif
