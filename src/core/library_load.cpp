// What the library does when it is loaded into a process and when it is
// unloaded. Runs from the loader's constructor and destructor lists, not from
// global objects, so nothing else of the library runs at those times.
#include <cstdlib>

#include "core/observer_slot.h"
#include "host_runtime/mmgr.h"
#include "ostrel/observer.h"

namespace Ostrel {
namespace {

void delete_installed_observer() {
  // The pointer is not cleared: nothing of the library runs afterwards.
  delete installed_observer;
}

void stop_host_runtime() { terminate_mmgr_system(); }

__attribute__((constructor)) void on_library_load() {
  initialize_mmgr_system();
  // Exit actions run in reverse order of registration: the observer (which
  // may be finishing a replay program) goes first, the host runtime last.
  std::atexit(stop_host_runtime);
  std::atexit(delete_installed_observer);
}

}  // namespace
}  // namespace Ostrel
