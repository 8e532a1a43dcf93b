// The surface checks and the standard output capture are shared with the
// tetra mesher; each engine library carries its own copy of them.
#include "tetra/stdout_capture.cpp"  // NOLINT(bugprone-suspicious-include)
#include "tetra/surface_check.cpp"   // NOLINT(bugprone-suspicious-include)
