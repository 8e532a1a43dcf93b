// Crafted bad files in every input format: each run ends with its exit
// status and a message naming the cause, leaves no output, and stays within
// a memory bound however large the counts the file declares.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "tool_process.h"

namespace {

using ostrel_test::run_tool;
using ostrel_test::temp_dir;

// No run needs more than this (kilobytes of resident memory): the files are
// tiny, only their declared counts are not.
constexpr long peak_memory_bound_kb = 512 * 1024;

// One refused file and the words its error must contain. The name becomes part of the test's name,
// so it must be unique and hold only letters, digits and underscores. The content is a std::string
// because binary cases contain zero bytes.
struct bad_input {
  const char* name;
  const char* file;  // name within the test's directory
  std::string content;
  const char* message;  // expected in standard error
};

// A binary STL file of 134 bytes: an 80-byte header, the count and room for one triangle, whatever
// count is declared. The blank header keeps it from opening with the word "solid", as a text STL
// does.
std::string binary_stl_declaring(std::uint32_t triangles) {
  std::string bytes(80, ' ');
  // Lowest byte first, as STL stores it, on any host: 4000000000 is 0xee6b2800 and is written as
  // 00 28 6b ee.
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((triangles >> (8 * i)) & 0xff);
  bytes.append(50, '\0');  // one triangle's worth
  return bytes;
}

// Holds no state; it ties the test body below to the table of cases.
class ostrel_mesh_bad_input : public ::testing::TestWithParam<bad_input> {};

TEST_P(ostrel_mesh_bad_input, is_refused_with_its_cause_within_bounded_memory) {
  const bad_input& c = GetParam();
  const temp_dir dir;
  const std::string input = dir.file(c.file);
  // Binary mode keeps line ends and zero bytes as the case gives them. The temporary stream closes
  // at the end of this statement, so the file is complete before the tool opens it.
  std::ofstream(input, std::ios::binary) << c.content;
  const std::string out = dir.file("out.mesh");
  const auto result = run_tool({"convert", input, out});
  EXPECT_EQ(result.status, 3) << result.err;
  // A substring is enough: some cases expect a full sentence with its line number, others just the
  // file's name.
  EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(out));
  rusage usage{};
  // For children, ru_maxrss is the largest peak among all those waited for so far, not that of the
  // last one. When several cases run in one process, a run over the bound also fails the cases
  // after it.
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, peak_memory_bound_kb);
}

// Three valid vertices that the OBJ cases start from, so that the line added after them is the one
// at fault.
const char* const triangle_vertices = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

// A .msh 4.1 file of one triangle whose third node tag is `tag`.
std::string msh41_triangle(const std::string& node_tags, const std::string& element_nodes) {
  // node_tags holds three tags separated by line breaks, element_nodes three tags on one line. The
  // headers around them stay fixed, at three nodes tagged 1 to 3 and one triangle, so a case can
  // put a tag of 2147483648 in either place and leave the rest well formed.
  return "$MeshFormat\n4.1 0 8\n$EndMeshFormat\n$Nodes\n1 3 1 3\n2 1 0 3\n" + node_tags +
         "\n0 0 0\n1 0 0\n0 1 0\n$EndNodes\n$Elements\n1 1 1 1\n2 1 2 1\n1 " + element_nodes +
         "\n$EndElements\n";
}
const char* const msh22_head = "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n";

// Appends a value as a binary .msh file holds it: in the host's order, which
// the file's check value (a native 1) declares.
template <class T>
void put(std::string& bytes, T value) {
  // The type of the argument sets how many bytes are written. A plain 0 would give four, so
  // callers name the type wherever the format wants eight.
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The 1 after the version marks the file as binary and the 8 is the size of its reals. The check
// value follows as four raw bytes between text lines.
std::string binary_msh_head(const char* version) {
  std::string bytes = std::string("$MeshFormat\n") + version + " 1 8\n";
  put<std::int32_t>(bytes, 1);
  return bytes + "\n$EndMeshFormat\n";
}

// A binary .msh 4.1 file of one triangle on one surface; `physicals` is the
// count the surface declares (none of them follow) and `third_node` the
// third node of the triangle.
std::string binary_msh41_triangle(std::uint64_t physicals, std::uint64_t third_node) {
  std::string bytes = binary_msh_head("4.1") + "$Entities\n";
  // No points, no curves, one surface, no volumes. The loop variable's type, not the int literals,
  // makes each count eight bytes wide.
  for (const std::uint64_t count : {0, 0, 1, 0}) put(bytes, count);
  // The surface's tag, then the six reals of its bounding box.
  put<std::int32_t>(bytes, 1);
  for (int k = 0; k < 6; ++k) put(bytes, 0.0);
  // The declared count with nothing behind it: a reader that believes 1099511627776 would reserve
  // memory for that many tags. The next value is the number of bounding curves, zero.
  put(bytes, physicals);
  put<std::uint64_t>(bytes, 0);
  bytes += "\n$EndEntities\n$Nodes\n";
  // The node section: first the totals as 64-bit values, then the block's dimension, entity and
  // parametric flag as 32-bit ones, then its node count with the tags 1, 2, 3, and last the
  // coordinates.
  for (const std::uint64_t value : {1, 3, 1, 3}) put(bytes, value);
  for (const std::int32_t value : {2, 1, 0}) put(bytes, value);
  for (const std::uint64_t value : {3, 1, 2, 3}) put(bytes, value);
  for (const double x : {0, 0, 0, 1, 0, 0, 0, 1, 0}) put(bytes, x);
  bytes += "\n$EndNodes\n$Elements\n";
  for (const std::uint64_t value : {1, 1, 1, 1}) put(bytes, value);
  for (const std::int32_t value : {2, 1, 2}) put(bytes, value);
  // One element in the block, then its tag and three nodes. The values are spelled as 64-bit
  // because a braced list in a range-for must have a single type, and third_node already has this
  // one.
  for (const std::uint64_t value :
       {std::uint64_t{1}, std::uint64_t{1}, std::uint64_t{1}, std::uint64_t{2}, third_node}) {
    put(bytes, value);
  }
  return bytes + "\n$EndElements\n";
}

// A binary .msh 2.2 file declaring `nodes` nodes and holding one.
std::string binary_msh22_nodes(const char* nodes) {
  // Counts are text even in a binary 2.2 file, so the number is passed as a string. The one node
  // that follows takes 28 bytes, a 32-bit tag and three reals.
  std::string bytes = binary_msh_head("2.2") + "$Nodes\n" + nodes + "\n";
  put<std::int32_t>(bytes, 1);
  for (int k = 0; k < 3; ++k) put(bytes, 0.0);
  return bytes + "\n$EndNodes\n";
}

// Strings with zero bytes are given an explicit length, since a bare literal would end at the
// first zero. Most numbers sit at a limit: 2147483648 is one more than a signed 32-bit integer
// holds, and the bytes 7f ff ff ff are the largest one that fits. The truncated 4.1 case drops 30
// bytes, the 14 of the closing line with its breaks and 16 of data, so its triangle keeps its tag
// and first node but loses the other two.
INSTANTIATE_TEST_SUITE_P(
    files, ostrel_mesh_bad_input,
    ::testing::Values(
        bad_input{"off_face_of_2_31_sides", "f.off",
                  "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n2147483648 0 1 2\n",
                  "face 1 declares 2147483648, more than the rest of the file can hold"},
        bad_input{"off_index_out_of_range", "i.off",
                  "COFF\n3 1 0\n0 0 0 255.5 0 0\n1 0 0 0 0 0\n0 1 0 0 0 0\n3 0 1 3\n",
                  "line 6: face 1 uses vertex 3 of 3 (numbered from 0)"},
        bad_input{"off_not_a_number", "n.off", "OFF\n3 1 0\n0 0 0\n1 0 x\n0 1 0\n3 0 1 2\n",
                  "line 4: vertex 2: 'x' is not a number"},
        bad_input{"off_short_face", "s.off", "OFF\n3 1 0\n0 0 0\n1.0 0 0\n0 1.0 0\n3 0 1\n",
                  "line 6: face 1 declares 3 sides but lists 2 vertices"},
        // A file's words reach the terminal only as printable characters.
        bad_input{"off_terminal_escape", "e.off", "\x1b[2J\n3 1 0\n",
                  "line 1: not an OFF file: it starts with '?[2J'"},
        bad_input{"off_binary_without_counts", "b.off", "OFF BINARY\n",
                  "the file ends before the counts"},
        bad_input{"off_binary_face_of_2_31_sides", "f.off",
                  std::string("OFF BINARY\n") + std::string("\0\0\0\3\0\0\0\1\0\0\0\0", 12) +
                      std::string(36, '\0') + std::string("\x80\0\0\0", 4) + std::string(16, '\0'),
                  "face 1 declares 2147483648, more than the rest of the file can hold"},
        bad_input{"ply_binary_truncated", "t.ply",
                  "ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty float x\n"
                  "property float y\nproperty float z\nend_header\n\1\2\3\4\5\6\7\10",
                  "element 'vertex' declares 1, more than the rest of the file can hold"},
        bad_input{"ply_list_beyond_the_file", "l.ply",
                  std::string("ply\nformat binary_big_endian 1.0\nelement vertex 3\n"
                              "property uchar x\nproperty uchar y\nproperty uchar z\n"
                              "element face 1\nproperty list int int vertex_indices\n"
                              "end_header\n") +
                      std::string(9, '\0') + std::string("\x7f\xff\xff\xff\0\0\0\0", 8),
                  "face 1 declares 2147483647, more than the rest of the file can hold"},
        bad_input{"ply_index_out_of_range", "r.ply",
                  "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                  "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
                  "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 -1\n",
                  "line 13: face 1 uses vertex -1 of 3 (numbered from 0)"},
        bad_input{"ply_coordinate_missing", "m.ply",
                  "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
                  "end_header\n0 0\n",
                  "the vertex element has no property 'z'"},
        bad_input{"ply_property_before_element", "p.ply",
                  "ply\nformat ascii 1.0\nproperty float x\nelement vertex 1\nend_header\n0\n",
                  "a property is declared before any element"},
        bad_input{"off_absurd_header", "h.off", "OFF\n900000000 1 0\n0 0 0\n",
                  "the header declares 900000000"},
        bad_input{"binary_stl_absurd_count", "c.stl", binary_stl_declaring(4000000000u),
                  "the binary header declares 4000000000"},
        bad_input{"ply_absurd_element", "e.ply",
                  "ply\nformat ascii 1.0\nelement vertex 3000000000\nproperty float x\n"
                  "property float y\nproperty float z\nend_header\n0 0 0\n",
                  "element 'vertex' declares 3000000000"},
        bad_input{"obj_huge_coordinate", "h.obj",
                  std::string(triangle_vertices) + "v 0 0 1e308\nf 1 2 3\nf 1 2 4\n",
                  "vertex 4 has coordinate 1e+308, beyond the accepted magnitude"},
        bad_input{"medit_huge_coordinate", "h.mesh",
                  "MeshVersionFormatted 2\nDimension 3\nVertices\n3\n0 0 0 0\n1e200 0 0 0\n"
                  "0 1 0 0\nTriangles\n1\n1 2 3 1\nEnd\n",
                  "vertex 2 has coordinate 1e+200"},
        bad_input{"obj_index_out_of_range", "i.obj", std::string(triangle_vertices) + "f 1 2 9\n",
                  "i.obj"},
        bad_input{"empty_off", "empty.off", "", "empty.off"},
        bad_input{"msh41_element_node_tag_2_31", "t.msh",
                  msh41_triangle("1\n2\n3", "1 2 2147483648"),
                  "an element uses node 2147483648, not defined"},
        bad_input{"msh41_node_tag_2_31", "n.msh", msh41_triangle("1\n2\n2147483648", "1 2 3"),
                  "node tag 2147483648 is outside 1..2147483647"},
        bad_input{"msh22_absurd_node_count", "c.msh",
                  std::string(msh22_head) + "$Nodes\n4000000000\n1 0 0 0\n$EndNodes\n",
                  "the number of nodes 4000000000 is more than the rest of the file can hold"},
        bad_input{
            "msh22_truncated_in_elements", "e.msh",
            std::string(msh22_head) +
                "$Nodes\n3\n1 0 0 0\n2 1 0 0\n3 0 1 0\n$EndNodes\n$Elements\n1\n1 2 2 0 1 1 2",
            "line 12: the file ends inside a section"},
        bad_input{"msh22_huge_coordinate", "h.msh",
                  std::string(msh22_head) + "$Nodes\n1\n1 0 1e300 0\n$EndNodes\n",
                  "coordinate 1e+300 is not finite or beyond 1e150"},
        bad_input{"msh22_unknown_element_type", "u.msh",
                  std::string(msh22_head) +
                      "$Nodes\n1\n1 0 0 0\n$EndNodes\n$Elements\n1\n1 77 0 1\n$EndElements\n",
                  "unknown element type 77"},
        bad_input{"msh_unclosed_section", "s.msh", std::string(msh22_head) + "$PhysicalNames\n1\n",
                  "the file ends inside a section"},
        bad_input{"garbage_named_mesh", "garbage.mesh", std::string("\x7f\x01\xff\xfe garbage", 12),
                  "garbage.mesh"},
        bad_input{"msh41_binary_element_node_tag_2_31", "b.msh",
                  binary_msh41_triangle(0, std::uint64_t{1} << 31),
                  "an element uses node 2147483648, not defined"},
        bad_input{"msh41_binary_absurd_physical_count", "p.msh",
                  binary_msh41_triangle(std::uint64_t{1} << 40, 3),
                  "the number of physical groups 1099511627776 is more than the rest of the file"},
        bad_input{"msh41_binary_truncated_in_elements", "t.msh",
                  binary_msh41_triangle(0, 3).substr(0, binary_msh41_triangle(0, 3).size() - 30),
                  "the number of elements in a block 1 is more than the rest of the file can hold"},
        bad_input{"msh22_binary_absurd_node_count", "n.msh", binary_msh22_nodes("2000000000"),
                  "the number of nodes 2000000000 is more than the rest of the file can hold"},
        bad_input{"msh22_binary_section_not_read", "s.msh",
                  binary_msh_head("2.2") + "$Periodic\n1\n$EndPeriodic\n",
                  "section '$Periodic' of a binary file is not read"},
        bad_input{"msh_binary_bad_check_value", "v.msh",
                  "$MeshFormat\n4.1 1 8\n\x02\x03\x04\x05\n$EndMeshFormat\n",
                  "the binary check value is not 1 in either byte order"}),
    [](const ::testing::TestParamInfo<bad_input>& info) { return info.param.name; });

// Saying "no defects" about a file without triangles would pass it as a
// sound surface.
TEST(ostrel_mesh_bad_input_check, a_surface_without_triangles_is_refused) {
  const temp_dir dir;
  const std::string input = dir.file("points.mesh");
  // Three sound vertices and no Triangles section, so the file itself parses and only the lack of
  // triangles can be the reason for refusal.
  std::ofstream(input) << "MeshVersionFormatted 2\nDimension 3\nVertices\n3\n0 0 0 0\n1 0 0 0\n"
                          "0 1 0 0\nEnd\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check", input},
        std::vector<std::string>{"clean", input, "-o", dir.file("out.mesh")}}) {
    // Names the command in a failure, as both runs share the same expectations.
    SCOPED_TRACE(args[0]);
    const auto result = run_tool(args);
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_NE(result.err.find("the surface has no triangles"), std::string::npos) << result.err;
  }
  // Only clean was given this output path; a refused run must not leave a file there.
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.mesh")));
}

}  // namespace
