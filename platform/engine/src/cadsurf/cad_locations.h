// Where the vertices of a CAD surface mesh lie on the CAD entities, and which
// CAD entities' meshes intersect, as the session's queries answer them.
#ifndef MGS_CADSURF_CAD_LOCATIONS_H
#define MGS_CADSURF_CAD_LOCATIONS_H

#include <map>
#include <vector>

#include "cadsurf/cadsurf_run.h"

namespace mgs {
namespace cadsurf {

struct located_on_edge {
  int vertex;  // 1-based result vertex
  double t;    // the edge's parameter there
  int flag;    // on an edge: 1 at its end vertices; on a wire: the edge's id
};

struct located_on_face {
  int vertex;
  point2 uv;
  int boundary;  // 1 on the face's loops, 0 inside
};

struct locations {
  bool ran = false;              // a run got as far as meshing; until then the queries refuse
  std::map<int, int> on_vertex;  // CAD vertex -> result vertex
  std::map<int, std::vector<located_on_edge>> on_edge;      // by CAD edge, along t
  std::vector<std::vector<located_on_edge>> on_wire;        // wire w at w - 1
  std::map<int, std::vector<located_on_face>> on_face;      // by CAD face
  std::vector<int> intersecting_faces, intersecting_edges;  // ascending CAD ids
};

}  // namespace cadsurf
}  // namespace mgs

#endif
