// Call counting and fault injection by engine function name: the seam through
// which tests make any engine call fail.
#include "engine.h"

#include <meshgems/engine_control.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

namespace mgs {
namespace {

// Every function of the engine's C interface, read off its headers when the
// build is configured.
constexpr const char* function_names[] = {
#include "engine_function_names.inc"
};
constexpr std::size_t function_total = sizeof(function_names) / sizeof(function_names[0]);
static_assert(function_total < 0xffff, "function indices must fit the name cache's 16 bits");

std::atomic<long> calls[function_total] = {};
std::atomic<int> armed_failures[function_total] = {};

// The function indices in the order of their names, for a binary search
// that allocates nothing. Made on first use.
struct name_order {
  int index[function_total];
};

const name_order& names_in_order() noexcept {
  static const name_order order = [] {
    name_order o{};
    for (std::size_t i = 0; i < function_total; ++i) o.index[i] = static_cast<int>(i);
    // Ties by index, so that a name listed twice finds its first entry.
    std::sort(std::begin(o.index), std::end(o.index), [](int a, int b) {
      const int c = std::strcmp(function_names[a], function_names[b]);
      return c < 0 || (c == 0 && a < b);
    });
    return o;
  }();
  return order;
}

// Index of a function name, or -1.
int index_of(const char* name) noexcept {
  if (name == nullptr) return -1;
  const name_order& order = names_in_order();
  const int* const first = std::begin(order.index);
  const int* const last = std::end(order.index);
  const int* found = std::lower_bound(first, last, name, [](int a, const char* n) {
    return std::strcmp(function_names[a], n) < 0;
  });
  if (found == last || std::strcmp(function_names[*found], name) != 0) return -1;
  return *found;
}

// Entry points pass their own name, nearly always the same literal, so the
// name's address is cached: one slot per address hash, holding the address
// and the function's index + 1 in one word so that a reader never pairs one
// name's address with another's index. A hit is confirmed by comparing the
// texts, so a name that is not a literal is looked up correctly too.
constexpr std::size_t cache_size = 1024;  // a power of two
std::atomic<std::uint64_t> name_cache[cache_size] = {};

int cached_index_of(const char* name) noexcept {
  if (name == nullptr) return -1;
  const auto address = reinterpret_cast<std::uintptr_t>(name);
  const std::size_t slot = ((address >> 3) ^ (address >> 13)) & (cache_size - 1);
  const std::uint64_t entry = name_cache[slot].load(std::memory_order_relaxed);
  if (entry != 0 && (entry >> 16) == address) {
    const int index = static_cast<int>(entry & 0xffff) - 1;
    if (std::strcmp(function_names[index], name) == 0) return index;
  }
  const int index = index_of(name);
  if (index >= 0 && address < (std::uintptr_t{1} << 48)) {
    name_cache[slot].store(
        (static_cast<std::uint64_t>(address) << 16) | static_cast<std::uint64_t>(index + 1),
        std::memory_order_relaxed);
  }
  return index;
}

// The deleters return nothing, so they have no way to report a failure.
bool cannot_fail(const char* name) noexcept {
  const std::string_view view(name);
  constexpr std::string_view suffix = "_delete";
  return view.size() >= suffix.size() && view.substr(view.size() - suffix.size()) == suffix;
}

}  // namespace

bool enter(const char* function) noexcept {
  const int index = cached_index_of(function);
  if (index < 0) return false;
  // A load and a store rather than an atomic increment: entry points are
  // called from one thread at a time, and a count lost to a race between
  // threads costs a test figure, while a locked increment would cost every
  // query its time.
  calls[index].store(calls[index].load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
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
  const int index = cached_index_of(function);
  if (index >= 0) {
    calls[index].store(calls[index].load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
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
