#include "hexa/hex_smoothing.h"

#include "core/engine.h"
#include "hexa/surface_index.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mgs {
namespace hexa {
namespace {

constexpr int hex_edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                  {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Hexahedra below this are worth a search, not only a mean.
constexpr double poor = 0.3;

struct neighbourhood {
  std::vector<std::vector<int>> hexahedra;           // 0-based, per vertex
  std::vector<std::vector<int>> neighbours;          // 1-based, per vertex, along hexahedron edges
  std::vector<std::vector<int>> surface_neighbours;  // along boundary quadrangle edges
};

neighbourhood build(const hex_mesh& mesh) {
  const auto n = static_cast<std::size_t>(mesh.vertex_count());
  neighbourhood nb;
  nb.hexahedra.resize(n);
  nb.neighbours.resize(n);
  nb.surface_neighbours.resize(n);
  for (int h = 0; h < mesh.hexahedron_count(); ++h) {
    const int* v = &mesh.hexahedra[8 * static_cast<std::size_t>(h)];
    for (int k = 0; k < 8; ++k) nb.hexahedra[v[k] - 1].push_back(h);
    for (const auto& e : hex_edges) {
      nb.neighbours[v[e[0]] - 1].push_back(v[e[1]]);
      nb.neighbours[v[e[1]] - 1].push_back(v[e[0]]);
    }
  }
  for (std::size_t q = 0; q < mesh.quadrangles.size() / 4; ++q)
    for (int k = 0; k < 4; ++k) {
      const int a = mesh.quadrangles[4 * q + k], b = mesh.quadrangles[4 * q + (k + 1) % 4];
      nb.surface_neighbours[a - 1].push_back(b);
      nb.surface_neighbours[b - 1].push_back(a);
    }
  for (auto* lists : {&nb.neighbours, &nb.surface_neighbours})
    for (auto& l : *lists) {
      std::sort(l.begin(), l.end());
      l.erase(std::unique(l.begin(), l.end()), l.end());
    }
  return nb;
}

double worst_around(const hex_mesh& mesh, const std::vector<int>& hexahedra) {
  double worst = 1;
  for (const int h : hexahedra) worst = std::min(worst, scaled_jacobian(mesh, h));
  return worst;
}

int inverted_around(const hex_mesh& mesh, const std::vector<int>& hexahedra) {
  int inverted = 0;
  for (const int h : hexahedra) inverted += scaled_jacobian(mesh, h) <= 0 ? 1 : 0;
  return inverted;
}

}  // namespace

void smooth(hex_mesh& mesh, const std::vector<char>& fixed, const std::vector<char>& on_surface,
            const surface_index& surface, int iterations, run_monitor& monitor,
            bool fewer_inverted_first) {
  const neighbourhood nb = build(mesh);
  const int n = mesh.vertex_count();
  std::vector<char> perfect(static_cast<std::size_t>(mesh.hexahedron_count()), 0);
  for (int round = 0; round < iterations; ++round) {
    // Vertices among cubes alone stay: the mean of their neighbours is
    // where they are. Only those beside a hexahedron that is not a cube
    // (the layer and the cubes next to it) are worth a try.
    for (int h = 0; h < mesh.hexahedron_count(); ++h)
      perfect[static_cast<std::size_t>(h)] = scaled_jacobian(mesh, h) > 1 - 1e-12 ? 1 : 0;
    int moved = 0;
    for (int v = 1; v <= n; ++v) {
      const auto i = static_cast<std::size_t>(v - 1);
      if (fixed[i] != 0 || nb.hexahedra[i].empty()) continue;
      if (std::all_of(nb.hexahedra[i].begin(), nb.hexahedra[i].end(),
                      [&](int h) { return perfect[static_cast<std::size_t>(h)] != 0; }))
        continue;
      const bool boundary = on_surface[i] != 0;
      const std::vector<int>& around = boundary ? nb.surface_neighbours[i] : nb.neighbours[i];
      if (around.empty()) continue;
      const vec3 old = mesh.point(v);
      vec3 mean{0, 0, 0};
      double spacing = 0;
      for (const int w : around) {
        const vec3 p = mesh.point(w);
        for (int d = 0; d < 3; ++d) mean[d] += p[d] / static_cast<double>(around.size());
        spacing += std::sqrt((p[0] - old[0]) * (p[0] - old[0]) + (p[1] - old[1]) * (p[1] - old[1]) +
                             (p[2] - old[2]) * (p[2] - old[2])) /
                   static_cast<double>(around.size());
      }
      const double before = worst_around(mesh, nb.hexahedra[i]);
      // Candidates: towards the mean of the neighbours, then, around poor
      // hexahedra, small steps along each axis.
      std::vector<vec3> candidates;
      for (const double t : {1.0, 0.5, 0.25})
        candidates.push_back({old[0] + t * (mean[0] - old[0]), old[1] + t * (mean[1] - old[1]),
                              old[2] + t * (mean[2] - old[2])});
      // Graded grids' boxes are thin along some axis: a finer step too.
      const std::vector<double> steps = fewer_inverted_first ? std::vector<double>{0.2, 0.05, 0.01}
                                                             : std::vector<double>{0.2, 0.05};
      if (before < poor)
        for (const double s : steps)
          for (int d = 0; d < 3; ++d)
            for (const double sign : {-1.0, 1.0}) {
              vec3 c = old;
              c[d] += sign * s * spacing;
              candidates.push_back(c);
            }
      vec3 best = old;
      int best_parent = mesh.vertex_parents[i];
      double best_worst = before;
      // Where hexahedra around are inverted, a move that raises the worst
      // of them but inverts another is no gain: fewer inverted comes first.
      int best_inverted =
          fewer_inverted_first && before <= 0 ? inverted_around(mesh, nb.hexahedra[i]) : 0;
      for (vec3 c : candidates) {
        int parent = 0;
        if (boundary) {
          const surface_point s = surface.closest(c);
          c = s.at;
          parent = s.triangle;
        }
        for (int d = 0; d < 3; ++d) mesh.xyz[3 * i + d] = c[d];
        const double after = worst_around(mesh, nb.hexahedra[i]);
        const int inverted = fewer_inverted_first && (best_inverted > 0 || after <= 0)
                                 ? inverted_around(mesh, nb.hexahedra[i])
                                 : 0;
        if (inverted > best_inverted) continue;
        if (inverted < best_inverted || after > best_worst + 1e-12 ||
            (after >= best_worst && best_worst >= poor && c != old)) {
          best = c;
          best_worst = after;
          best_inverted = inverted;
          best_parent = boundary ? parent : 0;
        }
      }
      for (int d = 0; d < 3; ++d) mesh.xyz[3 * i + d] = best[d];
      if (boundary) mesh.vertex_parents[i] = best_parent;
      // Moves that only even the shapes out do not keep the rounds going.
      if (best_worst > before + 1e-6) ++moved;
    }
    if (!monitor.poll()) throw run_interrupted{};
    if (moved == 0) break;
  }
}

}  // namespace hexa
}  // namespace mgs
