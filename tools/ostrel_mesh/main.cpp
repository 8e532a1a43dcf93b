// ostrel-mesh: volume meshes, better surfaces, checks and quality reports
// from the command line, on the public Ostrel library.
#include <CGAL/version.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "commands.h"
#include "gmsh_runtime.h"
#include "json_summary.h"
#include "mpi_environment.h"
#include "run_feedback.h"
#include "tool_failure.h"

namespace {

using namespace ostrel_mesh;

// Binds the flags to the one run_options object that main shares among the subcommands. CLI11
// keeps references to its fields and writes them during the parse, so the object must outlive
// app.parse.
void add_common_options(CLI::App* command, run_options& options) {
  command->add_flag("-q,--quiet", options.quiet,
                    "Print no progress, summary or informative message");
  command
      ->add_option("--record", options.record,
                   "Write the replay program of the run (a C++ source) to FILE")
      ->type_name("FILE.cpp");
  command->add_flag("--json", options.json,
                    "Print a summary of the run as one JSON object on standard output (keys in "
                    "ostrel-mesh(1)); failures too");
}

const char* const output_help =
    "File to write, in the format of its extension (.mesh .meshb .msh .vtu .vtk .inp .unv .bdf "
    ".stl .obj .off .ply)";

// For the commands that write a result file: its format's variants.
void add_format_options(CLI::App* command, run_options& options) {
  // The three flags do not exclude one another here. In save_mesh, msh2 and binary reach only the
  // Gmsh writers and ascii only the surface and .vtu writers, so a flag has no effect on a format
  // that does not use it.
  command->add_flag("--msh2", options.msh2, "Write .msh as version 2.2 (default 4.1)");
  command->add_flag("--binary", options.binary, "Write .msh in binary (default ASCII)");
  command->add_flag("--ascii", options.ascii,
                    "Write .stl, .ply and .vtu as text (default binary; .vtu compressed)");
}

void print_version() {
  // Gmsh is asked for its version while the program runs, and an empty answer is printed as "not
  // available"; CGAL's version is a string fixed by its header at compile time. The string is kept
  // in a local because c_str() is read from it below.
  const std::string gmsh = gmsh_runtime::version();
  std::printf(
      "ostrel-mesh %s\n"
      "library   Ostrel %s\n"
      "engine    substitute engine of Ostrel %s\n"
      "TetGen    %s (built into the engine's TetGen worker)\n"
      "Gmsh      %s\n"
      "CGAL      %s\n",
      OSTREL_MESH_VERSION, OSTREL_MESH_VERSION, OSTREL_MESH_VERSION, OSTREL_MESH_TETGEN_VERSION,
      gmsh.empty() ? "not available" : gmsh.c_str(), CGAL_VERSION_STR);
}

// The failure as --json reports it: the summary's keys, with the status
// and the reason.
void print_json_failure(const std::string& command, int status, const std::string& reason) {
  // Assigning by key replaces the value where the skeleton already has that key and appends the
  // key otherwise, so the order set by the skeleton is kept.
  nlohmann::ordered_json json = summary_skeleton(command);
  json["exit_status"] = status;
  json["error"] = reason;
  print_json(json);
}

// For the commands that write a result file.
void add_force_option(CLI::App* command, run_options& options) {
  command->add_flag("--force", options.force,
                    "Allow the output to replace the input file (written to a temporary, then "
                    "renamed over it)");
}

}  // namespace

// Declares the subcommands, answers --version and an unknown first word by hand, then lets CLI11
// parse and runs the one command that was named. Results and exceptions alike become one of the
// exit statuses listed in the footer: parse errors through app.exit, everything thrown by a
// command through the fail lambda.
int main(int argc, char** argv) {
  CLI::App app{
      "ostrel-mesh: tetrahedral meshes, surface optimisation and adaptation, surface checks "
      "and repair, conversion and quality reports for surface and volume meshes.\n"
      "Inputs: .mesh .meshb .stl .obj .off .ply .msh; outputs: .mesh .meshb .msh .vtu .vtk .inp "
      ".unv .bdf, and .stl .obj .off .ply for surfaces.",
      "ostrel-mesh"};
  // Exactly one subcommand per run: none, or a second one, is a parse error and ends as a usage
  // error. The sharing of variables below and the dispatch after the parse both rely on this.
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 done (check, clean: ready for volume meshing), 1 the engine failed (check, "
      "clean: not ready), "
      "2 usage error, 3 input not readable, 130 interrupted.\nSee ostrel-mesh(1).");

  // Storage that the options of several subcommands write to. Sharing input and output is possible
  // because one subcommand is parsed per run, and an option that was not given leaves its variable
  // as it was.
  run_options options;
  std::string input;
  std::string output;

  CLI::App* info =
      app.add_subcommand("info", "Counts, bounding box, tags, subdomains and quality histograms");
  info->add_option("FILE", input, "Mesh to report on")->required()->type_name("FILE");
  add_common_options(info, options);

  CLI::App* convert =
      app.add_subcommand("convert", "Convert a mesh to the format of OUT's extension");
  convert->add_option("IN", input, "Mesh to read")->required()->type_name("FILE");
  convert->add_option("OUT", output, output_help)->required()->type_name("FILE");
  add_common_options(convert, options);
  add_force_option(convert, options);
  add_format_options(convert, options);

  std::string mesher;
  CLI::App* params = app.add_subcommand("params", "List the parameters a mesher accepts");
  params->add_option("MESHER", mesher, parameter_table_names())->required()->type_name("NAME");
  add_common_options(params, options);

  std::vector<std::string> parameters;
  std::string hosts;  // tetra-hpc --hosts
  CLI::App* check = app.add_subcommand(
      "check",
      "List the defects of a surface mesh and say whether it is ready for volume meshing; exit "
      "status 1 when it is not");
  check->add_option("IN", input, "Surface mesh to check")->required()->type_name("FILE");
  // Without allow_extra_args(false) a vector option takes the words that follow as further values:
  // in "clean -p a=1 in.stl -o out.stl" it could take in.stl as a second parameter. With it, each
  // -p takes one value, and repeated ones add up in order.
  check
      ->add_option("-p,--param", parameters,
                   "A cleaner parameter, repeatable (see: ostrel-mesh params cleaner)")
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false);
  add_common_options(check, options);

  CLI::App* clean = app.add_subcommand(
      "clean",
      "Repair a surface mesh (merge, close seams, remove degenerate faces, split "
      "non-manifold vertices, resolve crossings, fill holes, orient); exit "
      "status 1 when the result is still not ready for volume meshing");
  clean->add_option("IN", input, "Surface mesh to repair")->required()->type_name("FILE");
  clean->add_option("-o,--output", output, output_help)->required()->type_name("FILE");
  clean
      ->add_option("-p,--param", parameters,
                   "A cleaner parameter, repeatable (see: ostrel-mesh params cleaner)")
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false);
  add_common_options(clean, options);
  add_force_option(clean, options);
  add_format_options(clean, options);

  // Pairs each mesher's subcommand with its name, so that the dispatch after the parse can find
  // which one was given. The pointers stay owned by app.
  std::vector<std::pair<CLI::App*, std::string>> mesher_commands;
  for (const mesher_name& m : mesher_names()) {
    CLI::App* command = app.add_subcommand(m.command, std::string(m.summary));
    command->add_option("IN", input, "Surface mesh to read")->required()->type_name("FILE");
    command->add_option("-o,--output", output, output_help)->required()->type_name("FILE");
    command
        ->add_option("-p,--param", parameters,
                     "A mesher parameter, repeatable (see: ostrel-mesh params " +
                         std::string(m.command) + ")")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false);
    command->add_flag("--repair", options.repair,
                      "Clean the surface first (see: ostrel-mesh clean) and say what changed");
    // The conversion to std::string makes this compare the text, not two pointers. For cadsurf the
    // -p parameters already are those of the surface meshing, so it gets no --surface-param below.
    const bool cadsurf = std::string(m.command) == "cadsurf";
    command
        ->add_option("--size-at", options.size_at,
                     cadsurf ? "The edge length on one CAD face (ids as in the file's topology, "
                               "from 1), repeatable"
                             : "A CAD file in: the edge length on one CAD face (ids as in the "
                               "file's topology, from 1), repeatable")
        ->type_name("FACE=SIZE")
        ->allow_extra_args(false);
    if (!cadsurf)
      command
          ->add_option("--surface-param", options.surface_params,
                       "A CAD file in: a parameter of the surface meshing that comes first, "
                       "repeatable (see: ostrel-mesh params cadsurf)")
          ->type_name("NAME=VALUE")
          ->allow_extra_args(false);
    // PositiveNumber refuses zero and negative lengths during the parse, so such a value ends as a
    // usage error before any file is read.
    command
        ->add_option("--sew-tolerance", options.sew_tolerance,
                     "A CAD file's faces that do not meet are sewn across gaps up to this "
                     "length (default: a millionth of the shape's extent, widened up to 1e-4 of it "
                     "while free edges remain)")
        ->type_name("LENGTH")
        ->check(CLI::PositiveNumber);
    add_common_options(command, options);
    add_force_option(command, options);
    add_format_options(command, options);
    // Only this mesher has --hosts, so hosts stays empty for every other command; the test on it
    // after the parse depends on that.
    if (std::strcmp(m.command, "tetra-hpc") == 0)
      command
          ->add_option("--hosts", hosts,
                       "An MPI host file: mesh on the machines it names (with -p ranks=N)")
          ->check(CLI::ExistingFile)
          ->type_name("FILE");
    mesher_commands.emplace_back(command, m.command);
  }

  // Handled before the parse, because a command line without a subcommand would be refused. It
  // counts only as the sole argument; anywhere else --version goes to CLI11 like any other word.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    print_version();
    return exit_done;
  }
  std::vector<std::string> commands;
  // The empty filter returns all declared subcommands. Called without an argument, as in
  // command_name below, get_subcommands returns only the parsed ones.
  for (const CLI::App* command : app.get_subcommands({})) commands.push_back(command->get_name());
  // A first word that is not an option must be a command. Checking it here allows a suggestion in
  // the message; a command line that starts with an option skips this and is judged by CLI11
  // alone.
  if (argc >= 2 && argv[1][0] != '-') {
    const std::string word = argv[1];
    bool known = false;
    for (const std::string& command : commands) known = known || command == word;
    if (!known) {
      const std::string near = nearest_command(word, commands);
      // The suggestion is a temporary string that lives until the end of this call, so its c_str()
      // can be passed here but not stored.
      std::fprintf(stderr,
                   "ostrel-mesh: unknown command '%s'%s\nRun with --help for more information.\n",
                   word.c_str(), near.empty() ? "" : ("; did you mean '" + near + "'?").c_str());
      return exit_usage;
    }
  }

  // The command a failure is reported for in --json.
  const auto command_name = [&app]() -> std::string {
    const auto parsed = app.get_subcommands();
    return parsed.empty() ? "" : parsed.front()->get_name();
  };
  // An empty reason is a failure already told by another process (a rank
  // other than 0 under an MPI launcher): nothing more is printed.
  const auto fail = [&](int status, const std::string& reason) {
    // Comes before the test of the reason, so it also runs when nothing is printed. With --json a
    // failure is told twice: as text on standard error and as an object through
    // print_json_failure.
    end_progress();
    if (reason.empty()) return status;
    std::fprintf(stderr, "ostrel-mesh: %s\n", reason.c_str());
    if (options.json) print_json_failure(command_name(), status, reason);
    return status;
  };
  try {
    app.parse(argc, argv);
    // These two calls follow the parse because options.quiet is not known earlier.
    install_run_feedback();
    set_progress_mode(options.quiet);
    // An App converts to true when it was parsed, so each test asks whether that subcommand was
    // the one given.
    if (*info) return run_info(input, options);
    if (*convert) return run_convert(input, output, options);
    if (*params) return run_params(mesher, options);
    if (*check) return run_check(input, parameters, options);
    if (*clean) return run_clean(input, output, parameters, options);
    // The host file travels as an ordinary parameter after those of -p: "-p ranks=8 --hosts nodes"
    // gives ranks=8, hosts=nodes.
    if (!hosts.empty()) parameters.push_back("hosts=" + hosts);
    for (const auto& [command, name] : mesher_commands) {
      if (!*command) continue;
      if (name == "tetra-hpc") refuse_mpi_launch("tetra-hpc");
      return run_mesher(name, input, output, parameters, options);
    }
    // Reached only if the parsed subcommand has no branch above, as when one is declared without
    // being added to the dispatch.
    return exit_usage;
  } catch (const CLI::ParseError& e) {
    // CLI11 prints the help or the error and returns its own code. The help arrives here as an
    // exception with code 0 and counts as done; its other codes are all folded into the usage
    // status.
    const int status = app.exit(e);
    return status == 0 ? exit_done : exit_usage;
  } catch (const tool_failure& failure) {
    return fail(failure.status(), failure.what());
  } catch (const std::bad_alloc&) {
    // This handler has to stand before the one for std::exception, which would catch bad_alloc too
    // and print the standard library's text for it.
    return fail(exit_engine_failed, "out of memory");
  } catch (const std::exception& e) {
    return fail(exit_engine_failed, e.what());
  }
}
