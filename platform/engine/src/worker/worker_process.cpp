// Starting, feeding, watching and reaping worker processes.
//
// The worker is started with posix_spawn (never a bare fork: the host may
// run other threads, holding locks a forked copy would inherit locked). Its
// job and its result travel through anonymous memory files rather than
// pipes, so a large job or result never blocks either side waiting for the
// other to read; only its printed lines travel through a pipe, read while it
// runs. Every descriptor and the child itself have an owner that closes or
// kills and reaps on every path, exceptions included.
#include "worker/worker_process.h"

#include "core/engine.h"
#include "worker/wire_format.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace mgs {
namespace {

constexpr int poll_interval_ms = 50;
constexpr std::size_t kept_lines = 200;
// A line longer than this is cut: a worker printing without end of line
// cannot make the host hold all it prints.
constexpr std::size_t longest_line = 64 * 1024;

std::string system_error(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// One open descriptor, closed by the destructor.
class descriptor {
 public:
  descriptor() noexcept = default;
  explicit descriptor(int fd) noexcept : fd_(fd) {}
  descriptor(const descriptor&) = delete;
  descriptor& operator=(const descriptor&) = delete;
  ~descriptor() { reset(); }
  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  void reset(int fd = -1) noexcept {
    if (fd_ >= 0) (void)::close(fd_);
    fd_ = fd;
  }
  int release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// Moves fd to a number of 10 or more, close-on-exec. The child's file
// actions then never ask for dup2(fd, fd) on 0..3, which would leave the
// close-on-exec flag set (a host that closed its standard input gets 0 back
// from the next open).
int lifted(int fd) noexcept {
  if (fd < 0 || fd >= 10) return fd;
  const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
  const int saved = errno;
  (void)::close(fd);
  errno = saved;
  return high;
}

bool write_all(int fd, const std::string& bytes, std::string* why) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      *why = system_error("cannot write the worker's job", errno);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool read_file(int fd, std::string* to, std::string* why) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    *why = system_error("cannot read the worker's result", errno);
    return false;
  }
  to->resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < to->size()) {
    const ssize_t n = ::pread(fd, &(*to)[done], to->size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *why = n < 0 ? system_error("cannot read the worker's result", errno)
                   : std::string("the worker's result is shorter than its file");
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// An anonymous file in memory, holding `bytes`, positioned at its start.
int memory_file(const char* name, const std::string& bytes, std::string* why) {
  descriptor file(lifted(::memfd_create(name, MFD_CLOEXEC)));
  if (!file.valid()) {
    *why = system_error("cannot create the worker's job file", errno);
    return -1;
  }
  if (!write_all(file.get(), bytes, why)) return -1;
  if (::lseek(file.get(), 0, SEEK_SET) != 0) {
    *why = system_error("cannot rewind the worker's job file", errno);
    return -1;
  }
  return file.release();
}

// The running child: killed and reaped by the destructor unless it was
// reaped already, so that no path leaves a process behind.
class child_process {
 public:
  child_process(pid_t pid, bool whole_group) noexcept : pid_(pid), group_(whole_group) {}
  child_process(const child_process&) = delete;
  child_process& operator=(const child_process&) = delete;
  ~child_process() {
    if (pid_ > 0) kill_now();
  }
  // Waits (options 0) or checks (WNOHANG) for the end of the child. True
  // when it has ended; its wait status is then in status().
  bool reap(int options) noexcept {
    if (pid_ <= 0) return true;
    for (;;) {
      const pid_t r = ::waitpid(pid_, &status_, options);
      if (r == pid_) break;
      if (r == 0) return false;
      if (errno == EINTR) continue;
      // ECHILD: someone else reaped it (a host ignoring SIGCHLD reaps
      // automatically). It is gone; its status is unknown.
      status_ = -1;
      break;
    }
    pid_ = -1;
    return true;
  }
  // The group is killed before its leader is reaped, while its number
  // cannot yet have been given to another group.
  void kill_now() noexcept {
    if (pid_ > 0) (void)::kill(group_ ? -pid_ : pid_, SIGKILL);
    (void)reap(0);
  }
  int status() const noexcept { return status_; }

 private:
  pid_t pid_;
  bool group_;
  int status_ = -1;
};

// Splits what the worker prints into lines, handing each one on.
class line_splitter {
 public:
  line_splitter(const worker_job& job, worker_outcome& outcome) : job_(job), outcome_(outcome) {}

  void feed(const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const char c = bytes[i];
      if (c == '\n') {
        finish_line();
      } else if (partial_.size() < longest_line) {
        partial_ += c;
      }
    }
  }
  // The last line, if the worker ended without an end of line.
  void flush() {
    if (!partial_.empty()) finish_line();
  }

 private:
  void finish_line() {
    if (!partial_.empty() && partial_.back() == '\r') partial_.pop_back();
    if (outcome_.lines.size() < kept_lines) outcome_.lines.push_back(partial_);
    if (job_.on_line) job_.on_line(partial_);
    partial_.clear();
  }
  const worker_job& job_;
  worker_outcome& outcome_;
  std::string partial_;
};

// Reads what is there on the output pipe. False at end of file or on an
// error: the pipe is then of no more use.
bool read_output(int fd, line_splitter& lines) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      lines.feed(buffer, static_cast<std::size_t>(n));
      if (static_cast<std::size_t>(n) < sizeof buffer) return true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
}

// posix_spawn's file actions and attributes, destroyed on every path.
struct spawn_setup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  bool have_actions = false;
  bool have_attributes = false;
  spawn_setup() = default;
  spawn_setup(const spawn_setup&) = delete;
  spawn_setup& operator=(const spawn_setup&) = delete;
  ~spawn_setup() {
    if (have_actions) (void)posix_spawn_file_actions_destroy(&actions);
    if (have_attributes) (void)posix_spawnattr_destroy(&attributes);
  }
};

// Sets up the child's descriptors 0 (job), 1 and 2 (the output pipe) and 3
// (result), closes every other descriptor it would inherit, gives it the
// default action for every signal and an empty signal mask (the host may
// ignore or block signals on its thread), and puts it in a process group of
// its own, so that a Ctrl-C at a terminal reaches the host, which then ends
// the worker itself, and not the worker behind the host's back.
int prepare(spawn_setup& setup, int job_fd, int output_fd, int result_fd) {
  if (const int e = posix_spawn_file_actions_init(&setup.actions); e != 0) return e;
  setup.have_actions = true;
  if (const int e = posix_spawnattr_init(&setup.attributes); e != 0) return e;
  setup.have_attributes = true;
  posix_spawn_file_actions_t* a = &setup.actions;
  if (const int e = posix_spawn_file_actions_adddup2(a, job_fd, 0); e != 0) return e;
  if (const int e = posix_spawn_file_actions_adddup2(a, output_fd, 1); e != 0) return e;
  if (const int e = posix_spawn_file_actions_adddup2(a, output_fd, 2); e != 0) return e;
  if (const int e = posix_spawn_file_actions_adddup2(a, result_fd, 3); e != 0) return e;
  if (const int e = posix_spawn_file_actions_addclosefrom_np(a, 4); e != 0) return e;

  sigset_t all;
  sigset_t none;
  (void)sigfillset(&all);
  (void)sigemptyset(&none);
  posix_spawnattr_t* attributes = &setup.attributes;
  if (const int e = posix_spawnattr_setsigdefault(attributes, &all); e != 0) return e;
  if (const int e = posix_spawnattr_setsigmask(attributes, &none); e != 0) return e;
  if (const int e = posix_spawnattr_setpgroup(attributes, 0); e != 0) return e;
  const short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP;
  return posix_spawnattr_setflags(attributes, flags);
}

}  // namespace

std::string worker_path(const std::string& program) {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&worker_path), &info) == 0 || info.dli_fname == nullptr)
    return std::string();
  char resolved[PATH_MAX];
  if (::realpath(info.dli_fname, resolved) == nullptr) return std::string();
  std::string path = resolved;
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  path.resize(slash + 1);
  return path + "meshgems-workers/" + program;
}

std::string describe_signal(int signal) {
  const char* name = ::sigdescr_np(signal);
  std::string text = "signal " + std::to_string(signal);
  if (name != nullptr) text += std::string(" (") + name + ")";
  return text;
}

worker_outcome run_worker(const worker_job& job, run_monitor& monitor) {
  worker_outcome outcome;
  const std::string path = job.launcher.empty() ? worker_path(job.program) : job.launcher;
  if (path.empty()) {
    outcome.reason = "cannot find the folder the engine was loaded from, to start " + job.program;
    return outcome;
  }
  const bool on_path = !job.launcher.empty() && job.launcher.find('/') == std::string::npos;
  if (!on_path && ::access(path.c_str(), X_OK) != 0) {
    outcome.reason = system_error(("cannot run " + path).c_str(), errno);
    return outcome;
  }

  descriptor job_file(memory_file("meshgems-job", job.input, &outcome.reason));
  if (!job_file.valid()) return outcome;
  descriptor result_file(lifted(::memfd_create("meshgems-result", MFD_CLOEXEC)));
  if (!result_file.valid()) {
    outcome.reason = system_error("cannot create the worker's result file", errno);
    return outcome;
  }
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    outcome.reason = system_error("cannot create the worker's output pipe", errno);
    return outcome;
  }
  descriptor output_read(lifted(ends[0]));
  descriptor output_write(lifted(ends[1]));
  if (!output_read.valid() || !output_write.valid()) {
    outcome.reason = system_error("cannot set up the worker's output pipe", errno);
    return outcome;
  }
  // The worker's end must block: a worker that prints faster than the host
  // reads waits for it instead of losing lines.
  (void)::fcntl(output_write.get(), F_SETFL, 0);

  std::vector<std::string> words;
  words.reserve(job.args.size() + 1);
  words.push_back(job.launcher.empty() ? job.program : job.launcher);
  for (const std::string& a : job.args) words.push_back(a);
  if (const int fault = take_worker_fault(job.program); fault != 0)
    words.push_back(wire::fault_argument + std::to_string(fault));
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);

  // The host's environment, with the job's additions it does not set.
  std::vector<std::string> added;
  for (const std::string& variable : job.environment) {
    const std::string name = variable.substr(0, variable.find('='));
    if (std::getenv(name.c_str()) == nullptr) added.push_back(variable);
  }
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  for (std::string& variable : added) envp.push_back(&variable[0]);
  envp.push_back(nullptr);

  pid_t pid = -1;
  {
    spawn_setup setup;
    if (const int e = prepare(setup, job_file.get(), output_write.get(), result_file.get());
        e != 0) {
      outcome.reason = system_error("cannot prepare the worker's start", e);
      return outcome;
    }
    const auto spawn = on_path ? ::posix_spawnp : ::posix_spawn;
    if (const int e =
            spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data());
        e != 0) {
      outcome.reason = system_error(("cannot start " + path).c_str(), e);
      return outcome;
    }
  }
  child_process child(pid, job.whole_group);
  // Only the worker writes now: the pipe reaches end of file when it ends.
  output_write.reset();
  job_file.reset();

  line_splitter lines(job, outcome);
  bool ended = false;
  while (!ended) {
    if (output_read.valid()) {
      pollfd watched{output_read.get(), POLLIN, 0};
      const int n = ::poll(&watched, 1, poll_interval_ms);
      if (n < 0 && errno != EINTR) {
        outcome.reason = system_error("cannot wait for the worker", errno);
        return outcome;  // the child's owner kills and reaps it
      }
      if (n > 0 && !read_output(output_read.get(), lines)) output_read.reset();
    } else {
      // The worker closed its output but runs on: wait for its end.
      (void)::poll(nullptr, 0, poll_interval_ms);
    }
    if (!monitor.poll()) {
      child.kill_now();
      outcome.how = worker_outcome::end::interrupted;
      return outcome;
    }
    ended = child.reap(WNOHANG);
  }
  // Lines it printed just before its end.
  if (output_read.valid()) (void)read_output(output_read.get(), lines);
  lines.flush();

  int status = child.status();
  if (status == -1) {
    // Its status was lost (the host reaps children on its own): the worker
    // writes its result last, just before it exits with 0, so a result
    // there means that it finished.
    struct stat info {};
    status = ::fstat(result_file.get(), &info) == 0 && info.st_size > 0 ? 0 : W_EXITCODE(255, 0);
  }
  if (WIFSIGNALED(status)) {
    outcome.how = worker_outcome::end::died;
    outcome.signal = WTERMSIG(status);
    return outcome;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    outcome.how = worker_outcome::end::failed;
    outcome.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
  }
  if (!read_file(result_file.get(), &outcome.result, &outcome.reason)) {
    outcome.how = worker_outcome::end::failed;
    outcome.exit_status = 0;
    return outcome;
  }
  outcome.how = worker_outcome::end::finished;
  return outcome;
}

}  // namespace mgs
