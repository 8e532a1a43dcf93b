#include "gmsh_precheck.h"

#include <fmt/format.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <unordered_set>

#include "tool_failure.h"

namespace ostrel_mesh {

namespace {

// Nodes of each first- and higher-order element type Gmsh numbers (index =
// type); 0 for numbers that are no type.
int nodes_of_type(long long type) {
  static const int nodes[] = {0, 2,  3,  4,  4, 8,  6,  5,  3,  6,  9, 10, 27, 18, 14, 1,
                              8, 20, 15, 13, 9, 10, 12, 15, 15, 21, 4, 5,  6,  20, 35, 56};
  if (type >= 1 && type < static_cast<long long>(std::size(nodes))) return nodes[type];
  if (type == 92) return 64;
  if (type == 93) return 125;
  return 0;
}

constexpr double coordinate_limit = 1e150;  // squares stay finite
constexpr long long largest_tag = INT_MAX;  // Gmsh keeps node tags in an int
// The fewest bytes a node line ("1 0 0 0\n") or an element line
// ("1 15 0 1\n") can take.
constexpr std::size_t line_bytes = 8;

// Words of an ASCII .msh file, with the line they are on for messages.
class msh_reader {
 public:
  msh_reader(std::string path, std::string_view text) : path_(std::move(path)), text_(text) {}

  std::string_view word() {
    while (at_ < text_.size() && is_space(text_[at_])) {
      if (text_[at_] == '\n') ++line_;
      ++at_;
    }
    const std::size_t start = at_;
    while (at_ < text_.size() && !is_space(text_[at_])) ++at_;
    if (start == at_) fail("the file ends inside a section");
    return text_.substr(start, at_ - start);
  }
  bool at_end() {
    while (at_ < text_.size() && is_space(text_[at_])) {
      if (text_[at_] == '\n') ++line_;
      ++at_;
    }
    return at_ >= text_.size();
  }
  long long integer(const char* what) {
    const std::string w(word());
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(w.c_str(), &end, 10);
    if (end == w.c_str() || *end != '\0' || errno == ERANGE) {
      fail(fmt::format("expected {}, found '{}'", what, printable(w)));
    }
    return value;
  }
  long long count(const char* what) {
    const long long n = integer(what);
    if (n < 0) fail(fmt::format("negative {} {}", what, n));
    if (static_cast<unsigned long long>(n) > remaining() / line_bytes + 1) {
      fail(fmt::format("{} {} is more than the rest of the file can hold", what, n));
    }
    return n;
  }
  double real(const char* what) {
    const std::string w(word());
    char* end = nullptr;
    const double value = std::strtod(w.c_str(), &end);
    if (end == w.c_str() || *end != '\0') {
      fail(fmt::format("expected {}, found '{}'", what, printable(w)));
    }
    return value;
  }
  // Skips words up to and including `marker`.
  void skip_to(std::string_view marker) {
    while (word() != marker) {
    }
  }
  void expect(std::string_view marker) {
    const std::string_view w = word();
    if (w != marker)
      fail(fmt::format("expected {}, found '{}'", marker, printable(std::string(w))));
  }
  std::size_t remaining() const { return text_.size() - at_; }

  [[noreturn]] void fail(const std::string& reason) const {
    throw tool_failure(exit_unreadable_input,
                       fmt::format("cannot read '{}': line {}: {}", path_, line_, reason));
  }

 private:
  static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  static std::string printable(const std::string& w) {
    std::string out;
    for (std::size_t i = 0; i < w.size() && i < 40; ++i) {
      const auto c = static_cast<unsigned char>(w[i]);
      out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    return out;
  }
  std::string path_;
  std::string_view text_;
  std::size_t at_ = 0;
  long long line_ = 1;
};

class msh_check {
 public:
  msh_check(msh_reader& in, bool version4) : in_(in), version4_(version4) {}

  void node(long long tag) {
    if (tag < 1 || tag > largest_tag) {
      in_.fail(fmt::format("node tag {} is outside 1..{}", tag, largest_tag));
    }
    if (!nodes_.insert(tag).second) in_.fail(fmt::format("node tag {} appears twice", tag));
  }
  void position() {
    for (int c = 0; c < 3; ++c) {
      const double x = in_.real("a coordinate");
      if (!(std::fabs(x) <= coordinate_limit)) {
        in_.fail(fmt::format("coordinate {} is not finite or beyond 1e150 in magnitude", x));
      }
    }
  }
  void element_nodes(int count) {
    for (int k = 0; k < count; ++k) {
      const long long tag = in_.integer("a node tag");
      if (nodes_.count(tag) == 0)
        in_.fail(fmt::format("an element uses node {}, not defined", tag));
    }
  }
  int type_nodes(long long type) {
    const int n = nodes_of_type(type);
    if (n == 0) in_.fail(fmt::format("unknown element type {}", type));
    return n;
  }

  void nodes_22() {
    const long long n = in_.count("the number of nodes");
    for (long long i = 0; i < n; ++i) {
      node(in_.integer("a node tag"));
      position();
    }
    in_.expect("$EndNodes");
  }
  void elements_22() {
    const long long n = in_.count("the number of elements");
    for (long long i = 0; i < n; ++i) {
      (void)in_.integer("an element tag");
      const int nodes = type_nodes(in_.integer("an element type"));
      const long long tags = in_.count("the number of element tags");
      for (long long t = 0; t < tags; ++t) (void)in_.integer("an element tag");
      element_nodes(nodes);
    }
    in_.expect("$EndElements");
  }
  void nodes_41() {
    const long long blocks = in_.count("the number of node blocks");
    const long long total = in_.count("the number of nodes");
    (void)in_.integer("the smallest node tag");
    (void)in_.integer("the largest node tag");
    long long seen = 0;
    for (long long b = 0; b < blocks; ++b) {
      const long long dimension = in_.integer("an entity dimension");
      (void)in_.integer("an entity tag");
      const long long parametric = in_.integer("the parametric flag");
      const long long n = in_.count("the number of nodes in a block");
      if (dimension < 0 || dimension > 3) in_.fail(fmt::format("entity dimension {}", dimension));
      for (long long i = 0; i < n; ++i) node(in_.integer("a node tag"));
      const long long extra = parametric != 0 ? dimension : 0;
      for (long long i = 0; i < n; ++i) {
        position();
        for (long long u = 0; u < extra; ++u) (void)in_.real("a parametric coordinate");
      }
      seen += n;
    }
    if (seen != total) in_.fail(fmt::format("the blocks hold {} nodes, not {}", seen, total));
    in_.expect("$EndNodes");
  }
  void elements_41() {
    const long long blocks = in_.count("the number of element blocks");
    const long long total = in_.count("the number of elements");
    (void)in_.integer("the smallest element tag");
    (void)in_.integer("the largest element tag");
    long long seen = 0;
    for (long long b = 0; b < blocks; ++b) {
      (void)in_.integer("an entity dimension");
      (void)in_.integer("an entity tag");
      const int nodes = type_nodes(in_.integer("an element type"));
      const long long n = in_.count("the number of elements in a block");
      for (long long i = 0; i < n; ++i) {
        (void)in_.integer("an element tag");
        element_nodes(nodes);
      }
      seen += n;
    }
    if (seen != total) in_.fail(fmt::format("the blocks hold {} elements, not {}", seen, total));
    in_.expect("$EndElements");
  }

  void run() {
    while (!in_.at_end()) {
      const std::string section(in_.word());
      if (section.size() < 2 || section[0] != '$') {
        in_.fail(fmt::format("expected a section, found '{}'", section.substr(0, 40)));
      }
      const std::string end = "$End" + section.substr(1);
      if (section == "$Nodes") {
        version4_ ? nodes_41() : nodes_22();
      } else if (section == "$Elements") {
        version4_ ? elements_41() : elements_22();
      } else {
        // Sections the tool does not use are only required to be closed.
        in_.skip_to(end);
      }
    }
  }

 private:
  msh_reader& in_;
  bool version4_;
  std::unordered_set<long long> nodes_;
};

}  // namespace

void check_msh_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  msh_reader in(path, text);
  in.expect("$MeshFormat");
  const std::string version(in.word());
  const long long file_type = in.integer("the file type");
  const long long data_size = in.integer("the data size");
  if (version != "2.2" && version != "4.1") {
    in.fail(fmt::format("format version {} is not read (2.2 and 4.1 are)", version));
  }
  if (data_size != 8) in.fail(fmt::format("data size {} (8 expected)", data_size));
  if (file_type == 1) return;  // binary: the rest is Gmsh's to read
  if (file_type != 0) in.fail(fmt::format("file type {} (0 ASCII or 1 binary)", file_type));
  in.expect("$EndMeshFormat");
  msh_check(in, version == "4.1").run();
}

}  // namespace ostrel_mesh
