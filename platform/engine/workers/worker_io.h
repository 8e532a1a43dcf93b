// What every worker program does around its own work: watch for the end of
// the host, read its job from fd 0, raise the fault a test asked for, and
// write its result on fd 3 (see src/worker/worker_process.h).
#ifndef MGS_WORKERS_WORKER_IO_H
#define MGS_WORKERS_WORKER_IO_H

#include "worker/wire_format.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace mgs {
namespace worker {

// Call first: a worker whose host has died (even by SIGKILL) is killed too,
// so that it never runs on, orphaned, holding memory and a core.
inline void start() {
  (void)::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() == 1) ::_exit(111);  // the host died before prctl took effect
}

// The whole job, read from fd 0 until end of file. Then, when the host
// asked for a fault (tests only), the worker dies of that signal here, with
// its default action, whatever handler a sanitizer may have installed.
inline std::string read_job(int argc, char** argv) {
  std::string job;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n > 0) {
      job.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      ::_exit(112);
    }
  }
  const std::size_t prefix = std::strlen(wire::fault_argument);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], wire::fault_argument, prefix) != 0) continue;
    const int signal = std::atoi(argv[i] + prefix);
    if (signal <= 0) continue;
    (void)::signal(signal, SIG_DFL);
    (void)::raise(signal);
    ::_exit(113);  // a signal whose default action is not to end the process
  }
  return job;
}

// Writes the result on fd 3. False when it could not be written whole.
inline bool write_result(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(3, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace worker
}  // namespace mgs

#endif
