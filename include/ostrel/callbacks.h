// Application hooks: what runs before the library throws, and where engine
// progress reports and interrupt polls go.
#ifndef OSTREL_CALLBACKS_H
#define OSTREL_CALLBACKS_H

#include "ostrel/export.h"

namespace Ostrel {

/// Process-wide hook slots, all null when the library is loaded. Install
/// hooks before engine work starts; the slots take no lock.
struct OSTREL_API callbacks {
  using throw_function = void (*)(int reason, char* text);
  using null_function = void (*)();
  using progress_function = void (*)(int done, int total);
  using interupt_function = unsigned char (*)();

  /// The reason of every failure the library raises itself.
  static constexpr int generic_failure = 0;
  /// For applications and their hooks; the library never raises it.
  static constexpr int index_out_of_bounds = 1;

  callbacks& operator=(const callbacks&) { return *this; }
  callbacks& operator=(callbacks&&) noexcept { return *this; }

  /// Installs the hook called before every failure is thrown; null removes it.
  static void set_throw_function(throw_function hook);
  /// Installs the hook called before a missing-engine-data failure; null removes it.
  static void set_throw_for_null(null_function hook);
  /// Installs the hook that receives engine progress (done, total); null removes it.
  static void set_progress(progress_function hook);
  /// Installs the hook asked whether a running engine operation is to stop
  /// (nonzero: stop); null removes it.
  static void set_interupt(interupt_function hook);

  /// Calls the throw hook with reason and text, then throws std::logic_error
  /// "Error <reason>". An exception thrown by the hook propagates instead.
  [[noreturn]] static void throw_for_reason(int reason, char* text);
  /// Calls the null hook, then throws std::logic_error "null pointer encountered".
  [[noreturn]] static void throw_for_null();
  /// Passes a progress report to the progress hook, if any. Its exceptions propagate.
  static void update_progress(int done, int total);
  /// The interrupt hook's answer widened to int (0 to 255), or 0 without a hook.
  /// Its exceptions propagate.
  static int do_interupt();
};

/// Turns a negative engine status into the failure of callbacks::throw_for_reason
/// (reason generic_failure, empty text); zero and positive statuses return.
OSTREL_API void throw_on_error(int status);
/// Raises the missing-engine-data failure through callbacks::throw_for_null.
[[noreturn]] OSTREL_API void throw_for_null();

}  // namespace Ostrel

#endif
