// What the ASCII and the binary checks of a .msh file share: the reader of
// its words and binary values, and the record of the nodes it defines.
#ifndef OSTREL_MESH_GMSH_PRECHECK_INPUT_H
#define OSTREL_MESH_GMSH_PRECHECK_INPUT_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace ostrel_mesh {

// Nodes of each element type Gmsh numbers, or 0 for a number that is no type.
int nodes_of_type(long long type);

constexpr double coordinate_limit = 1e150;  // squares stay finite
constexpr long long largest_tag = INT_MAX;  // Gmsh keeps node tags in an int

// The bytes of a .msh file, read from the start: words of its text parts,
// and, once the header has said so, the binary values of its sections (in
// the file's byte order). Every failure names the file and where in it:
// the line in an ASCII file, the byte offset (from 0) in a binary one.
class msh_reader {
 public:
  msh_reader(std::string path, std::string_view bytes);

  // The next whitespace-separated word; the file ending first is a failure.
  std::string_view word();
  // True when only whitespace is left.
  bool at_end();
  long long integer(const char* what);
  // A non-negative integer of at most `limit`, and of at most what the rest
  // of the file can hold at `bytes_each` bytes apiece.
  long long count(const char* what, std::size_t bytes_each, unsigned long long limit = LLONG_MAX);
  double real(const char* what);
  // Skips words up to and including `marker`.
  void skip_to(std::string_view marker);
  void expect(std::string_view marker);
  // Moves past the end of the current line: binary data starts there.
  void next_line();
  std::size_t remaining() const { return bytes_.size() - at_; }

  // From here on the file is binary, in the order its check integer (one,
  // as a 4-byte int) shows; a value neither way round is a failure.
  void start_binary();
  std::int32_t int32();
  std::uint64_t uint64();
  double float64();
  void skip(std::uint64_t byte_count, const char* what);
  // A binary count, checked as count() checks a word.
  std::uint64_t binary_count(const char* what, std::size_t bytes_each);
  // Fails unless the rest of the file holds `byte_count` more bytes.
  void need(std::uint64_t byte_count, const char* what) const;

  [[noreturn]] void fail(const std::string& reason) const;

 private:
  void read_raw(void* out, std::size_t size);

  std::string path_;
  std::string_view bytes_;
  std::size_t at_ = 0;
  long long line_ = 1;
  bool binary_ = false;
  bool big_endian_ = false;
};

// The nodes a file defines, for checking the nodes its elements use.
class msh_nodes {
 public:
  explicit msh_nodes(const msh_reader& in) : in_(in) {}

  // A node's tag: within 1..largest_tag and not seen before.
  void add(long long tag);
  // A node's coordinate: finite and within coordinate_limit.
  void check_coordinate(double x) const;
  // Fails unless an element's node `tag` was defined: as a text file
  // writes it, or as a binary 4.1 file does (unsigned, 8 bytes).
  void check_used(long long tag) const;
  void check_used(std::uint64_t tag) const;
  // The nodes of an element of that type; an unknown type is a failure.
  int type_nodes(long long type) const;

 private:
  const msh_reader& in_;
  std::unordered_set<long long> tags_;
};

// The sections after $EndMeshFormat of a binary file.
void check_binary_msh_sections(msh_reader& in, bool version4);

}  // namespace ostrel_mesh

#endif
