// ostrel-mesh: volume meshes, better surfaces, checks and quality reports
// from the command line, on the public Ostrel library.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "commands.h"
#include "run_feedback.h"
#include "tool_failure.h"

namespace {

using namespace ostrel_mesh;

void add_common_options(CLI::App* command, run_options& options) {
  command->add_flag("-q,--quiet", options.quiet,
                    "Print no progress, summary or informative message");
  command
      ->add_option("--record", options.record,
                   "Write the replay program of the run (a C++ source) to FILE")
      ->type_name("FILE.cpp");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "ostrel-mesh: tetrahedral meshes, surface optimisation and adaptation, surface checks "
      "and repair, conversion and quality reports for surface and volume meshes.\n"
      "Inputs: .mesh .meshb .stl .obj .off .ply .msh; outputs: .mesh .meshb .bdf .msh .vtu (clean: "
      "also .stl .obj .off .ply).",
      "ostrel-mesh"};
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 done (check, clean: ready for volume meshing), 1 the engine failed (check, "
      "clean: not ready), "
      "2 usage error, 3 input not readable, 130 interrupted.\nSee ostrel-mesh(1).");

  run_options options;
  std::string input;
  std::string output;
  bool json = false;

  CLI::App* info =
      app.add_subcommand("info", "Counts, bounding box, tags, subdomains and quality histograms");
  info->add_option("FILE", input, "Mesh to report on")->required()->type_name("FILE");
  info->add_flag("--json", json, "Print the report as JSON");
  add_common_options(info, options);

  CLI::App* convert =
      app.add_subcommand("convert", "Convert a mesh to the format of OUT's extension");
  convert->add_option("IN", input, "Mesh to read")->required()->type_name("FILE");
  convert->add_option("OUT", output, "File to write (.mesh .meshb .bdf .msh .vtu)")
      ->required()
      ->type_name("FILE");
  add_common_options(convert, options);

  std::string mesher;
  CLI::App* params = app.add_subcommand("params", "List the parameters a mesher accepts");
  params->add_option("MESHER", mesher, "tetra, tetra-hpc, surfopt, adapt, hexa, hybrid or cleaner")
      ->required()
      ->type_name("NAME");
  params->add_flag("--json", json, "Print the list as JSON");
  add_common_options(params, options);

  std::vector<std::string> parameters;
  CLI::App* check = app.add_subcommand(
      "check",
      "List the defects of a surface mesh and say whether it is ready for volume meshing; exit "
      "status 1 when it is not");
  check->add_option("IN", input, "Surface mesh to check")->required()->type_name("FILE");
  check
      ->add_option("-p,--param", parameters,
                   "A cleaner parameter, repeatable (see: ostrel-mesh params cleaner)")
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false);
  check->add_flag("--json", json, "Print the lists and the verdict as JSON");
  add_common_options(check, options);

  CLI::App* clean = app.add_subcommand(
      "clean",
      "Repair a surface mesh (merge, close seams, remove degenerate faces, split "
      "non-manifold vertices, resolve crossings, fill holes, orient); exit "
      "status 1 when the result is still not ready for volume meshing");
  clean->add_option("IN", input, "Surface mesh to repair")->required()->type_name("FILE");
  clean
      ->add_option("-o,--output", output,
                   "File to write (.stl .obj .off .ply .mesh .meshb .bdf .msh .vtu)")
      ->required()
      ->type_name("FILE");
  bool ascii_stl = false;
  clean->add_flag("--ascii", ascii_stl, "Write STL as text rather than binary");
  clean
      ->add_option("-p,--param", parameters,
                   "A cleaner parameter, repeatable (see: ostrel-mesh params cleaner)")
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false);
  add_common_options(clean, options);

  std::vector<std::pair<CLI::App*, std::string>> mesher_commands;
  for (const mesher_name& m : mesher_names()) {
    CLI::App* command = app.add_subcommand(m.command, std::string(m.summary));
    command->add_option("IN", input, "Surface mesh to read")->required()->type_name("FILE");
    command->add_option("-o,--output", output, "File to write (.mesh .meshb .bdf .msh .vtu)")
        ->required()
        ->type_name("FILE");
    command
        ->add_option("-p,--param", parameters,
                     "A mesher parameter, repeatable (see: ostrel-mesh params " +
                         std::string(m.command) + ")")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false);
    command->add_flag("--repair", options.repair,
                      "Clean the surface first (see: ostrel-mesh clean) and say what changed");
    add_common_options(command, options);
    mesher_commands.emplace_back(command, m.command);
  }

  try {
    app.parse(argc, argv);
    install_run_feedback();
    set_progress_mode(options.quiet);
    if (*info) return run_info(input, json, options);
    if (*convert) return run_convert(input, output, options);
    if (*params) return run_params(mesher, json, options);
    if (*check) return run_check(input, parameters, json, options);
    if (*clean) return run_clean(input, output, parameters, ascii_stl, options);
    for (const auto& [command, name] : mesher_commands) {
      if (*command) return run_mesher(name, input, output, parameters, options);
    }
    return exit_usage;
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? exit_done : exit_usage;
  } catch (const tool_failure& failure) {
    end_progress();
    std::fprintf(stderr, "ostrel-mesh: %s\n", failure.what());
    return failure.status();
  } catch (const std::bad_alloc&) {
    end_progress();
    std::fprintf(stderr, "ostrel-mesh: out of memory\n");
    return exit_engine_failed;
  } catch (const std::exception& e) {
    end_progress();
    std::fprintf(stderr, "ostrel-mesh: %s\n", e.what());
    return exit_engine_failed;
  }
}
