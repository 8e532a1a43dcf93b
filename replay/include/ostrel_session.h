// The replay program's side of a recording: the engine functions under the
// names a recorded program calls them by (the engine's names without their
// prefix), the mesh type, and the start and end of a replay session.
//
// A recorded program includes this header first, outside extern "C", and the
// engine headers after it; so this header includes every engine header it
// forwards to (through the function table), and their include guards make the
// later includes no-ops.
#ifndef OSTREL_REPLAY_OSTREL_SESSION_H
#define OSTREL_REPLAY_OSTREL_SESSION_H

#include "ostrel_engine_functions.h"

// The substitute engine can count the objects still alive; an engine without
// its test-control interface is replayed without that report.
#if __has_include(<meshgems/engine_control.h>)
#include <meshgems/engine_control.h>
#define OSTREL_REPLAY_HAS_LIVE_COUNT 1
#endif

#include <cstdio>
#include <cstdlib>
#include <type_traits>

using mesh_t = meshgems_mesh_t;

namespace ostrel_replay {

// Engine calls that failed so far (negative status or no object).
inline long failed_calls = 0;

// A replay repeats the recorded calls whatever they return, as the library
// did; a failure is only reported on stderr, so a run that departs from the
// recording shows where.
inline int checked_status(int status, const char* function) {
  if (status < 0) {
    ++failed_calls;
    std::fprintf(stderr, "ostrel replay: %s returned %d\n", function, status);
  }
  return status;
}

template <class T>
T* checked_object(T* object, const char* function) {
  if (object == nullptr) {
    ++failed_calls;
    std::fprintf(stderr, "ostrel replay: %s returned NULL\n", function);
  }
  return object;
}

// What a forwarder checks, by the function table's result column.
namespace results {
struct status {};   // an int, negative on failure
struct object {};   // a pointer, null on failure
struct nothing {};  // void: nothing to check
}  // namespace results

template <auto Function, const char* Name, class Result, class Type = decltype(Function)>
struct forwarder;

// Calls Function with exactly its own parameter types, so arguments convert
// as they would in a direct call, and reports a failure under Name.
template <auto Function, const char* Name, class Result, class R, class... Args>
struct forwarder<Function, Name, Result, R (*)(Args...)> {
  static R call(Args... args) {
    if constexpr (std::is_same_v<Result, results::status>) {
      static_assert(std::is_same_v<R, int>, "a status function returns int");
      return checked_status(Function(args...), Name);
    } else if constexpr (std::is_same_v<Result, results::object>) {
      static_assert(std::is_pointer_v<R>, "an object function returns a pointer");
      return checked_object(Function(args...), Name);
    } else {
      static_assert(std::is_void_v<R>, "a function of no result returns void");
      Function(args...);
    }
  }
};

// The engine needs no set-up beyond being loaded; the counter starts afresh.
inline void session_start() { failed_calls = 0; }

// The exit status of a replay in which an engine call failed, so that a
// script or a test running the program sees the failure without reading
// its report.
inline constexpr int failed_exit_status = 1;

// Reports on stderr how many engine calls failed and, with the substitute
// engine, how many engine objects the program left alive (none, for a
// recording of a session that released everything it made). Ends the
// program with failed_exit_status when a call failed; otherwise the
// recorded main returns 0.
inline void session_end() {
#ifdef OSTREL_REPLAY_HAS_LIVE_COUNT
  const char* const kinds[] = {"context", "mesh", "cad", "session", "sizemap", "message"};
  long alive = 0;
  for (const char* kind : kinds) {
    const long count = ostrel_engine_live_count(kind);
    if (count > 0) alive += count;
  }
  std::fprintf(stderr, "ostrel replay: %ld failed engine calls, %ld engine objects still alive",
               failed_calls, alive);
  for (const char* kind : kinds) {
    const long count = ostrel_engine_live_count(kind);
    if (count > 0) std::fprintf(stderr, " (%s: %ld)", kind, count);
  }
  std::fputc('\n', stderr);
#else
  std::fprintf(stderr, "ostrel replay: %ld failed engine calls\n", failed_calls);
#endif
  if (failed_calls > 0) std::exit(failed_exit_status);
}

}  // namespace ostrel_replay

// The recorded main() never uses its parameters; naming them here keeps a
// replay program free of unused-parameter warnings. For use in that main().
#define ostrel_session_start() \
  (static_cast<void>(argc), static_cast<void>(argv), ostrel_replay::session_start())

inline void ostrel_session_end() { ostrel_replay::session_end(); }

// One forwarder per engine function: name(...) calls meshgems_name(...). Each
// is a constant pointer to a forwarder's call, so it takes the engine
// function's own parameters.
#define OSTREL_REPLAY_FORWARDER(name, result, statement)                               \
  namespace ostrel_replay::function_names {                                            \
  inline constexpr char name[] = #name;                                                \
  }                                                                                    \
  inline constexpr auto name =                                                         \
      &ostrel_replay::forwarder<&meshgems_##name, ostrel_replay::function_names::name, \
                                ostrel_replay::results::result>::call;
OSTREL_ENGINE_FUNCTIONS(OSTREL_REPLAY_FORWARDER)
#undef OSTREL_REPLAY_FORWARDER

#endif
