// The mesh-based operators as one table, for tests that hold for all of them.
#ifndef OSTREL_TESTS_OPERATORS_OPERATOR_CASES_H
#define OSTREL_TESTS_OPERATORS_OPERATOR_CASES_H

#include <meshgems/adapt.h>
#include <meshgems/cleaner.h>
#include <meshgems/hexa.h>
#include <meshgems/hybrid.h>
#include <meshgems/surfopt.h>
#include <meshgems/tetra.h>
#include <meshgems/tetra_hpc.h>

#include <ostream>
#include <string>
#include <utility>

#include "ostrel/adapt.h"
#include "ostrel/cleaner.h"
#include "ostrel/hexa.h"
#include "ostrel/hybrid.h"
#include "ostrel/surfopt.h"
#include "ostrel/tetra.h"
#include "ostrel/tetra_hpc.h"
#include "support/operators_fixtures.h"

namespace ostrel_test {

using library::function_address;

struct operator_case {
  const char* mesher;  // the engine's name for it, as in its parameter table
  operator_handle (*make)(Ostrel::mesh& input);
  void* session_new;
  void* set_input;
  void* run;
  void* fetch;
  void* set_param;
  void* regain;
  const char* run_name;  // for injecting a failure of the run
  bool hands_over_null_copy;
  bool gives_back_without_result;
  bool computes;  // this engine build offers the mesher
  // A parameter that keeps runs on tiny inputs quick, or null to use the
  // first one the mesher declares, at its default.
  const char* quick_param = nullptr;
  const char* quick_value = nullptr;
};

// The one parameter the tests give an operator of this case.
inline std::pair<std::string, std::string> test_param(const operator_case& c) {
  if (c.quick_param != nullptr) return {c.quick_param, c.quick_value};
  return accepted_param(c.mesher);
}

inline std::ostream& operator<<(std::ostream& out, const operator_case& c) {
  return out << c.mesher;
}

template <class T>
operator_handle make_operator(Ostrel::mesh& input) {
  return as_operator(T::New(input));
}

// The functions of one mesher, named after its engine prefix.
// clang-format off
#define OSTREL_TEST_OPERATOR_FUNCTIONS(name, set_input, run)                  \
  #name, &make_operator<Ostrel::name>,                                        \
  function_address(meshgems_##name##_session_new),                            \
  function_address(meshgems_##name##_##set_input),                            \
  function_address(meshgems_##name##_##run),                                  \
  function_address(meshgems_##name##_get_mesh),                               \
  function_address(meshgems_##name##_set_param),                              \
  function_address(meshgems_##name##_regain_mesh),                            \
  "meshgems_" #name "_" #run
// clang-format on

inline const operator_case all_operators[] = {
    {OSTREL_TEST_OPERATOR_FUNCTIONS(adapt, set_surface_mesh, compute), false, false, true},
    {OSTREL_TEST_OPERATOR_FUNCTIONS(surfopt, set_surface_mesh, compute), false, true, true},
    {OSTREL_TEST_OPERATOR_FUNCTIONS(hexa, set_surface_mesh, compute_mesh), true, true, true},
    {OSTREL_TEST_OPERATOR_FUNCTIONS(hybrid, set_surface_mesh, compute_mesh), false, true, true},
    // Starting a worker per core costs seconds; one is plenty for a cube.
    {OSTREL_TEST_OPERATOR_FUNCTIONS(tetra_hpc, set_input_mesh, mesh), false, true, true, "threads",
     "1"},
    {OSTREL_TEST_OPERATOR_FUNCTIONS(tetra, set_surface_mesh, compute_mesh), false, true, true},
    // The cleaner's run is its repair; it is handed even a missing copy.
    {OSTREL_TEST_OPERATOR_FUNCTIONS(cleaner, set_surface_mesh, fix), true, false, true},
};

#undef OSTREL_TEST_OPERATOR_FUNCTIONS

}  // namespace ostrel_test

#endif
