// The one way into TetGen. Everything TetGen needs and gives back crosses
// here as plain arrays; TetGen's own types, its int exceptions and its
// printing stay behind this wall.
#ifndef MGS_TETRA_TETGEN_WALL_H
#define MGS_TETRA_TETGEN_WALL_H

#include <string>
#include <vector>

namespace mgs {

class run_monitor;

namespace tetra {

// What one TetGen run does. Each field maps to one switch letter; the
// switch string is built and commented in tetgen_wall.cpp.
struct tetgen_job {
  enum class mode {
    delaunay,  // Delaunay tetrahedralization of the points alone
    surface,   // constrained mesh of a surface (points, triangles, segments)
    volume,    // an existing tetrahedral mesh, refined or improved
  };
  mode kind = mode::surface;
  bool quality = false;            // insert volume vertices for quality and size
  double radius_edge_ratio = 2.0;  // quality bound on circumradius / shortest edge
  double min_dihedral = 0.0;       // quality bound on the smallest dihedral angle, degrees
  double max_volume = 0.0;         // largest tetrahedron volume; 0: no bound
  bool use_sizes = false;          // point_sizes gives the wanted edge length at each point
  bool keep_boundary = true;       // no Steiner point on the boundary triangles and segments
  bool regions = true;             // number the regions enclosed by the surface
  bool insert_points = false;      // insert extra_points into the mesh
  int optimisation_level = 2;      // 0..10
  int optimisation_scheme = 7;     // 1 flips, 2 vertex smoothing, 4 vertex insertion and deletion
  double optimisation_max_dihedral =
      0.0;            // largest dihedral angle optimisation aims at; 0: TetGen's
  int verbosity = 0;  // 0: quiet; 1: statistics; 2 and more: TetGen's verbose trace
};

// Input arrays. Vertex indices are 1-based.
struct tetgen_input {
  std::vector<double> points;               // 3 per point
  std::vector<double> point_sizes;          // 1 per point when job.use_sizes
  std::vector<int> triangles;               // 3 per triangle (surface and volume modes)
  std::vector<int> triangle_markers;        // 1 per triangle, carried to the output faces
  std::vector<int> segments;                // 2 per segment (surface mode)
  std::vector<int> segment_markers;         // 1 per segment
  std::vector<int> tetrahedra;              // 4 per tetrahedron (volume mode)
  std::vector<double> tetrahedron_regions;  // 1 per tetrahedron (volume mode), or empty
  std::vector<double> extra_points;         // 3 per point, when job.insert_points
};

// Output arrays. Vertex indices are 1-based; the input points come first,
// in their order, followed by the points TetGen added.
struct tetgen_output {
  std::vector<double> points;
  std::vector<int> tetrahedra;              // 4 per tetrahedron, positively oriented
  std::vector<double> tetrahedron_regions;  // 1 per tetrahedron, or empty when not numbered
  std::vector<int> triangles;               // boundary and internal faces, 3 per face
  std::vector<int> triangle_markers;        // marker of the input triangle each face lies on
  std::vector<int> segments;
  std::vector<int> segment_markers;
};

// What became of a run.
struct tetgen_outcome {
  int failure = 0;                  // 0: success; otherwise one of the codes below
  std::string reason;               // why it failed, for the user
  std::vector<std::string> output;  // lines TetGen printed (at most 200), for messages
};

constexpr int tetgen_failed_memory = 1;
constexpr int tetgen_failed_internal = 2;
constexpr int tetgen_failed_intersection = 3;
constexpr int tetgen_failed_small_feature = 4;
constexpr int tetgen_failed_close_facets = 5;
constexpr int tetgen_failed_input = 10;
constexpr int tetgen_failed_unknown = 99;
// Not TetGen's: its worker process died, or could not start or answer.
constexpr int tetgen_failed_crashed = 101;
constexpr int tetgen_failed_worker = 102;

// Runs TetGen once, in a worker process of its own (so that calls on
// several threads run at once, and a crash of TetGen is a failed run, not a
// dead host). Progress reports between 10 and 90 percent follow the stages
// TetGen reaches and how far it got refining; the monitor is polled at
// least every 50 ms. On a stop answer the worker is killed at once and
// mgs::run_interrupted is thrown. The lines TetGen prints are in
// outcome.output as the job's verbosity would have shown them.
tetgen_outcome run_tetgen(const tetgen_job& job, const tetgen_input& input, tetgen_output& output,
                          run_monitor& monitor);

// The switch string of a job, as TetGen reads it (also what the tetgen
// command takes for the same run).
std::string switch_string(const tetgen_job& job);

}  // namespace tetra
}  // namespace mgs

#endif
