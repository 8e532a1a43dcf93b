/*
 * Works out a target edge length for each vertex of a triangulated surface, and the mean side
 * length of its triangles. The sizes start from one uniform value, are lowered where the surface
 * bends, clamped, and then limited by small sizes nearby through a priority queue. The curvature
 * and spreading steps walk the same neighbour table, built once from the triangles. Vertex indices
 * are used unchecked, so they must be in range beforehand; find_input_problem tests for that.
 */
#include "surface/size_field.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

namespace mgs {
namespace surface {
namespace {

struct vec3 {
  double x, y, z;
};
vec3 sub(const vec3& a, const vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec3 cross(const vec3& a, const vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
vec3 at(const surface_data& s, int i) {
  return {s.xyz[3 * static_cast<std::size_t>(i)], s.xyz[3 * static_cast<std::size_t>(i) + 1],
          s.xyz[3 * static_cast<std::size_t>(i) + 2]};
}

// Vertex neighbours of the input's triangulation, compressed rows.
struct adjacency {
  std::vector<int> start, next;
};
// Counts, then fills: each triangle corner adds two neighbours to its vertex, counted one slot
// late so that the running sum yields row starts. A lone triangle 0, 1, 2 gives start = 0, 2, 4,
// 6. A neighbour across a side shared by two triangles is listed twice, which does not alter the
// maxima and minima taken over a row.
adjacency build_adjacency(const surface_data& s) {
  const int nv = s.vertex_count();
  adjacency a;
  a.start.assign(static_cast<std::size_t>(nv) + 1, 0);
  for (std::size_t t = 0; t < s.triangles.size(); t += 3) {
    for (int k = 0; k < 3; ++k) {
      a.start[static_cast<std::size_t>(s.triangles[t + k]) + 1] += 2;
    }
  }
  for (int i = 0; i < nv; ++i) a.start[i + 1] += a.start[i];
  a.next.resize(static_cast<std::size_t>(a.start[nv]));
  std::vector<int> fill(a.start.begin(), a.start.end() - 1);
  for (std::size_t t = 0; t < s.triangles.size(); t += 3) {
    for (int k = 0; k < 3; ++k) {
      const int v = s.triangles[t + k];
      a.next[static_cast<std::size_t>(fill[v]++)] = s.triangles[t + (k + 1) % 3];
      a.next[static_cast<std::size_t>(fill[v]++)] = s.triangles[t + (k + 2) % 3];
    }
  }
  return a;
}

}  // namespace

// A side shared by two triangles counts twice, a boundary side once. Without triangles the result
// is 0.
double mean_edge_length(const surface_data& s) {
  double sum = 0.0;
  std::size_t n = 0;
  for (std::size_t t = 0; t < s.triangles.size(); t += 3) {
    for (int k = 0; k < 3; ++k) {
      const vec3 d = sub(at(s, s.triangles[t + k]), at(s, s.triangles[t + (k + 1) % 3]));
      sum += std::sqrt(dot(d, d));
      ++n;
    }
  }
  return n > 0 ? sum / static_cast<double>(n) : 0.0;
}

std::vector<double> input_vertex_sizes(const surface_data& s, const sizing& rule) {
  const int nv = s.vertex_count();
  std::vector<double> size(static_cast<std::size_t>(nv), rule.target);
  const adjacency adj = build_adjacency(s);
  if (rule.chordal_error > 0.0) {
    // Area-weighted vertex normals.
    std::vector<vec3> normal(static_cast<std::size_t>(nv), vec3{0, 0, 0});
    for (std::size_t t = 0; t < s.triangles.size(); t += 3) {
      const vec3 a = at(s, s.triangles[t]);
      // The cross product is twice the triangle's area long, so adding it unnormalised gives the
      // weighting.
      const vec3 n = cross(sub(at(s, s.triangles[t + 1]), a), sub(at(s, s.triangles[t + 2]), a));
      for (int k = 0; k < 3; ++k) {
        vec3& m = normal[static_cast<std::size_t>(s.triangles[t + k])];
        m = {m.x + n.x, m.y + n.y, m.z + n.z};
      }
    }
    for (int i = 0; i < nv; ++i) {
      vec3 n = normal[static_cast<std::size_t>(i)];
      const double l = std::sqrt(dot(n, n));
      // Unused vertices, and those whose triangle normals cancel out, have no direction to measure
      // against and keep the target.
      if (l <= 0.0) continue;
      n = {n.x / l, n.y / l, n.z / l};
      // Normal curvature along each edge: 2 (n . d) / |d|^2. An edge of
      // length h on a circle of curvature k strays h^2 k / 8 from it.
      double curvature = 0.0;
      for (int j = adj.start[i]; j < adj.start[i + 1]; ++j) {
        const vec3 d = sub(at(s, adj.next[static_cast<std::size_t>(j)]), at(s, i));
        const double dd = dot(d, d);
        if (dd > 0.0) curvature = std::max(curvature, 2.0 * std::fabs(dot(n, d)) / dd);
      }
      if (curvature > 0.0) {
        // With an error of 0.01 and curvature 2 (radius 0.5), sqrt(0.08 / 2) caps the size at 0.2.
        size[static_cast<std::size_t>(i)] = std::min(
            size[static_cast<std::size_t>(i)], std::sqrt(8.0 * rule.chordal_error / curvature));
      }
    }
  }
  for (double& h : size) {
    if (rule.min_size > 0.0) h = std::max(h, rule.min_size);
    if (rule.max_size > 0.0) h = std::min(h, rule.max_size);
  }
  // Gradation: the smallest sizes spread outwards, in order, like distances
  // in a shortest-path search.
  const double slope = std::max(rule.gradation, 1.0) - 1.0;
  using entry = std::pair<double, int>;
  // With gradation 1.3 the slope is 0.3: a size of 0.1 holds a neighbour 1 unit away to at most
  // 0.4. The slope is never negative, so the smallest queued size is final when popped.
  std::priority_queue<entry, std::vector<entry>, std::greater<entry>> queue;
  for (int i = 0; i < nv; ++i) queue.emplace(size[static_cast<std::size_t>(i)], i);
  while (!queue.empty()) {
    const entry top = queue.top();
    queue.pop();
    // A lowered size is queued again and its old entry stays behind; that larger, stale entry is
    // dropped here.
    if (top.first > size[static_cast<std::size_t>(top.second)]) continue;
    for (int j = adj.start[top.second]; j < adj.start[top.second + 1]; ++j) {
      const int w = adj.next[static_cast<std::size_t>(j)];
      const vec3 d = sub(at(s, w), at(s, top.second));
      const double bound = top.first + slope * std::sqrt(dot(d, d));
      if (bound < size[static_cast<std::size_t>(w)]) {
        size[static_cast<std::size_t>(w)] = bound;
        queue.emplace(bound, w);
      }
    }
  }
  // Spreading does not go below the smallest clamped size, so this changes something only when
  // max_size is set below min_size; min_size then wins.
  if (rule.min_size > 0.0) {
    for (double& h : size) h = std::max(h, rule.min_size);
  }
  return size;
}

}  // namespace surface
}  // namespace mgs
