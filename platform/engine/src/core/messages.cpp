// Messages: the objects handed to a context's message callback, their
// accessors, and the ways the engine sends them.
#include "context_store.h"
#include "engine.h"

#include <meshgems/context.h>
#include <meshgems/engine_control.h>

#include <string>
#include <vector>

// A message lives only while its callback runs; it points at the sender's
// texts and data rather than copying them. Counted live as "message".
struct meshgems_message_t_ {
  // Must stay the first member: has_kind reads a header straight from the message's address.
  mgs::object_header header;
  int code;
  const char* sender;
  const std::string* description;
  const std::vector<double>* reals;
  const std::vector<int>* integers;

  // Keeps the addresses of the referenced arguments, so the string and both vectors must outlive
  // the message. A null sender becomes "", which spares the accessors a null check.
  meshgems_message_t_(int code_, const char* sender_, const std::string& description_,
                      const std::vector<double>& reals_, const std::vector<int>& integers_) noexcept
      : code(code_),
        sender(sender_ != nullptr ? sender_ : ""),
        description(&description_),
        reals(&reals_),
        integers(&integers_) {
    header.kind = mgs::object_kind::message;
    mgs::count_created(mgs::object_kind::message);
  }
  ~meshgems_message_t_() {
    header.kind = mgs::object_kind::none;
    mgs::count_destroyed(mgs::object_kind::message);
  }
  meshgems_message_t_(const meshgems_message_t_&) = delete;
  meshgems_message_t_& operator=(const meshgems_message_t_&) = delete;
};

namespace mgs {

// Returns the callback's own answer, or 0 when there is nobody to tell. The message sits on this
// stack frame, so its handle is dead once the callback returns. An exception leaving the callback
// would end the program, because this function is noexcept.
int send_message(meshgems_context_t_* context, int code, const char* sender,
                 const std::string& description, const std::vector<double>& reals,
                 const std::vector<int>& integers) noexcept {
  if (!has_kind(context, object_kind::context) || context->message_callback == nullptr) return 0;
  meshgems_message_t_ message(code, sender, description, reals, integers);
  return context->message_callback(&message, context->message_user_data);
}

// Returns the given code whatever the callback answers, so a caller can report and leave in one
// statement, as lent_meshes::regain does. The text is prefixed with the sender unless it already
// is: sender "f" with "bad" goes out as "f: bad", while "f: bad" goes out unchanged.
int fail(meshgems_context_t_* context, int code, const char* sender,
         const std::string& description) noexcept {
  // With no listener the text is not composed at all, but the caller still gets its status.
  if (!has_kind(context, object_kind::context) || context->message_callback == nullptr) return code;
  const std::string name = sender != nullptr ? sender : "";
  try {
    const std::string prefix = name + ": ";
    // compare stops at the end of a description shorter than the prefix and reports a difference,
    // so no length check is needed.
    if (name.empty() || description.compare(0, prefix.size(), prefix) == 0) {
      (void)send_message(context, code, sender, description);
    } else {
      (void)send_message(context, code, sender, prefix + description);
    }
  } catch (...) {
    // Out of memory while composing the text: the bare text still goes out.
    (void)send_message(context, code, sender, description);
  }
  return code;
}

}  // namespace mgs

namespace {

// Message accessors post no message of their own on failure: they run inside
// the message callback, and a second message sent from there would re-enter it.
bool is_message(const meshgems_message_t* message) {
  return mgs::has_kind(message, mgs::object_kind::message);
}

// first..last, 1-based and inclusive, within 1..count; an empty range
// (last == first - 1) is allowed so that a count of 0 can be read as 1..0.
bool valid_range(int first, int last, int count) {
  // With a count of 3, 1..3 and the empty 4..3 pass, while 4..4 fails on last and 0..2 on first.
  // Testing first >= 1 before the subtraction also keeps first - 1 from overflowing.
  return first >= 1 && last >= first - 1 && last <= count;
}

}  // namespace

// The accessors share one order of checks: an injected failure wins over a bad handle, and a bad
// handle over a bad argument. On a failure the output is left untouched.
extern "C" int meshgems_message_get_code(meshgems_message_t* message, int* code) {
  if (mgs::enter("meshgems_message_get_code")) return mgs::code::injected;
  if (!is_message(message)) return mgs::code::bad_handle;
  if (code == nullptr) return mgs::code::bad_argument;
  *code = message->code;
  return 0;
}

// Hands out a pointer into the sender's own string, not a copy: the caller must not free it and
// must copy the text to keep it after the callback.
extern "C" int meshgems_message_get_description(meshgems_message_t* message,
                                                const char** description) {
  if (mgs::enter("meshgems_message_get_description")) return mgs::code::injected;
  if (!is_message(message)) return mgs::code::bad_handle;
  if (description == nullptr) return mgs::code::bad_argument;
  *description = message->description->c_str();
  return 0;
}

extern "C" int meshgems_message_get_sender(meshgems_message_t* message, const char** sender) {
  if (mgs::enter("meshgems_message_get_sender")) return mgs::code::injected;
  if (!is_message(message)) return mgs::code::bad_handle;
  if (sender == nullptr) return mgs::code::bad_argument;
  *sender = message->sender;
  return 0;
}

// The count is also the highest index that meshgems_message_get_integer_data accepts as last.
extern "C" int meshgems_message_get_integer_data_count(meshgems_message_t* message, int* count) {
  if (mgs::enter("meshgems_message_get_integer_data_count")) return mgs::code::injected;
  if (!is_message(message)) return mgs::code::bad_handle;
  if (count == nullptr) return mgs::code::bad_argument;
  *count = static_cast<int>(message->integers->size());
  return 0;
}

// Writes last - first + 1 values from data[0] on: first 2 and last 4 copy items[1] to items[3]
// into data[0] to data[2]. The caller's array must have that much room.
extern "C" int meshgems_message_get_integer_data(meshgems_message_t* message, int first, int last,
                                                 int* data) {
  if (mgs::enter("meshgems_message_get_integer_data")) return mgs::code::injected;
  if (!is_message(message)) return mgs::code::bad_handle;
  const auto& items = *message->integers;
  if (!valid_range(first, last, static_cast<int>(items.size()))) return mgs::code::bad_index;
  // Comes before the null check, so an empty range succeeds even without an array.
  if (last < first) return 0;
  if (data == nullptr) return mgs::code::bad_argument;
  for (int i = first; i <= last; ++i) data[i - first] = items[static_cast<std::size_t>(i - 1)];
  return 0;
}

extern "C" int meshgems_message_get_real_data_count(meshgems_message_t* message, int* count) {
  if (mgs::enter("meshgems_message_get_real_data_count")) return mgs::code::injected;
  if (!is_message(message)) return mgs::code::bad_handle;
  if (count == nullptr) return mgs::code::bad_argument;
  *count = static_cast<int>(message->reals->size());
  return 0;
}

extern "C" int meshgems_message_get_real_data(meshgems_message_t* message, int first, int last,
                                              double* data) {
  if (mgs::enter("meshgems_message_get_real_data")) return mgs::code::injected;
  if (!is_message(message)) return mgs::code::bad_handle;
  const auto& items = *message->reals;
  // A bad range is reported ahead of a null array, so a call with both faults gets bad_index.
  if (!valid_range(first, last, static_cast<int>(items.size()))) return mgs::code::bad_index;
  if (last < first) return 0;
  if (data == nullptr) return mgs::code::bad_argument;
  for (int i = first; i <= last; ++i) data[i - first] = items[static_cast<std::size_t>(i - 1)];
  return 0;
}

// Unlike send_message, tells a missing callback apart by returning no_result; otherwise the
// callback's answer is passed back.
extern "C" int ostrel_engine_send_message(struct meshgems_context_t_* context, int code,
                                          const char* description, const char* sender,
                                          int real_count, const double* reals, int integer_count,
                                          const int* integers) {
  if (!mgs::has_kind(context, mgs::object_kind::context)) return mgs::code::bad_handle;
  if (context->message_callback == nullptr) return mgs::code::no_result;
  // A null array is accepted only with a count of 0. Negative counts must be stopped here, before
  // they enter the pointer arithmetic below.
  if (real_count < 0 || integer_count < 0 || (real_count > 0 && reals == nullptr) ||
      (integer_count > 0 && integers == nullptr)) {
    return mgs::code::bad_argument;
  }
  try {
    // The message only points at its text and data, so these local copies have to last until
    // send_message returns.
    const std::string text = description != nullptr ? description : "";
    const std::vector<double> real_data(reals, reals + real_count);
    const std::vector<int> integer_data(integers, integers + integer_count);
    return mgs::send_message(context, code, sender, text, real_data, integer_data);
  } catch (...) {
    // Only the copies above can land here, since send_message lets no exception out.
    return mgs::code::out_of_memory;
  }
}

// The callback's return value becomes the status, while its reply travels separately through
// answer, which may be null.
extern "C" int ostrel_engine_poll_interrupt(struct meshgems_context_t_* context, int* answer) {
  if (!mgs::has_kind(context, mgs::object_kind::context)) return mgs::code::bad_handle;
  if (context->interrupt_callback == nullptr) return mgs::code::no_result;
  int local = 0;
  // The local gives the callback a valid place to write when the caller passes no answer.
  // Whichever target is used is zeroed first, so a callback that writes nothing leaves 0.
  int* const target = answer != nullptr ? answer : &local;
  *target = 0;
  return context->interrupt_callback(target, context->interrupt_user_data);
}
