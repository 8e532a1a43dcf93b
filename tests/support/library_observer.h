// A recording observer for the library's tests: every notification, of any
// of the observer's operations, becomes one record in arrival order.
#ifndef OSTREL_TESTS_SUPPORT_LIBRARY_OBSERVER_H
#define OSTREL_TESTS_SUPPORT_LIBRARY_OBSERVER_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/observer.h"

namespace ostrel_test::library {

// Which operation of the observer was called.
enum class notice {
  pointer_call,      // observe(void*, record)
  status_call,       // observe(int, record)
  count_query,       // observe_mgi
  set_count,         // observe_set_count
  set_tag,           // observe_set_tag
  set_data,          // observe_set_data
  observation_on,    // observation_on
  modeler_specific,  // observe_modeler_specific
};

const char* notice_name(notice kind);

// One notification. The pointers are those the library passed; what they
// point to may be gone once the notification is over.
struct notification {
  notice kind = notice::pointer_call;
  // Element 0 of the call record, or the function argument of a direct
  // notification (null for observation_on and modeler_specific).
  void* function = nullptr;
  // The call record after element 0; for direct notifications the engine
  // mesh, followed by the array for set_data.
  std::vector<void*> arguments;
  // The plain values: the count (count_query, set_count), index and tag
  // (set_tag), index (set_data), 0 or 1 (observation_on).
  std::vector<int> values;
  void* pointer_result = nullptr;  // pointer_call
  int status_result = 0;           // status_call
  std::string text;                // modeler_specific
};

// Records everything. Not installed by itself: see observer_scope.
class notification_recorder : public Ostrel::observer {
 public:
  notification_recorder() = default;
  ~notification_recorder() override;
  notification_recorder(const notification_recorder&) = delete;
  notification_recorder& operator=(const notification_recorder&) = delete;

  void observe(void* result, const std::vector<void*>& call) override;
  void observe(int result, const std::vector<void*>& call) override;
  void observe_mgi(int value, void* function, void* mesh) override;
  void observation_on(bool on) override;
  void observe_modeler_specific(const char* text,
                                const std::vector<std::pair<void*, std::string>>& names) override;
  void observe_set_count(void* function, meshgems_mesh_t_* mesh, int count) override;
  void observe_set_tag(void* function, meshgems_mesh_t_* mesh, int index, int tag) override;
  void observe_set_data(void* function, meshgems_mesh_t_* mesh, int index, void* data) override;

  const std::vector<notification>& notifications() const { return notifications_; }
  // The function of every notification, in order.
  std::vector<void*> functions() const;
  // The notifications about one function, in order.
  std::vector<notification> about(void* function) const;
  void clear() { notifications_.clear(); }

  // After recording a notification about this function, throw
  // std::runtime_error("observer failure") (null: never).
  void throw_after(void* function) { throw_after_ = function; }
  // Runs from the destructor (e.g. to log that the library deleted it).
  void on_destroy(std::function<void()> action) { on_destroy_ = std::move(action); }

 private:
  void add(notification n);

  std::vector<notification> notifications_;
  void* throw_after_ = nullptr;
  std::function<void()> on_destroy_;
};

// Installs an observer for the scope and puts the previous one back at the
// end, pass or fail. Owns nothing.
class observer_scope {
 public:
  explicit observer_scope(Ostrel::observer* o);
  ~observer_scope();
  observer_scope(const observer_scope&) = delete;
  observer_scope& operator=(const observer_scope&) = delete;

 private:
  Ostrel::observer* previous_;
};

// The address under which an observer knows an engine function.
template <class F>
void* function_address(F* function) {
  return reinterpret_cast<void*>(function);
}

}  // namespace ostrel_test::library

#endif
