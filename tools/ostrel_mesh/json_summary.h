// What --json prints on standard output at the end of every command, so
// that scripts read one object with the same keys whatever the command and
// whether it succeeded. The keys are documented in ostrel-mesh(1); new keys
// may be added, none is renamed or removed.
#ifndef OSTREL_MESH_JSON_SUMMARY_H
#define OSTREL_MESH_JSON_SUMMARY_H

#include <nlohmann/json.hpp>

#include <string>

#include "mesh_report.h"

struct OstrelMessageData;

namespace ostrel_mesh {

// The keys every summary has: "command", "exit_status" (the program's),
// "input", "output", "input_counts", "counts", "quality", "timings",
// "messages" and "error"; null where a command has no value.
nlohmann::ordered_json summary_skeleton(const std::string& command);

// The counts of the report, by plural kind ("vertices", "triangles", ...,
// "subdomains").
nlohmann::ordered_json counts_json(const mesh_report& report);

// The quality summary of the report: one entry per kind and measure with
// "kind", "measure", "unit", "count", "min", "mean" and "max".
nlohmann::ordered_json quality_json(const mesh_report& report);

// The sink's messages from `first` on, each with "kind", "code", "sender"
// and "text"; an empty array for a null sink.
nlohmann::ordered_json messages_json(const OstrelMessageData* sink, std::size_t first = 0);

// Prints the object on standard output, indented, with a final newline.
void print_json(const nlohmann::ordered_json& json);

}  // namespace ostrel_mesh

#endif
