/*
 * Turns each observer operation into one notification record and puts it through add, the single
 * place where records are stored and where the requested failure is thrown. Calls that arrive as a
 * record are split into function and arguments, while direct notifications fill the fields
 * themselves. The scope class only swaps the installed observer, so the recorder must outlive any
 * scope that installs it.
 */
#include "support/library_observer.h"

#include <stdexcept>

namespace ostrel_test::library {

const char* notice_name(notice kind) {
  switch (kind) {
    case notice::pointer_call:
      return "pointer_call";
    case notice::status_call:
      return "status_call";
    case notice::count_query:
      return "count_query";
    case notice::set_count:
      return "set_count";
    case notice::set_tag:
      return "set_tag";
    case notice::set_data:
      return "set_data";
    case notice::observation_on:
      return "observation_on";
    case notice::modeler_specific:
      return "modeler_specific";
  }
  return "?";
}

notification_recorder::~notification_recorder() {
  // Calling an empty std::function throws, and a throw leaving a destructor ends the program,
  // hence the test.
  if (on_destroy_) on_destroy_();
}

void notification_recorder::add(notification n) {
  // Read before the move below, so the later comparison doesn't rely on a moved-from record.
  void* const function = n.function;
  notifications_.push_back(std::move(n));
  // The record is already stored, so a test can still find the notification that threw. Without
  // the null test, the default setting would match records that have no function, such as
  // observation_on.
  if (throw_after_ != nullptr && function == throw_after_) {
    throw std::runtime_error("observer failure");
  }
}

void notification_recorder::observe(void* result, const std::vector<void*>& call) {
  notification n;
  n.kind = notice::pointer_call;
  // A record {f, a, b} becomes function f with arguments {a, b}. An empty one has no front element
  // and is kept with a null function and no arguments.
  if (!call.empty()) {
    n.function = call.front();
    n.arguments.assign(call.begin() + 1, call.end());
  }
  n.pointer_result = result;
  add(std::move(n));
}

void notification_recorder::observe(int result, const std::vector<void*>& call) {
  notification n;
  n.kind = notice::status_call;
  if (!call.empty()) {
    n.function = call.front();
    n.arguments.assign(call.begin() + 1, call.end());
  }
  n.status_result = result;
  add(std::move(n));
}

void notification_recorder::observe_mgi(int value, void* function, void* mesh) {
  // The braces follow the field order of notification: kind, function, arguments, values, pointer
  // result, status result, text. Reordering those fields breaks every such call here.
  add({notice::count_query, function, {mesh}, {value}, nullptr, 0, {}});
}

void notification_recorder::observation_on(bool on) {
  add({notice::observation_on, nullptr, {}, {on ? 1 : 0}, nullptr, 0, {}});
}

void notification_recorder::observe_modeler_specific(
    const char* text, const std::vector<std::pair<void*, std::string>>& names) {
  notification n;
  n.kind = notice::modeler_specific;
  n.text = text != nullptr ? text : "";
  // Only the addresses are kept; the names paired with them are dropped.
  for (const auto& name : names) n.arguments.push_back(name.first);
  add(std::move(n));
}

void notification_recorder::observe_set_count(void* function, meshgems_mesh_t_* mesh, int count) {
  add({notice::set_count, function, {mesh}, {count}, nullptr, 0, {}});
}

void notification_recorder::observe_set_tag(void* function, meshgems_mesh_t_* mesh, int index,
                                            int tag) {
  add({notice::set_tag, function, {mesh}, {index, tag}, nullptr, 0, {}});
}

void notification_recorder::observe_set_data(void* function, meshgems_mesh_t_* mesh, int index,
                                             void* data) {
  add({notice::set_data, function, {mesh, data}, {index}, nullptr, 0, {}});
}

std::vector<void*> notification_recorder::functions() const {
  std::vector<void*> result;
  for (const auto& n : notifications_) result.push_back(n.function);
  return result;
}

std::vector<notification> notification_recorder::about(void* function) const {
  std::vector<notification> result;
  for (const auto& n : notifications_) {
    // Asking for null returns the records without a function.
    if (n.function == function) result.push_back(n);
  }
  return result;
}

// The previous observer is read before the new one replaces it. Nested scopes must end in reverse
// order, or an outer observer is put back too late.
observer_scope::observer_scope(Ostrel::observer* o) : previous_(Ostrel::observer::get()) {
  Ostrel::observer::set(o);
}

observer_scope::~observer_scope() { Ostrel::observer::set(previous_); }

}  // namespace ostrel_test::library
