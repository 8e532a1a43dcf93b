// What the user sees of an engine run: the progress display, Ctrl-C turned
// into a stop request, and library failures turned into tool_failure with
// the engine's own explanation.
#ifndef OSTREL_MESH_RUN_FEEDBACK_H
#define OSTREL_MESH_RUN_FEEDBACK_H

#include <cstddef>
#include <string>

struct OstrelMessageData;

namespace ostrel_mesh {

// Installs the library's throw, null, progress and interrupt hooks and the
// SIGINT handler. The first SIGINT asks the running engine operation to
// stop; a second one ends the process at once with status 130.
void install_run_feedback();

// True once SIGINT has been received.
bool interrupt_requested();
// Throws tool_failure (interrupted) if SIGINT has been received.
void throw_if_interrupted();

enum class progress_mode { bar, lines, off };
// Chooses how progress is shown: a redrawn bar when standard error is a
// terminal, "progress N%" lines when it is not, nothing when quiet.
void set_progress_mode(bool quiet);
// Starts the clock of the progress display for a run called `label`.
void begin_progress(const std::string& label);
// Ends the progress display (ends the bar's line).
void end_progress();

// While a scope lives, a failure the library raises becomes tool_failure
// with `status` and the text "<what>: <engine messages>", the messages being
// the errors the sink received since the scope began. Scopes nest; the
// innermost one decides.
class engine_failure_scope {
 public:
  engine_failure_scope(std::string what, int status, const OstrelMessageData* sink);
  ~engine_failure_scope();
  engine_failure_scope(const engine_failure_scope&) = delete;
  engine_failure_scope& operator=(const engine_failure_scope&) = delete;

  const std::string& what() const { return what_; }
  int status() const { return status_; }
  // The errors received since the scope began (or the last message when
  // there is no error), one per line, each with its sender.
  std::string engine_explanation() const;

 private:
  std::string what_;
  int status_;
  const OstrelMessageData* sink_;
  std::size_t first_message_;
  engine_failure_scope* outer_;
};

// The explanation a sink gives for a failure: its error messages from
// `first` on, each with its sender ("sender: text"), joined by "; ".
std::string explain_failure(const OstrelMessageData* sink, std::size_t first = 0);

// "error", "warning", "output" or "info", by the engine's message code.
const char* kind_of_message(int code);

// Prints the messages the sink received from `first` on to standard error,
// each with its sender and kind; informative ones only when not quiet.
void print_engine_messages(const OstrelMessageData* sink, bool quiet, std::size_t first = 0);

}  // namespace ostrel_mesh

#endif
