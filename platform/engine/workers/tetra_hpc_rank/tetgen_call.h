// The TetGen runs of the distributed mesher, in the rank's own process.
#ifndef OSTREL_TETRA_HPC_RANK_TETGEN_CALL_H
#define OSTREL_TETRA_HPC_RANK_TETGEN_CALL_H

#include <functional>
#include <string>
#include <vector>

namespace ostrel_rank {

struct tetgen_mesh_input {
  std::vector<double> xyz;      // 3 per point
  std::vector<double> size;     // wanted edge length per point; empty: none
  std::vector<int> triangles;   // 3 per triangle, 1-based
  std::vector<double> regions;  // 4 per seed: x, y, z, attribute
  std::vector<double> holes;    // 3 per hole point
};

struct tetgen_mesh_output {
  std::vector<double> xyz;      // every point, the input's first, in order
  std::vector<double> size;     // per point, when sizes were given
  std::vector<int> tetrahedra;  // 4 per tetrahedron, 1-based
  std::vector<int> attribute;   // per tetrahedron, when seeds were given
};

// Runs TetGen with the switches (without the input-dependent ones, which it
// adds: "m" for sizes, "A" for seeds). `checked` is called now and then with
// the count of tetrahedra TetGen has checked. Answers "" or why it failed.
std::string run_tetgen(const std::string& switches, const tetgen_mesh_input& in,
                       tetgen_mesh_output& out, const std::function<void(long)>& checked);

}  // namespace ostrel_rank

#endif
