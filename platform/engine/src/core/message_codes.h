// The engine's message codes, in one place. Errors are negative and are also
// the statuses returned with them; 9001 is a progress report; positive codes
// other than 9001 are informative messages and warnings.
#ifndef MGS_CORE_MESSAGE_CODES_H
#define MGS_CORE_MESSAGE_CODES_H

namespace mgs {
namespace code {

constexpr int progress = 9001;     // one real datum: percentage done
constexpr int banner = 0;          // engine identification, "MeshGems ..." text
constexpr int info = 1001;         // what a run did
constexpr int warning = 2001;      // something the user should look at
constexpr int tool_output = 3001;  // diagnostics of an embedded library (TetGen, Gmsh)

constexpr int bad_handle = -1001;      // null or wrong-kind handle
constexpr int bad_argument = -1002;    // null pointer or bad value argument
constexpr int bad_index = -1003;       // index 0, negative or past the count
constexpr int file_error = -1004;      // cannot open, read or write a file
constexpr int bad_file = -1005;        // malformed file content
constexpr int bad_parameter = -1006;   // unknown parameter name or bad value
constexpr int bad_input = -1007;       // input mesh the mesher cannot work on
constexpr int interrupted = -1008;     // run stopped at the application's request
constexpr int out_of_memory = -1009;
constexpr int internal = -1010;        // unexpected failure inside the engine
constexpr int unavailable = -1011;     // not offered by this engine build
constexpr int injected = -1012;        // failure injected through the test control
constexpr int no_result = -1013;       // no result to lend yet
constexpr int meshing_failed = -1014;  // the mesher ran but could not finish
constexpr int no_data = -1015;         // optional data (normals, tangents) never set

}  // namespace code
}  // namespace mgs

#endif
