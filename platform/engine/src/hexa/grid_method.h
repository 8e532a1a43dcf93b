// The grid method: cubes kept well inside the surface, one layer of
// hexahedra from the cubes' outer faces to the surface, then guarded
// smoothing.
#ifndef MGS_HEXA_GRID_METHOD_H
#define MGS_HEXA_GRID_METHOD_H

#include <stdexcept>
#include <string>

#include "hexa/hex_mesh.h"

struct meshgems_mesh_t_;

namespace mgs {
class run_monitor;
namespace hexa {

// A run that cannot make a mesh of this input with these settings; the
// text says why and what to change.
struct method_failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct grid_settings {
  double size = 0;  // cube edge; 0: from the surface's extent
  double min_size = 0;
  double max_size = 0;
  // 0: cubes of one size. Above 1: a graded grid, whose cells grow by about
  // this ratio from min_size (an eighth of the size when 0) where the
  // surface asks for small cells up to the size elsewhere.
  double gradation = 0;
  double feature_angle = 30;  // degrees
  int smoothing_iterations = 10;
};

// `surface` is the input as an engine mesh (for the exact inside test),
// `input` the same as arrays. Throws method_failure, run_interrupted.
hex_mesh grid_mesh(const meshgems_mesh_t_& surface, const input_view& input,
                   const grid_settings& settings, run_monitor& monitor, std::string& report);

}  // namespace hexa
}  // namespace mgs

#endif
