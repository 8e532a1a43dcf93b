#include "hexa/grid_method.h"

#include "checks/surface_check.h"
#include "core/engine.h"
#include "core/mesh_store.h"
#include "hexa/grid_sizing.h"
#include "hexa/hex_smoothing.h"
#include "hexa/surface_index.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <vector>

namespace mgs {
namespace hexa {
namespace {

// A cube is kept when its centre lies inside, at least this many edge
// lengths from the surface: then the whole cube is inside (its corners are
// sqrt(3)/2 from its centre) and the layer to the surface has room.
constexpr double keep_distance = 1.0;
// Beyond this many cubes the run would not fit in memory or time.
constexpr double most_cells = 2e7;

// The six faces of a cube, turned outwards (the hexahedron's own faces),
// with the step to the neighbour across each.
constexpr int cube_faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                  {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
constexpr int face_step[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0},
                                 {1, 0, 0},  {0, 1, 0}, {-1, 0, 0}};
// Corner k of a cube sits at these offsets from its lowest corner.
constexpr int corner_offset[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                     {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

// A rectilinear grid: cells are boxes between planes along each axis, all
// one size (cubes) unless the grid is graded.
struct grid {
  std::vector<double> planes[3];  // increasing coordinates along each axis
  int n[3] = {0, 0, 0};           // cells per axis
  double widest = 0;              // the largest cell edge
  double narrowest = 0;           // the smallest cell edge
  // Cubes: their edge and the lowest corner, from which centres and corners
  // are computed directly, to the last bit the same for every cube (h is 0
  // for a graded grid).
  double h = 0;
  vec3 origin{};
  std::size_t cell(int i, int j, int k) const {
    return (static_cast<std::size_t>(k) * n[1] + j) * n[0] + i;
  }
  std::size_t node(int i, int j, int k) const {
    return (static_cast<std::size_t>(k) * (n[1] + 1) + j) * (n[0] + 1) + i;
  }
  bool inside_grid(int i, int j, int k) const {
    return i >= 0 && j >= 0 && k >= 0 && i < n[0] && j < n[1] && k < n[2];
  }
  double width(int axis, int i) const { return planes[axis][i + 1] - planes[axis][i]; }
  vec3 centre(int i, int j, int k) const {
    if (h > 0)
      return {origin[0] + (i + 0.5) * h, origin[1] + (j + 0.5) * h, origin[2] + (k + 0.5) * h};
    return {planes[0][i] + 0.5 * width(0, i), planes[1][j] + 0.5 * width(1, j),
            planes[2][k] + 0.5 * width(2, k)};
  }
  vec3 corner(int i, int j, int k) const {
    if (h > 0) return {origin[0] + i * h, origin[1] + j * h, origin[2] + k * h};
    return {planes[0][i], planes[1][j], planes[2][k]};
  }
  // Along each axis, the shorter of the two cell edges at a node: how far
  // the node may move that way before it passes its neighbour.
  vec3 node_spacing(int i, int j, int k) const {
    if (h > 0) return {h, h, h};
    const int at[3] = {i, j, k};
    vec3 s{0, 0, 0};
    for (int d = 0; d < 3; ++d) {
      double e = std::numeric_limits<double>::infinity();
      if (at[d] > 0) e = std::min(e, width(d, at[d] - 1));
      if (at[d] < n[d]) e = std::min(e, width(d, at[d]));
      s[d] = e;
    }
    return s;
  }
  void finish() {
    if (h > 0) {
      for (int d = 0; d < 3; ++d) n[d] = static_cast<int>(planes[d].size()) - 1;
      widest = narrowest = h;
      return;
    }
    widest = 0;
    narrowest = std::numeric_limits<double>::infinity();
    for (int d = 0; d < 3; ++d) {
      n[d] = static_cast<int>(planes[d].size()) - 1;
      for (int i = 0; i < n[d]; ++i) {
        widest = std::max(widest, width(d, i));
        narrowest = std::min(narrowest, width(d, i));
      }
    }
  }
};

// Cubes whose centre is far from the surface and inside it. Far cubes
// form regions that the surface does not cross (two neighbouring centres
// with the surface between them are both within h/2 of it), so one exact
// inside test per region decides them all.
std::vector<char> inside_cells(const grid& g, const surface_index& surface,
                               const meshgems_mesh_t_& mesh, std::vector<double>& distance,
                               run_monitor& monitor) {
  const std::size_t total = static_cast<std::size_t>(g.n[0]) * g.n[1] * g.n[2];
  distance.assign(total, 0);
  std::vector<char> far(total, 0), known(total, 0);
  // Distance changes no faster than position: a cube at distance D vouches
  // for the cubes up to (D - keep) / (h sqrt 3) steps away being far too,
  // with D less their offset as a lower bound, h the widest cell (in a
  // graded grid no cell is further from its neighbour). Queries far from
  // the surface are the slow ones, and this spares most of them.
  const double step = g.widest * std::sqrt(3.0);
  // Cubes are far when the ball of radius keep_distance h around their
  // centre misses the surface. A graded grid's boxes are far when the box
  // twice their size around their centre does: then each axis keeps room
  // for the layer in proportion to the cell's edge along it, as cubes do,
  // and no surface lies between two far neighbours (the segment between
  // their centres is inside their two boxes). A distance of at least the
  // box's half-diagonal settles it without the box query, and that is what
  // one cell can vouch for.
  const bool graded = !(g.h > 0);
  const double vouched = graded ? std::sqrt(3.0) * g.widest : keep_distance * g.widest;
  auto is_far = [&](int i, int j, int k, double d) {
    if (!graded) return d >= keep_distance * g.h;
    const vec3 w{g.width(0, i), g.width(1, j), g.width(2, k)};
    if (d * d >= w[0] * w[0] + w[1] * w[1] + w[2] * w[2]) return true;
    if (d < std::min({w[0], w[1], w[2]})) return false;
    const vec3 c = g.centre(i, j, k);
    return !surface.meets_box({c[0] - w[0], c[1] - w[1], c[2] - w[2]},
                              {c[0] + w[0], c[1] + w[1], c[2] + w[2]});
  };
  for (int k = 0; k < g.n[2]; ++k) {
    if (!monitor.poll()) throw run_interrupted{};
    for (int j = 0; j < g.n[1]; ++j)
      for (int i = 0; i < g.n[0]; ++i) {
        const std::size_t c = g.cell(i, j, k);
        if (known[c] != 0) continue;
        const double d = std::sqrt(surface.squared_distance(g.centre(i, j, k)));
        distance[c] = d;
        known[c] = 1;
        far[c] = is_far(i, j, k, d) ? 1 : 0;
        const int reach = static_cast<int>((d - vouched) / step);
        for (int z = std::max(0, k - reach); z <= std::min(g.n[2] - 1, k + reach); ++z)
          for (int y = std::max(0, j - reach); y <= std::min(g.n[1] - 1, j + reach); ++y)
            for (int x = std::max(0, i - reach); x <= std::min(g.n[0] - 1, i + reach); ++x) {
              const std::size_t o = g.cell(x, y, z);
              if (known[o] != 0) continue;
              const int m = std::max({std::abs(x - i), std::abs(y - j), std::abs(z - k)});
              distance[o] = d - m * step;
              known[o] = 1;
              far[o] = 1;
            }
      }
  }
  std::vector<int> all(static_cast<std::size_t>(mesh.triangles.count));
  std::iota(all.begin(), all.end(), 0);
  std::vector<char> kept(total, 0), seen(total, 0);
  std::vector<std::array<int, 3>> stack, region;
  for (int k = 0; k < g.n[2]; ++k)
    for (int j = 0; j < g.n[1]; ++j)
      for (int i = 0; i < g.n[0]; ++i) {
        const std::size_t c = g.cell(i, j, k);
        if (far[c] == 0 || seen[c] != 0) continue;
        region.clear();
        stack.assign(1, {i, j, k});
        seen[c] = 1;
        while (!stack.empty()) {
          const auto at = stack.back();
          stack.pop_back();
          region.push_back(at);
          for (const auto& s : face_step) {
            const int a = at[0] + s[0], b = at[1] + s[1], d = at[2] + s[2];
            if (!g.inside_grid(a, b, d)) continue;
            const std::size_t x = g.cell(a, b, d);
            if (far[x] == 0 || seen[x] != 0) continue;
            seen[x] = 1;
            stack.push_back({a, b, d});
          }
        }
        const vec3 p = g.centre(i, j, k);
        const double q[3] = {p[0], p[1], p[2]};
        if (!surface_check::point_inside(mesh, all.data(), static_cast<int>(all.size()), q))
          continue;
        for (const auto& r : region) kept[g.cell(r[0], r[1], r[2])] = 1;
      }
  return kept;
}

// Removes cubes until the kept set's boundary is a manifold: around every
// grid node, the kept cubes and the empty ones each form one face-connected
// group (two cubes touching only along an edge or at a corner would give
// the layer a pinched edge or vertex). The cube nearest the surface goes
// first.
void make_manifold(const grid& g, std::vector<char>& kept, const std::vector<double>& distance) {
  auto connected = [](int mask) {
    if (mask == 0) return true;
    int first = 0;
    while ((mask & (1 << first)) == 0) ++first;
    int reached = 1 << first, grown = 0;
    while (grown != reached) {
      grown = reached;
      for (int a = 0; a < 8; ++a)
        if ((reached & (1 << a)) != 0)
          for (int bit = 1; bit < 8; bit <<= 1)
            if ((mask & (1 << (a ^ bit))) != 0) reached |= 1 << (a ^ bit);
    }
    return reached == mask;
  };
  bool changed = true;
  while (changed) {
    changed = false;
    for (int k = 0; k <= g.n[2]; ++k)
      for (int j = 0; j <= g.n[1]; ++j)
        for (int i = 0; i <= g.n[0]; ++i) {
          int mask = 0;
          std::size_t cells[8];
          for (int a = 0; a < 8; ++a) {
            const int x = i - 1 + (a & 1), y = j - 1 + ((a >> 1) & 1), z = k - 1 + ((a >> 2) & 1);
            cells[a] = g.inside_grid(x, y, z) ? g.cell(x, y, z) : SIZE_MAX;
            if (cells[a] != SIZE_MAX && kept[cells[a]] != 0) mask |= 1 << a;
          }
          if (mask == 0 || mask == 255 || (connected(mask) && connected(255 & ~mask))) continue;
          int nearest = -1;
          for (int a = 0; a < 8; ++a)
            if ((mask & (1 << a)) != 0 &&
                (nearest < 0 || distance[cells[a]] < distance[cells[nearest]]))
              nearest = a;
          kept[cells[nearest]] = 0;
          changed = true;
        }
  }
}

void bounding_box(const input_view& in, vec3& lo, vec3& hi) {
  lo = {in.xyz[0], in.xyz[1], in.xyz[2]};
  hi = lo;
  for (int v = 0; v < in.vertex_count; ++v)
    for (int d = 0; d < 3; ++d) {
      lo[d] = std::min(lo[d], in.xyz[3 * v + d]);
      hi[d] = std::max(hi[d], in.xyz[3 * v + d]);
    }
}

double default_size(const input_view& in) {
  vec3 lo, hi;
  bounding_box(in, lo, hi);
  const double diagonal =
      std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                (hi[2] - lo[2]) * (hi[2] - lo[2]));
  return diagonal / 25;
}

// Cubes of edge h.
grid make_grid(const input_view& in, double h, double shift) {
  vec3 lo, hi;
  bounding_box(in, lo, hi);
  int n[3];
  for (int d = 0; d < 3; ++d) n[d] = static_cast<int>(std::ceil((hi[d] - lo[d]) / h)) + 3;
  const double cells = static_cast<double>(n[0]) * n[1] * n[2];
  if (cells > most_cells)
    throw method_failure("size " + number(h) + " asks for " + number(cells) +
                         " grid cubes, more than this mesher handles: give a larger size");
  grid g;
  g.h = h;
  for (int d = 0; d < 3; ++d) {
    // Centred on the box, so that a symmetric shape gets a symmetric grid.
    g.origin[d] = 0.5 * (lo[d] + hi[d]) - (0.5 * n[d] - shift) * h;
    for (int i = 0; i <= n[d]; ++i) g.planes[d].push_back(g.origin[d] + i * h);
  }
  g.finish();
  return g;
}

// Cells of edge h where nothing asks for smaller ones, down to `finest`
// near the targets.
grid make_graded_grid(const input_view& in, const std::vector<size_target>& targets, double h,
                      double finest, double growth, double shift) {
  vec3 lo, hi;
  bounding_box(in, lo, hi);
  grid g;
  // Each axis has two cells at least, so one with more than a quarter of
  // the cells' limit in planes is already too many.
  const auto most_planes = static_cast<std::size_t>(most_cells / 4);
  for (int d = 0; d < 3; ++d)
    g.planes[d] = graded_planes(targets, d, lo[d], hi[d], h, finest, growth, shift, most_planes);
  g.finish();
  const double cells = static_cast<double>(g.n[0]) * g.n[1] * g.n[2];
  if (cells > most_cells)
    throw method_failure("sizes from " + number(finest) + " to " + number(h) + " ask for " +
                         number(cells) +
                         " grid cells, more than this mesher handles: give a larger min_size");
  return g;
}

// Which way the outer faces at a node look: a bit per axis direction.
int direction_bit(int face) { return 1 << face; }

// One try with the grid shifted by `shift` cubes along every axis, its
// progress from `progress` within `share` per cent. *used receives the cube
// size the try settled on.
hex_mesh grid_attempt(const meshgems_mesh_t_& mesh, const input_view& in, const grid_settings& st,
                      const surface_index& surface, const std::vector<size_target>& targets,
                      double shift, double progress, double share, run_monitor& monitor,
                      std::string& report, double* used) {
  const bool graded = st.gradation > 1;
  const bool automatic = !(st.size > 0);
  double h = automatic ? default_size(in) : st.size;
  if (st.max_size > 0) h = std::min(h, st.max_size);
  if (st.min_size > 0) h = std::max(h, st.min_size);
  if (!(h > 0)) throw method_failure("the surface has no extent: every vertex is at one place");

  // A thin part may leave no cube well inside at the first size: an
  // automatic size is halved (within min_size) until some are.
  grid g;
  std::vector<char> kept;
  std::vector<double> distance;
  for (int attempt = 0;; ++attempt) {
    const double finest = graded ? (st.min_size > 0 ? std::min(st.min_size, h) : h / 8) : h;
    g = graded ? make_graded_grid(in, targets, h, finest, st.gradation, shift)
               : make_grid(in, h, shift);
    kept = inside_cells(g, surface, mesh, distance, monitor);
    make_manifold(g, kept, distance);
    if (std::count(kept.begin(), kept.end(), 1) > 0) break;
    const bool may_halve = automatic && attempt < 4 && !(st.min_size > 0 && h / 2 < st.min_size);
    if (!may_halve && graded)
      throw method_failure("no cell of the graded grid (" + number(finest) + " to " + number(h) +
                           ") fits well inside the surface: give a smaller min_size, or use "
                           "mode=subdivide");
    if (!may_halve)
      throw method_failure("no cube of size " + number(h) +
                           " fits well inside the surface (its thinnest part is thinner than "
                           "about " +
                           number(2.5 * h) + "): give a smaller size, or use mode=subdivide");
    h /= 2;
  }
  const std::size_t cells_kept = static_cast<std::size_t>(std::count(kept.begin(), kept.end(), 1));
  if (!monitor.progress(progress + share / 3)) throw run_interrupted{};

  hex_mesh out;
  std::vector<int> node_id((static_cast<std::size_t>(g.n[0]) + 1) * (g.n[1] + 1) * (g.n[2] + 1), 0);
  // Per grid node (1-based index - 1): the cell edges around it along each
  // axis, the scale its search for a place on the surface works at.
  std::vector<vec3> spacing;
  auto node = [&](int i, int j, int k) {
    int& id = node_id[g.node(i, j, k)];
    if (id == 0) {
      const vec3 p = g.corner(i, j, k);
      out.xyz.insert(out.xyz.end(), p.begin(), p.end());
      spacing.push_back(g.node_spacing(i, j, k));
      id = out.vertex_count();
    }
    return id;
  };
  // The cubes, then their outer faces with the directions they look in.
  std::vector<int> outer;  // 4 grid nodes per outer face, turned outwards
  std::vector<int> looks;  // per grid node (1-based index - 1): direction bits
  for (int k = 0; k < g.n[2]; ++k)
    for (int j = 0; j < g.n[1]; ++j)
      for (int i = 0; i < g.n[0]; ++i) {
        if (kept[g.cell(i, j, k)] == 0) continue;
        int v[8];
        for (int c = 0; c < 8; ++c)
          v[c] = node(i + corner_offset[c][0], j + corner_offset[c][1], k + corner_offset[c][2]);
        out.hexahedra.insert(out.hexahedra.end(), v, v + 8);
        for (int f = 0; f < 6; ++f) {
          const int a = i + face_step[f][0], b = j + face_step[f][1], c = k + face_step[f][2];
          if (g.inside_grid(a, b, c) && kept[g.cell(a, b, c)] != 0) continue;
          for (const int corner : cube_faces[f]) outer.push_back(v[corner]);
        }
      }
  const int grid_nodes = out.vertex_count();
  looks.assign(static_cast<std::size_t>(grid_nodes), 0);
  for (std::size_t q = 0; q < outer.size() / 4; ++q) {
    // The face's direction, found again from its corners.
    const vec3 a = out.point(outer[4 * q]), b = out.point(outer[4 * q + 1]),
               c = out.point(outer[4 * q + 3]);
    const vec3 u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const vec3 n{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    int axis = 0;
    for (int d = 1; d < 3; ++d)
      if (std::fabs(n[d]) > std::fabs(n[axis])) axis = d;
    const int bit = direction_bit(2 * axis + (n[axis] > 0 ? 1 : 0));
    for (int k = 0; k < 4; ++k) looks[outer[4 * q + k] - 1] |= bit;
  }

  // Each outer node gets its place on the surface. Where the grid turns
  // an edge or a corner, the nearest sharp edge or corner of the surface
  // comes first when it lies out from the node in every direction its
  // outer faces look (and not far): without that, a node at the grid's
  // edge would slide onto one side of the surface's edge, and the layer
  // hexahedron on the other side would have a flat corner. Then where the
  // surface lies along the mean of those directions (so that a node at a
  // fold of the grid goes out between its faces, not onto one side of a
  // concave edge), along each of them, and last its closest point.
  auto distance2 = [](const vec3& x, const vec3& y) {
    return (x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) +
           (x[2] - y[2]) * (x[2] - y[2]);
  };
  auto outward = [&](int bits, const vec3& from, const vec3& to, const vec3& h, double reach) {
    if (distance2(from, to) > reach * reach) return false;
    for (int axis = 0; axis < 3; ++axis) {
      const int looking = (bits >> (2 * axis)) & 3;
      const double step = to[axis] - from[axis];
      // Out along the directions the node looks in; about level along the
      // others.
      if (looking == 0 ? std::fabs(step) > 0.75 * h[axis]
                       : (looking == 2 ? step : -step) < 0.25 * h[axis])
        return false;
    }
    return true;
  };
  struct choice {
    surface_point at;
    bool feature;
  };
  std::vector<std::vector<choice>> choices(static_cast<std::size_t>(grid_nodes));
  for (int v = 1; v <= grid_nodes; ++v) {
    const int bits = looks[v - 1];
    if (bits == 0) continue;
    const vec3 p = out.point(v);
    const vec3& along = spacing[v - 1];
    const double h = std::max({along[0], along[1], along[2]});
    auto& list = choices[v - 1];
    int axes = 0;
    bool opposite = false;
    for (int a = 0; a < 3; ++a) {
      if (((bits >> (2 * a)) & 3) != 0) ++axes;
      if (((bits >> (2 * a)) & 3) == 3) opposite = true;
    }
    if (!opposite && axes == 3) {
      const surface_point* best = nullptr;
      for (const surface_point& c : surface.corners())
        if (outward(bits, p, c.at, along, 3 * h) &&
            (best == nullptr || distance2(p, c.at) < distance2(p, best->at)))
          best = &c;
      if (best != nullptr) list.push_back({*best, true});
    }
    if (!opposite && axes >= 2) {
      const surface_point edge = surface.closest_on_sharp_edges(p);
      if (edge.triangle != 0 && outward(bits, p, edge.at, along, 2.5 * h))
        list.push_back({edge, true});
    }
    const surface_point near = surface.closest(p);
    const double reach = 1.5 * std::sqrt(distance2(p, near.at)) + 0.5 * h;
    // Each direction weighted by the cells' edge along it: in a graded grid,
    // a node between a short and a long edge goes out mostly along the long
    // one, so that it does not pass its near neighbour (cubes: the plain mean).
    vec3 mean{0, 0, 0};
    for (int f = 0; f < 6; ++f)
      if ((bits & (1 << f)) != 0) mean[f / 2] += (f % 2 == 1 ? 1 : -1) * along[f / 2] / h;
    if (mean != vec3{0, 0, 0}) {
      const surface_point hit = surface.first_hit(p, mean, reach);
      if (hit.triangle != 0) list.push_back({hit, false});
    }
    for (int f = 0; f < 6 && axes >= 2; ++f) {
      if ((bits & (1 << f)) == 0) continue;
      vec3 d{0, 0, 0};
      d[f / 2] = f % 2 == 1 ? 1 : -1;
      const surface_point hit = surface.first_hit(p, d, reach);
      if (hit.triangle != 0) list.push_back({hit, false});
    }
    list.push_back({near, false});
  }
  // Two nodes on one point would make a flat hexahedron: nodes nearest
  // their first choice choose first, each taking the first point no other
  // node holds. Points closer than a millionth of the cube are one.
  std::vector<int> order;
  for (int v = 1; v <= grid_nodes; ++v)
    if (looks[v - 1] != 0) order.push_back(v);
  std::sort(order.begin(), order.end(), [&](int x, int y) {
    const double dx = distance2(out.point(x), choices[x - 1][0].at.at);
    const double dy = distance2(out.point(y), choices[y - 1][0].at.at);
    return dx != dy ? dx < dy : x < y;
  });
  const double cell = 1e-6 * g.narrowest;
  auto key = [&](const vec3& p) {
    return std::array<long long, 3>{std::llround(p[0] / cell), std::llround(p[1] / cell),
                                    std::llround(p[2] / cell)};
  };
  std::map<std::array<long long, 3>, int> held;
  std::vector<const choice*> taken(static_cast<std::size_t>(grid_nodes), nullptr);
  for (const int v : order) {
    const auto& list = choices[v - 1];
    const choice* pick = &list.back();
    for (const choice& c : list)
      if (held.count(key(c.at.at)) == 0) {
        pick = &c;
        break;
      }
    held.emplace(key(pick->at.at), v);
    taken[v - 1] = pick;
  }
  std::vector<int> surface_node(static_cast<std::size_t>(grid_nodes), 0);
  out.vertex_parents.assign(static_cast<std::size_t>(grid_nodes), 0);
  // In a graded grid the mean of a node's neighbours is not where it is, so
  // smoothing would drift the inner boxes towards one size: only the nodes
  // on the grid's outer faces may move there.
  std::vector<char> fixed(static_cast<std::size_t>(grid_nodes), 0);
  if (graded)
    for (int v = 1; v <= grid_nodes; ++v) fixed[v - 1] = looks[v - 1] == 0 ? 1 : 0;
  // Where a feature node goes if it must give its feature up.
  std::vector<surface_point> unsnapped(static_cast<std::size_t>(grid_nodes));
  for (int v = 1; v <= grid_nodes; ++v) {
    if (looks[v - 1] == 0) continue;
    const choice& c = *taken[v - 1];
    out.xyz.insert(out.xyz.end(), c.at.at.begin(), c.at.at.end());
    surface_node[v - 1] = out.vertex_count();
    out.vertex_parents.push_back(c.at.triangle);
    fixed.push_back(c.feature ? 1 : 0);
    const auto& list = choices[v - 1];
    const auto plain =
        std::find_if(list.begin(), list.end(), [](const choice& x) { return !x.feature; });
    unsnapped.push_back(plain->at);
  }
  std::vector<char> on_surface(static_cast<std::size_t>(grid_nodes), 0);
  on_surface.resize(static_cast<std::size_t>(out.vertex_count()), 1);

  // The layer: each outer face, the face of its nodes' places above it.
  for (std::size_t q = 0; q < outer.size() / 4; ++q) {
    int v[8];
    for (int k = 0; k < 4; ++k) {
      v[k] = outer[4 * q + k];
      v[k + 4] = surface_node[v[k] - 1];
    }
    out.hexahedra.insert(out.hexahedra.end(), v, v + 8);
    out.quadrangles.insert(out.quadrangles.end(), v + 4, v + 8);
  }
  out.hexahedron_tags.assign(static_cast<std::size_t>(out.hexahedron_count()), 1);
  if (!monitor.progress(progress + 2 * share / 3)) throw run_interrupted{};

  const quality_summary first = summarise(out);
  smooth(out, fixed, on_surface, surface, st.smoothing_iterations, monitor, graded);
  // A node put on a sharp edge or corner that leaves a hexahedron inverted
  // gives that feature up: it goes back to its closest point and may move,
  // and the smoothing runs again around it.
  for (int round = 0; round < 3 && st.smoothing_iterations > 0; ++round) {
    int released = 0;
    for (int hx = 0; hx < out.hexahedron_count(); ++hx) {
      if (scaled_jacobian(out, hx) > 0) continue;
      for (int k = 4; k < 8; ++k) {
        const auto v = static_cast<std::size_t>(out.hexahedra[8 * hx + k] - 1);
        if (fixed[v] == 0) continue;
        fixed[v] = 0;
        for (int d = 0; d < 3; ++d) out.xyz[3 * v + d] = unsnapped[v].at[d];
        out.vertex_parents[v] = unsnapped[v].triangle;
        ++released;
      }
    }
    if (released == 0) break;
    smooth(out, fixed, on_surface, surface, std::min(3, st.smoothing_iterations), monitor, graded);
  }

  // Each boundary face takes the tag of the input triangle nearest its
  // centre.
  for (std::size_t q = 0; q < out.quadrangles.size() / 4; ++q) {
    vec3 c{0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      const vec3 p = out.point(out.quadrangles[4 * q + k]);
      for (int d = 0; d < 3; ++d) c[d] += p[d] / 4;
    }
    const int parent = surface.closest(c).triangle;
    out.quadrangle_parents.push_back(parent);
    out.quadrangle_tags.push_back(in.tags[parent - 1]);
  }
  *used = h;
  report = (graded ? "graded grid of cells from " + number(g.narrowest) + " to " +
                         number(g.widest) + ", " + std::to_string(cells_kept) + " cells and "
                   : "grid of cubes of size " + number(h) + ", " + std::to_string(cells_kept) +
                         " cubes and ") +
           std::to_string(outer.size() / 4) + " boundary hexahedra; " +
           std::to_string(surface.sharp_edge_count()) + " sharp edges; worst scaled Jacobian " +
           number(first.worst) + " before smoothing";
  return out;
}

// How far apart the volume the hexahedra's boundary encloses and the
// input's are, as a share of the input's: each boundary quadrangle split at
// the mean of its corners, as the result's proof splits it.
double volume_gap(const hex_mesh& h, const input_view& in) {
  const auto det = [](const double* a, const double* b, const double* c) {
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
           a[2] * (b[0] * c[1] - b[1] * c[0]);
  };
  double input = 0, mesh = 0;
  for (int t = 0; t < in.triangle_count; ++t) {
    const int* v = &in.triangles[3 * t];
    input += det(&in.xyz[3 * (v[0] - 1)], &in.xyz[3 * (v[1] - 1)], &in.xyz[3 * (v[2] - 1)]);
  }
  for (std::size_t q = 0; q + 3 < h.quadrangles.size(); q += 4) {
    double mid[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k)
      for (int d = 0; d < 3; ++d) mid[d] += h.xyz[3 * (h.quadrangles[q + k] - 1) + d] / 4;
    for (int k = 0; k < 4; ++k)
      mesh += det(&h.xyz[3 * (h.quadrangles[q + k] - 1)],
                  &h.xyz[3 * (h.quadrangles[q + (k + 1) % 4] - 1)], mid);
  }
  return input != 0 ? std::fabs(std::fabs(mesh) - std::fabs(input)) / std::fabs(input) : 0.0;
}

// An automatic size that leaves the boundary's chords this far from the
// input's volume is halved, at most this many times: a thin tube or plate
// gets only a few quadrangles around it at the size the extent suggests.
constexpr double chord_volume_gap = 0.05;
constexpr int chord_halvings = 2;

}  // namespace

hex_mesh grid_mesh(const meshgems_mesh_t_& mesh, const input_view& in, const grid_settings& st,
                   run_monitor& monitor, std::string& report) {
  const surface_index surface(in, st.feature_angle);
  const std::vector<size_target> targets =
      st.gradation > 1 ? surface_size_targets(in, surface, st.feature_angle, monitor)
                       : std::vector<size_target>{};
  if (!monitor.progress(5)) throw run_interrupted{};
  // A grid that lines up with a concave edge of the surface leaves its
  // cubes a notch there that the layer cannot fill without a flat
  // hexahedron: a grid shifted by a fraction of a cube does not line up.
  grid_settings local = st;
  for (int halving = 0;; ++halving) {
    hex_mesh best;
    int best_inverted = -1;
    double size = 0;
    // A graded grid's boxes of unlike edges leave the layer less room, and
    // more shifts are worth their time there.
    const double shifts[] = {0.0, 0.31, 0.62, 0.17, 0.47, 0.83};
    const int attempts = st.gradation > 1 ? 6 : 3;
    const double share = 90.0 / attempts;
    for (int attempt = 0; attempt < attempts; ++attempt) {
      std::string said;
      double used = 0;
      // Each try has its share of the progress, so that it only grows.
      hex_mesh out = grid_attempt(mesh, in, local, surface, targets, shifts[attempt],
                                  5.0 + share * attempt, share, monitor, said, &used);
      const int inverted = summarise(out).inverted;
      if (best_inverted < 0 || inverted < best_inverted) {
        best = std::move(out);
        best_inverted = inverted;
        report = said;
        size = used;
      }
      if (inverted == 0) break;
    }
    const bool may_halve =
        !(st.size > 0) && halving < chord_halvings && !(st.min_size > 0 && size / 2 < st.min_size);
    if (!may_halve || volume_gap(best, in) <= chord_volume_gap) return best;
    local.size = size / 2;
  }
}

}  // namespace hexa
}  // namespace mgs
