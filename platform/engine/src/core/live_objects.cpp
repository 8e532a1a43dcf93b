// Handle checks and live object counters.
#include "context_store.h"
#include "engine.h"
#include "mesh_store.h"

#include <meshgems/engine_control.h>

#include <atomic>
#include <cstring>

namespace mgs {
namespace {

// Identifies handles by the object_header they start with and counts live objects per kind. The
// kind_names table ties the two together: an entry's position is also its slot in the live
// counters, so creation, destruction and the lookup by name in ostrel_engine_live_count reach the
// same counter.
struct kind_name {
  object_kind kind;
  const char* name;
};

constexpr kind_name kind_names[] = {
    {object_kind::context, "context"}, {object_kind::mesh, "mesh"},
    {object_kind::cad, "cad"},         {object_kind::session, "session"},
    {object_kind::sizemap, "sizemap"}, {object_kind::message, "message"},
};
constexpr std::size_t kind_total = sizeof(kind_names) / sizeof(kind_names[0]);

// Constant-initialised: objects are created while libraries load.
std::atomic<long> live[kind_total] = {};

// Gives -1 for a kind the table lacks, such as none; the counting functions then change nothing.
int slot_of(object_kind kind) noexcept {
  for (std::size_t i = 0; i < kind_total; ++i) {
    if (kind_names[i].kind == kind) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// Reads the header at the given address, so p must be null or point at a live object that begins
// with one. A detail of 0 accepts any detail.
bool has_kind(const void* p, object_kind kind, std::uint32_t detail) noexcept {
  if (p == nullptr) return false;
  const auto* header = static_cast<const object_header*>(p);
  if (header->kind != kind) return false;
  return detail == 0 || header->detail == detail;
}

void count_created(object_kind kind) noexcept {
  const int slot = slot_of(kind);
  if (slot >= 0) live[slot].fetch_add(1, std::memory_order_relaxed);
}

void count_destroyed(object_kind kind) noexcept {
  const int slot = slot_of(kind);
  if (slot >= 0) live[slot].fetch_sub(1, std::memory_order_relaxed);
}

// Session handles are read through session_head, which holds their context; message and sizemap
// handles give null.
meshgems_context_t_* context_of(const void* handle) noexcept {
  if (handle == nullptr) return nullptr;
  switch (static_cast<const object_header*>(handle)->kind) {
    case object_kind::context:
      return const_cast<meshgems_context_t_*>(static_cast<const meshgems_context_t_*>(handle));
    case object_kind::mesh:
      return static_cast<const meshgems_mesh_t_*>(handle)->context;
    case object_kind::cad:
      return static_cast<const meshgems_cad_t_*>(handle)->context;
    case object_kind::session:
      return static_cast<const session_head*>(handle)->context;
    default:
      return nullptr;
  }
}

}  // namespace mgs

extern "C" long ostrel_engine_live_count(const char* kind) {
  if (kind == nullptr) return -1;
  for (std::size_t i = 0; i < mgs::kind_total; ++i) {
    if (std::strcmp(mgs::kind_names[i].name, kind) == 0) {
      return mgs::live[i].load(std::memory_order_relaxed);
    }
  }
  return -1;
}
