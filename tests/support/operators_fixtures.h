// Fixtures for the operator tests: a recording observer, guards for the
// process-wide hooks and for injected engine failures, a closed test
// surface, and the engine's live object counts.
#ifndef OSTREL_TESTS_SUPPORT_OPERATORS_FIXTURES_H
#define OSTREL_TESTS_SUPPORT_OPERATORS_FIXTURES_H

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/mesh.h"
#include "ostrel/observer.h"
#include "ostrel/operator.h"
#include "ostrel/uptr.h"

namespace ostrel_test {

using mesh_handle = Ostrel::uptr<Ostrel::mesh, Ostrel::releaser>;
using operator_handle = Ostrel::uptr<Ostrel::Operator, Ostrel::default_dtor<Ostrel::Operator>>;

// One call the observer was told about. The arguments are the pointers the
// library passed; what they point to may be gone after the call.
struct recorded_call {
  void* function = nullptr;
  std::vector<void*> arguments;  // the record without element 0
  bool returns_pointer = false;
  void* pointer_result = nullptr;
  int status = 0;
};

// Records every observed engine call in order. Installed for its lifetime
// (the previous observer is put back afterwards).
class recording_observer : public Ostrel::observer {
 public:
  recording_observer();
  ~recording_observer() override;
  recording_observer(const recording_observer&) = delete;
  recording_observer& operator=(const recording_observer&) = delete;

  void observe(void* result, const std::vector<void*>& call) override;
  void observe(int result, const std::vector<void*>& call) override;

  const std::vector<recorded_call>& calls() const { return calls_; }
  // The calls of one engine function, in order.
  std::vector<recorded_call> calls_of(void* function) const;
  // Index of the first call of function at or after `from`, or -1.
  int find(void* function, std::size_t from = 0) const;
  void clear() { calls_.clear(); }

 private:
  Ostrel::observer* previous_;
  std::vector<recorded_call> calls_;
};

// The function address an observer sees for an engine function.
template <class F>
void* fn(F* f) {
  return reinterpret_cast<void*>(f);
}

// Makes the next `count` calls of an engine function fail (creators return
// null) and disarms it when the test ends, pass or fail.
class engine_fault {
 public:
  engine_fault(const char* function, int count = 1);
  ~engine_fault();
  engine_fault(const engine_fault&) = delete;
  engine_fault& operator=(const engine_fault&) = delete;

 private:
  std::string function_;
};

// Installs an interrupt hook that asks every poll to stop; removed at the end.
struct stopping_interrupt_hook {
  static inline int polls = 0;
  static unsigned char stop() {
    ++polls;
    return 1;
  }
  stopping_interrupt_hook();
  ~stopping_interrupt_hook();
};

// what() of the std::logic_error that f throws; "(no throw)" when f returns.
// Any other exception fails the test by escaping.
template <class F>
std::string logic_error_text(F&& f) {
  try {
    f();
  } catch (const std::logic_error& e) {
    return e.what();
  }
  return "(no throw)";
}

// A closed, outward-oriented triangulated surface of the cube [0, size]^3,
// each face cut into n x n squares of two triangles; every triangle tagged 1.
mesh_handle make_cube_surface(int n = 1, double size = 1.0);

// The engine's live objects by kind ("context", "mesh", "session", ...).
std::map<std::string, long> live_objects();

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
