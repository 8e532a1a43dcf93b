#include "ostrel/cadsurf.h"

#include <meshgems/cad.h>
#include <meshgems/context.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace Ostrel {

// One engine CAD object with the context made for it alone, shared by the
// handles that point to it. No callback is registered on that context: it
// belongs to no operator.
struct cad_record {
  meshgems_cad_t* impl = nullptr;          // lives on context, freed with it
  meshgems_context_t* context = nullptr;   // owned; deleted by the last release
  std::atomic<std::int32_t> ref_count{1};  // handles pointing here
};

cad::cad() : record_(nullptr) {
  // The record is allocated before the engine is called, so an allocation
  // failure leaves no context behind.
  auto record = std::make_unique<cad_record>();
  record->context = meshgems_context_new();
  record->impl = meshgems_cad_new(record->context);
  record_ = record.release();
}

cad::cad(int) : record_(nullptr) {}

cad::cad(const cad& other) noexcept : record_(other.record_) {
  if (record_ != nullptr) record_->ref_count.fetch_add(1);
}

cad::cad(cad&& other) noexcept : record_(other.record_) { other.record_ = nullptr; }

cad& cad::operator=(const cad& other) noexcept {
  if (this == &other) return *this;
  // The new share is taken before the old one is given up, so assigning a
  // handle of the same record never lets the count reach 0 on the way.
  cad_record* const shared = other.record_;
  if (shared != nullptr) shared->ref_count.fetch_add(1);
  release();
  record_ = shared;
  return *this;
}

cad& cad::operator=(cad&& other) noexcept {
  if (this == &other) return *this;
  release();
  record_ = other.record_;
  other.record_ = nullptr;
  return *this;
}

cad::~cad() { release(); }

meshgems_context_t_* cad::get_context() { return record_ == nullptr ? nullptr : record_->context; }

meshgems_cad_t_* cad::get_impl() { return record_ == nullptr ? nullptr : record_->impl; }

void cad::release() noexcept {
  cad_record* const record = record_;
  record_ = nullptr;
  if (record == nullptr) return;
  if (record->ref_count.fetch_sub(1) - 1 > 0) return;
  // Deleting the context frees the CAD object that lives on it.
  meshgems_context_delete(record->context);
  delete record;
}

}  // namespace Ostrel
