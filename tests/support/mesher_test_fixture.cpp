/*
 * Collects message texts by code and compares the engine's live object counts with an earlier
 * snapshot.
 */
#include "support/mesher_test_fixture.h"

#include <meshgems/engine_control.h>

namespace ostrel_test {

namespace {

template <class Keep>
std::string descriptions(const capturing_context& context, Keep keep) {
  std::string text;
  // Each kept description ends in a newline, so an empty result means nothing matched.
  for (const auto& m : context.messages())
    if (keep(m.code)) text += m.description + "\n";
  return text;
}

}  // namespace

std::string error_text(const capturing_context& context) {
  return descriptions(context, [](int code) { return code < 0; });
}

std::string text_with_code(const capturing_context& context, int code) {
  return descriptions(context, [code](int c) { return c == code; });
}

live_counts::live_counts(const std::vector<std::string>& kinds) {
  // Objects alive beforehand are part of the baseline; an empty list of kinds checks nothing.
  for (const auto& kind : kinds) counts_.emplace_back(kind, ostrel_engine_live_count(kind.c_str()));
}

void live_counts::expect_unchanged() const {
  for (const auto& [kind, count] : counts_)
    EXPECT_EQ(ostrel_engine_live_count(kind.c_str()), count) << "live " << kind << " objects";
}

}  // namespace ostrel_test
