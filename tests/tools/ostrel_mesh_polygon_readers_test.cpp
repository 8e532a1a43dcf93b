// ostrel-mesh's own OFF and PLY readers on the layouts real files have, on
// files other programs wrote (meshio, CGAL through `convert`), and on the
// points where a reader most easily goes wrong: counts, byte order, lists
// of any count type, skipped properties and elements.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "tool_process.h"

namespace {

using ostrel_test::run_tool;
using ostrel_test::temp_dir;

nlohmann::json info_of(const std::string& path) {
  const auto result = run_tool({"info", "--json", path});
  EXPECT_EQ(result.status, 0) << result.err;
  if (result.status != 0) return nlohmann::json::object();
  return nlohmann::json::parse(result.out);
}

// Values in the byte order asked for.
template <typename T>
void put(std::string& bytes, T value, bool big_endian) {
  char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof raw);
  if (big_endian) {
    for (std::size_t i = 0; i < sizeof raw / 2; ++i) std::swap(raw[i], raw[sizeof raw - 1 - i]);
  }
  bytes.append(raw, sizeof raw);
}

// A tetrahedron's four corners and faces.
const double corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const int faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};

// Binary PLY of the tetrahedron with a colour per vertex, the list count
// and indices of the given types, and an extra element after the faces.
std::string binary_ply(bool big_endian) {
  std::string bytes = std::string("ply\nformat ") +
                      (big_endian ? "binary_big_endian" : "binary_little_endian") +
                      " 1.0\ncomment made by a test\nelement vertex 4\nproperty double x\n"
                      "property double y\nproperty double z\nproperty uchar red\n"
                      "element face 4\nproperty list int uint vertex_indices\n"
                      "property float quality\nelement edge 1\nproperty int vertex1\n"
                      "property int vertex2\nend_header\n";
  for (const auto& c : corners) {
    for (const double x : c) put(bytes, x, big_endian);
    put<std::uint8_t>(bytes, 200, big_endian);
  }
  for (const auto& f : faces) {
    put<std::int32_t>(bytes, 3, big_endian);
    for (const int v : f) put(bytes, static_cast<std::uint32_t>(v), big_endian);
    put(bytes, 0.5f, big_endian);
  }
  put<std::int32_t>(bytes, 0, big_endian);
  put<std::int32_t>(bytes, 1, big_endian);
  return bytes;
}

// Binary OFF: big-endian counts, float coordinates, faces with a colour count.
std::string binary_off() {
  std::string bytes = "OFF BINARY\n";
  for (const std::int32_t count : {4, 4, 0}) put(bytes, count, true);
  for (const auto& c : corners) {
    for (const double x : c) put(bytes, static_cast<float>(x), true);
  }
  for (const auto& f : faces) {
    put<std::int32_t>(bytes, 3, true);
    for (const int v : f) put<std::int32_t>(bytes, v, true);
    put<std::int32_t>(bytes, 1, true);
    put(bytes, 0.25f, true);
  }
  return bytes;
}

struct layout_case {
  const char* file;
  std::string bytes;
  int vertices;
  int triangles;
};

TEST(ostrel_mesh_polygon_readers, read_the_common_layouts) {
  const layout_case cases[] = {
      {"keyword_less.off",
       "4 4 0\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n", 4, 4},
      {"counts_on_keyword_line.off",
       "OFF 4 2\n# a comment line\n0 0 0\n1 0 0 # after a vertex\n1 1 0\n0 1 0\n\n"
       "4 0 1 2 3\n3 0 1 2 255 0 0\n",
       4, 3},
      {"colours_and_normals.off",
       "CNOFF\n3 1 0\n0 0 0 0 0 1 1 0 0 1\n1 0 0 0 0 1 0 1 0 1\n0 1 0 0 0 1 0 0 1 1\n3 0 1 2\n", 3,
       1},
      {"homogeneous.off", "4OFF\n3 1 0\n0 0 0 2\n2 0 0 2\n0 2 0 2\n3 0 1 2\r\n", 3, 1},
      {"binary.off", binary_off(), 4, 4},
      {"little_endian.ply", binary_ply(false), 4, 4},
      {"big_endian.ply", binary_ply(true), 4, 4},
      {"crlf_ascii.ply",
       "ply\r\nformat ascii 1.0\r\nelement vertex 4\r\nproperty float32 x\r\nproperty float32 y\r\n"
       "property float32 z\r\nproperty list uchar float texture\r\nelement face 1\r\n"
       "property list uint8 int32 vertex_index\r\nend_header\r\n"
       "0 0 0 2 0.5 0.5\r\n1 0 0 0\r\n1 1 0 0\r\n0 1 0 1 7\r\n4 0 1 2 3\r\n",
       4, 2},
  };
  const temp_dir dir;
  for (const layout_case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir.file(c.file);
    std::ofstream(path, std::ios::binary) << c.bytes;
    const nlohmann::json report = info_of(path);
    EXPECT_EQ(report["counts"]["vertices"], c.vertices);
    EXPECT_EQ(report["counts"]["triangles"], c.triangles);
  }
  // Positions are the file's, divided by the homogeneous coordinate.
  const auto back = run_tool({"convert", dir.file("homogeneous.off"), dir.file("h.mesh"), "-q"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_NE(ostrel_test::read_file(dir.file("h.mesh")).find("1 0 0"), std::string::npos);
}

// Files meshio and CGAL (the tool's own writers) write read back whole.
TEST(ostrel_mesh_polygon_readers, read_what_meshio_and_cgal_write) {
  const temp_dir dir;
  const std::string script =
      "import sys, numpy, meshio\n"
      "points = numpy.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0], [0.5, 0.5, 1]], float)\n"
      "tri = numpy.array([[0, 1, 4], [1, 2, 4], [2, 3, 4], [3, 0, 4]])\n"
      "quad = numpy.array([[0, 3, 2, 1]])\n"
      "d = sys.argv[1]\n"
      "meshio.write(d + '/m.off', meshio.Mesh(points, [('triangle', tri)]))\n"
      "both = meshio.Mesh(points, [('triangle', tri), ('quad', quad)])\n"
      "meshio.write(d + '/ascii.ply', both, binary=False)\n"
      "meshio.write(d + '/binary.ply', both, binary=True)\n";
  const std::string script_file = dir.file("write.py");
  std::ofstream(script_file) << script;
  std::string output;
  ASSERT_EQ(
      ostrel_test::run_command(
          std::string(OSTREL_PYTHON3) + " " + script_file + " " + dir.path() + " 2>&1", &output),
      0)
      << output;
  for (const auto& [file, triangles] : std::vector<std::pair<std::string, int>>{
           {"m.off", 4}, {"ascii.ply", 6}, {"binary.ply", 6}}) {
    SCOPED_TRACE(file);
    const nlohmann::json report = info_of(dir.file(file));
    EXPECT_EQ(report["counts"]["vertices"], 5);
    EXPECT_EQ(report["counts"]["triangles"], triangles);
  }
  // CGAL's text PLY, beside the binary one the write tests cover.
  const std::string sphere = std::string(OSTREL_EXAMPLE_DATA_DIR) + "/sphere.stl";
  const nlohmann::json source = info_of(sphere);
  ASSERT_EQ(run_tool({"convert", sphere, dir.file("s.ply"), "--ascii", "-q"}).status, 0);
  ASSERT_EQ(ostrel_test::read_file(dir.file("s.ply")).find("format ascii"), 4u);
  EXPECT_EQ(info_of(dir.file("s.ply"))["counts"], source["counts"]);
}

}  // namespace
