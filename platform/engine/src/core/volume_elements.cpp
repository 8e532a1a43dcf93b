/*
 * Describes the corners and faces of four element kinds and computes face lists and signed volumes
 * from them. Faces are brought to a canonical vertex order with the original direction kept as one
 * bit, so the two sides of a shared face get equal keys. Sorting then places them next to each
 * other. The volume code walks the same face tables, and takes the canonical quadrangle order to
 * find a face's middle point. Volumes are left multiplied by six throughout.
 */
#include "core/volume_elements.h"

#include <algorithm>
#include <utility>

namespace mgs {
namespace proof {
namespace {

// A tetrahedron's four corners all have the same orientation: one decides.
constexpr corner_table tetrahedron_corners{1, {{0, 1, 2, 3}}};
// Each row is a corner followed by its three edge neighbours, ordered so that volume6 is positive
// at an upright element. Row {1, 2, 0, 5} of a unit cube gives +1.
constexpr corner_table hexahedron_corners{8,
                                          {{0, 1, 3, 4},
                                           {1, 2, 0, 5},
                                           {2, 3, 1, 6},
                                           {3, 0, 2, 7},
                                           {4, 7, 5, 0},
                                           {5, 4, 6, 1},
                                           {6, 5, 7, 2},
                                           {7, 6, 4, 3}}};
constexpr corner_table prism_corners{
    6, {{0, 1, 2, 3}, {1, 2, 0, 4}, {2, 0, 1, 5}, {3, 5, 4, 0}, {4, 3, 5, 1}, {5, 4, 3, 2}}};
// The rows cover the four base corners; the apex, vertex 4, joins four edges and has no row.
constexpr corner_table pyramid_corners{4, {{0, 1, 3, 4}, {1, 2, 0, 4}, {2, 3, 1, 4}, {3, 0, 2, 4}}};

// Face k of the tetrahedron is the one opposite its vertex k.
constexpr face_table tetrahedron_faces{4, {{1, 2, 3}, {0, 3, 2}, {0, 1, 3}, {0, 2, 1}}, 0, {}};
// Faces are wound to point outward from a positively oriented element. The volume sum relies on
// this for its signs, and neighbours therefore see a shared face in opposite directions.
constexpr face_table hexahedron_faces{
    0, {}, 6, {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}}};
constexpr face_table prism_faces{
    2, {{0, 2, 1}, {3, 4, 5}}, 3, {{0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}}};
constexpr face_table pyramid_faces{
    4, {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}}, 1, {{0, 3, 2, 1}}};

// Vertex numbers start at 1: vertex 1 is at offset 0 and vertex 2 at offset 3.
const double* point(const double* xyz, int v) { return xyz + 3 * static_cast<std::size_t>(v - 1); }

// Six times the signed volume of a tetrahedron, as a triple product of the edges from a. The
// origin and the three unit points give 1; swapping two vertices flips the sign.
double volume6(const double* a, const double* b, const double* c, const double* d) {
  const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const double t[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
  return (u[1] * w[2] - u[2] * w[1]) * t[0] + (u[2] * w[0] - u[0] * w[2]) * t[1] +
         (u[0] * w[1] - u[1] * w[0]) * t[2];
}

// Counting sort by the first canonical vertex, then a sort within each
// bucket: only the few faces around one vertex are compared.
void sort_uses(std::vector<face_use>& uses, int vertex_count) {
  // Two extra slots leave room for vertex_count itself and for the shift by one. First vertices 1,
  // 1, 3 with vertex_count 3 end up as start = 0, 0, 2, 2, 3: bucket 1 is positions 0 to 1, bucket
  // 3 is position 2.
  std::vector<std::size_t> start(static_cast<std::size_t>(vertex_count) + 2, 0);
  for (const face_use& u : uses) ++start[static_cast<std::size_t>(u.v[0]) + 1];
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  std::vector<face_use> sorted(uses.size());
  // A separate copy advances as buckets fill, because start is still needed for the bucket limits
  // in the sort.
  std::vector<std::size_t> next(start.begin(), start.end() - 1);
  for (const face_use& u : uses) sorted[next[static_cast<std::size_t>(u.v[0])]++] = u;
  for (std::size_t b = 0; b + 1 < start.size(); ++b)
    std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(start[b]),
              sorted.begin() + static_cast<std::ptrdiff_t>(start[b + 1]),
              [](const face_use& x, const face_use& y) { return x.v < y.v; });
  uses = std::move(sorted);
}

}  // namespace

const corner_table& corners_of(element_kind kind) noexcept {
  switch (kind) {
    case element_kind::hexahedron:
      return hexahedron_corners;
    case element_kind::prism:
      return prism_corners;
    case element_kind::pyramid:
      return pyramid_corners;
    case element_kind::tetrahedron:
      break;
  }
  return tetrahedron_corners;
}

const face_table& faces_of(element_kind kind) noexcept {
  switch (kind) {
    case element_kind::hexahedron:
      return hexahedron_faces;
    case element_kind::prism:
      return prism_faces;
    case element_kind::pyramid:
      return pyramid_faces;
    case element_kind::tetrahedron:
      break;
  }
  return tetrahedron_faces;
}

// The code is 2 * element + parity, so halving it gives the element back. (3, 1, 2) takes two
// swaps to 1, 2, 3 and stays even; the reverse winding (1, 3, 2) takes one and is odd. The fourth
// vertex is filled with 0.
face_use triangle_use(int a, int b, int c, long long element) noexcept {
  // Sorting three values by swaps; each swap flips the parity.
  int parity = 0;
  if (a > b) std::swap(a, b), parity ^= 1;
  if (b > c) std::swap(b, c), parity ^= 1;
  if (a > b) std::swap(a, b), parity ^= 1;
  return {{a, b, c, 0}, 2 * element + parity};
}

// Starts at the lowest vertex and goes toward its smaller neighbour; walking backwards sets the
// low bit. {5, 2, 7, 4} becomes {2, 5, 4, 7} with the bit set, and the reverse winding {4, 7, 2,
// 5} gives the same key without it.
face_use quadrangle_use(const int* q, long long element) noexcept {
  int first = 0;
  for (int k = 1; k < 4; ++k)
    if (q[k] < q[first]) first = k;
  const int next = q[(first + 1) % 4], previous = q[(first + 3) % 4];
  if (next <= previous) return {{q[first], next, q[(first + 2) % 4], previous}, 2 * element};
  return {{q[first], previous, q[(first + 2) % 4], next}, 2 * element + 1};
}

// A first pass counts the faces so that the lists are allocated once; the second fills them.
mesh_faces faces_of(const std::vector<element_array>& elements, int vertex_count) {
  mesh_faces out;
  std::size_t triangles = 0, quadrangles = 0;
  for (const element_array& e : elements) {
    const face_table& f = faces_of(e.kind);
    triangles += static_cast<std::size_t>(f.triangle_count) * static_cast<std::size_t>(e.count);
    quadrangles += static_cast<std::size_t>(f.quadrangle_count) * static_cast<std::size_t>(e.count);
  }
  out.triangles.reserve(triangles);
  out.quadrangles.reserve(quadrangles);
  // The number runs on across the arrays: after an array of 10 elements, the next one starts at
  // 10.
  long long element = 0;
  for (const element_array& e : elements) {
    const face_table& f = faces_of(e.kind);
    for (int i = 0; i < e.count; ++i, ++element) {
      const int* v = e.vertices + static_cast<std::size_t>(e.nodes) * static_cast<std::size_t>(i);
      for (int k = 0; k < f.triangle_count; ++k) {
        const int* t = f.triangles[k];
        out.triangles.push_back(triangle_use(v[t[0]], v[t[1]], v[t[2]], element));
      }
      for (int k = 0; k < f.quadrangle_count; ++k) {
        const int* q = f.quadrangles[k];
        const int corners[4] = {v[q[0]], v[q[1]], v[q[2]], v[q[3]]};
        out.quadrangles.push_back(quadrangle_use(corners, element));
      }
    }
  }
  // Afterwards uses with equal vertices are adjacent. Their order among themselves is not fixed,
  // since the comparison ignores the element code.
  sort_uses(out.triangles, vertex_count);
  sort_uses(out.quadrangles, vertex_count);
  return out;
}

// Sums four tetrahedra from origin over the triangles joining each side of the quadrangle to its
// mean point. The sides follow q as given, not the canonical order, so the sign keeps the caller's
// winding.
double quadrangle_volume6(const double* origin, const int* q, const double* xyz) noexcept {
  // The mean is summed in the canonical order, so both elements on a face,
  // and the boundary quadrangle on it, split it at the very same point.
  const face_use canonical = quadrangle_use(q, 0);
  double mean[3] = {0, 0, 0};
  for (const int v : canonical.v)
    for (int c = 0; c < 3; ++c) mean[c] += point(xyz, v)[c];
  for (double& m : mean) m /= 4;
  double sum = 0;
  for (int k = 0; k < 4; ++k)
    sum += volume6(origin, point(xyz, q[k]), point(xyz, q[(k + 1) % 4]), mean);
  return sum;
}

// Six times the signed volume, so a unit cube gives 6: the three faces away from its first vertex
// add 2 each.
double element_volume6(element_kind kind, const int* v, const double* xyz) noexcept {
  if (kind == element_kind::tetrahedron)
    return volume6(point(xyz, v[0]), point(xyz, v[1]), point(xyz, v[2]), point(xyz, v[3]));
  // Cones from the element's first vertex over its faces; the faces through
  // that vertex add nothing but rounding.
  const double* origin = point(xyz, v[0]);
  const face_table& f = faces_of(kind);
  double sum = 0;
  for (int k = 0; k < f.triangle_count; ++k) {
    const int* t = f.triangles[k];
    sum += volume6(origin, point(xyz, v[t[0]]), point(xyz, v[t[1]]), point(xyz, v[t[2]]));
  }
  for (int k = 0; k < f.quadrangle_count; ++k) {
    const int* q = f.quadrangles[k];
    // Turns the table's local corner positions into mesh vertex numbers, which quadrangle_volume6
    // expects.
    const int corners[4] = {v[q[0]], v[q[1]], v[q[2]], v[q[3]]};
    sum += quadrangle_volume6(origin, corners, xyz);
  }
  return sum;
}

}  // namespace proof
}  // namespace mgs
