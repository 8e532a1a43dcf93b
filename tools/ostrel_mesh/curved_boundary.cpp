#include "curved_boundary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cad_import.h"

namespace ostrel_mesh {
namespace {

using point = std::array<double, 3>;

// Gmsh's second-order element types.
constexpr int triangle6 = 9;
constexpr int tetrahedron10 = 11;
constexpr int other_second_order[] = {10, 12, 13, 14};  // quad9, hex27, prism18, pyramid14

point minus(const point& a, const point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

double determinant(const point& a, const point& b, const point& c) {
  return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
         a[2] * (b[0] * c[1] - b[1] * c[0]);
}

double distance(const point& a, const point& b) {
  const point d = minus(a, b);
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// One element block of a type: its node tags, `per` to an element.
std::vector<std::size_t> element_nodes(const gmsh_runtime& gmsh, const gmsh_session& session,
                                       int type, int entity) {
  gmsh_array<std::size_t> elements(gmsh), nodes(gmsh);
  int error = 0;
  gmsh.get_elements_by_type(type, &elements.data, &elements.size, &nodes.data, &nodes.size, entity,
                            0, 1, &error);
  session.check(error);
  return std::vector<std::size_t>(nodes.data, nodes.data + nodes.size);
}

// A boundary mid-edge node: its edge's corners and the CAD faces of the
// triangles around it.
struct boundary_node {
  std::size_t a = 0, b = 0;
  std::vector<int> faces;
};

// The second-order tetrahedron's Jacobian at each corner has the sign of its
// straight form's (a straight tetrahedron of zero volume is left alone).
// `x` are the corners, `mid[i][j]` the position of the node on the edge of
// corners i and j.
bool corners_keep_orientation(const std::array<point, 4>& x,
                              const std::array<std::array<point, 4>, 4>& mid) {
  const double straight = determinant(minus(x[1], x[0]), minus(x[2], x[0]), minus(x[3], x[0]));
  if (straight == 0) return true;
  for (int i = 0; i < 4; ++i) {
    std::array<point, 3> column;
    int c = 0;
    for (int j = 0; j < 4; ++j) {
      if (j == i) continue;
      // d x / d L_j at corner i, with L_i = 1 - sum of the others.
      for (int k = 0; k < 3; ++k) column[c][k] = 4 * mid[i][j][k] - 3 * x[i][k] - x[j][k];
      ++c;
    }
    const double straight_i =
        determinant(minus(x[i == 0 ? 1 : 0], x[i]), minus(x[i <= 1 ? 2 : 1], x[i]),
                    minus(x[i <= 2 ? 3 : 2], x[i]));
    const double curved = determinant(column[0], column[1], column[2]);
    if (!(curved * straight_i > 0)) return false;
  }
  return true;
}

}  // namespace

int curve_boundary_onto_cad(const gmsh_runtime& gmsh, const gmsh_session& session,
                            const cad_geometry& cad, const std::map<int, int>& face_of_entity) {
  int error = 0;
  gmsh_array<std::size_t> tags(gmsh);
  gmsh_array<double> coordinates(gmsh), parametric(gmsh);
  gmsh.get_nodes(&tags.data, &tags.size, &coordinates.data, &coordinates.size, &parametric.data,
                 &parametric.size, -1, -1, 0, 0, &error);
  session.check(error);
  std::unordered_map<std::size_t, point> straight;
  straight.reserve(tags.size);
  for (std::size_t n = 0; n < tags.size && 3 * n + 2 < coordinates.size; ++n)
    straight[tags.data[n]] = {coordinates.data[3 * n], coordinates.data[3 * n + 1],
                              coordinates.data[3 * n + 2]};

  // Gmsh's triangle6: corners 0 1 2, then the nodes on edges 01, 12, 20.
  std::unordered_map<std::size_t, boundary_node> boundary;
  for (const auto& [entity, face] : face_of_entity) {
    const std::vector<std::size_t> nodes = element_nodes(gmsh, session, triangle6, entity);
    for (std::size_t t = 0; t + 6 <= nodes.size(); t += 6) {
      for (std::size_t e = 0; e < 3; ++e) {
        boundary_node& node = boundary[nodes[t + 3 + e]];
        node.a = nodes[t + e];
        node.b = nodes[t + (e + 1) % 3];
        if (std::find(node.faces.begin(), node.faces.end(), face) == node.faces.end())
          node.faces.push_back(face);
      }
    }
  }
  std::unordered_set<std::size_t> fixed;
  for (const int type : other_second_order)
    for (const std::size_t tag : element_nodes(gmsh, session, type, -1)) fixed.insert(tag);

  int kept_straight = 0;
  std::unordered_map<std::size_t, point> moved;
  for (const auto& [tag, node] : boundary) {
    const auto at = straight.find(tag);
    point on{};
    const bool projected =
        fixed.count(tag) == 0 && node.faces.size() <= 2 && at != straight.end() &&
        cad_project(cad, node.faces[0], node.faces.size() == 2 ? node.faces[1] : 0,
                    at->second.data(), on.data()) &&
        distance(on, at->second) <= 0.5 * distance(straight[node.a], straight[node.b]);
    if (projected)
      moved[tag] = on;
    else
      ++kept_straight;
  }

  // Tetrahedra that touch a moved node: any whose corner Jacobian would
  // change sign gets its moved nodes back on their straight edges, until
  // none does (each round puts at least one node back).
  const std::vector<std::size_t> tetrahedra = element_nodes(gmsh, session, tetrahedron10, -1);
  const auto position = [&](std::size_t tag) {
    const auto m = moved.find(tag);
    return m != moved.end() ? m->second : straight[tag];
  };
  for (bool changed = !moved.empty(); changed;) {
    changed = false;
    for (std::size_t t = 0; t + 10 <= tetrahedra.size(); t += 10) {
      const std::size_t* n = &tetrahedra[t];
      bool touched = false;
      for (int k = 4; k < 10; ++k) touched = touched || moved.count(n[k]) != 0;
      if (!touched) continue;
      std::array<point, 4> x;
      for (int i = 0; i < 4; ++i) x[static_cast<std::size_t>(i)] = straight[n[i]];
      // Each mid-edge node belongs to the pair of corners whose midpoint
      // it was: this holds whatever Gmsh's numbering of the edges.
      std::array<std::array<point, 4>, 4> mid{};
      for (int k = 4; k < 10; ++k) {
        const point& p = straight[n[k]];
        double best = -1;
        int bi = 0, bj = 1;
        for (int i = 0; i < 4; ++i)
          for (int j = i + 1; j < 4; ++j) {
            point half;
            for (int c = 0; c < 3; ++c) half[c] = 0.5 * (x[i][c] + x[j][c]);
            const double d = distance(half, p);
            if (best < 0 || d < best) best = d, bi = i, bj = j;
          }
        mid[bi][bj] = mid[bj][bi] = position(n[k]);
      }
      if (corners_keep_orientation(x, mid)) continue;
      for (int k = 4; k < 10; ++k)
        if (moved.erase(n[k]) != 0) ++kept_straight;
      changed = true;
    }
  }

  for (auto& [tag, p] : moved) {
    gmsh.set_node(tag, p.data(), 3, nullptr, 0, &error);
    session.check(error);
  }
  return kept_straight;
}

}  // namespace ostrel_mesh
