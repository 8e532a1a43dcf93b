// Adapts a closed surface mesh, then optimises the adapted surface, and
// writes both results.
//
//   example_adapt_surface [input] [name=value ...]
//
// input is a mesh file, or a directory holding surface.mesh; without one
// (or when the directory has none) a small cube surface is built in memory.
// Each name=value is passed to the adaptation unchanged; without any, the
// target size is a tenth of the model's size. The results are
// written to adapted_surface.mesh and optimised_surface.mesh in the current
// directory.
#include <ostrel/adapt.h>
#include <ostrel/mesh.h>
#include <ostrel/message_data.h>
#include <ostrel/surfopt.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using mesh_handle = Ostrel::uptr<Ostrel::mesh, Ostrel::releaser>;

// The surface of the cube [0, 1]^3, each face cut into n x n squares of two
// outward-oriented triangles.
mesh_handle build_cube_surface(int n) {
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
std::string input_file(const char* argument) {
  if (argument == nullptr) return "";
  const std::filesystem::path path(argument);
  if (!std::filesystem::is_directory(path)) return path.string();
  const auto candidate = path / "surface.mesh";
  return std::filesystem::exists(candidate) ? candidate.string() : "";
}

mesh_handle load_surface(const std::string& file) {
  if (file.empty()) {
    std::printf("input: cube surface built in memory\n");
    return build_cube_surface(2);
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

void print_counts(const char* what, Ostrel::mesh& m) {
  std::printf("%s: %d vertices, %d edges, %d triangles\n", what, m.get_vertex_count(),
              m.get_edge_count(), m.get_triangle_count());
}

// The engine's messages explain a failure that reached us as "Error 0".
void print_messages(const OstrelMessageData* sink) {
  if (sink == nullptr) return;
  for (const auto& message : sink->messages) {
    if (message->code < 0) std::fprintf(stderr, "engine: %s\n", message->description.c_str());
  }
}

template <class Op>
mesh_handle run(Op& op) {
  try {
    op.compute_mesh();
  } catch (...) {
    print_messages(op.get_message_data());
    throw;
  }
  return op.get_mesh();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    mesh_handle surface = load_surface(input_file(argc > 1 ? argv[1] : nullptr));
    print_counts("input", *surface);

    auto adaptation = Ostrel::adapt::New(*surface);
    try {
      if (argc <= 2) adaptation->set_param("relative_target_size", "0.1");
      for (int i = 2; i < argc; ++i) {
        const std::string pair = argv[i];
        const auto equals = pair.find('=');
        if (equals == std::string::npos) throw std::runtime_error("expected name=value: " + pair);
        const std::string name = pair.substr(0, equals);
        const std::string value = pair.substr(equals + 1);
        adaptation->set_param(name.c_str(), value.c_str());
      }
    } catch (...) {
      print_messages(adaptation->get_message_data());
      throw;
    }
    mesh_handle adapted = run(*adaptation);
    // The result outlives its operator: it holds the operator's engine data.
    adaptation.reset();
    print_counts("adapted", *adapted);
    adapted->write_mesh("adapted_surface.mesh");

    auto optimisation = Ostrel::surfopt::New(*adapted);
    mesh_handle optimised = run(*optimisation);
    print_counts("optimised", *optimised);
    optimised->write_mesh("optimised_surface.mesh");
    std::printf("wrote adapted_surface.mesh and optimised_surface.mesh\n");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "adapt_surface: %s\n", e.what());
    return 1;
  }
}
