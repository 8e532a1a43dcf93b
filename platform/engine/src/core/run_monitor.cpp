// Progress reports and interrupt polls of one computation.
#include "context_store.h"
#include "engine.h"

namespace mgs {

bool run_monitor::progress(double percent) noexcept {
  if (stopped_) return false;
  try {
    (void)send_message(context_, code::progress, sender_, "progress", {percent});
  } catch (...) {
    // Only the one-element vector can fail to allocate; a lost report is harmless.
  }
  return poll();
}

bool run_monitor::poll() noexcept {
  if (stopped_) return false;
  if (!has_kind(context_, object_kind::context) || context_->interrupt_callback == nullptr) {
    return true;
  }
  int answer = 0;
  (void)context_->interrupt_callback(&answer, context_->interrupt_user_data);
  if (answer != 0) stopped_ = true;
  return !stopped_;
}

int run_monitor::interrupted() noexcept {
  stopped_ = true;
  return fail(context_, code::interrupted, sender_, "interrupted by the application");
}

}  // namespace mgs
