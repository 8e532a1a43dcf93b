// ostrel-mesh cadsurf: a CAD file in, its surface mesh out. The file is read
// with OpenCASCADE into the engine's CAD description (cad_import.h), then
// meshed by the library's cadsurf like any operator.
#include "cadsurf_command.h"

#include <fmt/format.h>

#include <meshgems/sizemap.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

#include "cad_import.h"
#include "gmsh_runtime.h"
#include "mesh_files.h"
#include "mesh_report.h"
#include "ostrel/cadsurf.h"
#include "output_file.h"
#include "recording.h"
#include "run_feedback.h"
#include "tool_failure.h"

namespace ostrel_mesh {
namespace {

// The sizes of --size-at FACE=SIZE by face id.
std::map<int, double> face_sizes(const std::vector<std::string>& given) {
  std::map<int, double> sizes;
  for (const std::string& item : given) {
    const auto bad = [&](const char* why) {
      return tool_failure(exit_usage, fmt::format("bad --size-at {}: {}", item, why));
    };
    const std::size_t equal = item.find('=');
    if (equal == std::string::npos) throw bad("expected FACE=SIZE");
    const std::string face = item.substr(0, equal), size = item.substr(equal + 1);
    char* end = nullptr;
    const long id = std::strtol(face.c_str(), &end, 10);
    if (face.empty() || *end != '\0' || id < 1 || id > 1000000000)
      throw bad("the face is a CAD face id, a whole number from 1");
    const double h = std::strtod(size.c_str(), &end);
    if (size.empty() || *end != '\0' || !std::isfinite(h) || h <= 0)
      throw bad("the size is a positive number");
    sizes[static_cast<int>(id)] = h;
  }
  return sizes;
}

// "the surface of 'in.step' is open: free CAD edges 3, 7, 9" (the first 20).
std::string open_shell_text(const std::string& input, const std::vector<int>& edges) {
  std::string list;
  for (std::size_t k = 0; k < edges.size() && k < 20; ++k)
    list += (k > 0 ? ", " : "") + std::to_string(edges[k]);
  if (edges.size() > 20) list += fmt::format(" and {} more", edges.size() - 20);
  return fmt::format("the surface of '{}' is open: free CAD edge{} {}", input,
                     edges.size() == 1 ? "" : "s", list);
}

// The size-map callback over those sizes: 0 (nothing asked) elsewhere.
int size_on_face(int face, const double*, double* size, void* user) {
  const auto& sizes = *static_cast<const std::map<int, double>*>(user);
  const auto found = sizes.find(face);
  *size = found == sizes.end() ? 0 : found->second;
  return 0;
}

// Gives the run the face sizes (checked against the file's faces) and the
// parameters in order.
void set_up(Ostrel::cadsurf& op, const std::string& input, const cad_geometry& geometry,
            const std::map<int, double>& sizes,
            const std::vector<std::pair<std::string, std::string>>& params) {
  const int faces = cad_face_count(geometry);
  for (const auto& entry : sizes)
    if (entry.first > faces)
      throw tool_failure(exit_usage, fmt::format("bad --size-at {}={}: '{}' has {} faces",
                                                 entry.first, entry.second, input, faces));
  if (!sizes.empty() &&
      meshgems_sizemap_new(op.get_mg_ptr(), meshgems_sizemap_type_iso_cad_face, size_on_face,
                           const_cast<std::map<int, double>*>(&sizes)) == nullptr)
    throw tool_failure(exit_engine_failed, "cadsurf: the face sizes of --size-at were refused");
  for (const auto& [parameter, value] : params) {
    const engine_failure_scope scope(
        fmt::format("cadsurf: parameter {}={} rejected", parameter, value), exit_usage,
        op.get_message_data());
    op.set_param(parameter.c_str(), value.c_str());
  }
}

}  // namespace

int run_cadsurf(const std::string& input, const std::string& output,
                const std::vector<std::pair<std::string, std::string>>& params,
                const run_options& options) {
  check_output_path(output);
  check_output_target(input, output, options.force);
  // Declared first: the recording ends after every mesh and operator is gone.
  const recording record(options.record);
  Ostrel::cad shape;
  // The geometry and the face sizes outlive the operator, whose runs
  // evaluate them.
  const std::map<int, double> sizes = face_sizes(options.size_at);
  const cad_geometry_handle geometry = import_cad(input, shape.get_impl(), options.sew_tolerance);
  throw_if_interrupted();
  auto op = Ostrel::cadsurf::New(shape, nullptr);
  const OstrelMessageData* sink = op->get_message_data();
  set_up(*op, input, *geometry, sizes, params);
  // Gmsh, when it writes the result, loads while the surface is meshed.
  std::unique_ptr<gmsh_preload> gmsh;
  if (written_through_gmsh(output)) gmsh = std::make_unique<gmsh_preload>();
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
  // The counts are printed only without -q; a recording keeps the queries
  // that make them either way.
  mesh_report report;
  if (!options.quiet || !options.record.empty()) report = make_report(*result);
  write_options write;
  for (const auto& [face, name] : cad_face_names(*geometry)) write.names[2][face] = name;
  write.msh2 = options.msh2;
  write.binary = options.binary;
  write.ascii = options.ascii;
  write_output(*result, output, write);
  print_engine_messages(sink, options.quiet);
  // An open shell is meshed all the same; the user learns where it is open.
  if (!cad_free_edges(*geometry).empty())
    std::fprintf(stderr, "ostrel-mesh: warning: %s\n",
                 open_shell_text(input, cad_free_edges(*geometry)).c_str());
  if (!options.quiet) {
    std::printf("cadsurf: %s -> %s\n", input.c_str(), output.c_str());
    std::printf("  result   %s\n", count_line(report).c_str());
    std::printf("  time     %.2f s\n", seconds);
  }
  return exit_done;
}

mesh_handle cad_surface(const std::string& input, const run_options& options, tag_names* names,
                        cad_geometry_handle* kept) {
  std::vector<std::pair<std::string, std::string>> params;
  for (const std::string& p : options.surface_params) params.push_back(split_parameter(p));
  const std::map<int, double> sizes = face_sizes(options.size_at);
  Ostrel::cad shape;
  cad_geometry_handle geometry = import_cad(input, shape.get_impl(), options.sew_tolerance);
  if (names != nullptr)
    for (const auto& [face, name] : cad_face_names(*geometry)) (*names)[2][face] = name;
  // A volume has no inside where the shell is open.
  if (!cad_free_edges(*geometry).empty())
    throw tool_failure(exit_engine_failed,
                       open_shell_text(input, cad_free_edges(*geometry)) +
                           "; a volume mesh needs a closed shell (see: ostrel-mesh cadsurf)");
  throw_if_interrupted();
  auto op = Ostrel::cadsurf::New(shape, nullptr);
  const OstrelMessageData* sink = op->get_message_data();
  set_up(*op, input, *geometry, sizes, params);
  begin_progress("cadsurf");
  {
    const engine_failure_scope scope(fmt::format("cadsurf failed on '{}'", input),
                                     exit_engine_failed, sink);
    op->compute_mesh();
  }
  end_progress();
  throw_if_interrupted();
  print_engine_messages(sink, options.quiet);
  // The mesh keeps the operator's engine data alive once the operator goes.
  mesh_handle mesh = op->get_mesh();
  if (kept != nullptr) *kept = std::move(geometry);
  return mesh;
}

}  // namespace ostrel_mesh
