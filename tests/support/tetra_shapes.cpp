/*
 * Builds closed test surfaces (boxes, spheres, tori and combinations of them), passes them on as
 * engine meshes or text files, and gathers quality figures from tetrahedral meshes. Triangles
 * store vertex numbers counted from 1, so they go to the engine and the files unchanged, while
 * coordinates are looked up from 0. The generators append through add_vertex and add_triangle,
 * which keep coordinates, triangles and tags in step. measure_volume reads a mesh back and relies
 * on the dihedral and circumradius helpers.
 */
#include "support/tetra_shapes.h"

#include <meshgems/mesh.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ostrel_test {
namespace {

using vec3 = std::array<double, 3>;

vec3 sub(const vec3& a, const vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
vec3 cross(const vec3& a, const vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const vec3& a, const vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double length(const vec3& a) { return std::sqrt(dot(a, a)); }

// Returns the count after appending, which is the new vertex's number counted from 1.
int add_vertex(surface& s, const vec3& p) {
  s.xyz.insert(s.xyz.end(), p.begin(), p.end());
  return s.vertex_count();
}

void add_triangle(surface& s, int a, int b, int c, int tag) {
  s.triangles.insert(s.triangles.end(), {a, b, c});
  s.tags.push_back(tag);
}

// Dihedral angles (degrees) of a tetrahedron, at its six edges.
std::array<double, 6> dihedrals(const vec3 p[4]) {
  // Each row holds the two ends of an edge, then the two vertices opposite it.
  static const int edges[6][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}, {0, 3, 1, 2},
                                  {1, 2, 0, 3}, {1, 3, 0, 2}, {2, 3, 0, 1}};
  std::array<double, 6> out{};
  for (int e = 0; e < 6; ++e) {
    const vec3& a = p[edges[e][0]];
    const vec3& b = p[edges[e][1]];
    // Both normals take the edge vector first, so the angle between them is the inner dihedral
    // angle and not its supplement. For the corner (0,0,0) with the three unit axis points, the
    // edge along x gives z and -y, hence 90 degrees.
    const vec3 n1 = cross(sub(b, a), sub(p[edges[e][2]], a));
    const vec3 n2 = cross(sub(b, a), sub(p[edges[e][3]], a));
    const double c = dot(n1, n2) / (length(n1) * length(n2));
    out[e] = std::acos(std::max(-1.0, std::min(1.0, c))) * 180.0 / M_PI;
  }
  return out;
}

// Puts p[0] at the origin, where the centre is num / det. For the unit corner tetrahedron num is
// (1,1,1) and det is 2, so the radius is 0.866. The absolute value makes orientation irrelevant; a
// flat tetrahedron has det 0 and no finite result.
double circumradius(const vec3 p[4]) {
  const vec3 a = sub(p[1], p[0]), b = sub(p[2], p[0]), c = sub(p[3], p[0]);
  const vec3 bc = cross(b, c), ca = cross(c, a), ab = cross(a, b);
  const double det = 2.0 * dot(a, bc);
  const vec3 num{dot(a, a) * bc[0] + dot(b, b) * ca[0] + dot(c, c) * ab[0],
                 dot(a, a) * bc[1] + dot(b, b) * ca[1] + dot(c, c) * ab[1],
                 dot(a, a) * bc[2] + dot(b, b) * ca[2] + dot(c, c) * ab[2]};
  return length(num) / std::fabs(det);
}

}  // namespace

surface box_surface(const double lo[3], const double hi[3], int n, int first_tag) {
  const int counts[3] = {n, n, n};
  return box_surface(lo, hi, counts, first_tag);
}

// Sides are tagged from first_tag on in the order x low, x high, y low, y high, z low, z high. The
// counts must be at least 1, as they are divisors; with 1 on each axis the box has 8 vertices and
// 12 triangles.
surface box_surface(const double lo[3], const double hi[3], const int n[3], int first_tag) {
  surface s;
  std::map<std::array<int, 3>, int> index;
  // Looks points up by lattice position, so sides meeting at an edge share vertices and the box is
  // closed.
  auto vertex = [&](int i, int j, int k) {
    const std::array<int, 3> key{i, j, k};
    const auto it = index.find(key);
    if (it != index.end()) return it->second;
    const vec3 p{lo[0] + (hi[0] - lo[0]) * i / n[0], lo[1] + (hi[1] - lo[1]) * j / n[1],
                 lo[2] + (hi[2] - lo[2]) * k / n[2]};
    const int v = add_vertex(s, p);
    index.emplace(key, v);
    return v;
  };
  // Side k: fixed axis, fixed end (0 or the count), and the two running
  // axes in an order that makes the normal point outwards.
  struct side {
    int axis, at_end, u, v;
  };
  const side sides[6] = {{0, 0, 2, 1}, {0, 1, 1, 2}, {1, 0, 0, 2},
                         {1, 1, 2, 0}, {2, 0, 1, 0}, {2, 1, 0, 1}};
  for (int k = 0; k < 6; ++k) {
    const side& sd = sides[k];
    for (int a = 0; a < n[sd.u]; ++a)
      for (int b = 0; b < n[sd.v]; ++b) {
        auto at = [&](int da, int db) {
          // axis, u and v are a permutation of 0, 1 and 2 in each row, so the three entries are
          // always filled.
          int c[3];
          c[sd.axis] = sd.at_end != 0 ? n[sd.axis] : 0;
          c[sd.u] = a + da;
          c[sd.v] = b + db;
          return vertex(c[0], c[1], c[2]);
        };
        const int p00 = at(0, 0), p10 = at(1, 0), p11 = at(1, 1), p01 = at(0, 1);
        add_triangle(s, p00, p10, p11, first_tag + k);
        add_triangle(s, p00, p11, p01, first_tag + k);
      }
  }
  return s;
}

// Starts from an icosahedron and splits each face into four per level, giving 20 * 4^levels
// triangles and 10 * 4^levels + 2 vertices: 320 and 162 for two levels.
surface sphere_surface(double radius, int levels, int tag) {
  const double t = (1.0 + std::sqrt(5.0)) / 2.0;
  std::vector<vec3> points = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                              {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                              {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  std::vector<std::array<int, 3>> faces = {
      {0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
      {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
      {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  auto normalise = [](vec3 p) {
    const double l = length(p);
    return vec3{p[0] / l, p[1] / l, p[2] / l};
  };
  for (auto& p : points) p = normalise(p);
  for (int level = 0; level < levels; ++level) {
    // Remembers the midpoint of each edge within one level, so the two faces beside it share one
    // vertex and no crack opens.
    std::map<std::pair<int, int>, int> middle;
    auto mid = [&](int a, int b) {
      // minmax returns references to the parameters a and b, which stay valid until the lambda
      // returns; the map stores copies.
      const auto key = std::minmax(a, b);
      const auto it = middle.find(key);
      if (it != middle.end()) return it->second;
      const vec3& pa = points[a];
      const vec3& pb = points[b];
      // pa and pb refer into points and may dangle once this call grows the vector. The new point
      // is computed before that, and they must not be used afterwards.
      points.push_back(normalise({pa[0] + pb[0], pa[1] + pb[1], pa[2] + pb[2]}));
      const int m = static_cast<int>(points.size()) - 1;
      middle.emplace(key, m);
      return m;
    };
    std::vector<std::array<int, 3>> finer;
    for (const auto& f : faces) {
      const int ab = mid(f[0], f[1]), bc = mid(f[1], f[2]), ca = mid(f[2], f[0]);
      // The three corner triangles and the middle one keep the parent's winding, so normals stay
      // outward.
      finer.push_back({f[0], ab, ca});
      finer.push_back({f[1], bc, ab});
      finer.push_back({f[2], ca, bc});
      finer.push_back({ab, bc, ca});
    }
    faces = std::move(finer);
  }
  surface s;
  for (const auto& p : points) add_vertex(s, {p[0] * radius, p[1] * radius, p[2] * radius});
  for (const auto& f : faces) add_triangle(s, f[0] + 1, f[1] + 1, f[2] + 1, tag);
  return s;
}

// Moves vertices radially and leaves the connectivity alone, with the peak at the +z pole. width
// must not be 0, and a height above -1 keeps the radius positive.
surface sphere_with_bump(double height, double width, int levels, int tag) {
  surface s = sphere_surface(1, levels, tag);
  for (int v = 0; v < s.vertex_count(); ++v) {
    double* p = &s.xyz[3 * static_cast<std::size_t>(v)];
    // On the unit sphere z is the cosine of the angle from the pole. At an angle equal to width
    // the bump has fallen to height / e, so a height of 0.5 gives a radius of about 1.184.
    const double angle = std::acos(std::clamp(p[2], -1.0, 1.0));
    const double r = 1 + height * std::exp(-(angle / width) * (angle / width));
    for (int d = 0; d < 3; ++d) p[d] *= r;
  }
  return s;
}

surface torus_surface(double R, double r, int nu, int nv, int tag) {
  surface s;
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) {
      const double u = 2 * M_PI * i / nu, v = 2 * M_PI * j / nv;
      add_vertex(s, {(R + r * std::cos(v)) * std::cos(u), (R + r * std::cos(v)) * std::sin(u),
                     r * std::sin(v)});
    }
  // Wraps the last row and column onto the first and counts from 1: with nu = 4 and nv = 3, at(4,
  // 1) is 2. It must match the order of the add_vertex calls above.
  auto at = [&](int i, int j) { return (i % nu) * nv + (j % nv) + 1; };
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) {
      add_triangle(s, at(i, j), at(i + 1, j), at(i + 1, j + 1), tag);
      add_triangle(s, at(i, j), at(i + 1, j + 1), at(i, j + 1), tag);
    }
  return s;
}

// Leaves the two vertex sets separate even where points coincide. b must not be a itself, because
// a.triangles grows while b.triangles is being read.
void append_surface(surface& a, const surface& b) {
  // Taken before a grows: with 8 vertices in a, the triangle 1 2 3 of b becomes 9 10 11.
  const int offset = a.vertex_count();
  a.xyz.insert(a.xyz.end(), b.xyz.begin(), b.xyz.end());
  for (const int v : b.triangles) a.triangles.push_back(v + offset);
  a.tags.insert(a.tags.end(), b.tags.begin(), b.tags.end());
}

meshgems_mesh_t_* make_engine_mesh(meshgems_context_t_* context, const surface& s) {
  meshgems_mesh_t* m = meshgems_mesh_new_in_memory(context);
  if (m == nullptr) return nullptr;
  (void)meshgems_mesh_set_vertex_count(m, s.vertex_count());
  for (int v = 0; v < s.vertex_count(); ++v)
    (void)meshgems_mesh_set_vertex_coordinates(m, v + 1, &s.xyz[3 * static_cast<std::size_t>(v)]);
  (void)meshgems_mesh_set_triangle_count(m, s.triangle_count());
  for (int t = 0; t < s.triangle_count(); ++t) {
    (void)meshgems_mesh_set_triangle_vertices(m, t + 1,
                                              &s.triangles[3 * static_cast<std::size_t>(t)]);
    (void)meshgems_mesh_set_triangle_tag(m, t + 1, &s.tags[t]);
  }
  return m;
}

bool write_smesh(const surface& s, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  // The header gives the point count, the dimension, and zero attributes and markers. Seventeen
  // significant digits let the coordinates read back as the same doubles.
  std::fprintf(f, "%d 3 0 0\n", s.vertex_count());
  for (int v = 0; v < s.vertex_count(); ++v)
    std::fprintf(f, "%d %.17g %.17g %.17g\n", v + 1, s.xyz[3 * v], s.xyz[3 * v + 1],
                 s.xyz[3 * v + 2]);
  // Markers are the triangles' 1-based indices, as the engine gives them.
  std::fprintf(f, "%d 1\n", s.triangle_count());
  for (int t = 0; t < s.triangle_count(); ++t)
    std::fprintf(f, "3 %d %d %d %d\n", s.triangles[3 * t], s.triangles[3 * t + 1],
                 s.triangles[3 * t + 2], t + 1);
  // Zero holes and zero regions.
  std::fprintf(f, "0\n0\n");
  // Buffered output may fail only when it is flushed here, so the result of fclose counts as well.
  return std::fclose(f) == 0;
}

// Writes each triangle as element type 2 with two tags, both fixed at 1; the surface's own tags
// are not written.
bool write_surface_msh2(const surface& s, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  std::fprintf(f, "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n%d\n", s.vertex_count());
  for (int v = 0; v < s.vertex_count(); ++v)
    std::fprintf(f, "%d %.17g %.17g %.17g\n", v + 1, s.xyz[3 * v], s.xyz[3 * v + 1],
                 s.xyz[3 * v + 2]);
  std::fprintf(f, "$EndNodes\n$Elements\n%d\n", s.triangle_count());
  for (int t = 0; t < s.triangle_count(); ++t)
    std::fprintf(f, "%d 2 2 1 1 %d %d %d\n", t + 1, s.triangles[3 * t], s.triangles[3 * t + 1],
                 s.triangles[3 * t + 2]);
  std::fprintf(f, "$EndElements\n");
  return std::fclose(f) == 0;
}

volume_stats measure_volume(meshgems_mesh_t_* mesh) {
  volume_stats st;
  (void)meshgems_mesh_get_tetrahedron_count(mesh, &st.tetrahedra);
  (void)meshgems_mesh_get_vertex_count(mesh, &st.vertices);
  (void)meshgems_mesh_get_triangle_count(mesh, &st.triangles);
  st.radius_edge_histogram.assign(5, 0);
  st.shape_histogram.assign(10, 0);
  // Starts at the upper limit, so a mesh without tetrahedra reports 180.
  st.min_dihedral = 180;
  for (int t = 1; t <= st.tetrahedra; ++t) {
    int v[4] = {0, 0, 0, 0};
    (void)meshgems_mesh_get_tetrahedron_vertices(mesh, t, v);
    vec3 p[4];
    for (int k = 0; k < 4; ++k) (void)meshgems_mesh_get_vertex_coordinates(mesh, v[k], p[k].data());
    const double volume = dot(cross(sub(p[1], p[0]), sub(p[2], p[0])), sub(p[3], p[0])) / 6.0;
    // Written as a negation so that a NaN volume is counted too.
    if (!(volume > 0)) ++st.non_positive;
    for (const double d : dihedrals(p)) {
      st.min_dihedral = std::min(st.min_dihedral, d);
      st.max_dihedral = std::max(st.max_dihedral, d);
    }
    double shortest = 1e300;
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j) shortest = std::min(shortest, length(sub(p[i], p[j])));
    // A regular tetrahedron gives about 0.612, the smallest possible value; flat or stretched
    // shapes give more.
    const double ratio = circumradius(p) / shortest;
    st.max_radius_edge = std::max(st.max_radius_edge, ratio);
    // Upper bounds are exclusive, so a ratio of exactly 2 falls in bin 2.
    const int bin = ratio < 1.5 ? 0 : ratio < 2 ? 1 : ratio < 3 ? 2 : ratio < 5 ? 3 : 4;
    ++st.radius_edge_histogram[bin];
    double shape = 0;
    (void)meshgems_mesh_get_tetrahedron_shape_factor(mesh, t, &shape);
    // Ten bins of width 0.1: 0.37 goes to bin 3, and 1.0 would give 10 and is held at 9.
    ++st.shape_histogram[std::min(9, std::max(0, static_cast<int>(shape * 10)))];
  }
  return st;
}

}  // namespace ostrel_test
