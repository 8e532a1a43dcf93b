// Helpers for the operator tests, on top of the library fixtures: a closed
// test surface fine enough to mesh, accepted parameters read off the
// engine's tables, and the engine calls among an observer's notifications.
#ifndef OSTREL_TESTS_SUPPORT_OPERATORS_FIXTURES_H
#define OSTREL_TESTS_SUPPORT_OPERATORS_FIXTURES_H

#include <string>
#include <utility>
#include <vector>

#include "ostrel/mesh.h"
#include "ostrel/operator.h"
#include "ostrel/uptr.h"
#include "support/library_fixtures.h"
#include "support/library_observer.h"

namespace ostrel_test {

using library::mesh_handle;
using operator_handle = Ostrel::uptr<Ostrel::Operator, Ostrel::default_dtor<Ostrel::Operator>>;

// The notifications about observed engine calls (both observe overloads),
// without the mesh's direct notifications.
std::vector<library::notification> engine_calls(const library::notification_recorder& recorder);

// A recorder installed for its lifetime.
struct installed_recorder {
  library::notification_recorder recorder;
  library::observer_scope scope{&recorder};
  std::vector<library::notification> calls() const { return engine_calls(recorder); }
  std::vector<library::notification> about(void* function) const {
    return recorder.about(function);
  }
};

// A closed, outward-oriented triangulated surface of the cube [0, size]^3,
// each face cut into n x n squares of two triangles, built through the
// library's building calls: the shape of box_surface (tetra_shapes.h), sides
// tagged 1 to 6.
mesh_handle make_cube_surface(int n = 1, double size = 1.0);

// A parameter the mesher accepts, with its default value, read off the
// engine's parameter table.
std::pair<std::string, std::string> accepted_param(const char* mesher);

// A yes/no parameter the mesher declares, with two values it accepts.
struct switch_param {
  std::string name;
  std::string first;
  std::string second;
};
switch_param accepted_switch(const char* mesher);

// Takes the operator from its typed owner into a base-class owner.
template <class T>
operator_handle as_operator(Ostrel::uptr<T, Ostrel::default_dtor<T>> typed) {
  return operator_handle(typed.release());
}

}  // namespace ostrel_test

#endif
