// Files the medit reader must refuse: each gives NULL and exactly one error
// message naming the file, the position and the reason, and leaves no
// engine object behind.
#include "support/files_medit_bytes.h"
#include "support/files_meshes.h"
#include "support/test_paths.h"

#include <meshgems/engine_control.h>
#include <meshgems/meshgems.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Feeds the medit reader damaged files and checks the refusal: a null mesh, one message with the
// right code and text, and no live objects left. A table pairs file contents with the expected
// reason, and one parameterized test writes each to a temporary directory and reads it. Much of
// the table is cut from two sound fixtures, one text and one binary, which a separate test reads
// successfully. The remaining tests cover paths that cannot be opened, null arguments and an
// injected failure.
const char* const good_text =
    "MeshVersionFormatted 2\n"
    "Dimension 3\n"
    "Vertices\n4\n"
    "0 0 0 1\n1 0 0 1\n0 1 0 1\n0 0 1 1\n"
    "Tetrahedra\n1\n1 2 3 4 7\n"
    "End\n";

// Holds the same mesh as the text fixture: block 4 carries four vertices with tag 1, block 8 one
// tetrahedron on vertices 1 to 4 with tag 7. The arguments 2 and false select version 2 and
// little-endian order.
std::string good_binary() {
  ostrel_test::medit_bytes file(2, false);
  file.block(4, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{1}, {1}, {1}, {1}});
  file.block(8, {}, {{1, 2, 3, 4, 7}});
  file.end();
  return file.bytes();
}

// Squaring 1e200 overflows: the reader must refuse it.
std::string huge_binary() {
  // The reader's limit is 1e150, whose square, 1e300, still fits in a double.
  ostrel_test::medit_bytes file(2, false);
  file.block(4, {{0, 0, 0}, {0, 1e200, 0}, {0, 1, 0}}, {{1}, {1}, {1}});
  file.end();
  return file.bytes();
}

// Appends a hand-made block to a file with one vertex, so that the declared count can disagree
// with the bytes that follow. No end marker is written; the reader is expected to stop at the
// block itself.
std::string binary_with(int code, long long count, std::size_t padding) {
  ostrel_test::medit_bytes file(2, false);
  file.block(4, {{0, 0, 0}}, {{1}});
  std::string bytes = file.bytes();
  // code, next offset, count, then padding bytes
  auto put32 = [&](long long v) {
    // Writes the low byte first, to match the little-endian file. A count of -1 becomes four 0xff
    // bytes.
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  put32(code);
  // When this argument is evaluated, bytes ends just after the code. Adding 8 skips the offset and
  // count fields, so the result points past the padding. With one vertex the code ends at 64, and
  // 16 bytes of padding give 64 + 8 + 16 = 88, the size of the finished file.
  put32(static_cast<long long>(bytes.size()) + 8 + static_cast<long long>(padding));
  put32(count);
  // Zero bytes also serve as data: 12 of them read as one edge with vertex index 0, which the edge
  // case needs because indices start at 1.
  bytes.append(padding, '\0');
  return bytes;
}

struct bad_file {
  const char* name;
  // A std::string, because binary contents hold zero bytes that would end a C string early.
  std::string content;
  const char* file;    // file name; binary content gets .meshb
  const char* reason;  // expected in the message, after the file name
};

// Each reason is matched as a part of the message, so some rows give the position and others just
// the cause. The first truncated row uses long decimals on purpose: they leave enough bytes for a
// count of 2 to look possible, so the reader gets as far as the missing second vertex.
std::vector<bad_file> bad_files() {
  // Cutting at "0 1 0 1" leaves two of the four vertices, too few bytes for the declared count of
  // 4, so the error falls on the count line and not at the end of the file.
  const std::string text = good_text;
  // The Vertices block of this fixture ends at 8 + 12 + 12 + 4 * 28 = 144. Cut to 60 bytes, the
  // file still has the offset field at byte 24, which now points outside it. Cut to 6 bytes, it
  // breaks off inside the version number that starts at byte 4.
  const std::string binary = good_binary();
  // The row with version 7 passes the length 8 explicitly, since the string would otherwise stop
  // at its first zero byte.
  return {
      {"empty", "", "x.mesh", "line 1: unexpected end of file"},
      {"not_medit", "hello world\n", "x.mesh", "line 1: expected MeshVersionFormatted"},
      {"truncated_in_vertices",
       "MeshVersionFormatted 2\nDimension 3\nVertices\n2\n0.0000000000001 0.00000000000001 "
       "0.00000000001 1\n",
       "x.mesh", "line 6: unexpected end of file in Vertices"},
      {"truncated_count_check", text.substr(0, text.find("0 1 0 1")), "x.mesh",
       "line 4: count 4 in Vertices is more than the rest of the file can hold"},
      {"truncated_in_tetrahedra", text.substr(0, text.find(" 7\n")), "x.mesh",
       "is more than the rest of the file can hold"},
      {"truncated_before_end", text.substr(0, text.find("End")), "x.mesh", "missing End"},
      {"bad_keyword", "MeshVersionFormatted 2\nDimension 3\nVertixes\n0\nEnd\n", "x.mesh",
       "line 3: unknown keyword 'Vertixes'"},
      {"index_out_of_range",
       "MeshVersionFormatted 2\nDimension 3\nVertices\n2\n0 0 0 0\n1 1 1 0\n"
       "Triangles\n1\n1 2 9 0\nEnd\n",
       "x.mesh", "line 9: vertex index 9 out of range 1..2 in Triangles"},
      {"index_zero",
       "MeshVersionFormatted 2\nDimension 3\nVertices\n1\n0 0 0 0\nEdges\n1\n0 1 0\nEnd\n",
       "x.mesh", "line 8: vertex index 0 out of range 1..1 in Edges"},
      {"ridge_without_edges",
       "MeshVersionFormatted 2\nDimension 3\nVertices\n1\n0 0 0 0\nRidges\n1\n1\nEnd\n", "x.mesh",
       "edge index 1 out of range 1..0 in Ridges"},
      {"absurd_count",
       "MeshVersionFormatted 2\nDimension 3\nVertices\n900000000000\n0 0 0 0\nEnd\n", "x.mesh",
       "line 4: count 900000000000 in Vertices is more than the rest of the file"},
      {"negative_count", "MeshVersionFormatted 2\nDimension 3\nVertices\n-3\nEnd\n", "x.mesh",
       "line 4: negative count -3 in Vertices"},
      {"nan_coordinate", "MeshVersionFormatted 2\nDimension 3\nVertices\n1\n0 nan 0 0\nEnd\n",
       "x.mesh", "line 5: non-finite value in Vertices"},
      {"inf_coordinate", "MeshVersionFormatted 2\nDimension 3\nVertices\n1\n0 0 1e999 0\nEnd\n",
       "x.mesh", "line 5: expected a number in Vertices, found '1e999'"},
      {"huge_coordinate",
       "MeshVersionFormatted 2\nDimension 3\nVertices\n2\n0 0 0 0\n-1e308 0 0 0\nEnd\n", "x.mesh",
       "vertex 2 has coordinate -1e+308, beyond the accepted magnitude 1e+150 in Vertices"},
      {"binary_huge_coordinate", huge_binary(), "x.meshb",
       "vertex 2 has coordinate 1e+200, beyond the accepted magnitude 1e+150 in Vertices"},
      {"bad_dimension", "MeshVersionFormatted 2\nDimension 4\nEnd\n", "x.mesh",
       "line 2: bad dimension 4"},
      {"vertices_before_dimension", "MeshVersionFormatted 2\nVertices\n0\nEnd\n", "x.mesh",
       "line 3: Vertices before Dimension"},
      {"not_a_number", "MeshVersionFormatted 2\nDimension 3\nVertices\n1\n0 0 x 0\nEnd\n", "x.mesh",
       "line 5: expected a number in Vertices, found 'x'"},
      {"binary_header_only", binary.substr(0, 6), "x.meshb", "byte 4: file truncated"},
      {"binary_truncated_in_vertices", binary.substr(0, 60), "x.meshb",
       "byte 24: next-keyword offset 144 outside the file"},
      {"binary_truncated_before_end", binary.substr(0, binary.size() - 8), "x.meshb",
       "missing End"},
      {"binary_bad_version", std::string("\1\0\0\0\7\0\0\0", 8), "x.meshb",
       "byte 4: unsupported binary version 7"},
      {"binary_absurd_count", binary_with(6, 2000000000, 16), "x.meshb",
       "count 2000000000 in Triangles needs more bytes"},
      {"binary_negative_count", binary_with(6, -1, 16), "x.meshb",
       "negative count -1 in Triangles"},
      {"binary_index_out_of_range", binary_with(5, 1, 12), "x.meshb",
       "vertex index 0 out of range 1..1 in Edges"},
  };
}

// GoogleTest finds this overload by argument lookup and prints the short name in place of the raw
// bytes of the parameter.
void PrintTo(const bad_file& c, std::ostream* os) { *os << c.name; }

class medit_reader_refuses : public ::testing::TestWithParam<bad_file> {};

TEST_P(medit_reader_refuses, with_one_message) {
  const bad_file& c = GetParam();
  ostrel_test::temp_dir dir;
  const std::string path = dir.file(c.file);
  {
    // Binary mode keeps the bytes as given, and the inner scope closes the stream so that the
    // whole content is on disk before the reader opens it.
    std::ofstream out(path, std::ios::binary);
    out << c.content;
  }
  {
    ostrel_test::recording_context context;
    EXPECT_EQ(meshgems_mesh_new_read_mesh(context.get(), path.c_str()), nullptr);
    ASSERT_EQ(context.messages().size(), 1u);
    const ostrel_test::engine_message& m = context.messages()[0];
    // Bad content has its own code; a path that cannot be opened gives -1004 instead.
    EXPECT_EQ(m.code, -1005);
    const std::string expected = "cannot read " + path + ": ";
    EXPECT_NE(m.description.find(expected), std::string::npos) << m.description;
    EXPECT_NE(m.description.find(c.reason), std::string::npos) << m.description;
    // Counted while the context is still alive, so the failed read itself must have released its
    // partly built mesh.
    EXPECT_EQ(ostrel_test::live("mesh"), 0);
  }
  EXPECT_EQ(ostrel_test::live("context"), 0);
}

// The table names become test names, so they have to be unique and use just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(files, medit_reader_refuses, ::testing::ValuesIn(bad_files()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(medit_reader, open_failures_and_null_arguments) {
  ostrel_test::temp_dir dir;
  ostrel_test::recording_context context;
  const std::string missing = dir.file("missing.mesh");
  EXPECT_EQ(meshgems_mesh_new_read_mesh(context.get(), missing.c_str()), nullptr);
  ASSERT_EQ(context.messages().size(), 1u);
  EXPECT_EQ(context.messages()[0].code, -1004);
  EXPECT_NE(context.messages()[0].description.find("cannot open " + missing +
                                                   ": No such file or directory"),
            std::string::npos)
      << context.messages()[0].description;

  context.clear();
  // The path names an existing directory, which must be reported like a file that cannot be
  // opened.
  EXPECT_EQ(meshgems_mesh_new_read_mesh(context.get(), dir.path().c_str()), nullptr);
  ASSERT_EQ(context.messages().size(), 1u);
  EXPECT_EQ(context.messages()[0].code, -1004);

  context.clear();
  EXPECT_EQ(meshgems_mesh_new_read_mesh(context.get(), nullptr), nullptr);
  EXPECT_EQ(context.errors().size(), 1u);
  // Without a context there is nowhere to report to, so the null result is all that can be
  // checked.
  EXPECT_EQ(meshgems_mesh_new_read_mesh(nullptr, missing.c_str()), nullptr);
  EXPECT_EQ(ostrel_test::live("mesh"), 0);
}

// Guards the table above: if the uncut fixtures did not read, the truncated rows could fail for
// the wrong reason.
TEST(medit_reader, good_fixtures_of_the_table_read) {
  ostrel_test::temp_dir dir;
  ostrel_test::recording_context context;
  const std::pair<const char*, std::string> files[] = {{"g.mesh", good_text},
                                                       {"g.meshb", good_binary()}};
  for (const auto& [name, content] : files) {
    SCOPED_TRACE(name);
    const std::string path = dir.file(name);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path, std::ios::binary) << content;
    meshgems_mesh_t* m = meshgems_mesh_new_read_mesh(context.get(), path.c_str());
    ASSERT_NE(m, nullptr);
    int tag = 0;
    ASSERT_EQ(meshgems_mesh_get_tetrahedron_tag(m, 1, &tag), 0);
    EXPECT_EQ(tag, 7);
  }
  EXPECT_TRUE(context.errors().empty());
}

TEST(medit_reader, injected_failure_gives_null) {
  ostrel_test::temp_dir dir;
  const std::string path = dir.file("g.mesh");
  std::ofstream(path) << good_text;
  ostrel_test::recording_context context;
  // Arms one failure of the named function. The first read below uses it up, and the second, on
  // the same file, must succeed.
  ASSERT_EQ(ostrel_engine_fail_next("meshgems_mesh_new_read_mesh", 1), 0);
  EXPECT_EQ(meshgems_mesh_new_read_mesh(context.get(), path.c_str()), nullptr);
  EXPECT_NE(meshgems_mesh_new_read_mesh(context.get(), path.c_str()), nullptr);
  // Clears the injection state so that it cannot leak into later tests.
  ostrel_engine_reset();
}

}  // namespace
