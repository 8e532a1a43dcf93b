// The fix: merging, removal of what carries no area or repeats another
// element, seam closing, the polygon-mesh repairs and orientation, in that
// order, on the engine's mesh.
#include "cleaner/defect_lists.h"

#include "checks/triangle_pairs.h"
#include "cleaner/surface_repair.h"
#include "cleaner/surface_view.h"
#include "core/geometry.h"
#include "core/mesh_store.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mgs {
namespace cleaner {
namespace {

template <class T>
void keep_items(std::vector<T>& values, const std::vector<char>& keep, std::size_t per_item) {
  if (values.empty()) return;
  std::size_t out = 0;
  for (std::size_t i = 0; i < keep.size(); ++i) {
    if (!keep[i]) continue;
    for (std::size_t k = 0; k < per_item; ++k)
      values[out * per_item + k] = values[i * per_item + k];
    ++out;
  }
  values.resize(out * per_item);
}

// Keeps the elements flagged in `keep`, with all their data, in order.
void keep_elements(element_block& block, const std::vector<char>& keep) {
  const auto nodes = static_cast<std::size_t>(block.nodes);
  std::map<int, std::vector<int>> extra;
  int next = 0;
  for (std::size_t i = 0; i < keep.size(); ++i) {
    if (!keep[i]) continue;
    ++next;
    const auto found = block.extra_vertices.find(static_cast<int>(i) + 1);
    if (found != block.extra_vertices.end()) extra[next] = found->second;
  }
  keep_items(block.vertices, keep, nodes);
  keep_items(block.tag, keep, 1);
  block.periodic_id.keep_only(keep);
  block.required.keep_only(keep);
  block.required_status.keep_only(keep);
  block.ridge.keep_only(keep);
  keep_items(block.vertex_normals, keep, 3 * nodes);
  keep_items(block.vertex_tangents, keep, 3 * nodes);
  block.extra_vertices = std::move(extra);
  block.count = next;
}

// Gives every vertex number in the mesh's elements its new number.
void renumber(meshgems_mesh_t_& mesh, const std::vector<int>& new_number) {
  const auto renumbered = [&](int v) {
    return v >= 1 && v <= static_cast<int>(new_number.size()) ? new_number[v - 1] : v;
  };
  for (element_block* block : element_blocks(mesh)) {
    std::transform(block->vertices.begin(), block->vertices.end(), block->vertices.begin(),
                   renumbered);
    for (auto& entry : block->extra_vertices)
      std::transform(entry.second.begin(), entry.second.end(), entry.second.begin(), renumbered);
  }
}

int merge_vertices(meshgems_mesh_t_& mesh, double tolerance) {
  const std::vector<int> target = surface_view{mesh}.merge_targets(tolerance);
  std::vector<int> new_number(target.size());
  int merged = 0;
  for (std::size_t v = 0; v < target.size(); ++v) {
    new_number[v] = target[v] + 1;
    if (target[v] != static_cast<int>(v)) ++merged;
  }
  renumber(mesh, new_number);
  return merged;
}

// Removes triangles with a repeated corner and edges with a repeated end;
// returns the number of triangles removed.
int remove_collapsed(meshgems_mesh_t_& mesh) {
  std::vector<char> keep(static_cast<std::size_t>(mesh.triangles.count), 1);
  int removed = 0;
  for (int t = 0; t < mesh.triangles.count; ++t) {
    const int* v = &mesh.triangles.vertices[3 * static_cast<std::size_t>(t)];
    if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) {
      keep[t] = 0;
      ++removed;
    }
  }
  keep_elements(mesh.triangles, keep);
  std::vector<char> keep_edge(static_cast<std::size_t>(mesh.edges.count), 1);
  for (int e = 0; e < mesh.edges.count; ++e)
    keep_edge[e] = mesh.edges.vertices[2 * e] != mesh.edges.vertices[2 * e + 1];
  keep_elements(mesh.edges, keep_edge);
  return removed;
}

// Removes triangles whose corners are those of an earlier triangle, in any
// order; the earlier one (and its tag) stays.
int remove_duplicates(meshgems_mesh_t_& mesh) {
  // (sorted corners, triangle), sorted: the first of each run of equal
  // corners is the earliest triangle.
  std::vector<std::pair<std::array<int, 3>, int>> keyed(
      static_cast<std::size_t>(mesh.triangles.count));
  for (int t = 0; t < mesh.triangles.count; ++t) {
    std::array<int, 3> key{};
    std::copy_n(&mesh.triangles.vertices[3 * static_cast<std::size_t>(t)], 3, key.begin());
    std::sort(key.begin(), key.end());
    keyed[t] = {key, t};
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<char> keep(static_cast<std::size_t>(mesh.triangles.count), 1);
  int removed = 0;
  for (std::size_t i = 1; i < keyed.size(); ++i)
    if (keyed[i].first == keyed[i - 1].first) {
      keep[keyed[i].second] = 0;
      ++removed;
    }
  keep_elements(mesh.triangles, keep);
  return removed;
}

int remove_unused_vertices(meshgems_mesh_t_& mesh) {
  const int n = mesh.vertices.count;
  std::vector<char> used(static_cast<std::size_t>(n), 0);
  for (element_block* block : element_blocks(mesh)) {
    for (int v : block->vertices)
      if (v >= 1 && v <= n) used[v - 1] = 1;
    for (const auto& entry : block->extra_vertices)
      for (int v : entry.second)
        if (v >= 1 && v <= n) used[v - 1] = 1;
  }
  std::vector<int> new_number(static_cast<std::size_t>(n), 0);
  int next = 0;
  for (int v = 0; v < n; ++v)
    if (used[v]) new_number[v] = ++next;
  vertex_block& vb = mesh.vertices;
  keep_items(vb.xyz, used, 3);
  keep_items(vb.tag, used, 1);
  vb.periodic_id.keep_only(used);
  vb.required.keep_only(used);
  vb.required_status.keep_only(used);
  vb.corner.keep_only(used);
  keep_items(vb.normal, used, 3);
  vb.count = next;
  renumber(mesh, new_number);
  return n - next;
}

void flip(meshgems_mesh_t_& mesh, int t) {
  int* v = &mesh.triangles.vertices[3 * static_cast<std::size_t>(t)];
  std::swap(v[1], v[2]);
  if (!mesh.triangles.vertex_normals.empty()) {
    double* n = &mesh.triangles.vertex_normals[9 * static_cast<std::size_t>(t)];
    std::swap_ranges(n + 3, n + 6, n + 6);
  }
}

// Orients each component like its first triangle, then turns closed
// components outward (positive enclosed volume). Returns the triangles
// flipped; *non_orientable counts components that cannot be made consistent.
int orient_components(meshgems_mesh_t_& mesh, int* non_orientable) {
  const int n = mesh.triangles.count;
  const surface_view s{mesh};
  // For each side 3t+k as the triangles first stand, the other triangle on
  // its edge when exactly two triangles share it, or -1, and the corner
  // opposite it: flipping a triangle renumbers its sides but keeps the
  // corner opposite each.
  std::vector<int> across(3 * static_cast<std::size_t>(n), -1);
  std::vector<int> opposite(3 * static_cast<std::size_t>(n), 0);
  {
    const side_groups g = group_sides(s);
    for (int e = 0; e < g.groups(); ++e) {
      if (g.size(e) != 2) continue;
      const int x = g.side[static_cast<std::size_t>(g.start[e])];
      const int y = g.side[static_cast<std::size_t>(g.start[e]) + 1];
      across[static_cast<std::size_t>(x)] = y / 3;
      across[static_cast<std::size_t>(y)] = x / 3;
    }
    for (int t = 0; t < n; ++t)
      for (int k = 0; k < 3; ++k)
        opposite[3 * static_cast<std::size_t>(t) + k] = s.corner(t, (k + 2) % 3);
  }
  // The triangle across the side of t opposite its corner c.
  const auto neighbour = [&](int t, int c) {
    for (int j = 0; j < 3; ++j)
      if (opposite[3 * static_cast<std::size_t>(t) + j] == c)
        return across[3 * static_cast<std::size_t>(t) + j];
    return -1;
  };
  std::vector<int> component(static_cast<std::size_t>(n), -1);
  std::vector<char> flipped(static_cast<std::size_t>(n), 0);
  int flips = 0;
  *non_orientable = 0;
  // Whether triangle t, as it now stands, runs from a to b.
  auto runs = [&](int t, int a, int b) {
    for (int k = 0; k < 3; ++k)
      if (s.corner(t, k) == a && s.corner(t, (k + 1) % 3) == b) return true;
    return false;
  };
  for (int seed = 0; seed < n; ++seed) {
    if (component[seed] >= 0) continue;
    std::vector<int> members{seed};
    component[seed] = seed;
    bool consistent = true, closed = true;
    for (std::size_t i = 0; i < members.size(); ++i) {
      const int t = members[i];
      for (int k = 0; k < 3; ++k) {
        const int a = s.corner(t, k), b = s.corner(t, (k + 1) % 3);
        const int u = neighbour(t, s.corner(t, (k + 2) % 3));
        if (u < 0 || u == t) {
          closed = false;
          continue;
        }
        const bool agrees = runs(u, b, a);
        if (component[u] < 0) {
          component[u] = seed;
          if (!agrees) {
            flip(mesh, u);
            flipped[u] = !flipped[u];
          }
          members.push_back(u);
        } else if (!agrees) {
          consistent = false;
        }
      }
    }
    if (!consistent) ++*non_orientable;
    if (closed && consistent) {
      // Six times the enclosed volume: the sum of a . (b x c) over the triangles.
      double volume = 0;
      for (int t : members) {
        const geometry::triangle c = s.corners(t);
        volume += geometry::dot(c[0], geometry::cross(c[1], c[2]));
      }
      if (volume < 0)
        for (int t : members) {
          flip(mesh, t);
          flipped[t] = !flipped[t];
        }
    }
  }
  for (int t = 0; t < n; ++t) flips += flipped[t];
  return flips;
}

editable_surface editable_of(const meshgems_mesh_t_& mesh) {
  editable_surface e;
  const surface_view s{mesh};
  for (int v = 1; v <= mesh.vertices.count; ++v) e.points.push_back(s.point(v));
  for (int t = 0; t < mesh.triangles.count; ++t) {
    e.triangles.push_back({s.corner(t, 0) - 1, s.corner(t, 1) - 1, s.corner(t, 2) - 1});
    e.tags.push_back(mesh.triangles.tag.empty() ? 0 : mesh.triangles.tag[t]);
  }
  return e;
}

// Puts the triangles of `e`, on the mesh's own vertices, in place of the
// mesh's triangles. Triangle i keeps its other data; triangles added after
// the old count get none, and normals at corners, which no longer fit split
// triangles, are dropped.
void replace_triangles(meshgems_mesh_t_& mesh, const editable_surface& e) {
  element_block& block = mesh.triangles;
  const int old_count = block.count;
  block.resize(static_cast<int>(e.triangles.size()));
  if (block.count != old_count) block.vertex_normals.clear();
  block.tag.resize(static_cast<std::size_t>(block.count));
  for (int t = 0; t < block.count; ++t) {
    for (int k = 0; k < 3; ++k)
      block.vertices[3 * static_cast<std::size_t>(t) + k] = e.triangles[t][k] + 1;
    block.tag[t] = e.tags[t];
  }
}

// Puts `e`, vertices and triangles, in place of the mesh's surface. A vertex
// at the position of an old one takes its data; other element kinds keep
// the elements whose vertices all remain.
void replace_surface(meshgems_mesh_t_& mesh, const editable_surface& e) {
  std::map<geometry::vec3, int> old_at;
  const surface_view s{mesh};
  for (int v = mesh.vertices.count; v >= 1; --v) old_at[s.point(v)] = v;
  vertex_block fresh = mesh.vertices;
  fresh.resize(0);
  fresh.resize(static_cast<int>(e.points.size()));
  std::vector<int> new_number(static_cast<std::size_t>(mesh.vertices.count), 0);
  const vertex_block& old = mesh.vertices;
  for (std::size_t i = 0; i < e.points.size(); ++i) {
    std::copy_n(e.points[i].begin(), 3, fresh.xyz.begin() + 3 * static_cast<std::ptrdiff_t>(i));
    const auto found = old_at.find(e.points[i]);
    if (found == old_at.end()) continue;
    const auto o = static_cast<std::size_t>(found->second - 1);
    new_number[o] = static_cast<int>(i) + 1;
    const auto copy_one = [&](std::vector<int>& to, const std::vector<int>& from) {
      if (!from.empty() && !to.empty()) to[i] = from[o];
    };
    copy_one(fresh.tag, old.tag);
    fresh.periodic_id.set(i, old.periodic_id[o]);
    fresh.required.set(i, old.required[o]);
    fresh.required_status.set(i, old.required_status[o]);
    fresh.corner.set(i, old.corner[o]);
    if (!old.normal.empty() && !fresh.normal.empty())
      std::copy_n(old.normal.begin() + 3 * static_cast<std::ptrdiff_t>(o), 3,
                  fresh.normal.begin() + 3 * static_cast<std::ptrdiff_t>(i));
  }
  for (element_block* block : element_blocks(mesh)) {
    if (block == &mesh.triangles) continue;
    std::vector<char> keep(static_cast<std::size_t>(block->count), 1);
    for (int el = 0; el < block->count; ++el)
      for (int k = 0; k < block->nodes; ++k) {
        int& v = block->vertices[static_cast<std::size_t>(el) * block->nodes + k];
        v = v >= 1 && v <= static_cast<int>(new_number.size()) ? new_number[v - 1] : 0;
        if (v == 0) keep[el] = 0;
      }
    block->extra_vertices.clear();
    keep_elements(*block, keep);
  }
  mesh.vertices = std::move(fresh);
  element_block& triangles = mesh.triangles;
  triangles.resize(0);
  triangles.vertex_normals.clear();
  triangles.resize(static_cast<int>(e.triangles.size()));
  triangles.tag.resize(static_cast<std::size_t>(triangles.count));
  for (int t = 0; t < triangles.count; ++t) {
    for (int k = 0; k < 3; ++k)
      triangles.vertices[3 * static_cast<std::size_t>(t) + k] = e.triangles[t][k] + 1;
    triangles.tag[t] = e.tags[t];
  }
}

// What only the polygon-mesh repairs mend: sides not shared by exactly two
// triangles, degenerate triangles, and pairs of triangles that cross or
// overlap as every mesher's pre-check judges them. 0 for a sound surface.
// `found` are the surface's lists, which give the free and non-manifold
// sides and the pairs.
long long surface_problems(const meshgems_mesh_t_& mesh, const defects& found) {
  const surface_view s{mesh};
  long long problems = 0;
  for (int t = 0; t < mesh.triangles.count; ++t) problems += geometry::degenerate(s.corners(t));
  return problems + static_cast<long long>(found.free_edge.size() + found.inter.size() / 2 +
                                           found.overlap.size() / 2);
}

}  // namespace

std::string repair(meshgems_mesh_t_& mesh, const thresholds& limits, const settings& given,
                   run_monitor& monitor, defects* found) {
  if (!monitor.progress(0)) throw run_interrupted{};
  int merged = merge_vertices(mesh, limits.merge_distance);
  if (!monitor.progress(10)) throw run_interrupted{};
  int collapsed = remove_collapsed(mesh);
  int duplicated = given.remove_duplicates ? remove_duplicates(mesh) : 0;
  // Merged vertices are left unused too; they are counted as merged only.
  int unused = remove_unused_vertices(mesh) - merged;
  if (!monitor.progress(20)) throw run_interrupted{};
  int seams = 0;
  if (given.close_seams) {
    editable_surface e = editable_of(mesh);
    seams = close_t_junctions(e, limits.merge_distance, monitor);
    if (seams > 0) {
      replace_triangles(mesh, e);
      // The sides now split may still have ends within the merge distance.
      const int more = merge_vertices(mesh, limits.merge_distance);
      merged += more;
      collapsed += remove_collapsed(mesh);
      if (given.remove_duplicates) duplicated += remove_duplicates(mesh);
      unused += remove_unused_vertices(mesh) - more;
    }
  }
  if (!monitor.progress(30)) throw run_interrupted{};
  if (!monitor.progress(40)) throw run_interrupted{};
  std::string deeper;
  *found = find_defects(mesh, resolve(given, mesh), monitor);
  const long long problems = surface_problems(mesh, *found);
  if (given.wrap || problems > 0) {
    if (!monitor.progress(50)) throw run_interrupted{};
    surface_repair_options options;
    options.time_limit = given.repair_time_limit;
    options.separation = 0.9 * limits.merge_distance;
    options.remove_degenerate = given.remove_degenerate;
    options.max_hole_edges = given.max_hole_size;
    options.min_component_triangles = given.min_component_size;
    const double diagonal = surface_view{mesh}.bounding_diagonal();
    options.wrap_alpha = given.wrap_alpha > 0 ? given.wrap_alpha : diagonal / 50;
    options.wrap_offset = given.wrap_offset > 0 ? given.wrap_offset : diagonal / 1000;
    std::vector<repair_step> steps{repair_step::prepare};
    if (given.resolve_intersections) steps.push_back(repair_step::crossings);
    if (given.max_hole_size > 0) steps.push_back(repair_step::holes);
    if (given.min_component_size > 0) steps.push_back(repair_step::components);
    if (given.wrap) steps.push_back(repair_step::wrap);
    editable_surface e = editable_of(mesh);
    const surface_repair_outcome repaired = repair_surface_in_workers(e, options, steps, monitor);
    if (repaired.not_done.size() == steps.size()) {
      deeper = "; the surface repairs were not made: " + repaired.sentence();
    } else {
      meshgems_mesh_t_ candidate;
      copy_mesh_content(candidate, mesh);
      replace_surface(candidate, e);
      // The repairs are kept only when they leave the surface with fewer
      // problems than they found (a wrap only when its envelope has none):
      // a repair that made things worse is no repair.
      defects candidate_found = find_defects(candidate, resolve(given, candidate), monitor);
      const long long left = surface_problems(candidate, candidate_found);
      if (given.wrap ? left == 0 : left < problems) {
        copy_mesh_content(mesh, candidate);
        *found = std::move(candidate_found);
        deeper = "; " + repaired.sentence();
      } else {
        deeper = "; the surface repairs were undone, as they left " + std::to_string(left) +
                 " problems where there were " + std::to_string(problems) + " (" +
                 repaired.sentence() + ")";
      }
    }
  }
  if (!monitor.progress(60)) throw run_interrupted{};
  int non_orientable = 0;
  const int flips = orient_components(mesh, &non_orientable);
  if (!monitor.progress(80)) throw run_interrupted{};
  std::string text = "merged " + std::to_string(merged) + " duplicate vertices, removed " +
                     std::to_string(collapsed) + " degenerate and " + std::to_string(duplicated) +
                     " duplicated triangles and " + std::to_string(unused) +
                     " unused vertices, reoriented " + std::to_string(flips) + " triangles";
  if (seams > 0) text += ", closed " + std::to_string(seams) + " T-junctions";
  text += deeper;
  if (non_orientable > 0)
    text += "; " + std::to_string(non_orientable) + " components cannot be oriented consistently";
  return text;
}

}  // namespace cleaner
}  // namespace mgs
