// Growing the prism layers: directions from smoothed vertex normals,
// thicknesses bounded by the reach of the volume and by their neighbours',
// and the validity loop that shrinks them where a prism turns over or the
// inner surface crosses itself or the input.
#include "hybrid/layer_growth.h"

#include "checks/surface_check.h"
#include "core/exact_orient.h"
#include "core/geometry.h"
#include "core/mesh_store.h"
#include "hybrid/ray_reach.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace mgs {
namespace hybrid {
namespace {

using geometry::dot;
using geometry::vec3;

vec3 at(const std::vector<double>& xyz, int v) {
  const double* p = &xyz[3 * static_cast<std::size_t>(v - 1)];
  return {p[0], p[1], p[2]};
}
vec3 unit(const vec3& a) {
  const double l = std::sqrt(dot(a, a));
  return l > 0 ? vec3{a[0] / l, a[1] / l, a[2] / l} : vec3{0, 0, 0};
}

// Smallest cosine between a direction and the normals of the faces around a
// vertex: the direction leaves the surface on the normals' side at every
// face when it is positive.
double worst_cosine(const vec3& n, const std::vector<int>& faces, const std::vector<vec3>& normal) {
  double worst = 1;
  for (const int f : faces) worst = std::min(worst, dot(n, normal[f]));
  return worst;
}

// The most a direction may lean away from a face's normal: beyond it a thin
// prism on that face would be too flat to be of use.
constexpr double least_cosine = 0.1;
constexpr double shrink_factor = 0.7;
constexpr int max_rounds = 60;
// Thickness may change along an edge by at most this share of its length.
constexpr double thickness_slope = 0.5;

struct surface_graph {
  std::vector<vec3> normal;                  // unit normal of each triangle
  std::vector<std::vector<int>> faces;       // triangles (0-based) around each vertex
  std::vector<std::vector<int>> neighbours;  // vertices (1-based) sharing an edge
  std::vector<std::vector<double>> lengths;  // the lengths of those edges
  std::vector<vec3> vertex_normal;           // angle-weighted, unit
};

surface_graph make_graph(const std::vector<double>& xyz, const std::vector<int>& tri) {
  const std::size_t nv = xyz.size() / 3, nt = tri.size() / 3;
  surface_graph g;
  g.normal.resize(nt);
  g.faces.resize(nv);
  g.neighbours.resize(nv);
  g.vertex_normal.assign(nv, vec3{0, 0, 0});
  for (std::size_t t = 0; t < nt; ++t) {
    const int* v = &tri[3 * t];
    const vec3 p[3] = {at(xyz, v[0]), at(xyz, v[1]), at(xyz, v[2])};
    g.normal[t] = unit(geometry::cross(geometry::sub(p[1], p[0]), geometry::sub(p[2], p[0])));
    for (int k = 0; k < 3; ++k) {
      const vec3 e1 = unit(geometry::sub(p[(k + 1) % 3], p[k]));
      const vec3 e2 = unit(geometry::sub(p[(k + 2) % 3], p[k]));
      const double angle = std::acos(std::max(-1.0, std::min(1.0, dot(e1, e2))));
      vec3& n = g.vertex_normal[static_cast<std::size_t>(v[k] - 1)];
      for (int c = 0; c < 3; ++c) n[c] += angle * g.normal[t][c];
      g.faces[static_cast<std::size_t>(v[k] - 1)].push_back(static_cast<int>(t));
      g.neighbours[static_cast<std::size_t>(v[k] - 1)].push_back(v[(k + 1) % 3]);
    }
  }
  g.lengths.resize(nv);
  for (std::size_t v = 0; v < nv; ++v) {
    auto& nb = g.neighbours[v];
    std::sort(nb.begin(), nb.end());
    nb.erase(std::unique(nb.begin(), nb.end()), nb.end());
    for (const int u : nb)
      g.lengths[v].push_back(
          geometry::norm(geometry::sub(at(xyz, static_cast<int>(v + 1)), at(xyz, u))));
    g.vertex_normal[v] = unit(g.vertex_normal[v]);
  }
  return g;
}

// A direction at every vertex that leaves the surface into the normals'
// side of each of its faces: the angle-weighted normal, smoothed with its
// neighbours' where that keeps it valid, and pushed towards the faces it
// leans too far from otherwise. Returns the 1-based vertex where none was
// found, or 0.
int vertex_directions(const surface_graph& g, const std::vector<int>& needed,
                      std::vector<vec3>& dir) {
  const std::size_t nv = g.faces.size();
  dir = g.vertex_normal;
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<vec3> next = dir;
    for (std::size_t v = 0; v < nv; ++v) {
      if (g.faces[v].empty()) continue;
      vec3 sum = dir[v];
      for (const int u : g.neighbours[v])
        for (int c = 0; c < 3; ++c)
          sum[c] += dir[static_cast<std::size_t>(u - 1)][c] / g.neighbours[v].size();
      const vec3 smooth = unit(sum);
      if (worst_cosine(smooth, g.faces[v], g.normal) > 2 * least_cosine) next[v] = smooth;
    }
    dir = std::move(next);
  }
  for (std::size_t v = 0; v < nv; ++v) {
    if (g.faces[v].empty() || needed[v] == 0) continue;
    // Near a sharp edge or corner the direction is the centre of the
    // normals' smallest cap (found by stepping towards the farthest normal
    // by ever smaller steps), which leans least from any face: the prisms
    // there are as little sheared as the surface allows.
    if (worst_cosine(dir[v], g.faces[v], g.normal) < 0.7) {
      vec3 centre = dir[v];
      for (int step = 1; step <= 200; ++step) {
        int farthest = g.faces[v].front();
        for (const int f : g.faces[v])
          if (dot(centre, g.normal[f]) < dot(centre, g.normal[farthest])) farthest = f;
        for (int c = 0; c < 3; ++c) centre[c] += (g.normal[farthest][c] - centre[c]) / (step + 1.0);
        centre = unit(centre);
      }
      if (worst_cosine(centre, g.faces[v], g.normal) > worst_cosine(dir[v], g.faces[v], g.normal))
        dir[v] = centre;
    }
    for (int step = 0; step < 100 && worst_cosine(dir[v], g.faces[v], g.normal) <= least_cosine;
         ++step) {
      vec3 n = dir[v];
      for (const int f : g.faces[v])
        if (dot(n, g.normal[f]) <= 2 * least_cosine)
          for (int c = 0; c < 3; ++c) n[c] += 0.2 * g.normal[f][c];
      dir[v] = unit(n);
    }
    if (needed[v] != 0 && worst_cosine(dir[v], g.faces[v], g.normal) <= least_cosine)
      return static_cast<int>(v + 1);
  }
  return 0;
}

// The scaled Jacobian of a corner at c with edges to a, b and d:
// det(a - c, b - c, d - c) over the product of the edges' lengths, divided
// by sin 60 degrees so that a right prism on an equilateral triangle scores
// 1; 0 for an edge of zero length.
double corner_quality(const double* c, const double* a, const double* b, const double* d) {
  const vec3 e1{a[0] - c[0], a[1] - c[1], a[2] - c[2]}, e2{b[0] - c[0], b[1] - c[1], b[2] - c[2]},
      e3{d[0] - c[0], d[1] - c[1], d[2] - c[2]};
  const double lengths = geometry::norm(e1) * geometry::norm(e2) * geometry::norm(e3);
  return lengths > 0 ? dot(geometry::cross(e1, e2), e3) / lengths / (std::sqrt(3.0) / 2) : 0.0;
}

// A prism counts as flattened by its thickness when its worst corner
// scores below this and below half of what the same prism scores as its
// height goes to zero (where its columns' directions alone decide): at a
// sharp edge the layers from the faces on either side converge, and only a
// thinner layer there keeps its upper triangles from collapsing.
constexpr double flat_quality = 0.2;

// Lowers thicknesses until none exceeds a neighbour's by more than the
// slope allows.
void limit_change(const surface_graph& g, std::vector<double>& h) {
  for (int pass = 0; pass < 100; ++pass) {
    bool changed = false;
    for (std::size_t v = 0; v < h.size(); ++v)
      for (std::size_t i = 0; i < g.neighbours[v].size(); ++i) {
        const double bound =
            h[static_cast<std::size_t>(g.neighbours[v][i] - 1)] + thickness_slope * g.lengths[v][i];
        if (h[v] > bound) {
          h[v] = bound;
          changed = true;
        }
      }
    if (!changed) break;
  }
}

// The edges where a triangle with layers meets one without: one wall per
// such edge, its columns in the order the edge runs in the triangle with
// layers. Fails where the two kinds meet at a vertex but at no edge there,
// or alternate around a vertex, where a column cannot end in one wall.
std::string find_walls(const std::vector<double>& xyz, const std::vector<int>& tri,
                       const std::vector<int>& fixed, layer_stack& stack) {
  std::vector<std::pair<int, int>> fixed_edges;
  fixed_edges.reserve(fixed.size());
  for (std::size_t t = 0; t + 2 < fixed.size(); t += 3)
    for (int k = 0; k < 3; ++k) fixed_edges.emplace_back(fixed[t + k], fixed[t + (k + 1) % 3]);
  std::sort(fixed_edges.begin(), fixed_edges.end());
  std::vector<int> ends(stack.column_vertex.size(), 0);
  for (std::size_t t = 0; t + 2 < tri.size(); t += 3)
    for (int k = 0; k < 3; ++k) {
      const int a = tri[t + k], b = tri[t + (k + 1) % 3];
      if (!std::binary_search(fixed_edges.begin(), fixed_edges.end(), std::make_pair(b, a)))
        continue;
      const int ca = stack.column_of[static_cast<std::size_t>(a - 1)] - 1;
      const int cb = stack.column_of[static_cast<std::size_t>(b - 1)] - 1;
      stack.wall_columns.push_back(ca);
      stack.wall_columns.push_back(cb);
      stack.wall_triangle.push_back(static_cast<int>(t / 3));
      ++ends[static_cast<std::size_t>(ca)];
      ++ends[static_cast<std::size_t>(cb)];
    }
  std::vector<char> touches_fixed(xyz.size() / 3, 0);
  for (const int v : fixed) touches_fixed[static_cast<std::size_t>(v - 1)] = 1;
  const auto where = [&](int v) {
    const vec3 p = at(xyz, v);
    return "vertex " + std::to_string(v) + " (" + std::to_string(p[0]) + ", " +
           std::to_string(p[1]) + ", " + std::to_string(p[2]) + ")";
  };
  for (std::size_t c = 0; c < ends.size(); ++c) {
    const int v = stack.column_vertex[c];
    if (touches_fixed[static_cast<std::size_t>(v - 1)] != 0 && ends[c] == 0)
      return "triangles with and without layers meet at " + where(v) +
             " but share no edge there, so the layers cannot end in a wall at it: exclude or "
             "include the triangles around it together";
    if (ends[c] > 2)
      return "triangles with and without layers alternate around " + where(v) +
             ", so the layers cannot end in one wall at it: exclude or include the triangles "
             "around it together";
  }
  return "";
}

// The apex a wall's pyramids share: off the middle of the wall on the
// core's side, so that the wall's first and last pyramid faces lean `share`
// of the half wall's height from it, and never farther than half the wall's
// width. `q` are the wall's corners a_0, a_L, b_L, b_0.
void place_apex(const double* q[4], double share, double out[3]) {
  const vec3 d1{q[2][0] - q[0][0], q[2][1] - q[0][1], q[2][2] - q[0][2]};
  const vec3 d2{q[3][0] - q[1][0], q[3][1] - q[1][1], q[3][2] - q[1][2]};
  const vec3 n = unit(geometry::cross(d1, d2));
  const auto distance = [](const double* a, const double* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
  };
  const double height = 0.5 * (distance(q[0], q[1]) + distance(q[3], q[2]));
  const double width = std::min(distance(q[0], q[3]), distance(q[1], q[2]));
  const double depth = std::min(0.5 * width, share * 0.5 * height);
  for (int d = 0; d < 3; ++d)
    out[d] = 0.25 * (q[0][d] + q[1][d] + q[2][d] + q[3][d]) + n[d] * depth;
}

// The apex starts with the wall's end faces leaning this share (a tangent)
// from the wall, is lowered by half while a pyramid crosses the surface, and
// never below the floor.
constexpr double apex_share = 0.4;
constexpr double least_apex_share = 0.02;

// The faces of a pyramid (base 0 1 2 3, apex 4) on the core's side, turned
// out of the core: its sides at the two columns, its bottom on the first
// layer and its top on the last.
constexpr int column_faces[2][3] = {{1, 0, 4}, {3, 2, 4}};
constexpr int bottom_face[3] = {0, 3, 4};
constexpr int top_face[3] = {2, 1, 4};

}  // namespace

void pyramid_nodes(const layer_stack& stack, int w, int k, int column[4], int layer[4]) {
  const int a = stack.wall_columns[2 * static_cast<std::size_t>(w)];
  const int b = stack.wall_columns[2 * static_cast<std::size_t>(w) + 1];
  const int c[4] = {a, a, b, b}, l[4] = {k, k + 1, k + 1, k};
  std::copy(c, c + 4, column);
  std::copy(l, l + 4, layer);
}

void wall_core_faces(const layer_stack& stack, int w, int layers, std::vector<int>& column,
                     std::vector<int>& layer) {
  for (int k = 0; k < layers; ++k) {
    int c[5], l[5];
    pyramid_nodes(stack, w, k, c, l);
    c[4] = 0;
    l[4] = -1;
    const auto add = [&](const int* f) {
      for (int i = 0; i < 3; ++i) {
        column.push_back(c[f[i]]);
        layer.push_back(l[f[i]]);
      }
    };
    for (const auto& f : column_faces) add(f);
    if (k == 0) add(bottom_face);
    if (k == layers - 1) add(top_face);
  }
}

void layer_point(const std::vector<double>& xyz, const layer_stack& stack,
                 const layer_request& request, int c, int k, double out[3]) {
  const vec3 p = at(xyz, stack.column_vertex[static_cast<std::size_t>(c)]);
  const double f = k == 0 ? 0.0 : request.fractions[static_cast<std::size_t>(k - 1)];
  for (int d = 0; d < 3; ++d) out[d] = p[d] + stack.offset[3 * static_cast<std::size_t>(c) + d] * f;
}

layer_stack grow_layers(const std::vector<double>& xyz, const std::vector<int>& tri,
                        const std::vector<int>& fixed, const layer_request& request,
                        const std::function<void()>& poll) {
  const std::size_t nv = xyz.size() / 3, nt = tri.size() / 3, nf = fixed.size() / 3;
  const int layers = static_cast<int>(request.fractions.size());
  const std::size_t nl = static_cast<std::size_t>(layers);
  layer_stack stack;
  const surface_graph g = make_graph(xyz, tri);
  stack.column_of.assign(nv, 0);
  for (std::size_t v = 0; v < nv; ++v) {
    if (g.faces[v].empty()) continue;
    stack.column_vertex.push_back(static_cast<int>(v + 1));
    stack.column_of[v] = static_cast<int>(stack.column_vertex.size());
  }
  const std::size_t nc = stack.column_vertex.size();
  stack.failure = find_walls(xyz, tri, fixed, stack);
  if (!stack.failure.empty()) return stack;
  const std::size_t nw = stack.wall_triangle.size();

  // Layers grow against the normals: `normal_dir` is the outward direction
  // chosen at each vertex, and a layer vertex moves along its opposite,
  // lengthened so that a layer over a sharp corner keeps its height above
  // each face. The direction leaves the surface into the volume on the
  // triangles without layers around the vertex too, so that a wall leans
  // away from them.
  std::vector<int> all = tri;
  all.insert(all.end(), fixed.begin(), fixed.end());
  std::vector<vec3> normal_dir;
  if (const int bad =
          vertex_directions(nf > 0 ? make_graph(xyz, all) : g, stack.column_of, normal_dir);
      bad != 0) {
    const vec3 p = at(xyz, bad);
    stack.failure = "no direction at vertex " + std::to_string(bad) + " (" + std::to_string(p[0]) +
                    ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) +
                    ") leaves the surface into the volume on every triangle around it: the "
                    "surface is too sharp there for prism layers";
    return stack;
  }
  std::vector<double> inward(3 * nv, 0.0), stretch(nv, 1.0);
  for (std::size_t v = 0; v < nv; ++v) {
    if (g.faces[v].empty()) continue;
    stretch[v] = 1.0 / std::max(0.5, worst_cosine(normal_dir[v], g.faces[v], g.normal));
    for (int c = 0; c < 3; ++c) inward[3 * v + c] = -normal_dir[v][c];
  }
  const std::vector<double> reach = ray_reach(xyz, all, inward);
  std::vector<double> h(nv, 0.0);
  for (std::size_t v = 0; v < nv; ++v) {
    if (g.faces[v].empty()) continue;
    h[v] = std::min(request.total, request.collision_factor * reach[v] / stretch[v]);
  }
  limit_change(g, h);

  // Scratch surface for the crossing test: the input triangles, then the
  // inner surface's and the pyramids' on the core's side. Its vertices are
  // the input's, then the layer vertices layer by layer (each in column
  // order), then the apexes.
  const auto scratch_vertex = [&](int c, int k) {
    return k == 0 ? stack.column_vertex[static_cast<std::size_t>(c)]
                  : static_cast<int>(nv + (static_cast<std::size_t>(k) - 1) * nc) + c + 1;
  };
  const std::size_t first_apex = nv + nc * nl;
  std::vector<int> face_column, face_layer;
  for (std::size_t w = 0; w < nw; ++w)
    wall_core_faces(stack, static_cast<int>(w), layers, face_column, face_layer);
  const std::size_t faces_per_wall = 2 * nl + 2;
  meshgems_mesh_t_ scratch;
  scratch.vertices.resize(static_cast<int>(first_apex + nw));
  std::copy(xyz.begin(), xyz.end(), scratch.vertices.xyz.begin());
  const std::size_t first_top = nt + nf, first_pyramid = first_top + nt;
  scratch.triangles.resize(static_cast<int>(first_pyramid + faces_per_wall * nw));
  std::copy(all.begin(), all.end(), scratch.triangles.vertices.begin());
  for (std::size_t i = 0; i < 3 * nt; ++i)
    scratch.triangles.vertices[3 * first_top + i] =
        scratch_vertex(stack.column_of[static_cast<std::size_t>(tri[i] - 1)] - 1, layers);
  for (std::size_t i = 0; i < face_column.size(); ++i)
    scratch.triangles.vertices[3 * first_pyramid + i] =
        face_layer[i] < 0 ? static_cast<int>(first_apex + i / (3 * faces_per_wall)) + 1
                          : scratch_vertex(face_column[i], face_layer[i]);
  std::vector<double> share(nw, apex_share);
  stack.apex.assign(3 * nw, 0.0);

  // What each prism scores as its height goes to zero: its lower corners
  // with the columns' directions as their third edges.
  std::vector<double> thin_quality(nt, 1e300);
  for (std::size_t t = 0; t < nt; ++t) {
    const int v[3] = {tri[3 * t], tri[3 * t + 2], tri[3 * t + 1]};
    for (int i = 0; i < 3; ++i) {
      const double* c = &xyz[3 * static_cast<std::size_t>(v[i] - 1)];
      const double* a = &xyz[3 * static_cast<std::size_t>(v[(i + 1) % 3] - 1)];
      const double* b = &xyz[3 * static_cast<std::size_t>(v[(i + 2) % 3] - 1)];
      const double* n = &inward[3 * static_cast<std::size_t>(v[i] - 1)];
      const double up[3] = {c[0] + n[0], c[1] + n[1], c[2] + n[2]};
      thin_quality[t] = std::min(thin_quality[t], corner_quality(c, a, b, up));
    }
  }

  stack.offset.assign(3 * nc, 0.0);
  std::vector<double> p(3 * nc * (nl + 1));
  const auto point = [&](int c, int k) {
    return &p[3 * (static_cast<std::size_t>(k) * nc + static_cast<std::size_t>(c))];
  };
  for (int round = 0;; ++round) {
    poll();
    for (std::size_t c = 0; c < nc; ++c) {
      const std::size_t v = static_cast<std::size_t>(stack.column_vertex[c] - 1);
      for (int d = 0; d < 3; ++d) stack.offset[3 * c + d] = inward[3 * v + d] * stretch[v] * h[v];
    }
    for (std::size_t c = 0; c < nc; ++c)
      for (int k = 0; k <= layers; ++k)
        layer_point(xyz, stack, request, static_cast<int>(c), k, point(static_cast<int>(c), k));
    std::vector<char> shrink(nv, 0);
    const auto shrink_column = [&](int c) {
      shrink[static_cast<std::size_t>(stack.column_vertex[static_cast<std::size_t>(c)] - 1)] = 1;
    };
    // Every corner of every prism positive, decided exactly, and no prism
    // flattened by its thickness.
    for (std::size_t t = 0; t < nt; ++t) {
      const int* v = &tri[3 * t];
      const int col[3] = {stack.column_of[static_cast<std::size_t>(v[0] - 1)] - 1,
                          stack.column_of[static_cast<std::size_t>(v[2] - 1)] - 1,
                          stack.column_of[static_cast<std::size_t>(v[1] - 1)] - 1};
      bool bad = false;
      for (int k = 0; k < layers && !bad; ++k) {
        const double* q[6];
        for (int i = 0; i < 3; ++i) {
          q[i] = point(col[i], k);
          q[i + 3] = point(col[i], k + 1);
        }
        double worst = 1e300;
        for (const auto& r : prism_corner_tets) {
          if (orient3d(q[r[0]], q[r[1]], q[r[2]], q[r[3]]) <= 0) bad = true;
          worst = std::min(worst, corner_quality(q[r[0]], q[r[1]], q[r[2]], q[r[3]]));
        }
        if (worst < flat_quality && worst < 0.5 * thin_quality[t]) bad = true;
      }
      if (bad)
        for (const int c : col) shrink_column(c);
    }
    // And of every pyramid, whose apex is placed off its wall.
    for (std::size_t w = 0; w < nw; ++w) {
      const int a = stack.wall_columns[2 * w], b = stack.wall_columns[2 * w + 1];
      const double* wall[4] = {point(a, 0), point(a, layers), point(b, layers), point(b, 0)};
      double* apex = &stack.apex[3 * w];
      place_apex(wall, share[w], apex);
      bool bad = false;
      for (int k = 0; k < layers; ++k) {
        int column[4], layer[4];
        pyramid_nodes(stack, static_cast<int>(w), k, column, layer);
        const double* q[5];
        for (int i = 0; i < 4; ++i) q[i] = point(column[i], layer[i]);
        q[4] = apex;
        for (const auto& r : pyramid_corner_tets)
          if (orient3d(q[r[0]], q[r[1]], q[r[2]], q[r[3]]) <= 0) bad = true;
      }
      if (bad) {
        shrink_column(a);
        shrink_column(b);
      }
    }
    // The inner surface and the pyramids cross neither themselves nor the
    // input surface.
    std::copy(p.begin() + static_cast<std::ptrdiff_t>(3 * nc), p.end(),
              scratch.vertices.xyz.begin() + static_cast<std::ptrdiff_t>(3 * nv));
    std::copy(stack.apex.begin(), stack.apex.end(),
              scratch.vertices.xyz.begin() + static_cast<std::ptrdiff_t>(3 * first_apex));
    std::vector<char> lowered(nw, 0);
    for (const auto& pair : surface_check::crossing_triangles(scratch, poll))
      for (const int t : pair) {
        const std::size_t i = static_cast<std::size_t>(t);
        if (i < first_top) continue;
        if (i < first_pyramid) {
          for (int k = 0; k < 3; ++k)
            shrink[static_cast<std::size_t>(tri[3 * (i - first_top) + k] - 1)] = 1;
          continue;
        }
        // A pyramid that crosses is lowered first; only one already as low
        // as allowed shrinks the layers.
        const std::size_t w = (i - first_pyramid) / faces_per_wall;
        if (share[w] > least_apex_share) {
          lowered[w] = 1;
        } else {
          shrink_column(stack.wall_columns[2 * w]);
          shrink_column(stack.wall_columns[2 * w + 1]);
        }
      }
    bool any_lowered = false;
    for (std::size_t e = 0; e < lowered.size(); ++e)
      if (lowered[e] != 0) {
        share[e] = std::max(least_apex_share, 0.5 * share[e]);
        any_lowered = true;
      }
    const bool shrinks = std::count(shrink.begin(), shrink.end(), 1) != 0;
    if (!shrinks && !any_lowered) break;
    if (round >= max_rounds) {
      const auto first = std::find(shrink.begin(), shrink.end(), 1) - shrink.begin();
      stack.failure = "the layers are still invalid around vertex " + std::to_string(first + 1) +
                      " after " + std::to_string(max_rounds) +
                      " rounds of shrinking: lower first_height or layers there";
      return stack;
    }
    if (!shrinks) continue;
    ++stack.shrink_rounds;
    for (std::size_t v = 0; v < nv; ++v)
      if (shrink[v] != 0) h[v] *= shrink_factor;
    limit_change(g, h);
  }
  stack.thickness.resize(nc);
  for (std::size_t c = 0; c < nc; ++c)
    stack.thickness[c] = h[static_cast<std::size_t>(stack.column_vertex[c] - 1)];
  return stack;
}

}  // namespace hybrid
}  // namespace mgs
