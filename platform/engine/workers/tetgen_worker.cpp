// The TetGen worker: one TetGen run in a process of its own. It reads the
// job the TetGen wall wrote (tetra/tetgen_exchange.h) on fd 0, runs
// tetrahedralize with the switch string it was given, prints TetGen's trace
// on its standard output (where the wall reads it for progress and
// messages) and writes the result on fd 3.
//
// TetGen is linked directly: in a process of its own its classes clash with
// no other copy of them, and whatever it does wrong ends here, not in the host.
#include "tetgen_run.h"
#include "worker_io.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>
#include <string>

using mgs::tetra::tetgen_output;
using mgs::tetra::tetgen_request;

int main(int argc, char** argv) {
  mgs::worker::start();
  // Line by line, so that the host sees each stage when TetGen reaches it.
  (void)std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string job = mgs::worker::read_job(argc, argv);
  tetgen_request request;
  try {
    request = mgs::tetra::decode_request(job);
  } catch (const std::exception& e) {
    std::printf("tetgen-worker: %s\n", e.what());
    std::fflush(stdout);
    ::_exit(2);
  }
  mgs::tetra::print_refinement_progress = true;
  tetgen_output result;
  int failure = 0;
  std::string reply;
  try {
    failure = mgs::tetra::run_tetgen_here(request, result, mgs::tetra::tetgen_memory::kept);
    reply = mgs::tetra::encode_reply(failure, failure == 0 ? result : tetgen_output{});
  } catch (const std::bad_alloc&) {
    reply = mgs::tetra::encode_reply(mgs::tetra::tetgen_failed_memory, tetgen_output{});
  }
  std::fflush(stdout);
  if (!mgs::worker::write_result(reply)) ::_exit(3);
  // No teardown: TetGen's memory goes with the process, at once.
  ::_exit(0);
}
