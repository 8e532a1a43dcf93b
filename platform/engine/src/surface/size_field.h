// Target edge lengths per input vertex for the adaptive remesher: a uniform
// size, shrunk where the input curves so that edges stay within a chordal
// error of it, clamped to [min, max] and graded so that neighbouring sizes
// differ by no more than the gradation allows.
#ifndef MGS_SURFACE_SIZE_FIELD_H
#define MGS_SURFACE_SIZE_FIELD_H

#include <vector>

#include "surface/surface_data.h"

namespace mgs {
namespace surface {

struct sizing {
  double target = 0.0;         // uniform edge length, > 0
  double min_size = 0.0;       // 0: no bound
  double max_size = 0.0;       // 0: no bound
  double gradation = 1.3;      // >= 1; sizes grow by at most (gradation - 1) per unit distance
  double chordal_error = 0.0;  // distance from an edge to the curved surface; 0: off
};

// One size per input vertex (unused vertices get the target). Lengths are in
// the input's units.
std::vector<double> input_vertex_sizes(const surface_data& input, const sizing& rule);

// The mean length of the input's triangle sides.
double mean_edge_length(const surface_data& input);

}  // namespace surface
}  // namespace mgs

#endif
