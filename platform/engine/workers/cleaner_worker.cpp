// The cleaner's worker: runs one step of the polygon-mesh repairs of a fix,
// within its time limit, on the surface it reads on fd 0 and writes the repaired surface on fd 3
// (see src/worker/worker_process.h), so that a crash in them never reaches the host.
#include "cleaner/surface_repair.h"
#include "cleaner/surface_repair_wire.h"

#include <sys/time.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "worker_io.h"

int main(int argc, char** argv) {
  mgs::worker::start();
  // A crash must end this process by its signal: that is how the engine tells
  // a crash from a failure, even where a sanitizer installed its handlers.
  for (const int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) (void)std::signal(s, SIG_DFL);
  try {
    mgs::cleaner::editable_surface soup;
    mgs::cleaner::surface_repair_options options;
    mgs::cleaner::decode_job(mgs::worker::read_job(argc, argv), soup, options);
    // A step that outlasts its time limit is ended by this timer's signal,
    // which the engine reports as the step not done.
    if (options.time_limit > 0 && std::isfinite(options.time_limit)) {
      (void)std::signal(SIGALRM, SIG_DFL);
      const double whole = std::floor(options.time_limit);
      itimerval timer{};
      timer.it_value.tv_sec = static_cast<time_t>(std::min(whole, 1e9));
      timer.it_value.tv_usec = static_cast<suseconds_t>((options.time_limit - whole) * 1e6);
      if (timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0) timer.it_value.tv_usec = 1;
      (void)::setitimer(ITIMER_REAL, &timer, nullptr);
    }
    const mgs::cleaner::surface_repair_counts counts = mgs::cleaner::repair_surface(soup, options);
    if (!mgs::worker::write_result(mgs::cleaner::encode_result(soup, counts))) return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
