// The cleaner's worker: runs the polygon-mesh repairs of a fix on the
// surface it reads on fd 0 and writes the repaired surface on fd 3 (see
// src/worker/worker_process.h), so that a crash in them never reaches the host.
#include "cleaner/surface_repair.h"
#include "cleaner/surface_repair_wire.h"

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
    const mgs::cleaner::surface_repair_counts counts = mgs::cleaner::repair_surface(soup, options);
    if (!mgs::worker::write_result(mgs::cleaner::encode_result(soup, counts))) return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
