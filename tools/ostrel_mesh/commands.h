// The commands of ostrel-mesh. Each returns the exit status of a run that
// went through, and throws tool_failure for every other outcome.
#ifndef OSTREL_MESH_COMMANDS_H
#define OSTREL_MESH_COMMANDS_H

#include <string>
#include <utility>
#include <vector>

namespace ostrel_mesh {

struct run_options {
  bool quiet = false;
  std::string record;   // path of the replay program, or empty
  bool force = false;   // the output may replace the input file
  bool json = false;    // print the run's summary as JSON on standard output
  bool msh2 = false;    // write .msh 2.2 instead of 4.1
  bool binary = false;  // binary .msh
  bool ascii = false;   // ASCII .stl and .ply
  bool repair = false;  // volume commands: clean the surface before meshing it
  // cadsurf, and the other meshers given a CAD file: FACE=SIZE, the edge
  // length on one CAD face
  std::vector<std::string> size_at;
  // The other meshers given a CAD file: NAME=VALUE, cadsurf's parameters
  // for the surface they fill
  std::vector<std::string> surface_params;
  double sew_tolerance = 0;  // CAD input: gaps closed by sewing, 0 for the default
};

// The meshers a command line may name, with the engine's name of each.
struct mesher_name {
  const char* command;  // "tetra-hpc"
  const char* engine;   // "tetra_hpc"
  const char* summary;  // for --help
  bool surface;         // improves a surface: the result has no volume elements
};
const std::vector<mesher_name>& mesher_names();

// NAME=VALUE as its two parts; throws tool_failure (exit_usage) otherwise.
std::pair<std::string, std::string> split_parameter(const std::string& text);

int run_info(const std::string& input, const run_options& options);
int run_convert(const std::string& input, const std::string& output, const run_options& options);
int run_params(const std::string& mesher, const run_options& options);
// The names `params` accepts, for its help and its error: the meshers, the
// cleaner and the CAD surface mesher.
std::string parameter_table_names();
// The command nearest to `word` by edit distance among `commands`, or ""
// when none is near enough to be what was meant.
std::string nearest_command(const std::string& word, const std::vector<std::string>& commands);
// `params` holds NAME=VALUE texts, passed to the mesher in order.
int run_mesher(const std::string& mesher, const std::string& input, const std::string& output,
               const std::vector<std::string>& params, const run_options& options);

// Prints the cleaner's defect lists of the surface and the verdict on them
// (as JSON when asked); exit_done when the surface is ready for volume
// meshing, exit_defects_found otherwise.
int run_check(const std::string& input, const std::vector<std::string>& params,
              const run_options& options);
// Repairs the surface with the cleaner and writes the result (STL binary, or
// ASCII when asked, OBJ, OFF, PLY, or any volume format); exit_done when the
// result is ready for volume meshing, exit_defects_found otherwise.
int run_clean(const std::string& input, const std::string& output,
              const std::vector<std::string>& params, const run_options& options);

}  // namespace ostrel_mesh

#endif
