#include "support/operators_fixtures.h"

#include <meshgems/parameters.h>

#include <array>
#include <map>
#include <stdexcept>

namespace ostrel_test {

std::vector<library::notification> engine_calls(const library::notification_recorder& recorder) {
  std::vector<library::notification> calls;
  for (const auto& n : recorder.notifications()) {
    if (n.kind == library::notice::pointer_call || n.kind == library::notice::status_call) {
      calls.push_back(n);
    }
  }
  return calls;
}

mesh_handle make_cube_surface(int n, double size) {
  mesh_handle m = Ostrel::mesh::create_empty_mesh();
  // Vertices are the lattice points (i, j, k), 0..n, with at least one
  // coordinate on the boundary; numbered from 1 in the order first met.
  std::map<std::array<int, 3>, int> index;
  std::vector<std::array<int, 3>> points;
  auto vertex = [&](std::array<int, 3> p) {
    auto [it, inserted] = index.emplace(p, static_cast<int>(points.size()) + 1);
    if (inserted) points.push_back(p);
    return it->second;
  };
  std::vector<std::array<int, 3>> triangles;
  auto add_oriented = [&](std::array<int, 3> a, std::array<int, 3> b, std::array<int, 3> c,
                          int axis, int side) {
    // Flip the triangle when its normal points into the cube.
    const double u[3] = {double(b[0] - a[0]), double(b[1] - a[1]), double(b[2] - a[2])};
    const double v[3] = {double(c[0] - a[0]), double(c[1] - a[1]), double(c[2] - a[2])};
    const double normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                              u[0] * v[1] - u[1] * v[0]};
    const bool outward = (side == 0) ? normal[axis] < 0 : normal[axis] > 0;
    if (outward) {
      triangles.push_back({vertex(a), vertex(b), vertex(c)});
    } else {
      triangles.push_back({vertex(a), vertex(c), vertex(b)});
    }
  };
  for (int axis = 0; axis < 3; ++axis) {
    const int b = (axis + 1) % 3;
    const int c = (axis + 2) % 3;
    for (int side = 0; side < 2; ++side) {
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
          auto at = [&](int di, int dj) {
            std::array<int, 3> p{};
            p[axis] = side * n;
            p[b] = i + di;
            p[c] = j + dj;
            return p;
          };
          add_oriented(at(0, 0), at(1, 0), at(1, 1), axis, side);
          add_oriented(at(0, 0), at(1, 1), at(0, 1), axis, side);
        }
      }
    }
  }
  m->set_vertex_count(static_cast<int>(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double xyz[3] = {points[i][0] * size / n, points[i][1] * size / n,
                           points[i][2] * size / n};
    m->set_vertex_coordinates(static_cast<int>(i) + 1, xyz);
  }
  m->set_triangle_count(static_cast<int>(triangles.size()));
  const int tag = 1;
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    m->set_triangle_vertices(static_cast<int>(i) + 1, triangles[i].data());
    m->set_triangle_tag(static_cast<int>(i) + 1, &tag);
  }
  return m;
}

std::pair<std::string, std::string> accepted_param(const char* mesher) {
  const char* name = nullptr;
  const char* type = nullptr;
  const char* default_value = nullptr;
  const char* range = nullptr;
  const char* help = nullptr;
  if (meshgems_parameters_describe(mesher, 1, &name, &type, &default_value, &range, &help) < 0 ||
      name == nullptr || default_value == nullptr) {
    throw std::runtime_error(std::string("no parameter declared for ") + mesher);
  }
  return {name, default_value};
}

switch_param accepted_switch(const char* mesher) {
  const int count = meshgems_parameters_count(mesher);
  for (int i = 1; i <= count; ++i) {
    const char* name = nullptr;
    const char* type = nullptr;
    const char* default_value = nullptr;
    const char* range = nullptr;
    const char* help = nullptr;
    if (meshgems_parameters_describe(mesher, i, &name, &type, &default_value, &range, &help) < 0) {
      continue;
    }
    if (name != nullptr && type != nullptr && std::string(type) == "bool") {
      return {name, "yes", "no"};
    }
  }
  throw std::runtime_error(std::string("no yes/no parameter declared for ") + mesher);
}

}  // namespace ostrel_test
