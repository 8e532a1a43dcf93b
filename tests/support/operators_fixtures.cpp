/*
 * Filters recorded notifications down to engine calls, builds a cube surface, and picks usable
 * parameters from a mesher's table so that tests need not hard-code names. Both lookups throw when
 * they find nothing, so a caller never gets an empty name.
 */
#include "support/operators_fixtures.h"

#include "support/tetra_shapes.h"

#include <meshgems/parameters.h>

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
  const double lo[3] = {0, 0, 0};
  const double hi[3] = {size, size, size};
  return library::make_library_mesh(box_surface(lo, hi, n, 1));
}

std::pair<std::string, std::string> accepted_param(const char* mesher) {
  const char* name = nullptr;
  const char* type = nullptr;
  const char* default_value = nullptr;
  const char* range = nullptr;
  const char* help = nullptr;
  // Only entry 1, the first in the table, is tried. The null checks matter because the strings
  // returned below are built from these pointers.
  if (meshgems_parameters_describe(mesher, 1, &name, &type, &default_value, &range, &help) < 0 ||
      name == nullptr || default_value == nullptr) {
    throw std::runtime_error(std::string("no parameter declared for ") + mesher);
  }
  return {name, default_value};
}

switch_param accepted_switch(const char* mesher) {
  const int count = meshgems_parameters_count(mesher);
  // A count of zero or less skips the loop and ends in the throw below.
  for (int i = 1; i <= count; ++i) {
    // Declared inside the loop, so no pointer from an earlier entry survives into this one.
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
