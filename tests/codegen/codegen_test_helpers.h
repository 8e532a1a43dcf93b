// Addresses and fake engine objects for driving the recorder's notifications.
#ifndef OSTREL_TESTS_CODEGEN_CODEGEN_TEST_HELPERS_H
#define OSTREL_TESTS_CODEGEN_CODEGEN_TEST_HELPERS_H

#include <ostrel/observer.h>

#include <stdexcept>
#include <string>

namespace codegen_test {

// The identity the library gives an engine function in a call record.
template <class F>
void* address_of(F* function) {
  return reinterpret_cast<void*>(function);
}

// Distinct addresses standing for engine objects; never dereferenced by the
// recorder (except a get_mesh's mesh slot, which is a real pointer here).
struct fake_objects {
  int context = 0, session = 0, mesh = 0, other_mesh = 0, cad = 0;
  void* context_ptr() { return &context; }
  void* session_ptr() { return &session; }
  auto* mesh_ptr() { return reinterpret_cast<meshgems_mesh_t_*>(&mesh); }
  auto* other_mesh_ptr() { return reinterpret_cast<meshgems_mesh_t_*>(&other_mesh); }
};

inline Ostrel::observer& recorder() {
  Ostrel::observer* const o = Ostrel::observer::get();
  if (o == nullptr) throw std::logic_error("no recorder installed");
  return *o;
}

// what() of the exception of type E that f throws, or "(no throw)".
template <class E, class F>
std::string exception_text(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "(no throw)";
}

}  // namespace codegen_test

#endif
