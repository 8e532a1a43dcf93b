// Test control of worker processes: the next run of a named worker dies of a
// chosen signal, so that tests reach the host's handling of a crashed
// third-party mesher without an input that crashes it.
#include "worker/worker_process.h"

#include <meshgems/engine_control.h>

#include <map>
#include <mutex>
#include <string>

namespace mgs {
namespace {

struct armed_faults {
  std::mutex mutex;
  std::map<std::string, int> signals;  // program -> signal of its next run
};

armed_faults& faults() {
  static armed_faults instance;
  return instance;
}

}  // namespace

int take_worker_fault(const std::string& program) noexcept {
  try {
    armed_faults& f = faults();
    const std::lock_guard<std::mutex> lock(f.mutex);
    const auto found = f.signals.find(program);
    if (found == f.signals.end()) return 0;
    const int signal = found->second;
    f.signals.erase(found);
    return signal;
  } catch (...) {
    return 0;
  }
}

}  // namespace mgs

extern "C" int ostrel_engine_worker_fault(const char* program, int signal) {
  if (program == nullptr || *program == '\0' || signal < 0 || signal > 64) return -1;
  try {
    mgs::armed_faults& f = mgs::faults();
    const std::lock_guard<std::mutex> lock(f.mutex);
    if (signal == 0) {
      f.signals.erase(program);
    } else {
      f.signals[program] = signal;
    }
    return 0;
  } catch (...) {
    return -1;
  }
}
