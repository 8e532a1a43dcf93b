/*
 * Keeps the one process-wide observer pointer that call wrappers read after an engine call, and
 * gives the base observer notifications that do nothing.
 */
#include "ostrel/observer.h"

#include "core/observer_slot.h"

namespace Ostrel {

observer* installed_observer = nullptr;

observer::~observer() = default;

void observer::observe(void*, const std::vector<void*>&) {}
void observer::observe(int, const std::vector<void*>&) {}
void observer::observe_mgi(int, void*, void*) {}
void observer::observation_on(bool) {}
void observer::observe_modeler_specific(const char*,
                                        const std::vector<std::pair<void*, std::string>>&) {}
void observer::observe_set_count(void*, meshgems_mesh_t_*, int) {}
void observer::observe_set_tag(void*, meshgems_mesh_t_*, int, int) {}
void observer::observe_set_data(void*, meshgems_mesh_t_*, int, void*) {}

observer* observer::get() { return installed_observer; }
// Only the pointer changes: the previous observer is not deleted, and null turns the notifications
// off.
void observer::set(observer* replacement) { installed_observer = replacement; }

}  // namespace Ostrel
