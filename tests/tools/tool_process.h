// Runs ostrel-mesh as a child process with separate standard output and
// error, either to completion or step by step (for the interrupt test).
#ifndef OSTREL_TESTS_TOOLS_TOOL_PROCESS_H
#define OSTREL_TESTS_TOOLS_TOOL_PROCESS_H

#include <sys/types.h>
#include <string>
#include <vector>

namespace ostrel_test {

struct tool_result {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

// Runs the built ostrel-mesh with args and waits for it.
tool_result run_tool(const std::vector<std::string>& args);

// A running ostrel-mesh whose standard error is read line by line; its
// standard output is discarded.
class running_tool {
 public:
  explicit running_tool(const std::vector<std::string>& args);
  ~running_tool();  // kills and reaps the child if it is still running
  running_tool(const running_tool&) = delete;
  running_tool& operator=(const running_tool&) = delete;

  // Reads standard error until a line containing `text` arrives (true) or
  // the pipe closes (false). Every line read is kept in err().
  bool wait_for_line(const std::string& text);
  void send_signal(int signal_number);
  // Reads the rest of standard error and waits for the exit status.
  int wait();
  const std::string& err() const { return err_; }

 private:
  pid_t pid_ = -1;
  int err_fd_ = -1;
  std::string err_;
  std::size_t scanned_ = 0;
};

}  // namespace ostrel_test

#endif
