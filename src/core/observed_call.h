// The observed engine call: every engine call that creates, feeds, runs or
// tears down an engine object goes through it, so an installed observer is
// told the function, its arguments and its result.
#ifndef OSTREL_SRC_CORE_OBSERVED_CALL_H
#define OSTREL_SRC_CORE_OBSERVED_CALL_H

#include <type_traits>
#include <vector>

#include "core/observer_slot.h"
#include "ostrel/observer.h"

namespace Ostrel {

namespace detail {

template <class T>
void* as_record_entry(T* p) noexcept {
  if constexpr (std::is_function_v<T>) {
    return reinterpret_cast<void*>(p);
  } else {
    return const_cast<void*>(static_cast<const void*>(p));
  }
}

inline void* as_record_entry(std::nullptr_t) noexcept { return nullptr; }

}  // namespace detail

// Runs function(args...) first, then tells the installed observer, if any.
// Without an observer the cost is one pointer read: no record, no
// allocation. The caller checks a status only after this returns, so the
// observer sees failing calls before the failure is raised.
template <class R, class... P, class... A>
R observed_call(R (*function)(P...), A... args) {
  static_assert(std::is_pointer_v<R> || std::is_same_v<R, int>,
                "observed engine functions return a pointer or an int status");
  R result = function(args...);
  observer* const installed = installed_observer;
  if (installed == nullptr) return result;
  std::vector<void*> record;
  record.push_back(detail::as_record_entry(function));
  (record.push_back(detail::as_record_entry(args)), ...);
  if constexpr (std::is_pointer_v<R>) {
    installed->observe(detail::as_record_entry(result), record);
  } else {
    installed->observe(static_cast<int>(result), record);
  }
  return result;
}

}  // namespace Ostrel

#endif
