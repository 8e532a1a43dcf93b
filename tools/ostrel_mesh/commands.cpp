/*
 * Runs the info, convert, params and meshing commands and prints each outcome as text or JSON on
 * standard output. A name from the command line is looked up in mesher_names() for the engine's
 * spelling, which new_operator turns into an operator. A meshing run checks paths, formats and
 * parameters first, then gets the surface, repairs it if asked, sets the parameters, computes and
 * writes. The operator's message sink serves both the failure scopes and the final messages, so
 * the operator stays alive until the summary is out. Bad usage and engine failures leave as
 * tool_failure.
 */
#include "commands.h"

#include <ostrel/adapt.h>
#include <ostrel/hexa.h>
#include <ostrel/hybrid.h>
#include <ostrel/message_data.h>
#include <ostrel/operator.h>
#include <ostrel/surfopt.h>
#include <ostrel/tetra.h>
#include <ostrel/tetra_hpc.h>

#include <meshgems/parameters.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "cad_import.h"
#include "cadsurf_command.h"
#include "cleaning.h"
#include "json_summary.h"
#include "mesh_files.h"
#include "mesh_report.h"
#include "output_file.h"
#include "partition_set.h"
#include "recording.h"
#include "run_feedback.h"
#include "tool_failure.h"

namespace ostrel_mesh {

namespace {

using operator_handle = Ostrel::uptr<Ostrel::Operator, Ostrel::default_dtor<Ostrel::Operator>>;

// Every operator is deleted through Operator's virtual destructor, which runs
// the operator's own.
template <class Op>
operator_handle as_operator(Ostrel::uptr<Op, Ostrel::default_dtor<Op>> op) {
  // release() gives up ownership before the new handle takes it, so exactly one handle deletes the
  // operator.
  return operator_handle(op.release());
}

// Takes the engine's spelling ("tetra_hpc"), not the command's ("tetra-hpc"), so callers resolve
// the name through find_mesher first.
operator_handle new_operator(const std::string& engine_name, Ostrel::mesh& input) {
  if (engine_name == "tetra") return as_operator(Ostrel::tetra::New(input));
  if (engine_name == "tetra_hpc") return as_operator(Ostrel::tetra_hpc::New(input));
  if (engine_name == "surfopt") return as_operator(Ostrel::surfopt::New(input));
  if (engine_name == "adapt") return as_operator(Ostrel::adapt::New(input));
  if (engine_name == "hexa") return as_operator(Ostrel::hexa::New(input));
  if (engine_name == "hybrid") return as_operator(Ostrel::hybrid::New(input));
  // cadsurf is in the mesher table but has no branch above: run_mesher hands it to run_cadsurf
  // before it gets here.
  throw tool_failure(exit_usage, fmt::format("unknown mesher '{}'", engine_name));
}

// Either spelling matches, so "tetra-hpc" and "tetra_hpc" find the same entry. The pointer refers
// to the static table and stays valid for the whole run; nullptr means no match.
const mesher_name* find_mesher(const std::string& name) {
  for (const mesher_name& m : mesher_names()) {
    if (name == m.command || name == m.engine) return &m;
  }
  return nullptr;
}

// The separator goes in front of each name except the first, which gives "tetra, tetra-hpc, ..."
// with no comma at either end.
std::string known_meshers() {
  std::string list;
  for (const mesher_name& m : mesher_names())
    list += (list.empty() ? "" : ", ") + std::string(m.command);
  return list;
}

// The engine's ranges ("0..no limit", "1..10", "a|b") in words: "≥ 0",
// "1 to 10", "a or b".
std::string readable_range(const std::string& range) {
  // Without ".." the text is a list of choices or a single value, and only its bars are rewritten.
  // With it, "0..no limit" splits into "0" and "no limit" and becomes "≥ 0".
  const std::size_t dots = range.find("..");
  if (dots == std::string::npos) {
    std::string words = range;
    // The search resumes at the replaced position; " or " holds no bar, so the loop moves on and
    // ends.
    for (std::size_t bar = words.find('|'); bar != std::string::npos; bar = words.find('|', bar)) {
      words.replace(bar, 1, " or ");
    }
    return words;
  }
  const std::string low = range.substr(0, dots), high = range.substr(dots + 2);
  const bool no_low = low == "no limit", no_high = high == "no limit";
  if (no_low && no_high) return "no limit";
  if (no_high) return "\u2265 " + low;
  if (no_low) return "\u2264 " + high;
  return low + " to " + high;
}

// The index into names is the dimension: 1 for edges, 2 for faces, 3 for volumes. Dimension 0 is
// skipped, and its empty label only keeps the indices aligned. The label table has four entries,
// so names may not hold more than four dimensions.
std::vector<std::string> tag_name_lines(const tag_names& names) {
  static const char* const dimensions[] = {"", "edges", "faces", "volumes"};
  std::vector<std::string> lines;
  for (std::size_t d = 1; d < names.size(); ++d) {
    for (const auto& [tag, name] : names[d]) {
      lines.push_back(fmt::format("  {:<12} {:>6}  {}", dimensions[d], tag, name));
    }
  }
  return lines;
}

nlohmann::ordered_json tag_names_json(const tag_names& names) {
  static const char* const dimensions[] = {"", "edges", "faces", "volumes"};
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (std::size_t d = 1; d < names.size(); ++d) {
    // A dimension without names gets no key, so a mesh with no names at all gives an empty object,
    // not three empty ones.
    if (names[d].empty()) continue;
    nlohmann::ordered_json by_tag = nlohmann::ordered_json::object();
    // JSON object keys are strings, hence the conversion of the tag.
    for (const auto& [tag, name] : names[d]) by_tag[std::to_string(tag)] = name;
    json[dimensions[d]] = by_tag;
  }
  return json;
}

// Covers only what the command line options and the tag names decide. The order, the CAD geometry
// and the kept_straight counter keep their defaults here; run_mesher fills them in afterwards.
write_options output_options(const run_options& options, const tag_names& names) {
  write_options w;
  w.msh2 = options.msh2;
  w.binary = options.binary;
  w.ascii = options.ascii;
  w.names = names;
  return w;
}

// The steady clock does not follow changes of the system time, so a duration cannot come out
// negative. Start points must come from the same clock.
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The worst and mean of the measures that say most about the result: the
// tetrahedra's aspect ratio for a volume, the triangles' for a surface, and
// the scaled Jacobian of the hexahedra, prisms and pyramids.
std::string quality_line(const mesh_report& report) {
  std::string line;
  // The order of the kinds is the priority: the first one with an aspect ratio is printed and the
  // rest are skipped, so a tetrahedral mesh with boundary triangles reports its tetrahedra. A
  // large ratio is bad, so the worst value is the maximum.
  for (const char* kind : {"tetrahedron", "hexahedron", "triangle", "quadrangle"}) {
    if (const histogram* h = report.find(kind, "aspect ratio")) {
      line = fmt::format("{} aspect ratio: worst {:.4g}, mean {:.4g}", kind, h->max, h->mean);
      break;
    }
  }
  // Unlike the loop above, this one adds every kind it finds, joined by "; ". A low scaled
  // Jacobian is bad, so the worst value is the minimum here.
  for (const char* kind : {"hexahedron", "prism", "pyramid"}) {
    if (const histogram* h = report.find(kind, "scaled Jacobian")) {
      line += fmt::format("{}{} scaled Jacobian: worst {:.4g}, mean {:.4g}",
                          line.empty() ? "" : "; ", kind, h->min, h->mean);
    }
  }
  return line.empty() ? "no elements with a quality measure" : line;
}

// The report of a mesh, with a failing query explained by the engine.
mesh_report report_on(Ostrel::mesh& mesh, const std::string& name) {
  // Held in a local declared before the scope, so it outlives the scope that uses its
  // message_data. A mesh without engine data gives the scope a null sink.
  const auto data = mesh.get_engine_data();
  const engine_failure_scope scope(fmt::format("cannot read the elements of '{}'", name),
                                   exit_engine_failed, data ? data->message_data : nullptr);
  return make_report(mesh);
}

}  // namespace

// Splits at the first '=', so the value may contain more of them: "a=b=c" gives "a" and "b=c".
// "a=" is accepted with an empty value, while "=5" is refused because the name is empty.
std::pair<std::string, std::string> split_parameter(const std::string& text) {
  const std::size_t equal = text.find('=');
  if (equal == std::string::npos || equal == 0) {
    throw tool_failure(exit_usage, fmt::format("bad parameter '{}': expected NAME=VALUE", text));
  }
  return {text.substr(0, equal), text.substr(equal + 1)};
}

// Built once on the first call and never changed, which is why find_mesher can return pointers
// into it. The last field marks the meshers that return a surface; run_mesher uses it to choose
// its checks on the output format, the order parameter and the input's volume elements.
const std::vector<mesher_name>& mesher_names() {
  static const std::vector<mesher_name> names = {
      {"tetra", "tetra", "Fill a closed surface with tetrahedra", false},
      {"tetra-hpc", "tetra_hpc", "Fill a closed surface with tetrahedra, region by region", false},
      {"surfopt", "surfopt", "Optimise a surface mesh", true},
      {"adapt", "adapt", "Adapt a surface mesh to a size", true},
      // What these two produce is the engine's to say: the result's counts
      // are printed after the run.
      {"hexa", "hexa", "Run the engine's hexahedral mesher on a closed surface", false},
      {"hybrid", "hybrid", "Run the engine's hybrid mesher on a closed surface", false},
      {"cadsurf", "cadsurf", "Mesh the surfaces of a CAD file (STEP, IGES, BREP)", true},
  };
  return names;
}

// Loads the mesh, measures it and prints one of two forms. Interruption is tested after each of
// the two long steps, before anything is printed, so an interrupted run leaves no partial report.
int run_info(const std::string& input, const run_options& options) {
  const recording record(options.record);
  tag_names names;
  mesh_handle mesh = load_mesh(input, &names);
  throw_if_interrupted();
  const mesh_report report = report_on(*mesh, input);
  throw_if_interrupted();
  if (options.json) {
    nlohmann::ordered_json json = report_json(report, input);
    json["tag_names"] = tag_names_json(names);
    json["command"] = "info";
    json["exit_status"] = exit_done;
    print_json(json);
    return exit_done;
  }
  std::string text = report_text(report, input);
  const std::vector<std::string> lines = tag_name_lines(names);
  // The heading appears only when there are names to list under it.
  if (!lines.empty()) text += "tag names\n";
  for (const std::string& line : lines) text += line + "\n";
  std::fputs(text.c_str(), stdout);
  return exit_done;
}

int run_convert(const std::string& input, const std::string& output, const run_options& options) {
  const auto start = std::chrono::steady_clock::now();
  // Both path checks come before the load, so a bad or protected output is refused before time is
  // spent reading the input.
  check_output_path(output);
  check_output_target(input, output, options.force);
  const recording record(options.record);
  tag_names names;
  mesh_handle mesh = load_mesh(input, &names);
  throw_if_interrupted();
  const int volume_elements = volume_element_count(*mesh);
  // This check has to wait for the load, because only the mesh tells whether there are volume
  // elements that a surface-only format could not hold.
  check_surface_output(output, volume_elements > 0,
                       fmt::format("'{}' holds {}", input, volume_elements));
  write_output(*mesh, output, output_options(options, names));
  // A quiet run without JSON prints nothing, so it skips the measuring and leaves the report
  // empty. With both options set, JSON wins and the report is made.
  const mesh_report report =
      options.json || !options.quiet ? report_on(*mesh, output) : mesh_report{};
  if (options.json) {
    nlohmann::ordered_json json = summary_skeleton("convert");
    json["input"] = input;
    json["output"] = output;
    json["input_counts"] = counts_json(report);
    json["counts"] = counts_json(report);
    json["quality"] = quality_json(report);
    json["timings"] = {{"total", seconds_since(start)}};
    print_json(json);
  } else if (!options.quiet) {
    std::printf("%s -> %s: %s\n", input.c_str(), output.c_str(), count_line(report).c_str());
  }
  return exit_done;
}

std::string parameter_table_names() { return known_meshers() + ", cleaner"; }

// Keeps the command with the smallest distance, the earlier one on a tie. "tetra-hcp" has nine
// letters, so three edits are allowed, and it finds "tetra-hpc" at distance two. An empty command
// list gives "".
std::string nearest_command(const std::string& word, const std::vector<std::string>& commands) {
  // Levenshtein distance, one row at a time.
  const auto distance = [](const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    // Turning an empty prefix of a into the first j letters of b takes j insertions.
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
      std::size_t diagonal = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= b.size(); ++j) {
        const std::size_t above = row[j];
        // Before this line row[j] still holds the previous row's value (a deletion), row[j - 1]
        // already holds this row's (an insertion), and diagonal is the previous row's value one
        // column back (a match or a substitution). above saves the old row[j], which is the next
        // column's diagonal.
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
        diagonal = above;
      }
    }
    return row[b.size()];
  };
  std::string best;
  std::size_t best_distance = 0;
  for (const std::string& command : commands) {
    const std::size_t d = distance(word, command);
    // best.empty() lets the first command in whatever its distance, since best_distance starts at
    // 0 and nothing could be below it.
    if (best.empty() || d < best_distance) {
      best = command;
      best_distance = d;
    }
  }
  // A third of the word's letters wrong, at least one, is still a typo.
  const std::size_t allowed = std::max<std::size_t>(1, word.size() / 3);
  return best_distance <= allowed ? best : "";
}

int run_params(const std::string& mesher, const run_options& options) {
  // The tables are read from the engine directly: a recording holds no call.
  const recording record(options.record);
  const mesher_name* name = find_mesher(mesher);
  // The cleaner (check, clean) and the CAD surface mesher are not meshers of
  // the list, but their tables are reached by their engine names.
  const std::string engine = name ? name->engine : mesher;
  // The engine's own answer decides whether the name is known: a negative count means it has no
  // such table. Zero is valid and prints a heading, or an empty list in JSON.
  const int count = meshgems_parameters_count(engine.c_str());
  if (count < 0) {
    throw tool_failure(exit_usage, fmt::format("unknown mesher '{}' (known: {})", mesher,
                                               parameter_table_names()));
  }
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  std::string text = fmt::format("parameters of {} (set with -p NAME=VALUE)\n", mesher);
  // The engine numbers its parameters from 1, so the loop includes count.
  for (int i = 1; i <= count; ++i) {
    const char* parameter = nullptr;
    const char* type = nullptr;
    const char* default_value = nullptr;
    const char* range = nullptr;
    const char* help = nullptr;
    if (meshgems_parameters_describe(engine.c_str(), i, &parameter, &type, &default_value, &range,
                                     &help) < 0) {
      throw tool_failure(exit_engine_failed,
                         fmt::format("the engine cannot describe parameter {} of {}", i, mesher));
    }
    // Turns a null pointer into an empty string, since building a std::string from null is
    // undefined. The empty string then selects "(none)" for a default and drops the range from the
    // text.
    const auto text_of = [](const char* s) { return std::string(s ? s : ""); };
    list.push_back({{"name", text_of(parameter)},
                    {"type", text_of(type)},
                    {"default", text_of(default_value)},
                    {"range", text_of(range)},
                    {"range_text", text_of(range).empty() ? "" : readable_range(text_of(range))},
                    {"help", text_of(help)}});
    text += fmt::format(
        "  {:<32} {:<7} default {}{}\n      {}\n", text_of(parameter), text_of(type),
        text_of(default_value).empty() ? "(none)" : text_of(default_value),
        text_of(range).empty() ? "" : "  range " + readable_range(text_of(range)), text_of(help));
  }
  if (options.json) {
    print_json({{"command", "params"},
                {"exit_status", exit_done},
                {"mesher", mesher},
                {"parameters", list}});
  } else {
    std::fputs(text.c_str(), stdout);
  }
  return exit_done;
}

// After a run written per rank: the engine's messages and where the set is.
static int report_per_rank(const std::string& output, const OstrelMessageData* sink,
                           const run_options& options, const std::string& mesher,
                           const std::string& input, double seconds) {
  // Messages are held back for JSON as well as for quiet; the JSON summary carries them in its own
  // "messages" field.
  print_engine_messages(sink, options.quiet || options.json);
  const std::string list = partition_file_of(output);
  if (options.json) {
    nlohmann::ordered_json json = summary_skeleton(mesher);
    json["input"] = input;
    json["output"] = list;
    json["timings"] = {{"run", seconds}};
    json["messages"] = messages_json(sink);
    print_json(json);
  } else if (!options.quiet) {
    std::printf(
        "  output   %s lists the files, one per rank (read the set with ostrel-mesh info "
        "or convert)\n  time     %.2f s\n",
        list.c_str(), seconds);
  }
  return exit_done;
}

// Everything that can be refused from the command line alone is checked before the input is
// loaded. After that the steps depend on each other: surface, repair, operator, parameters,
// compute, write, summary.
int run_mesher(const std::string& mesher, const std::string& input, const std::string& output,
               const std::vector<std::string>& params, const run_options& options) {
  const auto start = std::chrono::steady_clock::now();
  const mesher_name* name = find_mesher(mesher);
  if (name == nullptr) {
    throw tool_failure(exit_usage,
                       fmt::format("unknown mesher '{}' (known: {})", mesher, known_meshers()));
  }
  check_output_path(output);
  check_output_target(input, output, options.force);
  // A volume mesher's result has volume elements: a surface-only format is
  // refused now, not after the run.
  if (!name->surface) check_surface_output(output, true, fmt::format("{} makes", mesher));
  // order=N is the tool's own parameter: the engine meshes in first order,
  // and the writer raises the result's order.
  std::vector<std::pair<std::string, std::string>> pairs;
  int order = 1;
  for (const std::string& p : params) {
    auto pair = split_parameter(p);
    // Pairs other than order keep their sequence, because the engine is given them in the order
    // they were typed.
    if (pair.first != "order") {
      pairs.push_back(std::move(pair));
      continue;
    }
    // A surface mesher refuses order altogether, even order=1. For a volume mesher a repeated
    // order is accepted, and the last one counts.
    if (name->surface || (pair.second != "1" && pair.second != "2")) {
      throw tool_failure(exit_usage,
                         fmt::format("bad parameter order={}: {}", pair.second,
                                     name->surface ? "the volume meshers take it, not " + mesher
                                                   : std::string("expected 1 or 2")));
    }
    order = pair.second == "2" ? 2 : 1;
  }
  check_output_order(output, order);
  // A %r in the output's name: the distributed run writes one file per
  // rank and a partition file listing them, and nothing is gathered here.
  const bool per_rank = output.find("%r") != std::string::npos;
  if (per_rank) {
    const std::string extension = extension_of(output);
    if (mesher != "tetra-hpc" || (extension != ".mesh" && extension != ".meshb") || order != 1)
      throw tool_failure(exit_usage,
                         fmt::format("cannot write '{}': one file per rank (%r) is written by "
                                     "tetra-hpc with -p ranks=N, to .mesh or .meshb, first order",
                                     output));
    // The partition file is written besides the rank files, so it gets the same overwrite check as
    // an ordinary output.
    check_output_target(input, partition_file_of(output), options.force);
    // Passes the name pattern to the engine as one more parameter, set after the user's own.
    pairs.emplace_back("ranks_output", output);
  }

  // cadsurf reads the CAD file itself and has no operator here, so it leaves before a mesh is
  // loaded. The path and parameter checks above still apply to it.
  if (std::string(name->engine) == "cadsurf") return run_cadsurf(input, output, pairs, options);

  // Refuses CAD-only options on a mesh input instead of dropping them silently. When both kinds
  // are given, the message names size-at.
  if (!is_cad_file(input) && (!options.surface_params.empty() || !options.size_at.empty()))
    throw tool_failure(exit_usage,
                       fmt::format("--{} sets the meshing of a CAD file's surface, and '{}' is a "
                                   "mesh (a CAD file is .step, .stp, .iges, .igs or .brep)",
                                   options.size_at.empty() ? "surface-param" : "size-at", input));
  // Declared first: the recording ends after every mesh and operator is gone.
  const recording record(options.record);
  tag_names names;
  // Kept for second order: boundary mid-edge nodes go onto the CAD.
  cad_geometry_handle cad;
  // Both branches may fill names, but only the CAD branch receives cad, which stays empty for a
  // mesh input.
  mesh_handle surface =
      is_cad_file(input) ? cad_surface(input, options, &names, &cad) : load_mesh(input, &names);
  throw_if_interrupted();
  // The reports are printed only: a quiet run computes none.
  const bool reporting = options.json || !options.quiet;
  // Measured before any repair, so the input counts describe the surface as it was loaded.
  const mesh_report input_report = reporting ? report_on(*surface, input) : mesh_report{};
  // The surface meshers return a surface: the input's volume elements
  // would be lost without a word.
  if (name->surface && volume_element_count(*surface) > 0) {
    throw tool_failure(exit_usage,
                       fmt::format("{} improves surfaces: '{}' holds {} volume elements, which its "
                                   "result would not keep (extract the surface first)",
                                   mesher, input, volume_element_count(*surface)));
  }
  // Declared before the operator so that it is destroyed after it: the operator is built on the
  // repaired mesh, which the cleaner inside this object lends. Without repair it stays empty and
  // the operator works on the loaded surface.
  repaired_surface repaired;
  if (options.repair) repaired = repair_before_meshing(*surface, input, options);

  operator_handle op = new_operator(name->engine, options.repair ? *repaired.mesh : *surface);
  const OstrelMessageData* sink = op->get_message_data();
  for (const auto& [parameter, value] : pairs) {
    // One scope per parameter, so a rejection names the exact pair. It ends with the usage status,
    // as the value came from the command line, while a failure in compute_mesh ends with the
    // engine's.
    const engine_failure_scope scope(
        fmt::format("{}: parameter {}={} rejected", mesher, parameter, value), exit_usage, sink);
    op->set_param(parameter.c_str(), value.c_str());
  }

  const auto run_start = std::chrono::steady_clock::now();
  begin_progress(mesher);
  {
    const engine_failure_scope scope(fmt::format("{} failed on '{}'", mesher, input),
                                     exit_engine_failed, sink);
    op->compute_mesh();
  }
  end_progress();
  const double seconds = seconds_since(run_start);
  // Tested before the result is fetched, so an interrupted run writes no output through
  // write_output.
  throw_if_interrupted();

  mesh_handle result = op->get_mesh();
  // The engine has been given the file pattern itself, so this path skips the measuring and
  // write_output, and its summary has no counts or quality.
  if (per_rank) return report_per_rank(output, sink, options, mesher, input, seconds);
  // Measured before write_output raises the order, so counts and quality describe the engine's
  // first-order mesh.
  const mesh_report report = reporting ? report_on(*result, mesher + " result") : mesh_report{};
  write_options write = output_options(options, names);
  write.order = order;
  int kept_straight = 0;
  write.cad = cad.get();
  // write_output reports back through this pointer, so the counter must outlive the call. It
  // starts at zero and stays there when nothing is counted, which keeps the warning below silent.
  write.kept_straight = &kept_straight;
  write_output(*result, output, write);
  // Goes to standard error even in a quiet run, which leaves JSON on standard output intact.
  if (kept_straight > 0)
    std::fprintf(stderr,
                 "ostrel-mesh: warning: %d boundary mid-edge node(s) left on the straight edge: "
                 "on the CAD they would invert a tetrahedron, no CAD point was found, or they "
                 "are on elements other than tetrahedra\n",
                 kept_straight);

  print_engine_messages(sink, options.quiet || options.json);
  if (options.json) {
    nlohmann::ordered_json json = summary_skeleton(mesher);
    json["input"] = input;
    json["output"] = output;
    json["input_counts"] = counts_json(input_report);
    json["counts"] = counts_json(report);
    json["quality"] = quality_json(report);
    // "run" covers compute_mesh alone; "total" counts from the start of the command and so
    // includes loading, repair, measuring and writing.
    json["timings"] = {{"run", seconds}, {"total", seconds_since(start)}};
    json["messages"] = messages_json(sink);
    print_json(json);
  } else if (!options.quiet) {
    std::printf("%s: %s -> %s\n", mesher.c_str(), input.c_str(), output.c_str());
    std::printf("  input    %s\n", count_line(input_report).c_str());
    std::printf("  result   %s\n", count_line(report).c_str());
    std::printf("  quality  %s\n", quality_line(report).c_str());
    std::printf("  time     %.2f s\n", seconds);
  }
  return exit_done;
}

}  // namespace ostrel_mesh
