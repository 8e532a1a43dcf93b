// The check every volume mesher runs on its result before it lends it: a
// wrong mesh must become a failed run, never a success. The result is proved
// against the surface it was made from: every corner of every element
// positive, every face between two elements seen from both sides, no crack,
// no fold, no duplicate vertex, the boundary the input surface with its tags,
// and each subdomain's volume the volume its boundary encloses.
#ifndef MGS_CORE_VOLUME_PROOF_H
#define MGS_CORE_VOLUME_PROOF_H

#include <string>

struct meshgems_mesh_t_;

namespace mgs {
namespace proof {

// A volume result as plain arrays: tetrahedra, hexahedra, prisms and
// pyramids in any mix, numbered by the engine's conventions
// (core/volume_elements.h), over boundary triangles and quadrangles.
// Vertex indices are 1-based.
struct volume_result {
  const double* xyz = nullptr;  // 3 per vertex
  int vertex_count = 0;
  const int* tetrahedra = nullptr;        // 4 per tetrahedron
  const int* tetrahedron_tags = nullptr;  // subdomain of each; null: all in one
  int tetrahedron_count = 0;
  const int* hexahedra = nullptr;  // 8 per hexahedron
  const int* hexahedron_tags = nullptr;
  int hexahedron_count = 0;
  const int* prisms = nullptr;  // 6 per prism
  const int* prism_tags = nullptr;
  int prism_count = 0;
  const int* pyramids = nullptr;  // 5 per pyramid
  const int* pyramid_tags = nullptr;
  int pyramid_count = 0;
  // The boundary and internal surface triangles, 3 each, with their tags.
  const int* triangles = nullptr;
  const int* triangle_tags = nullptr;
  int triangle_count = 0;
  // The 1-based input triangle each result triangle lies on. Null when the
  // result's triangles are the input's, one for one and in order.
  const int* triangle_parents = nullptr;
  // Boundary quadrangles, 4 each in order around them, with their tags and
  // the 1-based input triangle each was tagged from. Only a result whose
  // boundary approximates the input (options::boundary_approximated) has
  // them.
  const int* quadrangles = nullptr;
  const int* quadrangle_tags = nullptr;
  const int* quadrangle_parents = nullptr;
  int quadrangle_count = 0;
  // With an approximated boundary: for each vertex, the 1-based input
  // triangle it was placed on, 0 for a vertex off the boundary.
  const int* vertex_parents = nullptr;
};

// The surface the result was made from; its vertices are the result's first
// vertices when the boundary is kept.
struct input_surface {
  const double* xyz = nullptr;
  int vertex_count = 0;
  const int* triangles = nullptr;
  const int* tags = nullptr;
  int triangle_count = 0;
};

struct options {
  // The mesher was allowed to add vertices on the boundary: the result's
  // triangles then refine the input triangles (triangle_parents says which)
  // instead of being them.
  bool boundary_may_change = false;
  // False for a Delaunay mesh of the boundary vertices, whose boundary is
  // their convex hull: only the tetrahedra themselves are checked.
  bool boundary_recovered = true;
  // False when the mesher may drop whole shells (and their triangles) that
  // bound regions it was told not to mesh.
  bool all_input_kept = true;
  // The result's boundary faces (quadrangles, or triangles of its own) are
  // placed on the input surface by their corners only, as a hexahedral mesh
  // of a curved surface must be. The elements must then fill exactly what
  // their own boundary encloses, each boundary corner must lie on the input
  // triangle vertex_parents names (within surface_tolerance of the input's
  // bounding-box diagonal), each face must carry its parent's tag, and the
  // enclosed volume may differ from the input's by input_volume_tolerance
  // (relative), the chords' share.
  bool boundary_approximated = false;
  double surface_tolerance = 1e-9;
  double input_volume_tolerance = 0.05;
};

// "" when the result is proved; otherwise one sentence per failed check,
// joined by "; ", each saying how many elements fail it and naming the
// first (1-based, as the engine numbers them), e.g. "48 interior faces are
// used by one tetrahedron only (the first has vertices 3, 8, 12)".
// Throws std::bad_alloc.
std::string check(const volume_result& result, const input_surface& input, const options& opt);

// The same for a result and an input held as engine meshes (elements of
// every kind and triangles with their tags; the result's triangles are the
// input's).
std::string check(const meshgems_mesh_t_& result, const meshgems_mesh_t_& input,
                  const options& opt);

}  // namespace proof
}  // namespace mgs

#endif
