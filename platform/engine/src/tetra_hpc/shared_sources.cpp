// The standard output capture is shared with the tetra mesher; each engine
// library carries its own copy of it.
#include "tetra/stdout_capture.cpp"  // NOLINT(bugprone-suspicious-include)
