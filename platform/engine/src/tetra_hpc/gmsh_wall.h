// The one way into Gmsh. Gmsh's process-wide state, its exceptions and its
// printing stay behind this wall; meshes cross it as plain arrays.
#ifndef MGS_TETRA_HPC_GMSH_WALL_H
#define MGS_TETRA_HPC_GMSH_WALL_H

#include <string>
#include <vector>

namespace mgs {

class run_monitor;

namespace tetra_hpc {

struct hxt_job {
  int threads = 1;        // worker threads for the 3D mesher
  double min_size = 0.0;  // 0: no bound
  double max_size = 0.0;  // 0: no bound
  bool optimise = true;   // improve the tetrahedra after meshing
  int verbosity = 0;      // 0: errors and warnings; 1 and more: Gmsh's information lines too
};

// Closed shells of triangles, and the volumes they bound. Vertex indices are
// 1-based.
struct hxt_input {
  std::vector<double> xyz;          // 3 per vertex
  std::vector<int> triangles;       // 3 per triangle
  std::vector<int> triangle_shell;  // 0-based shell of each triangle
  int shell_count = 0;
  // Per volume: its outer shell first, then the shells of its cavities.
  std::vector<std::vector<int>> volumes;
};

struct hxt_output {
  std::vector<double> xyz;              // input vertices first (same indices), then added ones
  std::vector<int> tetrahedra;          // 4 per tetrahedron, 1-based
  std::vector<int> tetrahedron_volume;  // 0-based volume of each tetrahedron
};

struct hxt_outcome {
  bool failed = false;
  std::string reason;
  std::vector<std::string> log;  // Gmsh's messages of the run
};

// Meshes the volumes with Gmsh's parallel Delaunay mesher (HXT). Runs are
// serialised process-wide: Gmsh has one global state. The monitor is polled
// between the steps of the run; a stop request throws mgs::run_interrupted
// once Gmsh's model of the run is removed.
hxt_outcome run_hxt(const hxt_job& job, const hxt_input& input, hxt_output& output,
                    run_monitor& monitor);

}  // namespace tetra_hpc
}  // namespace mgs

#endif
