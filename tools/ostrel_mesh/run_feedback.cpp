/*
 * Connects the engine library's callbacks and SIGINT to what the user sees on standard error and
 * to tool_failure. The hooks receive no context argument, so the signal count, the progress record
 * and the pointer to the innermost failure scope live at file level. While an operation runs,
 * reports and polls redraw the progress, and a poll also passes on a stop request; on a failure,
 * the throw hook builds its message from the innermost scope and that scope's sink. The hooks take
 * effect only after install_run_feedback, and no progress shows until set_progress_mode has chosen
 * a mode.
 */
#include "run_feedback.h"

#include <ostrel/callbacks.h>
#include <ostrel/message_data.h>

#include <fmt/format.h>

#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>

#include "tool_failure.h"

namespace ostrel_mesh {

namespace {

// Written by the signal handler, read by the engine's interrupt polls.
volatile std::sig_atomic_t sigint_count = 0;

// Only sets a flag or calls _exit, since little else is allowed inside a signal handler; exit
// would run cleanup on state the interrupted code may be halfway through changing.
void on_sigint(int) {
  if (sigint_count != 0) _exit(exit_interrupted);  // the user insists: stop now
  sigint_count = 1;
}

struct progress_state {
  progress_mode mode = progress_mode::off;
  std::string label;
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::time_point last_drawn;
  int last_percent = -1;
  bool bar_drawn = false;
};
progress_state progress;

// Null outside every scope; each scope remembers the previous value, so the live ones form a
// stack.
engine_failure_scope* innermost_scope = nullptr;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void draw_bar(int percent) {
  progress.last_drawn = std::chrono::steady_clock::now();
  const double elapsed = seconds_since(progress.start);
  constexpr int width = 30;
  // Rounds down, so the bar is full only at 100: 99 * 30 / 100 gives 29.
  const int filled = percent * width / 100;
  std::fprintf(stderr, "\r%s [%s%s] %3d%%  %.1f s", progress.label.c_str(),
               std::string(static_cast<std::size_t>(filled), '#').c_str(),
               std::string(static_cast<std::size_t>(width - filled), ' ').c_str(), percent,
               elapsed);
  std::fflush(stderr);
  progress.bar_drawn = true;
}

void draw_progress(int done, int total) {
  if (progress.mode == progress_mode::off || total <= 0) return;
  // Truncates, so 2 of 3 shows 66; the 100.0 makes the product a double, where an int product
  // could overflow.
  int percent = static_cast<int>(100.0 * done / total);
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  // With a total of 1000, reports 10 to 19 all come to 1 % and draw once.
  if (percent == progress.last_percent) return;
  progress.last_percent = percent;
  if (progress.mode == progress_mode::lines) {
    std::fprintf(stderr, "progress %d%%\n", percent);
    std::fflush(stderr);
    return;
  }
  draw_bar(percent);
}

void on_progress(int done, int total) { draw_progress(done, total); }

// The engine polls far more often than it reports progress: the polls keep
// the bar's clock moving between two reports.
unsigned char on_interrupt_poll() {
  // bar_drawn also ensures that last_percent is 0 to 100 here; its start value of -1 is no length
  // for a bar.
  if (progress.mode == progress_mode::bar && progress.bar_drawn &&
      seconds_since(progress.last_drawn) >= 0.25) {
    draw_bar(progress.last_percent);
  }
  return sigint_count != 0 ? 1 : 0;
}

// Runs before the library throws: replaces its "Error 0" by what failed and
// the engine's reason.
void on_library_failure(int reason, char* text) {
  // Tested first, so that a failure after Ctrl-C counts as the interruption, whatever reason the
  // engine gives.
  if (sigint_count != 0)
    throw tool_failure(exit_interrupted,
                       "interrupted: the run was stopped and no output was written");
  // The library gives a text of its own only where no engine message explains
  // the failure (a replay program that cannot be opened, for one).
  const bool has_text = text != nullptr && *text != '\0';
  if (innermost_scope == nullptr) {
    throw tool_failure(
        exit_engine_failed,
        has_text ? std::string(text) : fmt::format("the engine failed (reason {})", reason));
  }
  throw tool_failure(
      innermost_scope->status(),
      fmt::format("{}: {}", innermost_scope->what(),
                  has_text ? std::string(text) : innermost_scope->engine_explanation()));
}

void on_missing_engine_data() {
  const std::string what = innermost_scope ? innermost_scope->what() : std::string("ostrel-mesh");
  throw tool_failure(exit_engine_failed, what + ": the operator has no engine data");
}

// "sender: text", unless the engine already starts its text with its name.
std::string with_sender(const OstrelMessage& m) {
  // rfind from position 0 tests for a prefix only: with sender "A", "A: bad" stays as it is and
  // "bad" becomes "A: bad".
  if (m.sender.empty() || m.description.rfind(m.sender + ":", 0) == 0) return m.description;
  return m.sender + ": " + m.description;
}

}  // namespace

const char* kind_of_message(int code) {
  if (code < 0) return "error";
  // Only the last six digits decide: 1002001 leaves 2001, a warning.
  switch (code % 1000000) {
    case 2001:
      return "warning";
    case 3001:
      return "output";
    default:
      return "info";
  }
}

void install_run_feedback() {
  Ostrel::callbacks::set_throw_function(&on_library_failure);
  Ostrel::callbacks::set_throw_for_null(&on_missing_engine_data);
  Ostrel::callbacks::set_progress(&on_progress);
  Ostrel::callbacks::set_interupt(&on_interrupt_poll);
  struct sigaction action {};
  action.sa_handler = &on_sigint;
  sigemptyset(&action.sa_mask);
  // Resumes a slow read or write that the signal cuts short, so the first Ctrl-C does not make it
  // fail with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

bool interrupt_requested() { return sigint_count != 0; }

void throw_if_interrupted() {
  if (sigint_count != 0)
    throw tool_failure(exit_interrupted,
                       "interrupted: the run was stopped and no output was written");
}

void set_progress_mode(bool quiet) {
  if (quiet) {
    progress.mode = progress_mode::off;
  } else {
    progress.mode = isatty(STDERR_FILENO) ? progress_mode::bar : progress_mode::lines;
  }
}

void begin_progress(const std::string& label) {
  progress.label = label;
  progress.start = std::chrono::steady_clock::now();
  // Differs from every real percentage, so a first report of 0 % is shown.
  progress.last_percent = -1;
  progress.bar_drawn = false;
}

void end_progress() {
  if (progress.bar_drawn) {
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }
  progress.bar_drawn = false;
}

// Notes how many messages the sink already holds, which keeps earlier errors out of this scope's
// explanation. The sink is not owned and must outlive the scope.
engine_failure_scope::engine_failure_scope(std::string what, int status,
                                           const OstrelMessageData* sink)
    : what_(std::move(what)),
      status_(status),
      sink_(sink),
      first_message_(sink ? sink->messages.size() : 0),
      outer_(innermost_scope) {
  innermost_scope = this;
}

// Right only when scopes end in the reverse order of their creation, as local variables do.
engine_failure_scope::~engine_failure_scope() { innermost_scope = outer_; }

std::string engine_failure_scope::engine_explanation() const {
  return explain_failure(sink_, first_message_);
}

std::string explain_failure(const OstrelMessageData* sink, std::size_t first) {
  if (sink == nullptr) return "the engine gave no reason";
  std::string errors;
  for (std::size_t i = first; i < sink->messages.size(); ++i) {
    const OstrelMessage& m = *sink->messages[i];
    if (m.code >= 0) continue;
    if (!errors.empty()) errors += "; ";
    errors += with_sender(m);
  }
  if (!errors.empty()) return errors;
  // Without errors the last message serves, but only if it stands at first or later; an older one
  // belongs to earlier work.
  if (sink->messages.size() > first) {
    return with_sender(*sink->messages.back());
  }
  return "the engine gave no reason";
}

void print_engine_messages(const OstrelMessageData* sink, bool quiet, std::size_t first) {
  if (sink == nullptr) return;
  for (std::size_t i = first; i < sink->messages.size(); ++i) {
    const OstrelMessage& m = *sink->messages[i];
    const char* kind = kind_of_message(m.code);
    if (quiet && m.code >= 0 && m.code % 1000000 != 2001) continue;
    std::fprintf(stderr, "%s: %s\n", kind, with_sender(m).c_str());
  }
}

}  // namespace ostrel_mesh
