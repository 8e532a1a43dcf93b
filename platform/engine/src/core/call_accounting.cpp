// Call counting and fault injection by engine function name: the seam through
// which tests make any engine call fail.
#include "engine.h"

#include <meshgems/engine_control.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace mgs {
namespace {

// Every function of the engine's C interface, read off its headers when the
// build is configured.
constexpr const char* function_names[] = {
#include "engine_function_names.inc"
};
constexpr std::size_t function_total = sizeof(function_names) / sizeof(function_names[0]);

std::atomic<long> calls[function_total] = {};
std::atomic<int> armed_failures[function_total] = {};

// Index of a function name, or -1. The table is built on first use; after
// that a lookup hashes the name and allocates nothing.
int index_of(const char* name) noexcept {
  if (name == nullptr) return -1;
  static const auto* const table = [] {
    auto* map = new std::unordered_map<std::string_view, int>();
    for (std::size_t i = 0; i < function_total; ++i) {
      map->emplace(function_names[i], static_cast<int>(i));  // keeps the first of duplicates
    }
    return map;
  }();
  const auto found = table->find(name);
  return found == table->end() ? -1 : found->second;
}

// The deleters return nothing, so they have no way to report a failure.
bool cannot_fail(const char* name) noexcept {
  const std::string_view view(name);
  constexpr std::string_view suffix = "_delete";
  return view.size() >= suffix.size() && view.substr(view.size() - suffix.size()) == suffix;
}

}  // namespace

bool enter(const char* function) noexcept {
  const int index = index_of(function);
  if (index < 0) return false;
  calls[index].fetch_add(1, std::memory_order_relaxed);
  auto& armed = armed_failures[index];
  int remaining = armed.load(std::memory_order_relaxed);
  while (remaining > 0) {
    if (armed.compare_exchange_weak(remaining, remaining - 1, std::memory_order_relaxed)) {
      return true;
    }
  }
  return false;
}

void count_call(const char* function) noexcept {
  const int index = index_of(function);
  if (index >= 0) calls[index].fetch_add(1, std::memory_order_relaxed);
}

int injected_failure(meshgems_context_t_* context, const char* function) noexcept {
  return fail(context, code::injected, function, "injected failure");
}

}  // namespace mgs

extern "C" int ostrel_engine_fail_next(const char* function_name, int count) {
  const int index = mgs::index_of(function_name);
  if (index < 0 || count < 0) return mgs::code::bad_argument;
  if (mgs::cannot_fail(function_name)) return mgs::code::bad_argument;
  mgs::armed_failures[index].store(count, std::memory_order_relaxed);
  return 0;
}

extern "C" void ostrel_engine_reset(void) {
  for (std::size_t i = 0; i < mgs::function_total; ++i) {
    mgs::armed_failures[i].store(0, std::memory_order_relaxed);
    mgs::calls[i].store(0, std::memory_order_relaxed);
  }
}

extern "C" long ostrel_engine_call_count(const char* function_name) {
  const int index = mgs::index_of(function_name);
  if (index < 0) return -1;
  return mgs::calls[index].load(std::memory_order_relaxed);
}
