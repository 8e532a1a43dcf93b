// The sections of a binary .msh file. Binary values are in the byte order
// the header's check value shows; ints are 4 bytes, sizes 8 (the data size
// the header must give), reals 8-byte doubles. Counts stay in text, on a
// line of their own, in version 2.2 only. Tags are 1-based.
//
// Version 2.2:
//   $Nodes        count\n, then count x { int tag; double x, y, z }
//   $Elements     count\n, then blocks until count elements are given:
//                 { int type, elements, tags;
//                   elements x { int number; int tag[tags]; int node[nodes of type] } }
// Version 4.1, every section's binary data starting on the line after its name:
//   $Entities     size points, curves, surfaces, volumes; then
//                 each point { int tag; double x, y, z; size physicals; int physical[] },
//                 each other { int tag; double box[6]; size physicals; int physical[];
//                              size bounding; int bounding_tag[] }
//   $Nodes        size blocks, nodes, smallest tag, largest tag; then each block
//                 { int dimension, entity, parametric; size n; size tag[n];
//                   double xyz[n x (3 + (parametric ? dimension : 0))] }
//   $Elements     size blocks, elements, smallest tag, largest tag; then each
//                 block { int dimension, entity, type; size n;
//                         n x { size tag; size node[nodes of type] } }
// $PhysicalNames is text in binary files too. Sections holding nothing but
// binary data that the tool does not read ($Periodic, $PartitionedEntities,
// data sections) are refused rather than skipped: Gmsh would read their
// counts unchecked.
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "gmsh_precheck_input.h"

namespace ostrel_mesh {

namespace {

constexpr std::size_t int_bytes = 4;
constexpr std::size_t size_bytes = 8;
constexpr std::size_t real_bytes = 8;
// A version 4.1 block header: three ints and a size.
constexpr std::size_t block_bytes = 3 * int_bytes + size_bytes;

class binary_sections {
 public:
  binary_sections(msh_reader& in, bool version4) : in_(in), nodes_(in), version4_(version4) {}

  void run() {
    while (!in_.at_end()) {
      const std::string section(in_.word());
      if (section == "$PhysicalNames") {
        in_.skip_to("$EndPhysicalNames");
        continue;
      }
      in_.next_line();
      if (section == "$Nodes") {
        version4_ ? nodes_41() : nodes_22();
      } else if (section == "$Elements") {
        version4_ ? elements_41() : elements_22();
      } else if (section == "$Entities" && version4_) {
        entities_41();
      } else {
        in_.fail(
            fmt::format("section '{}' of a binary file is not read (only $PhysicalNames, "
                        "$Entities, $Nodes and $Elements are)",
                        section.substr(0, 40)));
      }
      in_.expect("$End" + section.substr(1));
    }
  }

 private:
  void position() {
    for (int c = 0; c < 3; ++c) nodes_.check_coordinate(in_.float64());
  }

  void nodes_22() {
    const long long n = in_.count("the number of nodes", int_bytes + 3 * real_bytes, largest_tag);
    in_.next_line();
    for (long long i = 0; i < n; ++i) {
      nodes_.add(in_.int32());
      position();
    }
  }
  void elements_22() {
    const long long total = in_.count("the number of elements", 3 * int_bytes, largest_tag);
    in_.next_line();
    for (long long seen = 0; seen < total;) {
      const int nodes = nodes_.type_nodes(in_.int32());
      const std::int32_t elements = in_.int32();
      const std::int32_t tags = in_.int32();
      if (elements < 1 || elements > total - seen) {
        in_.fail(fmt::format("a block of {} elements where {} are left to give", elements,
                             total - seen));
      }
      if (tags < 0) in_.fail(fmt::format("negative number of element tags {}", tags));
      const std::uint64_t each = int_bytes * (1 + static_cast<std::uint64_t>(tags) + nodes);
      in_.need(each * static_cast<std::uint64_t>(elements), "a block of elements");
      for (std::int32_t e = 0; e < elements; ++e) {
        in_.skip(int_bytes * (1 + static_cast<std::uint64_t>(tags)), "an element");
        for (int k = 0; k < nodes; ++k) nodes_.check_used(static_cast<long long>(in_.int32()));
      }
      seen += elements;
    }
  }

  // A size, then that many ints, which Gmsh reads into an array it sizes
  // by the count.
  void int_list(const char* what) { in_.skip(in_.binary_count(what, int_bytes) * int_bytes, what); }
  void entities_41() {
    std::uint64_t counts[4] = {0, 0, 0, 0};
    for (std::uint64_t& count : counts) {
      // The fewest bytes an entity takes: a point, with no physical groups.
      count = in_.binary_count("the number of entities", int_bytes + 3 * real_bytes + size_bytes);
    }
    for (int dimension = 0; dimension < 4; ++dimension) {
      for (std::uint64_t e = 0; e < counts[dimension]; ++e) {
        (void)in_.int32();
        in_.skip((dimension == 0 ? 3 : 6) * real_bytes, "an entity");
        int_list("the number of physical groups");
        if (dimension > 0) int_list("the number of bounding entities");
      }
    }
  }
  void nodes_41() {
    const std::uint64_t blocks = in_.binary_count("the number of node blocks", block_bytes);
    const std::uint64_t total =
        in_.binary_count("the number of nodes", size_bytes + 3 * real_bytes);
    (void)in_.uint64();  // smallest and largest tag: Gmsh sizes nothing by them
    (void)in_.uint64();
    std::uint64_t seen = 0;
    for (std::uint64_t b = 0; b < blocks; ++b) {
      const std::int32_t dimension = in_.int32();
      (void)in_.int32();
      const std::int32_t parametric = in_.int32();
      if (dimension < 0 || dimension > 3) in_.fail(fmt::format("entity dimension {}", dimension));
      const std::uint64_t extra = parametric != 0 ? static_cast<std::uint64_t>(dimension) : 0;
      const std::uint64_t n =
          in_.binary_count("the number of nodes in a block", size_bytes + 3 * real_bytes);
      in_.need(n * (size_bytes + (3 + extra) * real_bytes), "a block of nodes");
      for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t tag = in_.uint64();
        if (tag > static_cast<std::uint64_t>(largest_tag)) {
          in_.fail(fmt::format("node tag {} is outside 1..{}", tag, largest_tag));
        }
        nodes_.add(static_cast<long long>(tag));
      }
      for (std::uint64_t i = 0; i < n; ++i) {
        position();
        in_.skip(extra * real_bytes, "parametric coordinates");
      }
      seen += n;
    }
    if (seen != total) in_.fail(fmt::format("the blocks hold {} nodes, not {}", seen, total));
  }
  void elements_41() {
    const std::uint64_t blocks = in_.binary_count("the number of element blocks", block_bytes);
    const std::uint64_t total = in_.binary_count("the number of elements", 2 * size_bytes);
    (void)in_.uint64();
    (void)in_.uint64();
    std::uint64_t seen = 0;
    for (std::uint64_t b = 0; b < blocks; ++b) {
      (void)in_.int32();
      (void)in_.int32();
      const int nodes = nodes_.type_nodes(in_.int32());
      const std::uint64_t n = in_.binary_count("the number of elements in a block",
                                               size_bytes * (1 + static_cast<std::size_t>(nodes)));
      for (std::uint64_t i = 0; i < n; ++i) {
        (void)in_.uint64();
        for (int k = 0; k < nodes; ++k) nodes_.check_used(in_.uint64());
      }
      seen += n;
    }
    if (seen != total) in_.fail(fmt::format("the blocks hold {} elements, not {}", seen, total));
  }

  msh_reader& in_;
  msh_nodes nodes_;
  bool version4_;
};

}  // namespace

void check_binary_msh_sections(msh_reader& in, bool version4) {
  binary_sections(in, version4).run();
}

}  // namespace ostrel_mesh
