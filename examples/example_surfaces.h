// What the example programs share: a cube surface built through the
// building calls, reading the surface an example is given, and printing the
// engine's error messages. Each example stays a complete program on the
// public headers; this header only spares them the same lines.
#ifndef OSTREL_EXAMPLES_EXAMPLE_SURFACES_H
#define OSTREL_EXAMPLES_EXAMPLE_SURFACES_H

#include <ostrel/mesh.h>
#include <ostrel/message_data.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace example {

using mesh_handle = Ostrel::uptr<Ostrel::mesh, Ostrel::releaser>;

// The surface of the cube [0, 1]^3, each face cut into n x n squares of two
// outward-oriented triangles.
inline mesh_handle build_cube_surface(int n) {
  mesh_handle m = Ostrel::mesh::create_empty_mesh();
  const int per_side = n + 1;
  // Vertex numbers of the lattice points (i, j, k), 0 until a triangle uses
  // the point; numbered from 1 in the order first used.
  std::vector<int> number(per_side * per_side * per_side, 0);
  std::vector<double> xyz;
  auto vertex = [&](int i, int j, int k) {
    int& v = number[i + j * per_side + k * per_side * per_side];
    if (v == 0) {
      xyz.insert(xyz.end(), {double(i) / n, double(j) / n, double(k) / n});
      v = static_cast<int>(xyz.size() / 3);
    }
    return v;
  };
  std::vector<int> triangles;
  for (int axis = 0; axis < 3; ++axis) {
    for (int side = 0; side < 2; ++side) {
      for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
          auto at = [&](int da, int db) {
            int p[3];
            p[axis] = side * n;
            p[(axis + 1) % 3] = a + da;
            p[(axis + 2) % 3] = b + db;
            return vertex(p[0], p[1], p[2]);
          };
          // (axis + 1, axis + 2) is a right-handed pair around axis, so the
          // quad runs counter-clockwise seen from outside on the far side.
          const int q[4] = {at(0, 0), at(1, 0), at(1, 1), at(0, 1)};
          if (side == 1) {
            triangles.insert(triangles.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
          } else {
            triangles.insert(triangles.end(), {q[0], q[2], q[1], q[0], q[3], q[2]});
          }
        }
      }
    }
  }
  const int vertex_count = static_cast<int>(xyz.size() / 3);
  m->set_vertex_count(vertex_count);
  for (int v = 0; v < vertex_count; ++v) m->set_vertex_coordinates(v + 1, &xyz[3 * v]);
  const int triangle_count = static_cast<int>(triangles.size() / 3);
  m->set_triangle_count(triangle_count);
  const int tag = 1;
  for (int t = 0; t < triangle_count; ++t) {
    m->set_triangle_vertices(t + 1, &triangles[3 * t]);
    m->set_triangle_tag(t + 1, &tag);
  }
  return m;
}

// The mesh file the argument names, or "" to build the surface in memory.
inline std::string input_file(const char* argument) {
  if (argument == nullptr) return "";
  const std::filesystem::path path(argument);
  if (!std::filesystem::is_directory(path)) return path.string();
  const auto candidate = path / "part_with_hole.mesh";
  return std::filesystem::exists(candidate) ? candidate.string() : "";
}

inline mesh_handle load_surface(const std::string& file, int cube_cells) {
  if (file.empty()) {
    std::printf("input: cube surface built in memory\n");
    return build_cube_surface(cube_cells);
  }
  std::printf("input: %s\n", file.c_str());
  mesh_handle m = Ostrel::mesh::read_mesh(file.c_str());
  if (m->get_mg_ptr() == nullptr) {
    for (const auto& message : m->get_engine_data()->message_data->messages) {
      std::fprintf(stderr, "%s\n", message->description.c_str());
    }
    throw std::runtime_error("cannot read " + file);
  }
  return m;
}

// The engine's messages explain a failure that reached us as "Error 0".
inline void print_messages(const OstrelMessageData* sink) {
  if (sink == nullptr) return;
  for (const auto& message : sink->messages) {
    if (message->code < 0) std::fprintf(stderr, "engine: %s\n", message->description.c_str());
  }
}

}  // namespace example

#endif
