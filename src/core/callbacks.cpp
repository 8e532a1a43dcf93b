/*
 * Routes errors, progress and stop polls through process-wide hook slots, which are read and
 * written without a lock. The error hooks run first and may leave by an exception of their own; if
 * one returns, or none is set, std::logic_error is thrown, so control never comes back to the
 * caller.
 */
#include "ostrel/callbacks.h"

#include <stdexcept>
#include <string>

namespace Ostrel {

namespace {

// The four hook slots: plain pointers, constant-initialised to null.
callbacks::throw_function throw_hook = nullptr;
callbacks::null_function null_hook = nullptr;
callbacks::progress_function progress_hook = nullptr;
callbacks::interupt_function interrupt_hook = nullptr;

}  // namespace

void callbacks::set_throw_function(throw_function hook) { throw_hook = hook; }
void callbacks::set_throw_for_null(null_function hook) { null_hook = hook; }
void callbacks::set_progress(progress_function hook) { progress_hook = hook; }
void callbacks::set_interupt(interupt_function hook) { interrupt_hook = hook; }

void callbacks::throw_for_reason(int reason, char* text) {
  if (throw_hook != nullptr) throw_hook(reason, text);
  // The text is for the hook only; the message carries the reason alone.
  throw std::logic_error("Error " + std::to_string(reason));
}

void callbacks::throw_for_null() {
  if (null_hook != nullptr) null_hook();
  throw std::logic_error("null pointer encountered");
}

void callbacks::update_progress(int done, int total) {
  if (progress_hook != nullptr) progress_hook(done, total);
}

int callbacks::do_interupt() {
  // With no hook set the answer is 0, which the sink reads as go on.
  if (interrupt_hook == nullptr) return 0;
  return static_cast<int>(interrupt_hook());
}

void throw_on_error(int status) {
  // Zero and positive statuses both pass; only a negative one throws.
  if (status >= 0) return;
  // A writable array, because the hook takes a char* and a string literal is const.
  static char empty_text[] = "";
  callbacks::throw_for_reason(callbacks::generic_failure, empty_text);
}

void throw_for_null() { callbacks::throw_for_null(); }

}  // namespace Ostrel
