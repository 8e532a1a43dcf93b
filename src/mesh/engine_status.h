// How the mesh members turn a negative engine status into the library's
// failure, and how they name an engine function to the observer.
#ifndef OSTREL_SRC_MESH_ENGINE_STATUS_H
#define OSTREL_SRC_MESH_ENGINE_STATUS_H

namespace Ostrel {

// Raises the generic failure through callbacks::throw_for_reason with an
// empty text, so the application's throw hook runs first. Out of line and
// cold: the queries that call it stay one engine call on their fast path.
[[noreturn]] void raise_mesh_failure();

inline void check_mesh_status(int status) {
  if (status < 0) raise_mesh_failure();
}

// The identity under which an observer knows an engine function.
template <class F>
void* engine_function_address(F* function) noexcept {
  return reinterpret_cast<void*>(function);
}

}  // namespace Ostrel

#endif
