#include "py_run.h"

#include <ostrel/message_data.h>
#include <ostrel/operator.h>

#include <Python.h>

namespace ostrel_python {

namespace {

thread_local run_feedback* active_run = nullptr;

// Signals are looked at this often at most: taking the GIL on every poll
// would make a mesher on a thread wait for the other Python threads each time.
constexpr std::chrono::milliseconds signal_check_interval{10};

}  // namespace

run_feedback::active_scope::active_scope(run_feedback* run) : previous_(active_run) {
  active_run = run;
}

run_feedback::active_scope::~active_scope() { active_run = previous_; }

void run_feedback::raise_pending(bool failed) {
  if (!pending_ && failed && PyErr_CheckSignals() != 0) throw py::error_already_set();
  if (!pending_) return;
  const py::error_already_set error = *pending_;
  pending_.reset();
  throw error;
}

bool run_feedback::keep_error(py::error_already_set&& error) noexcept {
  run_feedback* const run = active_run;
  if (run == nullptr) return false;
  if (!run->pending_) run->pending_ = std::make_unique<py::error_already_set>(std::move(error));
  run->stop_ = true;
  return true;
}

void run_feedback::on_progress(int done, int total) noexcept {
  run_feedback* const run = active_run;
  if (run == nullptr || run->stop_ || run->progress_.is_none()) return;
  const py::gil_scoped_acquire gil;
  try {
    run->progress_(done, total);
  } catch (py::error_already_set& e) {
    run->pending_ = std::make_unique<py::error_already_set>(std::move(e));
    run->stop_ = true;
  } catch (...) {
    // An exception of C++ origin from the callable (a translated one cannot
    // reach here): stop the run rather than let it cross the engine.
    run->stop_ = true;
  }
}

unsigned char run_feedback::on_interrupt_poll() noexcept {
  run_feedback* const run = active_run;
  if (run == nullptr) return 0;
  if (run->stop_) return 1;
  const auto now = std::chrono::steady_clock::now();
  if (now - run->last_signal_check_ < signal_check_interval) return 0;
  run->last_signal_check_ = now;
  const py::gil_scoped_acquire gil;
  // Runs Python's signal handlers, on the main thread only; the one for
  // SIGINT raises KeyboardInterrupt.
  if (PyErr_CheckSignals() == 0) return 0;
  run->pending_ = std::make_unique<py::error_already_set>();
  run->stop_ = true;
  return 1;
}

void set_params(Ostrel::Operator& op, const parameter_list& params) {
  const OstrelMessageData* const sink = op.get_message_data();
  for (const auto& [name, value] : params) {
    const std::size_t first = message_count(sink);
    try {
      op.set_param(name.c_str(), value.c_str());
    } catch (const std::logic_error&) {
      throw py::value_error(failure_text("", sink, first));
    }
  }
}

}  // namespace ostrel_python
