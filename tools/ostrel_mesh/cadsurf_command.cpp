// ostrel-mesh cadsurf: a CAD file in, its surface mesh out. The file is read
// with OpenCASCADE into the engine's CAD description (cad_import.h), then
// meshed by the library's cadsurf like any operator.
#include "cadsurf_command.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>

#include "cad_import.h"
#include "mesh_files.h"
#include "mesh_report.h"
#include "output_file.h"
#include "ostrel/cadsurf.h"
#include "recording.h"
#include "run_feedback.h"
#include "tool_failure.h"

namespace ostrel_mesh {

int run_cadsurf(const std::string& input, const std::string& output,
                const std::vector<std::pair<std::string, std::string>>& params,
                const run_options& options) {
  check_output_path(output);
  check_output_target(input, output, options.force);
  // Declared first: the recording ends after every mesh and operator is gone.
  const recording record(options.record);
  Ostrel::cad shape;
  // The geometry outlives the operator, whose runs evaluate it.
  const cad_geometry_handle geometry = import_cad(input, shape.get_impl());
  throw_if_interrupted();
  auto op = Ostrel::cadsurf::New(shape, nullptr);
  const OstrelMessageData* sink = op->get_message_data();
  for (const auto& [parameter, value] : params) {
    const engine_failure_scope scope(
        fmt::format("cadsurf: parameter {}={} rejected", parameter, value), exit_usage, sink);
    op->set_param(parameter.c_str(), value.c_str());
  }
  const auto start = std::chrono::steady_clock::now();
  begin_progress("cadsurf");
  {
    const engine_failure_scope scope(fmt::format("cadsurf failed on '{}'", input),
                                     exit_engine_failed, sink);
    op->compute_mesh();
  }
  end_progress();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  throw_if_interrupted();
  mesh_handle result = op->get_mesh();
  const mesh_report report = make_report(*result);
  write_options write;
  write.msh2 = options.msh2;
  write.binary = options.binary;
  write.ascii = options.ascii;
  write_output(*result, output, write);
  print_engine_messages(sink, options.quiet);
  if (!options.quiet) {
    std::printf("cadsurf: %s -> %s\n", input.c_str(), output.c_str());
    std::printf("  result   %s\n", count_line(report).c_str());
    std::printf("  time     %.2f s\n", seconds);
  }
  return exit_done;
}

mesh_handle cad_surface(const std::string& input, bool quiet) {
  Ostrel::cad shape;
  const cad_geometry_handle geometry = import_cad(input, shape.get_impl());
  throw_if_interrupted();
  auto op = Ostrel::cadsurf::New(shape, nullptr);
  const OstrelMessageData* sink = op->get_message_data();
  begin_progress("cadsurf");
  {
    const engine_failure_scope scope(fmt::format("cadsurf failed on '{}'", input),
                                     exit_engine_failed, sink);
    op->compute_mesh();
  }
  end_progress();
  throw_if_interrupted();
  print_engine_messages(sink, quiet);
  // The mesh keeps the operator's engine data alive once the operator goes.
  return op->get_mesh();
}

}  // namespace ostrel_mesh
