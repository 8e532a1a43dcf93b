// The volume elements as the proof sees them: for each kind, its corners
// (a vertex and the three edges leaving it), its faces turned outwards and
// its volume; and the faces of a whole mesh, sorted so that the two sides of
// every interior face meet.
//
// Orientation: an element is positive when every corner's three edges, in
// the order listed below, form a positively oriented frame (the scaled
// Jacobian there is positive). With the engine's numbering (1-based in the
// mesh, 0-based here):
//   tetrahedron  0 1 2 3, with 3 on the side (1 - 0) x (2 - 0) points to;
//   hexahedron   0 1 2 3 one face, counter-clockwise seen from the opposite
//                face 4 5 6 7, vertex i + 4 joined to vertex i;
//   prism        0 1 2 one triangle, counter-clockwise seen from 3 4 5,
//                vertex i + 3 joined to vertex i;
//   pyramid      0 1 2 3 the base, counter-clockwise seen from the apex 4.
#ifndef MGS_CORE_VOLUME_ELEMENTS_H
#define MGS_CORE_VOLUME_ELEMENTS_H

#include <array>
#include <cstddef>
#include <vector>

namespace mgs {
namespace proof {

enum class element_kind { tetrahedron, hexahedron, prism, pyramid };

// One element kind of a result: `nodes` 1-based vertex indices per element.
struct element_array {
  element_kind kind;
  int nodes;
  const int* vertices;
  const int* tags;  // null: all in subdomain 0
  int count;
};

// The corners whose frames decide an element's orientation: corner[k] lists
// the corner vertex, then the ends of its three edges (local indices). A
// pyramid's apex has four edges; its orientation follows from the base
// corners, so it is not listed.
struct corner_table {
  int count;
  int corner[8][4];
};
const corner_table& corners_of(element_kind kind) noexcept;

// The faces of an element, each listed so that its normal (right-hand rule)
// points out of the element: triangles first, then quadrangles.
struct face_table {
  int triangle_count;
  int triangles[4][3];
  int quadrangle_count;
  int quadrangles[6][4];
};
const face_table& faces_of(element_kind kind) noexcept;

// One use of a face: its vertices in a canonical order (sorted for a
// triangle; for a quadrangle the cycle rotated to start at its smallest
// vertex and turned so that its second is smaller than its last; unused
// entries are 0), and who uses it with which orientation. `owner` is
// 2 * element + parity; parity is 1 when the use's order is reversed
// relative to the canonical one.
struct face_use {
  std::array<int, 4> v;
  long long owner;
};
face_use triangle_use(int a, int b, int c, long long element) noexcept;
face_use quadrangle_use(const int* q, long long element) noexcept;

// The triangular and the quadrangular faces of every element, each list
// sorted by vertices. Elements are numbered 0, 1, ... through the arrays in
// the order given.
struct mesh_faces {
  std::vector<face_use> triangles;
  std::vector<face_use> quadrangles;
};
mesh_faces faces_of(const std::vector<element_array>& elements, int vertex_count);

// Six times the signed volume of the element, by the divergence theorem
// over its outward faces, each quadrangle split into four triangles at the
// mean of its corners: the same split a boundary quadrangle is given, so
// that elements and boundary agree to rounding however bent the faces are.
double element_volume6(element_kind kind, const int* v, const double* xyz) noexcept;
// Six times the signed volume of the cone from `origin` over a quadrangle
// so split.
double quadrangle_volume6(const double* origin, const int* q, const double* xyz) noexcept;

}  // namespace proof
}  // namespace mgs

#endif
