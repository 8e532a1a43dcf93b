// The hybrid mesher's run: the surface checked and oriented, the prism
// layers grown from it, the layers' inner surface filled with tetrahedra by
// TetGen (its triangles kept exactly, so the prisms and the tetrahedra share
// them), and the whole proved before it becomes the session's result.
#include "hybrid/hybrid_session.h"

#include "checks/surface_check.h"
#include "core/volume_proof.h"
#include "hybrid/core_seeds.h"
#include "hybrid/hybrid_settings.h"
#include "hybrid/layer_growth.h"
#include "hybrid/layer_result.h"
#include "tetra/tetgen_wall.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace mgs {
namespace hybrid {
namespace {

using tetra::tetgen_input;
using tetra::tetgen_job;
using tetra::tetgen_outcome;
using tetra::tetgen_output;

int refuse(const run_monitor& monitor, int status, const std::string& text) {
  return fail(monitor.context(), status, monitor.sender(), text);
}

const double* at(const meshgems_mesh_t_& m, int v) {
  return &m.vertices.xyz[3 * static_cast<std::size_t>(v - 1)];
}

double det3(const double* a, const double* b, const double* c) {
  return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
         a[2] * (b[0] * c[1] - b[1] * c[0]);
}

// What this mesher cannot grow layers on, said before any work: edges
// that are not shared by exactly two triangles. "" when the surface is fit.
std::string layer_fault(const meshgems_mesh_t_& m) {
  std::map<std::pair<int, int>, int> uses;
  for (int t = 0; t < m.triangles.count; ++t)
    for (int k = 0; k < 3; ++k) {
      const int a = m.triangles.vertices[3 * t + k], b = m.triangles.vertices[3 * t + (k + 1) % 3];
      if (++uses[{std::min(a, b), std::max(a, b)}] > 2)
        return "edge (" + std::to_string(std::min(a, b)) + ", " + std::to_string(std::max(a, b)) +
               ") is shared by more than two triangles: prism layers need a surface without "
               "internal walls";
    }
  return "";
}

// The triangles turned so that the two triangles on every edge run it in
// opposite directions (a surface exported with some triangles the wrong
// way round), each shell keeping the turn of its first triangle; "" in
// *fault, or why it cannot be done.
std::vector<int> consistent_triangles(const meshgems_mesh_t_& m, std::string* fault) {
  const int nt = m.triangles.count;
  std::vector<int> tri(m.triangles.vertices.begin(), m.triangles.vertices.begin() + 3 * nt);
  // Each edge's uses: (smaller, larger, triangle, runs from larger to smaller).
  std::vector<std::array<int, 4>> uses;
  uses.reserve(3 * static_cast<std::size_t>(nt));
  for (int t = 0; t < nt; ++t)
    for (int k = 0; k < 3; ++k) {
      const int a = tri[3 * t + k], b = tri[3 * t + (k + 1) % 3];
      uses.push_back({std::min(a, b), std::max(a, b), t, a > b ? 1 : 0});
    }
  std::sort(uses.begin(), uses.end());
  std::vector<std::vector<std::pair<int, int>>> next(static_cast<std::size_t>(nt));
  for (std::size_t i = 0; i + 1 < uses.size(); ++i)
    if (uses[i][0] == uses[i + 1][0] && uses[i][1] == uses[i + 1][1]) {
      // Same direction: exactly one of the two must turn.
      const int differ = uses[i][3] == uses[i + 1][3] ? 1 : 0;
      next[static_cast<std::size_t>(uses[i][2])].emplace_back(uses[i + 1][2], differ);
      next[static_cast<std::size_t>(uses[i + 1][2])].emplace_back(uses[i][2], differ);
    }
  std::vector<int> turn(static_cast<std::size_t>(nt), -1);
  for (int seed = 0; seed < nt; ++seed) {
    if (turn[static_cast<std::size_t>(seed)] != -1) continue;
    turn[static_cast<std::size_t>(seed)] = 0;
    std::vector<int> stack{seed};
    while (!stack.empty()) {
      const int t = stack.back();
      stack.pop_back();
      for (const auto& [u, differ] : next[static_cast<std::size_t>(t)]) {
        const int want = turn[static_cast<std::size_t>(t)] ^ differ;
        int& has = turn[static_cast<std::size_t>(u)];
        if (has == -1) {
          has = want;
          stack.push_back(u);
        } else if (has != want) {
          *fault = "the triangles around triangle " + std::to_string(u + 1) +
                   " cannot all be turned the same way: the surface is not orientable";
          return tri;
        }
      }
    }
  }
  for (int t = 0; t < nt; ++t)
    if (turn[static_cast<std::size_t>(t)] == 1) std::swap(tri[3 * t + 1], tri[3 * t + 2]);
  fault->clear();
  return tri;
}

// How many other shells enclose each shell.
std::vector<int> shell_depths(const meshgems_mesh_t_& m, const std::vector<int>& component,
                              int components) {
  std::vector<std::vector<int>> members(static_cast<std::size_t>(components));
  for (int t = 0; t < m.triangles.count; ++t)
    members[static_cast<std::size_t>(component[t])].push_back(t);
  std::vector<int> depth(static_cast<std::size_t>(components), 0);
  for (int c = 0; c < components; ++c) {
    const double* p = at(m, m.triangles.vertices[3 * members[c].front()]);
    for (int d = 0; d < components; ++d)
      if (d != c &&
          surface_check::point_inside(m, members[d].data(), static_cast<int>(members[d].size()), p))
        ++depth[static_cast<std::size_t>(c)];
  }
  return depth;
}

// The triangles with every shell turned so that its normals point out of
// the volume meshed: out of what an outermost shell encloses, into what a
// shell inside another one encloses.
std::vector<int> oriented_triangles(const meshgems_mesh_t_& m, std::vector<int> tri,
                                    const std::vector<int>& component, int components,
                                    const std::vector<int>& depth) {
  std::vector<double> volume(static_cast<std::size_t>(components), 0.0);
  for (int t = 0; t < m.triangles.count; ++t) {
    const int* v = &tri[3 * static_cast<std::size_t>(t)];
    volume[static_cast<std::size_t>(component[t])] += det3(at(m, v[0]), at(m, v[1]), at(m, v[2]));
  }
  for (int t = 0; t < m.triangles.count; ++t)
    if ((volume[static_cast<std::size_t>(component[t])] < 0) !=
        (depth[static_cast<std::size_t>(component[t])] % 2 == 1))
      std::swap(tri[3 * t + 1], tri[3 * t + 2]);
  return tri;
}

// The heights of the layers as shares of their total, and that total.
layer_request heights(const meshgems_mesh_t_& m, const settings& st) {
  double sum = 0;
  for (int t = 0; t < m.triangles.count; ++t)
    for (int k = 0; k < 3; ++k) {
      const double* a = at(m, m.triangles.vertices[3 * t + k]);
      const double* b = at(m, m.triangles.vertices[3 * t + (k + 1) % 3]);
      sum += std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                       (a[2] - b[2]) * (a[2] - b[2]));
    }
  const double mean_edge = sum / (3.0 * std::max(1, m.triangles.count));
  double first = st.first_height > 0 ? st.first_height : 0.1 * mean_edge;
  double growth = st.growth;
  const int n = st.layers;
  const auto total_for = [&](double g) {
    double total = 0, h = first;
    for (int k = 0; k < n; ++k, h *= g) total += h;
    return total;
  };
  if (st.total_height > 0) {
    if (st.first_height <= 0) {
      first = st.total_height / n;
      growth = 1;
    } else {
      // The growth whose layers add up to the total, by bisection.
      double lo = 1e-3, hi = 1e3;
      for (int i = 0; i < 200; ++i) {
        const double mid = std::sqrt(lo * hi);
        (total_for(mid) < st.total_height ? lo : hi) = mid;
      }
      growth = std::sqrt(lo * hi);
    }
  }
  layer_request r;
  r.collision_factor = st.collision_factor;
  double reached = 0, h = first;
  for (int k = 0; k < n; ++k, h *= growth) {
    reached += h;
    r.fractions.push_back(reached);
  }
  r.total = reached;
  for (double& f : r.fractions) f /= reached;
  r.fractions.back() = 1;
  return r;
}

// Edge lengths wanted at the inner surface's vertices for TetGen: the mean
// length of their edges, at most max_size, graded along the edges.
std::vector<double> point_sizes(const tetgen_input& in, const settings& st) {
  const std::size_t n = in.points.size() / 3;
  std::vector<std::pair<int, int>> edges;
  for (std::size_t t = 0; t + 2 < in.triangles.size(); t += 3)
    for (int k = 0; k < 3; ++k) {
      int a = in.triangles[t + k], b = in.triangles[t + (k + 1) % 3];
      if (a > b) std::swap(a, b);
      edges.emplace_back(a, b);
    }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  const auto length = [&](int a, int b) {
    double s = 0;
    for (int c = 0; c < 3; ++c) {
      const double d = in.points[3 * (a - 1) + c] - in.points[3 * (b - 1) + c];
      s += d * d;
    }
    return std::sqrt(s);
  };
  std::vector<double> sum(n, 0), size(n, st.max_size);
  std::vector<int> count(n, 0);
  for (const auto& [a, b] : edges) {
    const double l = length(a, b);
    sum[a - 1] += l;
    sum[b - 1] += l;
    ++count[a - 1];
    ++count[b - 1];
  }
  for (std::size_t i = 0; i < n; ++i)
    if (count[i] > 0) size[i] = std::min(st.max_size, sum[i] / count[i]);
  for (int pass = 0; pass < 8; ++pass)
    for (const auto& [a, b] : edges) {
      const double step = (st.gradation - 1) * length(a, b);
      size[a - 1] = std::min(size[a - 1], size[b - 1] + step);
      size[b - 1] = std::min(size[b - 1], size[a - 1] + step);
    }
  return size;
}

int run(meshgems_hybrid_session_t_& s, const settings& st, run_monitor& monitor) {
  const std::function<void()> poll = [&monitor] {
    if (!monitor.poll()) throw run_interrupted{};
  };
  const meshgems_mesh_t_& surface = s.surface;
  if (const std::string fault = surface_check::find_fault(surface, poll); !fault.empty())
    return refuse(monitor, code::bad_input, fault);
  if (const std::string fault = layer_fault(surface); !fault.empty())
    return refuse(monitor, code::bad_input, fault);
  int components = 0;
  const std::vector<int> component = surface_check::triangle_components(surface, &components);
  const std::vector<int> depth = shell_depths(surface, component, components);
  for (int c = 0; c < components; ++c)
    if (depth[static_cast<std::size_t>(c)] > 1)
      return refuse(monitor, code::unavailable,
                    "shell " + std::to_string(c + 1) +
                        " lies inside two other shells: layers on more than one level of nested "
                        "shells are not offered by this engine build");
  if (st.outward && std::count(depth.begin(), depth.end(), 1) == 0)
    return refuse(monitor, code::bad_input,
                  "direction=outward grows layers from the shells inside another shell into the "
                  "space around them, and this surface has no shell inside another");

  // Which triangles get layers: all but the excluded tags' and, outward,
  // the outermost shells'. Where triangles with and without layers meet,
  // the layers end in a wall of pyramids.
  std::string orientation_fault;
  std::vector<int> consistent = consistent_triangles(surface, &orientation_fault);
  if (!orientation_fault.empty()) return refuse(monitor, code::bad_input, orientation_fault);
  const std::vector<int> tri =
      oriented_triangles(surface, std::move(consistent), component, components, depth);
  const int nt = surface.triangles.count;
  std::vector<char> grows(static_cast<std::size_t>(nt), 1);
  for (int t = 0; t < nt; ++t) {
    const bool excluded = std::find(st.excluded_tags.begin(), st.excluded_tags.end(),
                                    surface.triangles.tag[t]) != st.excluded_tags.end();
    grows[t] = !excluded && !(st.outward && depth[static_cast<std::size_t>(component[t])] == 0);
  }
  std::vector<int> grow_tri, grow_index, fixed_tri;
  for (int t = 0; t < nt; ++t) {
    auto& to = grows[t] ? grow_tri : fixed_tri;
    to.insert(to.end(), tri.begin() + 3 * t, tri.begin() + 3 * t + 3);
    if (grows[t]) grow_index.push_back(t);
  }
  if (grow_index.empty())
    return refuse(monitor, code::bad_input, "no triangle gets layers: every one is excluded");
  if (!monitor.progress(2)) return monitor.interrupted();

  const std::vector<double> xyz(surface.vertices.xyz.begin(),
                                surface.vertices.xyz.begin() + 3 * surface.vertices.count);
  const layer_request request = heights(surface, st);
  const layer_stack stack = grow_layers(xyz, grow_tri, fixed_tri, request, poll);
  if (!stack.failure.empty()) return refuse(monitor, code::meshing_failed, stack.failure);
  if (!monitor.progress(10)) return monitor.interrupted();

  // The core: TetGen on the inner surface, the pyramids' faces on the
  // core's side and the triangles without layers. Its points are the
  // columns' top vertices in column order, the vertices of the triangles
  // without layers in vertex order, the walls' inner layer vertices and the
  // apexes; `point_vertex` says which result vertex each is. Its triangles
  // turn as the oriented input's, out of the core.
  const int layers = static_cast<int>(request.fractions.size());
  const std::size_t nc = stack.column_vertex.size();
  const int nv = surface.vertices.count;
  const auto layer_vertex = [&](int c, int k) {
    return k == 0 ? stack.column_vertex[static_cast<std::size_t>(c)]
                  : nv + (k - 1) * static_cast<int>(nc) + c + 1;
  };
  const std::size_t nw = stack.wall_triangle.size();
  const int first_apex = nv + layers * static_cast<int>(nc) + 1;
  const int apexes = static_cast<int>(nw);
  tetgen_input in;
  std::vector<int> point_vertex;
  std::vector<int> point_of(static_cast<std::size_t>(first_apex + apexes), 0);
  const auto add_point = [&](int vertex, const double* p) {
    in.points.insert(in.points.end(), p, p + 3);
    point_vertex.push_back(vertex);
    point_of[static_cast<std::size_t>(vertex)] = static_cast<int>(point_vertex.size());
  };
  for (std::size_t c = 0; c < nc; ++c) {
    double p[3];
    layer_point(xyz, stack, request, static_cast<int>(c), layers, p);
    add_point(layer_vertex(static_cast<int>(c), layers), p);
  }
  std::vector<int> fixed_vertices(fixed_tri);
  std::sort(fixed_vertices.begin(), fixed_vertices.end());
  fixed_vertices.erase(std::unique(fixed_vertices.begin(), fixed_vertices.end()),
                       fixed_vertices.end());
  for (const int v : fixed_vertices) add_point(v, at(surface, v));
  for (std::size_t w = 0; w < nw; ++w)
    for (int i = 0; i < 2; ++i) {
      const int c = stack.wall_columns[2 * w + i];
      for (int k = 1; k < layers; ++k)
        if (point_of[static_cast<std::size_t>(layer_vertex(c, k))] == 0) {
          double p[3];
          layer_point(xyz, stack, request, c, k, p);
          add_point(layer_vertex(c, k), p);
        }
    }
  for (int e = 0; e < apexes; ++e)
    add_point(first_apex + e, &stack.apex[3 * static_cast<std::size_t>(e)]);
  for (const int v : grow_tri)
    in.triangles.push_back(
        point_of[static_cast<std::size_t>(layer_vertex(stack.column_of[v - 1] - 1, layers))]);
  for (const int v : fixed_tri) in.triangles.push_back(point_of[static_cast<std::size_t>(v)]);
  for (std::size_t w = 0; w < nw; ++w) {
    std::vector<int> column, layer;
    wall_core_faces(stack, static_cast<int>(w), layers, column, layer);
    for (std::size_t i = 0; i < column.size(); ++i)
      in.triangles.push_back(point_of[static_cast<std::size_t>(
          layer[i] < 0 ? first_apex + static_cast<int>(w) : layer_vertex(column[i], layer[i]))]);
  }
  // Free points under the inner surface's flat pairs that TetGen would
  // join by a flat tetrahedron; they follow the points the result names.
  const std::vector<double> seeds = lid_seeds(in.points, in.triangles, grow_tri.size() / 3);
  in.points.insert(in.points.end(), seeds.begin(), seeds.end());
  in.triangle_markers.resize(in.triangles.size() / 3);
  for (std::size_t t = 0; t < in.triangle_markers.size(); ++t)
    in.triangle_markers[t] = static_cast<int>(t + 1);
  tetgen_job job;
  job.kind = tetgen_job::mode::surface;
  job.quality = true;
  job.radius_edge_ratio = 1.5;
  job.min_dihedral = 10;
  job.keep_boundary = true;
  job.regions = true;
  job.optimisation_level = 3;
  job.verbosity = st.verbosity >= 3 ? 2 : (st.verbosity >= 2 ? 1 : 0);
  if (st.max_size > 0) {
    job.max_volume = st.max_size * st.max_size * st.max_size / (6.0 * std::sqrt(2.0));
    job.use_sizes = true;
    in.point_sizes = point_sizes(in, st);
  }
  tetgen_output out;
  const tetgen_outcome outcome = tetra::run_tetgen(job, in, out, monitor);
  if (st.verbosity >= 2 || outcome.failure != 0)
    for (const std::string& line : outcome.output)
      (void)send_message(monitor.context(), code::tool_output, monitor.sender(), "TetGen: " + line);
  if (outcome.failure != 0)
    return refuse(monitor, code::meshing_failed, "the core inside the layers: " + outcome.reason);
  if (out.tetrahedra.empty())
    return refuse(monitor, code::meshing_failed,
                  "TetGen produced no tetrahedron inside the layers");
  if (!monitor.progress(90)) return monitor.interrupted();

  hybrid_result result =
      assemble(surface, grow_tri, grow_index, point_vertex, request, stack, in, out);
  if (st.verify) {
    const std::string fault = prove(result, surface);
    if (!fault.empty())
      return refuse(monitor, code::meshing_failed,
                    fault + ": the result is wrong and is not handed out");
  }
  report(monitor, result, request, stack, st);
  s.result.replace(make_mesh(s.base.context, surface, result));
  if (!monitor.progress(100)) return monitor.interrupted();
  return 0;
}

}  // namespace

int compute_mesh(meshgems_hybrid_session_t_& s, run_monitor& monitor) {
  if (!monitor.progress(0)) return monitor.interrupted();
  settings st;
  try {
    st = read_settings(s);
  } catch (const std::invalid_argument& e) {
    return refuse(monitor, code::bad_parameter, e.what());
  }
  if (!s.has_surface)
    return refuse(monitor, code::bad_input,
                  "no surface mesh: give one with meshgems_hybrid_set_surface_mesh first");
  try {
    return run(s, st, monitor);
  } catch (const run_interrupted&) {
    return monitor.interrupted();
  }
}

}  // namespace hybrid
}  // namespace mgs
