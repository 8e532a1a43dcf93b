/*
 * Starts a program as a child process with its output on pipes, collects what it writes and turns
 * its end into one status number. One path runs the child to completion; the other keeps it alive
 * between calls, so that a test can wait for a line, send a signal and then collect the status.
 * Both read the pipes to end of file before they reap the child.
 */
#include "tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace ostrel_test {

namespace {

std::vector<char*> argv_of(const std::vector<std::string>& args) {
  // Static because the returned array points into it; the other pointers borrow from `args`, which
  // must outlive the exec.
  static std::string program = OSTREL_MESH_PROGRAM;
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Forks and execs the tool with the given descriptors as its standard
// output and error (-1: /dev/null); standard input is /dev/null.
pid_t spawn(const std::vector<std::string>& args, int out_fd, int err_fd) {
  std::vector<char*> argv = argv_of(args);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int null_fd = open("/dev/null", O_RDWR);
  dup2(null_fd, STDIN_FILENO);
  dup2(out_fd >= 0 ? out_fd : null_fd, STDOUT_FILENO);
  dup2(err_fd >= 0 ? err_fd : null_fd, STDERR_FILENO);
  execv(argv[0], argv.data());
  // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied from the
  // parent.
  _exit(127);
}

int exit_status_of(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // An exit with 3 gives 3; death by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Appends what is available on fd to text; false at end of file.
bool read_some(int fd, std::string& text) {
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) return false;
  text.append(buffer, static_cast<std::size_t>(n));
  return true;
}

}  // namespace

tool_result run_tool(const std::vector<std::string>& args) {
  int out_pipe[2];
  int err_pipe[2];
  tool_result result;
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return result;
  const pid_t pid = spawn(args, out_pipe[1], err_pipe[1]);
  // While the parent holds a write end, its reads never see end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  // Both pipes are drained together: a child blocked on a full one would never finish the other.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_pipes = 2;
  while (open_pipes > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      if (!read_some(fds[i].fd, i == 0 ? result.out : result.err)) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  result.status = exit_status_of(pid);
  return result;
}

running_tool::running_tool(const std::vector<std::string>& args) {
  int err_pipe[2];
  if (pipe(err_pipe) != 0) return;
  pid_ = spawn(args, -1, err_pipe[1]);
  close(err_pipe[1]);
  err_fd_ = err_pipe[0];
}

running_tool::~running_tool() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    exit_status_of(pid_);
  }
  if (err_fd_ >= 0) close(err_fd_);
}

bool running_tool::wait_for_line(const std::string& text) {
  for (;;) {
    // Only complete lines count.
    const std::size_t end = err_.rfind('\n');
    // With "a\nready\nre" and text "ready", end is 7, found is 2 and scanned_ becomes 8, so the
    // next call waits for a new line.
    if (end != std::string::npos && end >= scanned_) {
      const std::size_t found = err_.find(text, scanned_);
      if (found != std::string::npos && found < end) {
        scanned_ = err_.find('\n', found) + 1;
        return true;
      }
    }
    if (err_fd_ < 0 || !read_some(err_fd_, err_)) return false;
  }
}

void running_tool::send_signal(int signal_number) {
  if (pid_ > 0) kill(pid_, signal_number);
}

int running_tool::wait() {
  while (err_fd_ >= 0 && read_some(err_fd_, err_)) {
  }
  const int status = exit_status_of(pid_);
  // A reaped pid may be reused, so later signals and the destructor must skip it.
  pid_ = -1;
  return status;
}

}  // namespace ostrel_test
