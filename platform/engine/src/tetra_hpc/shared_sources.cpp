// The surface checks are shared with the tetra mesher; each engine library
// carries its own copy of them.
#include "tetra/surface_check.cpp"  // NOLINT(bugprone-suspicious-include)
