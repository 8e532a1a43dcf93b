#include "tetra/surface_check.h"

#include "core/mesh_store.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mgs {
namespace surface_check {
namespace {

using vec3 = std::array<double, 3>;

vec3 sub(const vec3& a, const vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
vec3 cross(const vec3& a, const vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const vec3& a, const vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const vec3& a) { return std::sqrt(dot(a, a)); }

// Sign of the volume of (a, b, c, d), with a tolerance relative to the size
// of the four points so that touching (not crossing) elements are not
// reported as intersections.
int orient(const vec3& a, const vec3& b, const vec3& c, const vec3& d) {
  const vec3 ab = sub(b, a), ac = sub(c, a), ad = sub(d, a);
  const double v = dot(cross(ab, ac), ad);
  const double scale = norm(ab) * norm(ac) * norm(ad);
  if (std::fabs(v) <= 1e-12 * scale) return 0;
  return v > 0 ? 1 : -1;
}

struct surface {
  const meshgems_mesh_t_& mesh;
  vec3 point(int v) const {  // v is 1-based
    const double* p = &mesh.vertices.xyz[3 * static_cast<std::size_t>(v - 1)];
    return {p[0], p[1], p[2]};
  }
  int corner(int t, int k) const {
    return mesh.triangles.vertices[3 * static_cast<std::size_t>(t) + k];
  }
  vec3 corner_point(int t, int k) const { return point(corner(t, k)); }
  int count() const { return mesh.triangles.count; }
};

std::string edge_name(int a, int b) {
  return "edge (" + std::to_string(a) + ", " + std::to_string(b) + ")";
}

// Segment pq properly crosses triangle abc (interiors meet; touching does not count).
bool segment_crosses(const vec3& p, const vec3& q, const vec3& a, const vec3& b, const vec3& c) {
  const int sp = orient(a, b, c, p), sq = orient(a, b, c, q);
  if (sp == 0 || sq == 0 || sp == sq) return false;
  const int s1 = orient(p, q, a, b), s2 = orient(p, q, b, c), s3 = orient(p, q, c, a);
  return s1 != 0 && s1 == s2 && s2 == s3;
}

// Triangles with no shared vertex cross when an edge of one crosses the other.
bool triangles_cross(const surface& s, int t, int u) {
  std::array<vec3, 3> a{s.corner_point(t, 0), s.corner_point(t, 1), s.corner_point(t, 2)};
  std::array<vec3, 3> b{s.corner_point(u, 0), s.corner_point(u, 1), s.corner_point(u, 2)};
  for (int k = 0; k < 3; ++k) {
    if (segment_crosses(a[k], a[(k + 1) % 3], b[0], b[1], b[2])) return true;
    if (segment_crosses(b[k], b[(k + 1) % 3], a[0], a[1], a[2])) return true;
  }
  return false;
}

// Triangles sharing one vertex cross when the edge opposite the shared
// vertex in one crosses the other.
bool triangles_cross_at_vertex(const surface& s, int t, int u, int shared) {
  auto opposite = [&](int tri, vec3& p, vec3& q) {
    int n = 0;
    for (int k = 0; k < 3; ++k) {
      if (s.corner(tri, k) == shared) continue;
      (n++ == 0 ? p : q) = s.corner_point(tri, k);
    }
  };
  vec3 p, q, r, w;
  opposite(t, p, q);
  opposite(u, r, w);
  const vec3 o = s.point(shared);
  return segment_crosses(p, q, o, r, w) || segment_crosses(r, w, o, p, q);
}

std::uint64_t edge_key(int a, int b) {
  if (a > b) std::swap(a, b);
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) |
         static_cast<std::uint32_t>(b);
}

struct union_find {
  std::vector<int> parent;
  explicit union_find(int n) : parent(static_cast<std::size_t>(n)) {
    std::iota(parent.begin(), parent.end(), 0);
  }
  int find(int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  }
  void join(int a, int b) { parent[find(a)] = find(b); }
};

// Triangles around each edge, keyed by the edge's two vertices.
std::unordered_map<std::uint64_t, std::vector<int>> edge_triangles(const surface& s) {
  std::unordered_map<std::uint64_t, std::vector<int>> edges;
  edges.reserve(static_cast<std::size_t>(s.count()) * 2);
  for (int t = 0; t < s.count(); ++t)
    for (int k = 0; k < 3; ++k)
      edges[edge_key(s.corner(t, k), s.corner(t, (k + 1) % 3))].push_back(t);
  return edges;
}

// Around every edge, the triangles are sorted by angle; each gap between two
// neighbours is a wedge of one region of space, joining the sides of those
// two triangles that face it. Joining all wedges gives the connected sheets
// of region boundaries. A region that reaches one edge through two different
// wedges touches itself there: the edge is non-manifold. Two triangles at the
// same angle lie on each other.
std::string check_edges(const surface& s,
                        const std::unordered_map<std::uint64_t, std::vector<int>>& edges) {
  struct wedge_side {
    int side_a, side_b;  // sides as 2*triangle + (0: normal side, 1: other side)
  };
  union_find sheets(2 * s.count());
  std::vector<std::pair<std::uint64_t, std::vector<wedge_side>>> wedges_per_edge;
  // Deterministic order, so that the fault named is the same on every run.
  std::vector<std::uint64_t> keys;
  keys.reserve(edges.size());
  for (const auto& e : edges) keys.push_back(e.first);
  std::sort(keys.begin(), keys.end());
  for (const std::uint64_t key : keys) {
    const std::vector<int>& tris = edges.at(key);
    const int a = static_cast<int>(key >> 32), b = static_cast<int>(key & 0xffffffffu);
    if (tris.size() == 1) {
      return "the surface is not closed: " + edge_name(a, b) + " of triangle " +
             std::to_string(tris[0] + 1) + " is a free edge";
    }
    const vec3 pa = s.point(a), pb = s.point(b);
    const vec3 d = sub(pb, pa);
    const double dl = norm(d);
    const vec3 dn{d[0] / dl, d[1] / dl, d[2] / dl};
    // Frame around the edge: u from the first triangle, v = d x u.
    struct around {
      double angle;
      int tri;
      int toward_increasing;  // side of tri facing increasing angles
    };
    std::vector<around> ring;
    vec3 u{}, v{};
    for (std::size_t i = 0; i < tris.size(); ++i) {
      const int t = tris[i];
      int third = 0;
      for (int k = 0; k < 3; ++k)
        if (s.corner(t, k) != a && s.corner(t, k) != b) third = s.corner(t, k);
      const vec3 r = sub(s.point(third), pa);
      const double along = dot(r, dn);
      vec3 w{r[0] - along * dn[0], r[1] - along * dn[1], r[2] - along * dn[2]};
      const double wl = norm(w);
      w = {w[0] / wl, w[1] / wl, w[2] / wl};
      if (i == 0) {
        u = w;
        v = cross(dn, u);
      }
      const double angle = std::atan2(dot(w, v), dot(w, u));
      const vec3 n = cross(sub(s.corner_point(t, 1), s.corner_point(t, 0)),
                           sub(s.corner_point(t, 2), s.corner_point(t, 0)));
      const vec3 turning = cross(dn, w);
      ring.push_back({angle, t, dot(n, turning) > 0 ? 0 : 1});
    }
    std::sort(ring.begin(), ring.end(),
              [](const around& x, const around& y) { return x.angle < y.angle; });
    std::vector<wedge_side> wedges;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const around& lo = ring[i];
      const around& hi = ring[(i + 1) % ring.size()];
      double gap = hi.angle - lo.angle;
      if (i + 1 == ring.size()) gap += 2 * M_PI;
      if (gap < 1e-9) {
        return "triangles " + std::to_string(std::min(lo.tri, hi.tri) + 1) + " and " +
               std::to_string(std::max(lo.tri, hi.tri) + 1) + " lie on each other along " +
               edge_name(a, b);
      }
      // hi faces this wedge with the side facing decreasing angles.
      wedge_side ws{2 * lo.tri + lo.toward_increasing, 2 * hi.tri + (1 - hi.toward_increasing)};
      sheets.join(ws.side_a, ws.side_b);
      wedges.push_back(ws);
    }
    if (ring.size() > 2) wedges_per_edge.emplace_back(key, std::move(wedges));
  }
  for (const auto& [key, wedges] : wedges_per_edge) {
    std::vector<int> roots;
    for (const wedge_side& w : wedges) roots.push_back(sheets.find(w.side_a));
    std::sort(roots.begin(), roots.end());
    if (std::adjacent_find(roots.begin(), roots.end()) != roots.end()) {
      const int a = static_cast<int>(key >> 32), b = static_cast<int>(key & 0xffffffffu);
      return "non-manifold " + edge_name(a, b) + ": it is shared by " +
             std::to_string(wedges.size()) +
             " triangles and one region of space meets itself across it";
    }
  }
  return "";
}

// Pairs of triangles whose boxes overlap, found through a uniform grid whose
// cell is about the size of a triangle; each pair is tested for crossing.
std::string check_intersections(const surface& s) {
  const int n = s.count();
  std::vector<std::array<double, 6>> boxes(static_cast<std::size_t>(n));
  std::array<double, 6> all{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  double size_sum = 0;
  for (int t = 0; t < n; ++t) {
    auto& box = boxes[t];
    box = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
    for (int k = 0; k < 3; ++k) {
      const vec3 p = s.corner_point(t, k);
      for (int c = 0; c < 3; ++c) {
        box[c] = std::min(box[c], p[c]);
        box[3 + c] = std::max(box[3 + c], p[c]);
      }
    }
    for (int c = 0; c < 3; ++c) {
      all[c] = std::min(all[c], box[c]);
      all[3 + c] = std::max(all[3 + c], box[3 + c]);
    }
    size_sum += std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
  }
  const double extent = std::max({all[3] - all[0], all[4] - all[1], all[5] - all[2]});
  double cell = std::max(size_sum / n, extent * 1e-6);
  // Bound the grid's size: at most about 4 cells per triangle.
  const double cells_wanted = 4.0 * n + 8;
  while (((all[3] - all[0]) / cell + 1) * ((all[4] - all[1]) / cell + 1) *
             ((all[5] - all[2]) / cell + 1) >
         cells_wanted)
    cell *= 1.5;
  const auto dims = [&](int c) { return static_cast<long>((all[3 + c] - all[c]) / cell) + 1; };
  const long nx = dims(0), ny = dims(1), nz = dims(2);
  std::unordered_map<long, std::vector<int>> grid;
  auto cell_of = [&](double x, int c) {
    return std::min(static_cast<long>((x - all[c]) / cell), dims(c) - 1);
  };
  for (int t = 0; t < n; ++t) {
    const auto& box = boxes[t];
    for (long i = cell_of(box[0], 0); i <= cell_of(box[3], 0); ++i)
      for (long j = cell_of(box[1], 1); j <= cell_of(box[4], 1); ++j)
        for (long k = cell_of(box[2], 2); k <= cell_of(box[5], 2); ++k)
          grid[(i * ny + j) * nz + k].push_back(t);
  }
  (void)nx;
  std::vector<std::pair<int, int>> pairs;
  for (const auto& [key, tris] : grid)
    for (std::size_t i = 0; i < tris.size(); ++i)
      for (std::size_t j = i + 1; j < tris.size(); ++j) {
        const int t = std::min(tris[i], tris[j]), u = std::max(tris[i], tris[j]);
        bool overlap = true;
        for (int c = 0; c < 3 && overlap; ++c)
          overlap = boxes[t][c] <= boxes[u][3 + c] && boxes[u][c] <= boxes[t][3 + c];
        if (overlap) pairs.emplace_back(t, u);
      }
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  for (const auto& [t, u] : pairs) {
    int shared = 0, shared_vertex = 0;
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l)
        if (s.corner(t, k) == s.corner(u, l)) {
          ++shared;
          shared_vertex = s.corner(t, k);
        }
    bool crossing = false;
    if (shared == 0) crossing = triangles_cross(s, t, u);
    if (shared == 1) crossing = triangles_cross_at_vertex(s, t, u, shared_vertex);
    if (crossing) {
      return "the surface intersects itself: triangles " + std::to_string(t + 1) + " and " +
             std::to_string(u + 1) + " cross each other";
    }
  }
  return "";
}

}  // namespace

std::string find_fault(const meshgems_mesh_t_& mesh) {
  const surface s{mesh};
  const int n = s.count();
  if (n <= 0) return "the surface mesh is empty: it has no triangles";
  const int nv = mesh.vertices.count;
  for (int t = 0; t < n; ++t)
    for (int k = 0; k < 3; ++k) {
      const int v = s.corner(t, k);
      if (v < 1 || v > nv) {
        return "triangle " + std::to_string(t + 1) + " refers to vertex " + std::to_string(v) +
               ", but the mesh has " + std::to_string(nv) + " vertices";
      }
    }
  for (int e = 0; e < mesh.edges.count; ++e)
    for (int k = 0; k < 2; ++k) {
      const int v = mesh.edges.vertices[2 * static_cast<std::size_t>(e) + k];
      if (v < 1 || v > nv) {
        return "edge " + std::to_string(e + 1) + " refers to vertex " + std::to_string(v) +
               ", but the mesh has " + std::to_string(nv) + " vertices";
      }
    }
  for (int t = 0; t < n; ++t) {
    const int a = s.corner(t, 0), b = s.corner(t, 1), c = s.corner(t, 2);
    const std::string name = "triangle " + std::to_string(t + 1) + " (vertices " +
                             std::to_string(a) + ", " + std::to_string(b) + ", " +
                             std::to_string(c) + ")";
    if (a == b || b == c || a == c) return name + " is degenerate: it repeats a vertex";
    const vec3 pa = s.point(a), pb = s.point(b), pc = s.point(c);
    const double longest = std::max({norm(sub(pb, pa)), norm(sub(pc, pb)), norm(sub(pa, pc))});
    if (norm(cross(sub(pb, pa), sub(pc, pa))) <= 1e-12 * longest * longest)
      return name + " is degenerate: its area is zero";
  }
  {
    std::vector<std::pair<std::array<int, 3>, int>> sorted;
    sorted.reserve(static_cast<std::size_t>(n));
    for (int t = 0; t < n; ++t) {
      std::array<int, 3> v{s.corner(t, 0), s.corner(t, 1), s.corner(t, 2)};
      std::sort(v.begin(), v.end());
      sorted.emplace_back(v, t);
    }
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i < sorted.size(); ++i)
      if (sorted[i].first == sorted[i - 1].first) {
        return "triangles " + std::to_string(sorted[i - 1].second + 1) + " and " +
               std::to_string(sorted[i].second + 1) + " are duplicates (same three vertices)";
      }
  }
  const auto edges = edge_triangles(s);
  std::string fault = check_edges(s, edges);
  if (!fault.empty()) return fault;
  return check_intersections(s);
}

std::vector<int> triangle_components(const meshgems_mesh_t_& mesh, int* count) {
  const surface s{mesh};
  union_find parts(s.count());
  for (const auto& e : edge_triangles(s))
    for (std::size_t i = 1; i < e.second.size(); ++i) parts.join(e.second[0], e.second[i]);
  std::vector<int> component(static_cast<std::size_t>(s.count()), -1);
  std::unordered_map<int, int> numbering;
  for (int t = 0; t < s.count(); ++t) {
    const int root = parts.find(t);
    const auto it = numbering.emplace(root, static_cast<int>(numbering.size())).first;
    component[t] = it->second;
  }
  *count = static_cast<int>(numbering.size());
  return component;
}

bool point_inside(const meshgems_mesh_t_& mesh, const int* triangles, int count,
                  const double p[3]) {
  const surface s{mesh};
  // A few fixed, irrational-looking directions: if a ray grazes an edge or
  // a vertex the next one is tried.
  static const double directions[4][3] = {{0.5773, 0.5774, 0.5775},
                                          {-0.3127, 0.8411, 0.4413},
                                          {0.7071, -0.1353, -0.6943},
                                          {-0.2173, -0.6211, 0.7531}};
  const vec3 o{p[0], p[1], p[2]};
  bool inside = false;
  for (const auto& dir : directions) {
    int crossings = 0;
    bool grazing = false;
    for (int i = 0; i < count && !grazing; ++i) {
      const int t = triangles[i];
      const vec3 a = s.corner_point(t, 0), b = s.corner_point(t, 1), c = s.corner_point(t, 2);
      // Moeller-Trumbore, with a margin that flags rays too close to an edge.
      const vec3 e1 = sub(b, a), e2 = sub(c, a);
      const vec3 d{dir[0], dir[1], dir[2]};
      const vec3 h = cross(d, e2);
      const double det = dot(e1, h);
      if (std::fabs(det) < 1e-14 * norm(e1) * norm(e2)) continue;
      const vec3 sv = sub(o, a);
      const double uu = dot(sv, h) / det;
      const vec3 q = cross(sv, e1);
      const double vv = dot(d, q) / det;
      const double tt = dot(e2, q) / det;
      const double margin = 1e-9;
      if (uu < -margin || vv < -margin || uu + vv > 1 + margin || tt < 0) continue;
      if (uu < margin || vv < margin || uu + vv > 1 - margin) {
        grazing = true;
        break;
      }
      ++crossings;
    }
    inside = (crossings % 2) == 1;
    if (!grazing) return inside;
  }
  return inside;
}

}  // namespace surface_check
}  // namespace mgs
