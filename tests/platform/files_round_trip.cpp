// The engine's medit reader and writer: what is written reads back exactly,
// in ASCII and binary, and binary files of every version and byte order
// read as their layout says.
#include "support/files_medit_bytes.h"
#include "support/files_meshes.h"
#include "support/test_paths.h"

#include <meshgems/engine_control.h>
#include <meshgems/meshgems.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using ostrel_test::recording_context;

// Checks that medit files survive writing and reading, and that the writers behave well when they
// fail. Sample meshes go out through the engine, come back through its reader and are compared
// with the original; other files are built byte by byte or typed by hand, and then queried through
// the getters. Tests that need exact bytes put them on disk with this function, whose binary mode
// leaves line ends alone. The writer tests at the end look at the directory as well as the return
// codes, since a failed write must leave nothing behind.
void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The file name does two jobs: its extension picks the ASCII or the binary form, and with dots
// replaced it becomes the test name.
struct round_trip_case {
  const char* file;
  bool high_order;
};

class medit_round_trip : public ::testing::TestWithParam<round_trip_case> {};

TEST_P(medit_round_trip, loses_nothing) {
  const round_trip_case& c = GetParam();
  ostrel_test::temp_dir dir;
  const std::string path = dir.file(c.file);
  {
    // The inner scope ends the context before the last two checks. The meshes are not deleted by
    // hand, so a live count of 0 shows that they went with it.
    recording_context context;
    ostrel_test::sample_options options;
    options.high_order = c.high_order;
    // Subdomains have no binary keyword.
    options.subdomains = std::strstr(c.file, ".meshb") == nullptr;
    meshgems_mesh_t* original = ostrel_test::build_sample_mesh(context.get(), options);
    ASSERT_EQ(meshgems_mesh_write_mesh(original, path.c_str()), 0);
    meshgems_mesh_t* read = meshgems_mesh_new_read_mesh(context.get(), path.c_str());
    ASSERT_NE(read, nullptr) << (context.errors().empty() ? "" : context.errors()[0].description);
    ostrel_test::compare_options compare;
    // The comparison has to leave out what the sample was built without.
    compare.subdomains = options.subdomains;
    // mesh_difference describes the first mismatch in words; an empty string means the meshes
    // agree.
    EXPECT_EQ(ostrel_test::mesh_difference(original, read, compare), "");
    EXPECT_TRUE(context.errors().empty());
    // Written again, the file is the same byte for byte.
    const std::string again = dir.file(std::string("again_") + c.file);
    ASSERT_EQ(meshgems_mesh_write_mesh(read, again.c_str()), 0);
    // This also catches changes that the mesh comparison does not look at, such as the way a
    // number is printed.
    EXPECT_EQ(ostrel_test::read_file(path), ostrel_test::read_file(again));
  }
  EXPECT_EQ(ostrel_test::live("mesh"), 0);
  EXPECT_EQ(ostrel_test::live("context"), 0);
}

INSTANTIATE_TEST_SUITE_P(files, medit_round_trip,
                         ::testing::Values(round_trip_case{"m.mesh", false},
                                           round_trip_case{"m.meshb", false},
                                           round_trip_case{"p2.mesh", true},
                                           round_trip_case{"p2.meshb", true}),
                         [](const auto& info) {
                           // GoogleTest names may not contain dots, so p2.meshb becomes p2_meshb.
                           std::string name = info.param.file;
                           for (char& ch : name) {
                             if (ch == '.') ch = '_';
                           }
                           return name;
                         });

TEST(medit_writer, binary_is_version_2_little_endian_and_empty_mesh_round_trips) {
  ostrel_test::temp_dir dir;
  recording_context context;
  meshgems_mesh_t* empty = meshgems_mesh_new_in_memory(context.get());
  for (const char* name : {"e.mesh", "e.meshb"}) {
    SCOPED_TRACE(name);
    const std::string path = dir.file(name);
    ASSERT_EQ(meshgems_mesh_write_mesh(empty, path.c_str()), 0);
    meshgems_mesh_t* read = meshgems_mesh_new_read_mesh(context.get(), path.c_str());
    ASSERT_NE(read, nullptr);
    // A mesh without any vertices must still give a complete file that the reader accepts.
    EXPECT_EQ(ostrel_test::mesh_difference(empty, read), "");
  }
  const std::string bytes = ostrel_test::read_file(dir.file("e.meshb"));
  // Stops here if the file is too short to hold the two header integers compared next.
  ASSERT_GE(bytes.size(), 8u);
  // The first integer is 1 with its low byte first, which is what marks the order as
  // little-endian; the second is the version, 2. The explicit length keeps the zero bytes.
  EXPECT_EQ(bytes.substr(0, 8), std::string("\1\0\0\0\2\0\0\0", 8));
  EXPECT_EQ(ostrel_test::read_file(dir.file("e.mesh")).rfind("MeshVersionFormatted 2\n", 0), 0u);
}

// A tetrahedron with a tagged face, two corners and a block the reader does
// not know, in each binary version and byte order.
struct binary_case {
  int version;
  bool big_endian;
};

class medit_binary_versions : public ::testing::TestWithParam<binary_case> {};

TEST_P(medit_binary_versions, read_as_laid_out) {
  const binary_case& c = GetParam();
  ostrel_test::medit_bytes file(c.version, c.big_endian);
  // Halves and quarters: exact in 32-bit floats too.
  file.block(4, {{0, 0, 0}, {1.5, 0, 0}, {0, 2.25, 0}, {0, 0, -0.75}}, {{7}, {8}, {9}, {-10}});
  // Placed between known blocks and 13 bytes long, so a skip that is off by even one byte would
  // spoil the tetrahedron, triangle and corners after it.
  file.unknown_block(250, 13);
  // A row holds the vertex indices and then the tag: vertices 1 to 4, tag 5.
  file.block(8, {}, {{1, 2, 3, 4, 5}});
  file.block(6, {}, {{1, 3, 2, 44}});
  // Corner rows are bare vertex numbers without a tag, here 1 and 4.
  file.block(13, {}, {{1}, {4}});
  file.end();
  ostrel_test::temp_dir dir;
  const std::string path = dir.file("v.meshb");
  write_bytes(path, file.bytes());

  recording_context context;
  meshgems_mesh_t* m = meshgems_mesh_new_read_mesh(context.get(), path.c_str());
  ASSERT_NE(m, nullptr) << (context.errors().empty() ? "" : context.errors()[0].description);
  int n = 0;
  ASSERT_EQ(meshgems_mesh_get_vertex_count(m, &n), 0);
  EXPECT_EQ(n, 4);
  double xyz[3] = {};
  ASSERT_EQ(meshgems_mesh_get_vertex_coordinates(m, 3, xyz), 0);
  EXPECT_EQ(xyz[0], 0.0);
  EXPECT_EQ(xyz[1], 2.25);
  ASSERT_EQ(meshgems_mesh_get_vertex_coordinates(m, 4, xyz), 0);
  EXPECT_EQ(xyz[2], -0.75);
  int tag = 0;
  ASSERT_EQ(meshgems_mesh_get_vertex_tag(m, 4, &tag), 0);
  // The negative tag checks that the sign survives in each integer width and byte order.
  EXPECT_EQ(tag, -10);
  int v[4] = {};
  ASSERT_EQ(meshgems_mesh_get_tetrahedron_vertices(m, 1, v), 0);
  EXPECT_EQ(v[3], 4);
  ASSERT_EQ(meshgems_mesh_get_tetrahedron_tag(m, 1, &tag), 0);
  EXPECT_EQ(tag, 5);
  ASSERT_EQ(meshgems_mesh_get_triangle_vertices(m, 1, v), 0);
  // The face was written as 1 3 2, so finding 3 in second place shows that the order of vertices,
  // and with it the orientation, is kept.
  EXPECT_EQ(v[1], 3);
  ASSERT_EQ(meshgems_mesh_get_triangle_tag(m, 1, &tag), 0);
  EXPECT_EQ(tag, 44);
  int corner = 0;
  ASSERT_EQ(meshgems_mesh_get_vertex_corner_property(m, 4, &corner), 0);
  EXPECT_EQ(corner, 1);
  ASSERT_EQ(meshgems_mesh_get_vertex_corner_property(m, 2, &corner), 0);
  // Vertex 2 was not listed, so the property must read 0 and not be set for all vertices.
  EXPECT_EQ(corner, 0);
  EXPECT_TRUE(context.errors().empty());
}

// All four versions are paired with both byte orders, which makes eight cases.
INSTANTIATE_TEST_SUITE_P(files, medit_binary_versions,
                         ::testing::Values(binary_case{1, false}, binary_case{2, false},
                                           binary_case{3, false}, binary_case{4, false},
                                           binary_case{1, true}, binary_case{2, true},
                                           binary_case{3, true}, binary_case{4, true}),
                         [](const auto& info) {
                           return "v" + std::to_string(info.param.version) +
                                  (info.param.big_endian ? "_big" : "_little");
                         });

TEST(medit_reader, ascii_forms_other_writers_use) {
  // Comments, the dimension on its own line, keywords in any case, Windows
  // line ends, a 2D file, and blocks the store has no place for.
  const char* text =
      "# written by hand\r\n"
      "MeshVersionFormatted 1\r\n"
      "Dimension\n2\n"
      "vertices # the corners\n3\n"
      "0 0 1\n1.5e0 0 2\n+0 .25 3\n"
      "TRIANGLES\n1\n1 2 3 9\n"
      "TangentAtVertices\n1\n1 1\n"
      "SubDomainFromGeom\n1\n2 1 3\n"
      "End\n";
  ostrel_test::temp_dir dir;
  const std::string path = dir.file("hand.mesh");
  // Written in binary so that the mix of \r\n and \n reaches the reader as typed.
  write_bytes(path, text);
  recording_context context;
  meshgems_mesh_t* m = meshgems_mesh_new_read_mesh(context.get(), path.c_str());
  ASSERT_NE(m, nullptr) << (context.errors().empty() ? "" : context.errors()[0].description);
  // Starts at 9 so that the 0 expected for z proves the reader filled in the third coordinate of a
  // 2D vertex.
  double xyz[3] = {9, 9, 9};
  ASSERT_EQ(meshgems_mesh_get_vertex_coordinates(m, 3, xyz), 0);
  EXPECT_EQ(xyz[0], 0.0);
  // The third vertex is typed as "+0 .25 3": a leading plus sign and a missing zero before the
  // point are accepted, and the 3 is its tag.
  EXPECT_EQ(xyz[1], 0.25);
  EXPECT_EQ(xyz[2], 0.0);
  int tag = 0;
  ASSERT_EQ(meshgems_mesh_get_vertex_tag(m, 2, &tag), 0);
  EXPECT_EQ(tag, 2);
  ASSERT_EQ(meshgems_mesh_get_triangle_tag(m, 1, &tag), 0);
  EXPECT_EQ(tag, 9);
  int subdomains = -1;
  ASSERT_EQ(meshgems_mesh_get_subdomain_count(m, &subdomains), 0);
  // The SubDomainFromGeom block is read past and must not turn up as a subdomain.
  EXPECT_EQ(subdomains, 0);
}

// The reader goes through a big binary file a few MiB at a time: blocks,
// skipped blocks and error positions past the first window must come out as
// they do in a small file.
TEST(medit_reader, binary_file_larger_than_the_read_window) {
  constexpr int vertex_count = 20000;
  constexpr int tetrahedron_count = 215000;  // 4.3 MB of tetrahedra: past one window
  recording_context context;
  meshgems_mesh_t* m = meshgems_mesh_new_in_memory(context.get());
  ASSERT_EQ(meshgems_mesh_set_vertex_count(m, vertex_count), 0);
  for (int i = 1; i <= vertex_count; ++i) {
    // Most of these values have no short decimal or exact binary form, so lost precision would
    // show in the comparison.
    const double xyz[3] = {i / 7.0, -i * 0.1, 1e5 / i};
    ASSERT_EQ(meshgems_mesh_set_vertex_coordinates(m, i, xyz), 0);
  }
  ASSERT_EQ(meshgems_mesh_set_tetrahedron_count(m, tetrahedron_count), 0);
  for (int t = 1; t <= tetrahedron_count; ++t) {
    // The remainder plus 1 stays within 1..20000, and the largest product, 215000 * 31 = 6665000,
    // fits in an int. Vertices may repeat, as at t = 20000 where all four are 1; this data tests
    // storage, not geometry.
    const int v[4] = {1 + t % vertex_count, 1 + (t * 7) % vertex_count, 1 + (t * 13) % vertex_count,
                      1 + (t * 31) % vertex_count};
    const int tag = t % 5;
    ASSERT_EQ(meshgems_mesh_set_tetrahedron_vertices(m, t, v), 0);
    ASSERT_EQ(meshgems_mesh_set_tetrahedron_tag(m, t, &tag), 0);
  }
  ostrel_test::temp_dir dir;
  const std::string path = dir.file("big.meshb");
  ASSERT_EQ(meshgems_mesh_write_mesh(m, path.c_str()), 0);
  meshgems_mesh_t* read = meshgems_mesh_new_read_mesh(context.get(), path.c_str());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(ostrel_test::mesh_difference(m, read), "");

  // The first vertex of tetrahedron 214000, past the first window:
  // header 8, Dimension 12, Vertices 12 + 28 per vertex, Tetrahedra 12 + 20
  // per tetrahedron.
  const std::size_t offset = 8 + 12 + 12 + 28 * std::size_t{vertex_count} + 12 + 20 * 213999;
  std::string bytes = ostrel_test::read_file(path);
  // std::string::replace throws when its position lies past the end, so a short file is caught
  // here first.
  ASSERT_GT(bytes.size(), offset + 4);
  // Overwrites one 4-byte index with 0, which is invalid because vertices count from 1. The
  // position comes to 8 + 12 + 12 + 560000 + 12 + 4279980 = 4840024.
  bytes.replace(offset, 4, std::string(4, '\0'));
  write_bytes(path, bytes);
  context.clear();
  EXPECT_EQ(meshgems_mesh_new_read_mesh(context.get(), path.c_str()), nullptr);
  ASSERT_EQ(context.errors().size(), 1u);
  // The message must give the position in the whole file, not the position within the current
  // window.
  EXPECT_NE(context.errors()[0].description.find("byte " + std::to_string(offset) +
                                                 ": vertex index 0 out of range 1..20000"),
            std::string::npos)
      << context.errors()[0].description;

  // A block the reader does not know, bigger than the window, is jumped over.
  ostrel_test::medit_bytes file(3, true);
  file.block(4, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1}, {2}, {3}});
  // The shift gives 9 MiB, 9437184 bytes, so the next block lies well beyond what one window
  // holds.
  file.unknown_block(251, std::size_t{9} << 20);
  file.block(6, {}, {{1, 2, 3, 77}});
  file.end();
  write_bytes(path, file.bytes());
  meshgems_mesh_t* skipped = meshgems_mesh_new_read_mesh(context.get(), path.c_str());
  ASSERT_NE(skipped, nullptr);
  int tag = 0;
  ASSERT_EQ(meshgems_mesh_get_triangle_tag(skipped, 1, &tag), 0);
  // Reading tag 77 from the triangle after the large block shows that the reader landed exactly at
  // its end.
  EXPECT_EQ(tag, 77);
}

// A writer that cannot finish leaves nothing under the target name and says
// which file and why.
TEST(mesh_writers, failure_leaves_no_file_and_names_it) {
  using writer = int (*)(meshgems_mesh_t*, const char*);
  // The name is there for the failure injection, which takes the function by its name, while the
  // pointer is what the loop calls. Both medit rows share one function and differ in extension.
  const struct {
    const char* name;
    writer write;
    const char* file;
  } writers[] = {{"meshgems_mesh_write_mesh", meshgems_mesh_write_mesh, "w.mesh"},
                 {"meshgems_mesh_write_mesh", meshgems_mesh_write_mesh, "w.meshb"},
                 {"meshgems_mesh_write_bdf", meshgems_mesh_write_bdf, "w.bdf"},
                 {"meshgems_mesh_write_msh2", meshgems_mesh_write_msh2, "w.msh"}};
  ostrel_test::temp_dir dir;
  recording_context context;
  meshgems_mesh_t* m = ostrel_test::build_sample_mesh(context.get(), {});
  for (const auto& w : writers) {
    SCOPED_TRACE(w.file);
    // A missing directory: the temporary file cannot be made.
    const std::string missing = dir.file("no/such/dir/") + w.file;
    // Messages from the previous writer or step would otherwise break the count of one below.
    context.clear();
    EXPECT_EQ(w.write(m, missing.c_str()), -1004);
    ASSERT_EQ(context.errors().size(), 1u);
    // The message has to name the path the caller asked for, even though it was the temporary file
    // that could not be made.
    EXPECT_NE(context.errors()[0].description.find("cannot write " + missing + ": No such file"),
              std::string::npos)
        << context.errors()[0].description;

    // A directory in the way: written, then the rename fails.
    const std::string blocked = dir.file(std::string("dir_") + w.file);
    // A file cannot be renamed over a directory, so this failure comes after the content has been
    // written and tests the cleanup of the temporary file.
    std::filesystem::create_directory(blocked);
    context.clear();
    EXPECT_EQ(w.write(m, blocked.c_str()), -1004);
    ASSERT_EQ(context.errors().size(), 1u);
    EXPECT_NE(context.errors()[0].description.find(blocked), std::string::npos);

    // An injected failure.
    const std::string target = dir.file(w.file);
    ASSERT_EQ(ostrel_engine_fail_next(w.name, 1), 0);
    EXPECT_LT(w.write(m, target.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(target));
    // Disarms the injection before the null argument checks and the next writer.
    ostrel_engine_reset();

    // A null path or mesh.
    EXPECT_LT(w.write(m, nullptr), 0);
    EXPECT_LT(w.write(nullptr, target.c_str()), 0);
  }
  // Nothing but the blocking directories is left: no temporary files.
  int entries = 0;
  // Any regular file found here would be a leftover of a failed write, and its path is printed.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_TRUE(e.is_directory()) << e.path();
    ++entries;
  }
  // One dir_ entry remains for each of the four table rows. The missing directories must not have
  // been created, or they would raise the count.
  EXPECT_EQ(entries, 4);
}

TEST(mesh_writers, replace_an_existing_file) {
  ostrel_test::temp_dir dir;
  recording_context context;
  meshgems_mesh_t* m = ostrel_test::build_sample_mesh(context.get(), {});
  const std::string path = dir.file("x.mesh");
  // The old content is not medit text, so the read below can succeed only if the file was really
  // replaced.
  write_bytes(path, "old content");
  ASSERT_EQ(meshgems_mesh_write_mesh(m, path.c_str()), 0);
  meshgems_mesh_t* read = meshgems_mesh_new_read_mesh(context.get(), path.c_str());
  EXPECT_EQ(ostrel_test::mesh_difference(m, read), "");
}

}  // namespace
