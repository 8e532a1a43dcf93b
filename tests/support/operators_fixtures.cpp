#include "support/operators_fixtures.h"

#include <meshgems/engine_control.h>
#include <meshgems/parameters.h>

#include <array>
#include <cmath>
#include <stdexcept>

#include "ostrel/callbacks.h"

namespace ostrel_test {

recording_observer::recording_observer() : previous_(Ostrel::observer::get()) {
  Ostrel::observer::set(this);
}

recording_observer::~recording_observer() { Ostrel::observer::set(previous_); }

void recording_observer::observe(void* result, const std::vector<void*>& call) {
  recorded_call c;
  c.function = call.at(0);
  c.arguments.assign(call.begin() + 1, call.end());
  c.returns_pointer = true;
  c.pointer_result = result;
  calls_.push_back(std::move(c));
}

void recording_observer::observe(int result, const std::vector<void*>& call) {
  recorded_call c;
  c.function = call.at(0);
  c.arguments.assign(call.begin() + 1, call.end());
  c.status = result;
  calls_.push_back(std::move(c));
}

std::vector<recorded_call> recording_observer::calls_of(void* function) const {
  std::vector<recorded_call> found;
  for (const auto& c : calls_) {
    if (c.function == function) found.push_back(c);
  }
  return found;
}

int recording_observer::find(void* function, std::size_t from) const {
  for (std::size_t i = from; i < calls_.size(); ++i) {
    if (calls_[i].function == function) return static_cast<int>(i);
  }
  return -1;
}

engine_fault::engine_fault(const char* function, int count) : function_(function) {
  if (ostrel_engine_fail_next(function, count) < 0) {
    throw std::invalid_argument(std::string("no engine function ") + function);
  }
}

engine_fault::~engine_fault() { (void)ostrel_engine_fail_next(function_.c_str(), 0); }

stopping_interrupt_hook::stopping_interrupt_hook() {
  polls = 0;
  Ostrel::callbacks::set_interupt(&stop);
}

stopping_interrupt_hook::~stopping_interrupt_hook() { Ostrel::callbacks::set_interupt(nullptr); }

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

std::map<std::string, long> live_objects() {
  std::map<std::string, long> counts;
  for (const char* kind : {"context", "mesh", "cad", "session", "sizemap", "message"}) {
    counts[kind] = ostrel_engine_live_count(kind);
  }
  return counts;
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
