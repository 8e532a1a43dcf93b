#include "ostrel/message_data.h"

#include "ostrel/callbacks.h"

#include <meshgems/context.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The engine's progress messages carry this number (code modulo 1000000).
constexpr int progress_message_number = 9001;
// Message number 0 with this word in its text is the engine's banner.
constexpr const char* banner_word = "MeshGems";

// A text the engine owns, copied; a null text counts as empty.
std::string copy_text(const char* text) {
  return text != nullptr ? std::string(text) : std::string();
}

// The progress datum truncated toward zero. Values an int cannot hold are
// clamped (and NaN read as 0) rather than converted, which would be undefined.
int progress_percentage(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
    return std::numeric_limits<int>::min();
  }
  return static_cast<int>(value);
}

}  // namespace

OstrelMessageData::OstrelMessageData() : interrupted(false) {}

OstrelMessageData::~OstrelMessageData() = default;

OstrelMessageData::OstrelMessageData(const OstrelMessageData&) : interrupted(false) {}

OstrelMessageData& OstrelMessageData::operator=(const OstrelMessageData&) { return *this; }

int OstrelMessageData::HandleMessage(meshgems_message_t_* message) {
  // Called by the engine: nothing may escape (an allocation failure while
  // copying is the only thing that can throw here).
  try {
    // Getters the engine refused, named in the record's text: a message read
    // as code 0 or an empty text would otherwise look like a real one.
    std::string unread;
    const auto note = [&unread](int status, const char* function) {
      if (status >= 0) return;
      unread += unread.empty() ? " [not read: " : ", ";
      unread += function;
    };
    int code = 0;
    note(meshgems_message_get_code(message, &code), "meshgems_message_get_code");
    // Truncating remainder: keeps the code's sign, so -9001 is not progress.
    const int number = code % 1000000;

    const char* text = nullptr;
    note(meshgems_message_get_description(message, &text), "meshgems_message_get_description");
    std::string description = copy_text(text);

    int count = 0;
    note(meshgems_message_get_real_data_count(message, &count),
         "meshgems_message_get_real_data_count");
    std::vector<double> reals;
    // A negative count is treated as no data rather than sizing a vector by it.
    if (count > 0) {
      reals.assign(static_cast<std::size_t>(count), 0.0);
      note(meshgems_message_get_real_data(message, 1, count, reals.data()),
           "meshgems_message_get_real_data");
    }

    if (unread.empty() && number == progress_message_number) {
      if (reals.size() == 1) Progress(progress_percentage(reals[0]), 100);
      return 0;
    }
    if (unread.empty() && number == 0 && description.find(banner_word) != std::string::npos) {
      return 0;
    }

    // Appended before it is filled: a failure while filling leaves the partly
    // filled record in place rather than losing the message altogether.
    messages.push_back(std::make_unique<OstrelMessage>());
    OstrelMessage& record = *messages.back();
    record.real_data = std::move(reals);
    record.code = code;
    record.description = std::move(description);
    text = nullptr;
    note(meshgems_message_get_sender(message, &text), "meshgems_message_get_sender");
    record.sender = copy_text(text);
    count = 0;
    note(meshgems_message_get_integer_data_count(message, &count),
         "meshgems_message_get_integer_data_count");
    if (count > 0) {
      record.integer_data.assign(static_cast<std::size_t>(count), 0);
      note(meshgems_message_get_integer_data(message, 1, count, record.integer_data.data()),
           "meshgems_message_get_integer_data");
    }
    if (!unread.empty()) record.description += unread + "]";
    return 0;
  } catch (...) {
    interrupted = true;
    return -1;
  }
}

int OstrelMessageData::Interupt() {
  if (interrupted) return 1;
  try {
    if (Ostrel::callbacks::do_interupt() == 0) return 0;
    interrupted = true;
    return 1;
  } catch (...) {
    // A hook that fails stops this run but may be asked again next poll.
    return 1;
  }
}

void OstrelMessageData::Progress(int done, int total) {
  try {
    Ostrel::callbacks::update_progress(done, total);
  } catch (...) {
    // The engine cannot take an exception; stop at its next interrupt poll.
    interrupted = true;
  }
}
