// One engine run as Python follows it: the GIL released while the engine
// works, progress reports passed to a Python callable, and Ctrl-C (or an
// exception of that callable) turned into a stop request and re-raised once
// the engine has stopped.
#ifndef OSTREL_PYTHON_PY_RUN_H
#define OSTREL_PYTHON_PY_RUN_H

#include <ostrel/observer.h>

#include <pybind11/pybind11.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "py_common.h"

struct OstrelMessageData;

namespace Ostrel {
class Operator;
}  // namespace Ostrel

namespace ostrel_python {

namespace py = pybind11;

class run_feedback {
 public:
  // progress: None, or a callable taking (done, total) as the engine reports them.
  explicit run_feedback(py::object progress) : progress_(std::move(progress)) {}
  run_feedback(const run_feedback&) = delete;
  run_feedback& operator=(const run_feedback&) = delete;

  // Runs body (engine work through the library) with the GIL released and
  // this run's hooks active on the calling thread. Called with the GIL held.
  // False when the library raised an engine failure; other exceptions pass.
  template <class Body>
  bool run(Body&& body);

  // Raises the Python exception a hook caught during the run, if any:
  // KeyboardInterrupt from Ctrl-C, or what the progress callable raised.
  // After a failed run, also a signal that arrived after the last poll: a
  // Ctrl-C at a terminal reaches the engine's worker processes too, and the
  // run may fail of that before it polls again.
  void raise_pending(bool failed);

  // Keeps the Python exception a callable raised during the run active on the
  // calling thread (the first one wins) and asks the run to stop. Called with
  // the GIL held; false when no run is active, and the error is then dropped.
  static bool keep_error(py::error_already_set&& error) noexcept;

  // The library's progress and interrupt hooks, for the run active on the
  // calling thread; both take the GIL for the Python work only.
  static void on_progress(int done, int total) noexcept;
  static unsigned char on_interrupt_poll() noexcept;

 private:
  // Makes this the calling thread's active run for as long as it lives.
  class active_scope {
   public:
    explicit active_scope(run_feedback* run);
    ~active_scope();
    active_scope(const active_scope&) = delete;
    active_scope& operator=(const active_scope&) = delete;

   private:
    run_feedback* previous_;
  };

  py::object progress_;
  std::unique_ptr<py::error_already_set> pending_;  // touched with the GIL held
  bool stop_ = false;                               // only the running thread reads and writes it
  std::chrono::steady_clock::time_point last_signal_check_{};
};

template <class Body>
bool run_feedback::run(Body&& body) {
  const active_scope active(this);
  // The recorder takes no lock: while one is installed, the run keeps the
  // GIL, so that no other thread makes engine calls it would be told about.
  std::unique_ptr<py::gil_scoped_release> release;
  if (Ostrel::observer::get() == nullptr) release = std::make_unique<py::gil_scoped_release>();
  try {
    body();
  } catch (const std::logic_error&) {
    return false;
  }
  return true;
}

using parameter_list = std::vector<std::pair<std::string, std::string>>;

// Passes each parameter to the operator's session; the engine's refusal
// becomes ValueError in its own words.
void set_params(Ostrel::Operator& op, const parameter_list& params);

// Runs body (an operator's run) under a run_feedback: the Python exception a
// hook caught wins over the engine failure it caused; an engine failure
// otherwise raises meshing_failure "<what>: <the engine's reason>".
template <class Body>
void run_followed(const std::string& what, const OstrelMessageData* sink, py::object progress,
                  Body&& body) {
  const std::size_t first = message_count(sink);
  run_feedback feedback(std::move(progress));
  const bool done = feedback.run(std::forward<Body>(body));
  feedback.raise_pending(!done);
  if (!done) raise_failure(what, sink, first);
}

}  // namespace ostrel_python

#endif
