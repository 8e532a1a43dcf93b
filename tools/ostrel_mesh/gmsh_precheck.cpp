/*
 * Walks the bytes of a .msh file once from front to back and throws at the first value that breaks
 * a rule. The header is read as text for both file types; its version and file type then decide
 * whether ascii_sections or check_binary_msh_sections carries on with the same reader, from where
 * the header left it. Elements are checked against the node tags met so far, so $Nodes has to come
 * before the $Elements that use them.
 */
#include "gmsh_precheck.h"

#include <fmt/format.h>

#include <fstream>
#include <iterator>

#include "gmsh_precheck_input.h"

namespace ostrel_mesh {

namespace {

// The fewest bytes a node line ("1 0 0 0\n") or an element line
// ("1 15 0 1\n") can take.
constexpr std::size_t line_bytes = 8;

// The sections of an ASCII file, as Gmsh reads them (layouts in the header).
class ascii_sections {
 public:
  ascii_sections(msh_reader& in, bool version4) : in_(in), nodes_(in), version4_(version4) {}

  void run() {
    // at_end steps over whitespace first, so blank lines after the last section are not taken for
    // another one.
    while (!in_.at_end()) {
      const std::string section(in_.word());
      if (section.size() < 2 || section[0] != '$') {
        in_.fail(fmt::format("expected a section, found '{}'", section.substr(0, 40)));
      }
      if (section == "$Nodes") {
        version4_ ? nodes_41() : nodes_22();
      } else if (section == "$Elements") {
        version4_ ? elements_41() : elements_22();
      } else {
        // Sections the tool does not use are only required to be closed.
        in_.skip_to("$End" + section.substr(1));
      }
    }
  }

 private:
  void position() {
    for (int c = 0; c < 3; ++c) nodes_.check_coordinate(in_.real("a coordinate"));
  }
  void element_nodes(int count) {
    for (int k = 0; k < count; ++k) {
      nodes_.check_used(in_.integer("a node tag"));
    }
  }

  void nodes_22() {
    const long long n = in_.count("the number of nodes", line_bytes);
    for (long long i = 0; i < n; ++i) {
      nodes_.add(in_.integer("a node tag"));
      position();
    }
    in_.expect("$EndNodes");
  }
  void elements_22() {
    const long long n = in_.count("the number of elements", line_bytes);
    for (long long i = 0; i < n; ++i) {
      (void)in_.integer("an element tag");
      const int nodes = nodes_.type_nodes(in_.integer("an element type"));
      // A tag takes at least a digit and a separator, hence 2 bytes each.
      const long long tags = in_.count("the number of element tags", 2);
      for (long long t = 0; t < tags; ++t) (void)in_.integer("an element tag");
      element_nodes(nodes);
    }
    in_.expect("$EndElements");
  }
  void nodes_41() {
    const long long blocks = in_.count("the number of node blocks", line_bytes);
    const long long total = in_.count("the number of nodes", line_bytes);
    (void)in_.integer("the smallest node tag");
    (void)in_.integer("the largest node tag");
    long long seen = 0;
    for (long long b = 0; b < blocks; ++b) {
      const long long dimension = in_.integer("an entity dimension");
      (void)in_.integer("an entity tag");
      const long long parametric = in_.integer("the parametric flag");
      const long long n = in_.count("the number of nodes in a block", line_bytes);
      if (dimension < 0 || dimension > 3) in_.fail(fmt::format("entity dimension {}", dimension));
      // A block lists all its tags before the first coordinate, hence two loops: for n = 2 the
      // order is tag, tag, x y z, x y z.
      for (long long i = 0; i < n; ++i) nodes_.add(in_.integer("a node tag"));
      // A parametric block gives each node one more value per dimension of its entity: on a
      // surface (dimension 2) a node has 3 + 2 = 5 reals, on a point just 3.
      const long long extra = parametric != 0 ? dimension : 0;
      for (long long i = 0; i < n; ++i) {
        position();
        for (long long u = 0; u < extra; ++u) (void)in_.real("a parametric coordinate");
      }
      seen += n;
    }
    // The block counts were only held against the bytes left, so this sum is what ties them to the
    // declared total.
    if (seen != total) in_.fail(fmt::format("the blocks hold {} nodes, not {}", seen, total));
    in_.expect("$EndNodes");
  }
  void elements_41() {
    const long long blocks = in_.count("the number of element blocks", line_bytes);
    const long long total = in_.count("the number of elements", line_bytes);
    (void)in_.integer("the smallest element tag");
    (void)in_.integer("the largest element tag");
    long long seen = 0;
    for (long long b = 0; b < blocks; ++b) {
      (void)in_.integer("an entity dimension");
      (void)in_.integer("an entity tag");
      // The type is given once per block here, not per element as in version 2.2, so one lookup
      // serves all n elements.
      const int nodes = nodes_.type_nodes(in_.integer("an element type"));
      const long long n = in_.count("the number of elements in a block", line_bytes);
      for (long long i = 0; i < n; ++i) {
        (void)in_.integer("an element tag");
        element_nodes(nodes);
      }
      seen += n;
    }
    if (seen != total) in_.fail(fmt::format("the blocks hold {} elements, not {}", seen, total));
    in_.expect("$EndElements");
  }

  msh_reader& in_;
  // One set for the whole run, so a tag repeated in a second $Nodes section is refused too.
  msh_nodes nodes_;
  bool version4_;
};

}  // namespace

void check_msh_bytes(const std::string& path, std::string_view bytes) {
  msh_reader in(path, bytes);
  in.expect("$MeshFormat");
  const std::string version(in.word());
  const long long file_type = in.integer("the file type");
  const long long data_size = in.integer("the data size");
  // Compared as text, so another spelling of the same number, such as 4.10, is refused.
  if (version != "2.2" && version != "4.1") {
    in.fail(fmt::format("format version {} is not read (2.2 and 4.1 are)", version));
  }
  if (data_size != 8) in.fail(fmt::format("data size {} (8 expected)", data_size));
  if (file_type != 0 && file_type != 1) {
    in.fail(fmt::format("file type {} (0 ASCII or 1 binary)", file_type));
  }
  if (file_type == 1) {
    // The reader still stands before the line break that ends the header's text. The check value
    // starts right after that break, and skipping whitespace instead could swallow data bytes that
    // look like spaces.
    in.next_line();
    in.start_binary();
  }
  in.expect("$EndMeshFormat");
  if (file_type == 1) {
    check_binary_msh_sections(in, version == "4.1");
  } else {
    ascii_sections(in, version == "4.1").run();
  }
}

void check_msh_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened gives no bytes, and the first expect in check_msh_bytes then
  // refuses it. The string outlives that call, as the reader's view of it requires.
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  check_msh_bytes(path, bytes);
}

}  // namespace ostrel_mesh
