// What the steps of one CAD surface meshing run share: the sizes asked for,
// the points of the edges (made once, used by every face on the edge) and
// the mesh of each face, all numbered as the result mesh numbers its
// vertices (from 1).
#ifndef MGS_CADSURF_CADSURF_RUN_H
#define MGS_CADSURF_CADSURF_RUN_H

#include <array>
#include <map>
#include <stdexcept>
#include <vector>

#include "cad/cad_description.h"
#include "core/engine.h"

namespace mgs {
namespace cadsurf {

class size_field;
struct pole;
using cad::point2;
using cad::point3;

// The run cannot finish on this description; the text names the entity.
struct meshing_problem : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A point that asks for edges of `size` around it, longer ones farther
// away as the gradation allows.
struct graded_point {
  point3 xyz{};
  double size = 0;
};

// Edge lengths asked for, in the description's unit.
struct sizing {
  double target = 0;            // edge length where nothing asks for less
  double min = 0;               // no edge is made shorter for curvature or quality
  double max = 0;               // no edge is longer (>= target)
  double angle = 0;             // radians: largest turn of the normal or tangent across one edge
  double chordal = 0;           // largest distance of the mesh from the CAD, 0: none
  double relative_chordal = 0;  // the same as a fraction of the local edge length, 0: none
  double gradation = 1.3;       // largest ratio of neighbouring edge lengths along an edge
  int smoothing_rounds = 0;     // interior smoothing passes per face
  const size_field* field = nullptr;  // the session's size maps, if any
  // Edge lengths at CAD vertices, from the finer edges meeting there.
  const std::map<int, double>* vertex_sizes = nullptr;
  // By edge: the small features of the other edges of its faces.
  const std::map<int, std::vector<graded_point>>* edge_features = nullptr;
  // Where faces collapse to a point (degenerate edges).
  const std::vector<pole>* poles = nullptr;
};

// The result's vertices so far: position and, for locations, where each lies.
struct vertex_table {
  std::vector<point3> xyz;
  int add(const point3& p) {
    xyz.push_back(p);
    return static_cast<int>(xyz.size());
  }
};

// The points of one edge: increasing parameters, the first at t0 and the
// last at t1, with their mesh vertices (all one vertex for a degenerate edge).
struct edge_points {
  std::vector<double> t;
  std::vector<int> vertex;
};

// One node of a face boundary in (u, v), with its mesh vertex and where it
// comes from (edge and parameter) for the locations.
struct boundary_node {
  point2 uv{};
  int vertex = 0;
  int edge = 0;
  double t = 0;
};

// The mesh of one face: triangles counter-clockwise in (u, v), as 1-based
// result vertices, and every vertex of the face with its (u, v).
struct face_mesh {
  std::vector<std::array<int, 3>> triangles;
  std::vector<int> vertices;
  std::vector<point2> uv;
  std::vector<char> on_boundary;
};

}  // namespace cadsurf
}  // namespace mgs

#endif
