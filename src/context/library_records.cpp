/*
 * Completes a message record before appending it to the sink, so a failed allocation leaves the
 * sink's list as it was.
 */
#include "context/library_records.h"

#include "ostrel/message_data.h"

#include <memory>
#include <utility>

namespace Ostrel {

void add_library_record(OstrelMessageData& sink, int code, std::string description) {
  auto record = std::make_unique<OstrelMessage>();
  record->code = code;
  record->description = std::move(description);
  record->sender = "Ostrel";
  sink.messages.push_back(std::move(record));
}

}  // namespace Ostrel
