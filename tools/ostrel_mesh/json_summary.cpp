/*
 * Builds the pieces of the JSON summary and prints it. The skeleton supplies every top-level key
 * with a neutral value, and the other functions return values that fit its counts, quality and
 * messages entries. They only read the report and the message sink, and keep no state between
 * calls.
 */
#include "json_summary.h"

#include <ostrel/message_data.h>

#include <cstdio>

#include "mesh_walk.h"
#include "run_feedback.h"

namespace ostrel_mesh {

nlohmann::ordered_json summary_skeleton(const std::string& command) {
  nlohmann::ordered_json json;
  // An ordered_json prints keys in the order they were first assigned, so these lines fix the
  // layout; a later assignment replaces the value and keeps the place.
  json["command"] = command;
  json["exit_status"] = 0;
  json["input"] = nullptr;
  json["output"] = nullptr;
  json["input_counts"] = nullptr;
  json["counts"] = nullptr;
  json["quality"] = nlohmann::ordered_json::array();
  json["timings"] = nlohmann::ordered_json::object();
  json["messages"] = nlohmann::ordered_json::array();
  json["error"] = nullptr;
  return json;
}

nlohmann::ordered_json counts_json(const mesh_report& report) {
  nlohmann::ordered_json counts;
  counts["vertices"] = report.vertex_count;
  for (std::size_t k = 0; k < element_kind_count; ++k) {
    // The kinds' enum values double as indices into report.counts, so both must keep the same
    // order.
    counts[kind_plural(static_cast<element_kind>(k))] = report.counts[k];
  }
  counts["subdomains"] = report.subdomain_count;
  return counts;
}

nlohmann::ordered_json quality_json(const mesh_report& report) {
  // Made an array at once, so a report without histograms prints [] and not null.
  nlohmann::ordered_json quality = nlohmann::ordered_json::array();
  for (const histogram& h : report.quality) {
    quality.push_back({{"kind", h.kind},
                       {"measure", h.measure},
                       {"unit", h.unit},
                       {"count", h.samples},
                       {"min", h.min},
                       {"mean", h.mean},
                       {"max", h.max}});
  }
  return quality;
}

nlohmann::ordered_json messages_json(const OstrelMessageData* sink, std::size_t first) {
  nlohmann::ordered_json messages = nlohmann::ordered_json::array();
  if (sink == nullptr) return messages;
  // With 5 messages and `first` at 3, entries 3 and 4 are taken; a `first` at or past the end
  // gives an empty array.
  for (std::size_t i = first; i < sink->messages.size(); ++i) {
    const OstrelMessage& m = *sink->messages[i];
    messages.push_back({{"kind", kind_of_message(m.code)},
                        {"code", m.code},
                        {"sender", m.sender},
                        {"text", m.description}});
  }
  return messages;
}

void print_json(const nlohmann::ordered_json& json) {
  // Names come from input files: replace bytes that are not UTF-8 instead of
  // failing on them.
  const std::string text = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  std::printf("%s\n", text.c_str());
}

}  // namespace ostrel_mesh
