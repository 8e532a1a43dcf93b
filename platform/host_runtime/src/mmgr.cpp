// The substitute memory manager keeps no memory of its own; it records its
// start and stop so that tests can check when the library calls them. When
// OSTREL_HOST_RUNTIME_LOG names a file, each call appends one line to it.
#include "host_runtime/mmgr.h"

#include <cstdio>
#include <cstdlib>

namespace {

void log_call(const char* what) noexcept {
  const char* path = std::getenv("OSTREL_HOST_RUNTIME_LOG");
  if (path == nullptr || *path == '\0') return;
  std::FILE* file = std::fopen(path, "a");
  if (file == nullptr) return;
  std::fprintf(file, "%s\n", what);
  std::fclose(file);
}

}  // namespace

extern "C" void initialize_mmgr_system(void) { log_call("initialize_mmgr_system"); }

extern "C" void terminate_mmgr_system(void) { log_call("terminate_mmgr_system"); }
