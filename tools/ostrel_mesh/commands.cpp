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

#include <chrono>
#include <cstdio>
#include <utility>

#include "cad_import.h"
#include "cadsurf_command.h"
#include "mesh_files.h"
#include "mesh_report.h"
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
  return operator_handle(op.release());
}

operator_handle new_operator(const std::string& engine_name, Ostrel::mesh& input) {
  if (engine_name == "tetra") return as_operator(Ostrel::tetra::New(input));
  if (engine_name == "tetra_hpc") return as_operator(Ostrel::tetra_hpc::New(input));
  if (engine_name == "surfopt") return as_operator(Ostrel::surfopt::New(input));
  if (engine_name == "adapt") return as_operator(Ostrel::adapt::New(input));
  if (engine_name == "hexa") return as_operator(Ostrel::hexa::New(input));
  if (engine_name == "hybrid") return as_operator(Ostrel::hybrid::New(input));
  throw tool_failure(exit_usage, fmt::format("unknown mesher '{}'", engine_name));
}

const mesher_name* find_mesher(const std::string& name) {
  for (const mesher_name& m : mesher_names()) {
    if (name == m.command || name == m.engine) return &m;
  }
  return nullptr;
}

std::string known_meshers() {
  std::string list;
  for (const mesher_name& m : mesher_names())
    list += (list.empty() ? "" : ", ") + std::string(m.command);
  return list;
}

std::pair<std::string, std::string> split_parameter(const std::string& text) {
  const std::size_t equal = text.find('=');
  if (equal == std::string::npos || equal == 0) {
    throw tool_failure(exit_usage, fmt::format("bad parameter '{}': expected NAME=VALUE", text));
  }
  return {text.substr(0, equal), text.substr(equal + 1)};
}

// The worst and mean of the measure that says most about the result: the
// tetrahedra's aspect ratio for a volume, the triangles' for a surface.
std::string quality_line(const mesh_report& report) {
  for (const char* kind : {"tetrahedron", "hexahedron", "triangle", "quadrangle"}) {
    if (const histogram* h = report.find(kind, "aspect ratio")) {
      return fmt::format("{} aspect ratio: worst {:.4g}, mean {:.4g}", kind, h->max, h->mean);
    }
  }
  return "no elements with a quality measure";
}

// The report of a mesh, with a failing query explained by the engine.
mesh_report report_on(Ostrel::mesh& mesh, const std::string& name) {
  const auto data = mesh.get_engine_data();
  const engine_failure_scope scope(fmt::format("cannot read the elements of '{}'", name),
                                   exit_engine_failed, data ? data->message_data : nullptr);
  return make_report(mesh);
}

}  // namespace

const std::vector<mesher_name>& mesher_names() {
  static const std::vector<mesher_name> names = {
      {"tetra", "tetra", "Fill a closed surface with tetrahedra"},
      {"tetra-hpc", "tetra_hpc", "Fill a closed surface with tetrahedra, in parallel"},
      {"surfopt", "surfopt", "Optimise a surface mesh"},
      {"adapt", "adapt", "Adapt a surface mesh to a size"},
      {"hexa", "hexa", "Fill a closed surface with hexahedra"},
      {"hybrid", "hybrid", "Fill a closed surface with mixed elements"},
      {"cadsurf", "cadsurf", "Mesh the surfaces of a CAD file (STEP, IGES, BREP)"},
  };
  return names;
}

int run_info(const std::string& input, bool json, const run_options& options) {
  const recording record(options.record);
  mesh_handle mesh = load_mesh(input);
  throw_if_interrupted();
  const mesh_report report = report_on(*mesh, input);
  throw_if_interrupted();
  if (json) {
    std::printf("%s\n", report_json(report, input).dump(2).c_str());
  } else {
    std::fputs(report_text(report, input).c_str(), stdout);
  }
  return exit_done;
}

int run_convert(const std::string& input, const std::string& output, const run_options& options) {
  check_output_path(output);
  const recording record(options.record);
  mesh_handle mesh = load_mesh(input);
  throw_if_interrupted();
  output_file_guard guard(output);
  save_mesh(*mesh, output);
  throw_if_interrupted();
  guard.keep();
  if (!options.quiet) {
    std::printf("%s -> %s: %s\n", input.c_str(), output.c_str(),
                count_line(report_on(*mesh, output)).c_str());
  }
  return exit_done;
}

int run_params(const std::string& mesher, bool json, const run_options& options) {
  // The tables are read from the engine directly: a recording holds no call.
  const recording record(options.record);
  const mesher_name* name = find_mesher(mesher);
  // The cleaner (check, clean) and the CAD surface mesher are not meshers of
  // the list, but their tables are reached by their engine names.
  const std::string engine = name ? name->engine : mesher;
  const int count = meshgems_parameters_count(engine.c_str());
  if (count < 0) {
    throw tool_failure(exit_usage,
                       fmt::format("unknown mesher '{}' (known: {})", mesher, known_meshers()));
  }
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  std::string text = fmt::format("parameters of {} (set with -p NAME=VALUE)\n", mesher);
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
    const auto text_of = [](const char* s) { return std::string(s ? s : ""); };
    list.push_back({{"name", text_of(parameter)},
                    {"type", text_of(type)},
                    {"default", text_of(default_value)},
                    {"range", text_of(range)},
                    {"help", text_of(help)}});
    text +=
        fmt::format("  {:<32} {:<7} default {}{}\n      {}\n", text_of(parameter), text_of(type),
                    text_of(default_value).empty() ? "(none)" : text_of(default_value),
                    text_of(range).empty() ? "" : "  range " + text_of(range), text_of(help));
  }
  if (json) {
    std::printf("%s\n",
                nlohmann::ordered_json{{"mesher", mesher}, {"parameters", list}}.dump(2).c_str());
  } else {
    std::fputs(text.c_str(), stdout);
  }
  return exit_done;
}

int run_mesher(const std::string& mesher, const std::string& input, const std::string& output,
               const std::vector<std::string>& params, const run_options& options) {
  const mesher_name* name = find_mesher(mesher);
  if (name == nullptr) {
    throw tool_failure(exit_usage,
                       fmt::format("unknown mesher '{}' (known: {})", mesher, known_meshers()));
  }
  check_output_path(output);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const std::string& p : params) pairs.push_back(split_parameter(p));
  if (std::string(name->engine) == "cadsurf") return run_cadsurf(input, output, pairs, options);

  // Declared first: the recording ends after every mesh and operator is gone.
  const recording record(options.record);
  mesh_handle surface = is_cad_file(input) ? cad_surface(input, options.quiet) : load_mesh(input);
  throw_if_interrupted();
  const int input_vertices = surface->get_vertex_count();
  const int input_triangles = surface->get_triangle_count();

  operator_handle op = new_operator(name->engine, *surface);
  const OstrelMessageData* sink = op->get_message_data();
  for (const auto& [parameter, value] : pairs) {
    const engine_failure_scope scope(
        fmt::format("{}: parameter {}={} rejected", mesher, parameter, value), exit_usage, sink);
    op->set_param(parameter.c_str(), value.c_str());
  }

  const auto start = std::chrono::steady_clock::now();
  begin_progress(mesher);
  {
    const engine_failure_scope scope(fmt::format("{} failed on '{}'", mesher, input),
                                     exit_engine_failed, sink);
    op->compute_mesh();
  }
  end_progress();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  throw_if_interrupted();

  mesh_handle result = op->get_mesh();
  const mesh_report report = report_on(*result, mesher + " result");
  output_file_guard guard(output);
  save_mesh(*result, output);
  throw_if_interrupted();
  guard.keep();

  print_engine_messages(sink, options.quiet);
  if (!options.quiet) {
    std::printf("%s: %s -> %s\n", mesher.c_str(), input.c_str(), output.c_str());
    std::printf("  input    %d vertices, %d triangles\n", input_vertices, input_triangles);
    std::printf("  result   %s\n", count_line(report).c_str());
    std::printf("  quality  %s\n", quality_line(report).c_str());
    std::printf("  time     %.2f s\n", seconds);
  }
  return exit_done;
}

}  // namespace ostrel_mesh
