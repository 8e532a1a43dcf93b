// The tetrahedral mesher's steps, on top of the TetGen wall: each step
// builds one TetGen run from the session's current state and turns its
// output back into the session's volume mesh.
#include "tetra/tetra_session.h"

#include "checks/surface_check.h"
#include "core/exact_orient.h"
#include "tetra/element_limit.h"
#include "tetra/regions.h"
#include "tetra/tetgen_wall.h"
#include "tetra/tetra_result.h"
#include "tetra/tetra_settings.h"
#include "tetra/volume_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mgs {
namespace tetra {
namespace {

// Sizes wanted at each vertex: the mean length of its edges, clamped to
// [min_size, max_size], then limited so that along every edge the size
// grows by at most (gradation - 1) times the edge's length.
std::vector<double> vertex_sizes(const std::vector<double>& xyz,
                                 const std::vector<std::pair<int, int>>& edges,
                                 const settings& st) {
  const std::size_t n = xyz.size() / 3;
  std::vector<double> sum(n, 0.0);
  std::vector<int> count(n, 0);
  for (const auto& [a, b] : edges) {
    const double l = distance(point(xyz, a), point(xyz, b));
    sum[a - 1] += l;
    sum[b - 1] += l;
    ++count[a - 1];
    ++count[b - 1];
  }
  const double hi = st.max_size > 0 ? st.max_size : 1e300;
  std::vector<double> size(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double mean = count[i] > 0 ? sum[i] / count[i] : hi;
    size[i] = std::min(std::max(mean, st.min_size), hi);
  }
  for (int pass = 0; pass < 8; ++pass) {
    bool changed = false;
    for (const auto& [a, b] : edges) {
      const double l = distance(point(xyz, a), point(xyz, b));
      const double step = (st.gradation - 1.0) * l;
      double& sa = size[a - 1];
      double& sb = size[b - 1];
      if (sa > sb + step) {
        sa = std::max(sb + step, st.min_size);
        changed = true;
      }
      if (sb > sa + step) {
        sb = std::max(sa + step, st.min_size);
        changed = true;
      }
    }
    if (!changed) break;
  }
  return size;
}

double max_volume_for(const settings& st) {
  // A regular tetrahedron of edge h has volume h^3 / (6 sqrt 2).
  return st.max_size > 0 ? st.max_size * st.max_size * st.max_size / (6.0 * std::sqrt(2.0)) : 0.0;
}

void send_output_lines(const run_monitor& monitor, const tetgen_outcome& outcome, int verbosity) {
  if (verbosity < 2 && outcome.failure == 0) return;
  for (const std::string& line : outcome.output)
    (void)send_message(monitor.context(), code::tool_output, monitor.sender(), "TetGen: " + line);
}

// Turns a failed run into the status and message the caller gets.
int report_failure(const run_monitor& monitor, const tetgen_outcome& outcome) {
  std::string text = outcome.reason;
  if (outcome.failure == tetgen_failed_intersection)
    text += " (two surface triangles intersect or lie too close)";
  if (outcome.failure == tetgen_failed_close_facets ||
      outcome.failure == tetgen_failed_small_feature)
    text += "; with boundary_may_change=no the boundary cannot be split to resolve it";
  return fail(monitor.context(), code::meshing_failed, monitor.sender(), text);
}

int check_surface(meshgems_tetra_session_t_& s, const run_monitor& monitor) {
  if (!s.has_surface) {
    return fail(monitor.context(), code::bad_input, monitor.sender(),
                "no surface mesh: give one with meshgems_tetra_set_surface_mesh first");
  }
  const std::string fault = surface_check::find_fault(s.surface);
  if (!fault.empty()) return fail(monitor.context(), code::bad_input, monitor.sender(), fault);
  copy_mesh_content(s.reference, s.surface);
  return 0;
}

// The run's input for a surface: the reference's vertices, its triangles
// marked with their 1-based index, and its edges that are not triangle
// edges as segments marked -(index).
tetgen_input surface_input(const meshgems_mesh_t_& ref, const settings& st) {
  tetgen_input in;
  in.points = ref.vertices.xyz;
  in.triangles = ref.triangles.vertices;
  in.triangle_markers.resize(static_cast<std::size_t>(ref.triangles.count));
  for (int t = 0; t < ref.triangles.count; ++t) in.triangle_markers[t] = t + 1;
  std::vector<std::pair<int, int>> surface_edges;
  for (int t = 0; t < ref.triangles.count; ++t)
    for (int k = 0; k < 3; ++k) {
      int a = ref.triangles.vertices[3 * t + k], b = ref.triangles.vertices[3 * t + (k + 1) % 3];
      if (a > b) std::swap(a, b);
      surface_edges.emplace_back(a, b);
    }
  std::sort(surface_edges.begin(), surface_edges.end());
  surface_edges.erase(std::unique(surface_edges.begin(), surface_edges.end()), surface_edges.end());
  for (int e = 0; e < ref.edges.count; ++e) {
    int a = ref.edges.vertices[2 * e], b = ref.edges.vertices[2 * e + 1];
    if (a > b) std::swap(a, b);
    if (a == b ||
        std::binary_search(surface_edges.begin(), surface_edges.end(), std::make_pair(a, b)))
      continue;
    in.segments.push_back(a);
    in.segments.push_back(b);
    in.segment_markers.push_back(-(e + 1));
  }
  if (st.sizing()) in.point_sizes = vertex_sizes(in.points, surface_edges, st);
  return in;
}

// The run's input for the current volume mesh.
tetgen_input volume_input(const volume_mesh& vol, const settings& st, bool sizes) {
  tetgen_input in;
  in.points = vol.xyz;
  in.tetrahedra = vol.tetrahedra;
  in.tetrahedron_regions.assign(vol.tetrahedron_tags.begin(), vol.tetrahedron_tags.end());
  in.triangles = vol.triangles;
  in.triangle_markers = vol.triangle_parents;
  if (sizes && st.sizing()) {
    std::vector<std::pair<int, int>> edges;
    for (std::size_t t = 0; t + 3 < vol.tetrahedra.size(); t += 4)
      for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
          int a = vol.tetrahedra[t + i], b = vol.tetrahedra[t + j];
          if (a > b) std::swap(a, b);
          edges.emplace_back(a, b);
        }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    in.point_sizes = vertex_sizes(in.points, edges, st);
  }
  return in;
}

// TetGen keeps one of several input points at the same position, not always
// the one the surface uses: references to a vertex the surface does not use
// move to the used vertex at the same position, so that the boundary is made
// of the surface's own vertices.
void merge_unused_twins(const meshgems_mesh_t_& ref, tetgen_output& out) {
  const int nref = ref.vertices.count;
  std::vector<char> used(static_cast<std::size_t>(nref) + 1, 0);
  for (const int v : ref.triangles.vertices) used[v] = 1;
  for (const int v : ref.edges.vertices) used[v] = 1;
  if (std::count(used.begin() + 1, used.end(), 0) == 0) return;
  std::map<vec3, int> used_at;
  for (int v = 1; v <= nref; ++v)
    if (used[v] != 0) used_at.emplace(point(ref.vertices.xyz, v), v);
  std::vector<int> to(static_cast<std::size_t>(nref) + 1, 0);
  for (int v = 1; v <= nref; ++v) {
    to[v] = v;
    if (used[v] != 0) continue;
    const auto it = used_at.find(point(ref.vertices.xyz, v));
    if (it != used_at.end()) to[v] = it->second;
  }
  for (auto* list : {&out.tetrahedra, &out.triangles, &out.segments})
    for (int& v : *list)
      if (v >= 1 && v <= nref) v = to[v];
}

// TetGen's output as a volume mesh of the session's reference surface.
// Faces keep the orientation of the reference triangle they lie on and come
// in the order of those triangles.
volume_mesh adopt(const meshgems_tetra_session_t_& s, tetgen_output& out, stage reached,
                  bool renumber, const settings& st) {
  merge_unused_twins(s.reference, out);
  volume_mesh vol;
  vol.reached = reached;
  vol.from_surface = s.volume.from_surface || renumber;
  vol.xyz = std::move(out.points);
  vol.tetrahedra = std::move(out.tetrahedra);
  orient_tetrahedra(vol);
  const meshgems_mesh_t_& ref = s.reference;
  const int nref = ref.triangles.count;
  struct face {
    int parent;
    std::array<int, 3> v;
  };
  std::vector<face> faces;
  const std::size_t nf = out.triangles.size() / 3;
  for (std::size_t f = 0; f < nf && reached != stage::delaunay; ++f) {
    const int parent = f < out.triangle_markers.size() ? out.triangle_markers[f] : 0;
    if (parent < 1 || parent > nref) continue;
    face x{parent, {out.triangles[3 * f], out.triangles[3 * f + 1], out.triangles[3 * f + 2]}};
    const int* p = &ref.triangles.vertices[3 * static_cast<std::size_t>(parent - 1)];
    const vec3 pa = point(ref.vertices.xyz, p[0]), pb = point(ref.vertices.xyz, p[1]),
               pc = point(ref.vertices.xyz, p[2]);
    const vec3 n{(pb[1] - pa[1]) * (pc[2] - pa[2]) - (pb[2] - pa[2]) * (pc[1] - pa[1]),
                 (pb[2] - pa[2]) * (pc[0] - pa[0]) - (pb[0] - pa[0]) * (pc[2] - pa[2]),
                 (pb[0] - pa[0]) * (pc[1] - pa[1]) - (pb[1] - pa[1]) * (pc[0] - pa[0])};
    // The face turns like its parent when a point off the parent's plane, on
    // its normal's side, sees it positively: decided exactly, since a sliver
    // face's own normal is too rounded to compare.
    const double scale = 1.0 / std::sqrt(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]));
    const vec3 apex{pa[0] + n[0] * scale, pa[1] + n[1] * scale, pa[2] + n[2] * scale};
    const vec3 a = point(vol.xyz, x.v[0]), b = point(vol.xyz, x.v[1]), c = point(vol.xyz, x.v[2]);
    if (orient3d(a.data(), b.data(), c.data(), apex.data()) < 0) std::swap(x.v[1], x.v[2]);
    // A face that is its parent keeps the parent's vertex order exactly.
    sorted_face fx(x.v), fp({p[0], p[1], p[2]});
    if (fx == fp) x.v = {p[0], p[1], p[2]};
    faces.push_back(x);
  }
  std::stable_sort(faces.begin(), faces.end(),
                   [](const face& x, const face& y) { return x.parent < y.parent; });
  for (const face& f : faces) {
    vol.triangles.insert(vol.triangles.end(), f.v.begin(), f.v.end());
    vol.triangle_parents.push_back(f.parent);
  }
  if (reached != stage::delaunay) {
    if (st.keep_boundary) {
      vol.edges = ref.edges.vertices;
      vol.edge_tags = ref.edges.tag;
    } else {
      for (std::size_t e = 0; e < out.segment_markers.size(); ++e) {
        const int m = out.segment_markers[e];
        if (m >= 0 || -m > ref.edges.count) continue;
        vol.edges.push_back(out.segments[2 * e]);
        vol.edges.push_back(out.segments[2 * e + 1]);
        vol.edge_tags.push_back(ref.edges.tag[-m - 1]);
      }
    }
    finish_regions(vol, out.tetrahedron_regions, renumber, st, ref);
  } else {
    vol.tetrahedron_tags.assign(vol.tetrahedra.size() / 4, 0);
  }
  return vol;
}

void report_summary(const run_monitor& monitor, const volume_mesh& vol, const settings& st,
                    const char* step, const std::string& switches) {
  if (st.verbosity < 1) return;
  // The vertices the lent result will have: TetGen's unused ones are dropped.
  int vertices = 0;
  (void)kept_vertices(vol, &vertices);
  const std::string text = std::string(step) + ": " + std::to_string(vol.tetrahedra.size() / 4) +
                           " tetrahedra, " + std::to_string(vertices) + " vertices, " +
                           std::to_string(vol.triangles.size() / 3) + " boundary triangles, " +
                           std::to_string(vol.subdomains.size()) +
                           " subdomains (TetGen switches: " + switches + ")";
  (void)send_message(monitor.context(), code::info, monitor.sender(), text);
}

// Runs one job; on success the output becomes the session's volume mesh.
int run_and_adopt(meshgems_tetra_session_t_& s, const tetgen_job& asked, const tetgen_input& in,
                  stage reached, bool renumber, const settings& st, run_monitor& monitor,
                  const char* step) {
  tetgen_job job = asked;
  // Numbering the regions costs TetGen a few percent; one shell has one.
  if (job.kind == tetgen_job::mode::surface && encloses_one_region(s.reference))
    job.regions = false;
  tetgen_output out;
  tetgen_outcome outcome;
  try {
    outcome = run_tetgen(job, in, out, monitor);
  } catch (const run_interrupted&) {
    return monitor.interrupted();
  }
  send_output_lines(monitor, outcome, st.verbosity);
  if (outcome.failure != 0) return report_failure(monitor, outcome);
  if (!monitor.progress(90)) return monitor.interrupted();
  if (out.tetrahedra.empty() && reached != stage::delaunay) {
    return fail(monitor.context(), code::meshing_failed, monitor.sender(),
                "TetGen produced no tetrahedron: the surface encloses no volume");
  }
  volume_mesh vol = adopt(s, out, reached, renumber, st);
  if (st.verify) {
    const std::string fault = prove(vol, s.reference, st);
    if (!fault.empty())
      return fail(monitor.context(), code::meshing_failed, monitor.sender(),
                  fault + " (" + step + "): the result is wrong and is not handed out");
  }
  s.volume = std::move(vol);
  report_summary(monitor, s.volume, st, step, switch_string(job));
  // Only a run that aimed at the session's quality goals is judged by them.
  if (reached == stage::volume && job.quality && job.radius_edge_ratio == st.ratio) {
    const std::string warning = quality_warning(s.volume, st);
    if (!warning.empty())
      (void)send_message(monitor.context(), code::warning, monitor.sender(), warning);
  }
  if (!monitor.progress(100)) return monitor.interrupted();
  return 0;
}

tetgen_job base_job(const settings& st) {
  tetgen_job job;
  job.keep_boundary = st.keep_boundary;
  job.optimisation_level = st.optimisation_level;
  job.verbosity = st.verbosity >= 3 ? 2 : (st.verbosity >= 2 ? 1 : 0);
  return job;
}

int need_volume(const meshgems_tetra_session_t_& s, const run_monitor& monitor) {
  if (s.volume.reached == stage::boundary || s.volume.reached == stage::volume) return 0;
  return fail(
      monitor.context(), code::bad_input, monitor.sender(),
      s.volume.reached == stage::delaunay
          ? "the boundary is not in the mesh yet: run meshgems_tetra_mesh_after_boundary_integrity "
            "first"
          : "no volume mesh yet: mesh the boundary first (meshgems_tetra_mesh_boundary) or give "
            "one with meshgems_tetra_set_volume_mesh");
}

// The opening of every step that meshes the input surface: the surface is
// checked, and becomes the reference, between the progress reports 0 and 10.
int start_from_surface(meshgems_tetra_session_t_& s, run_monitor& monitor) {
  if (!monitor.progress(0)) return monitor.interrupted();
  if (const int status = check_surface(s, monitor); status < 0) return status;
  if (const int status = check_element_limit(s, monitor); status < 0) return status;
  if (!monitor.progress(10)) return monitor.interrupted();
  return 0;
}

}  // namespace

int compute_mesh(meshgems_tetra_session_t_& s, run_monitor& monitor) {
  const settings st = read_settings(s);
  if (const int status = start_from_surface(s, monitor); status < 0) return status;
  tetgen_job job = base_job(st);
  job.kind = tetgen_job::mode::surface;
  job.quality = true;
  job.radius_edge_ratio = st.ratio;
  job.min_dihedral = st.dihedral;
  job.max_volume = max_volume_for(st);
  job.use_sizes = st.sizing();
  return run_and_adopt(s, job, surface_input(s.reference, st), stage::volume, true, st, monitor,
                       "volume mesh");
}

int mesh_boundary(meshgems_tetra_session_t_& s, run_monitor& monitor) {
  const settings st = read_settings(s);
  if (const int status = start_from_surface(s, monitor); status < 0) return status;
  tetgen_job job = base_job(st);
  job.kind = tetgen_job::mode::surface;
  job.optimisation_level = 0;
  return run_and_adopt(s, job, surface_input(s.reference, st), stage::boundary, true, st, monitor,
                       "boundary mesh");
}

int mesh_before_boundary_integrity(meshgems_tetra_session_t_& s, run_monitor& monitor) {
  const settings st = read_settings(s);
  if (const int status = start_from_surface(s, monitor); status < 0) return status;
  tetgen_job job = base_job(st);
  job.kind = tetgen_job::mode::delaunay;
  job.optimisation_level = 0;
  tetgen_input in;
  in.points = s.reference.vertices.xyz;
  return run_and_adopt(s, job, in, stage::delaunay, false, st, monitor,
                       "Delaunay mesh of the boundary vertices");
}

int mesh_after_boundary_integrity(meshgems_tetra_session_t_& s, run_monitor& monitor) {
  if (s.volume.reached != stage::delaunay) {
    return fail(monitor.context(), code::bad_input, monitor.sender(),
                "no Delaunay mesh of the boundary vertices to recover the boundary in: run "
                "meshgems_tetra_mesh_before_boundary_integrity first");
  }
  const settings st = read_settings(s);
  if (!monitor.progress(0)) return monitor.interrupted();
  // The surface was checked by the step before; TetGen recovers the
  // boundary on a fresh Delaunay mesh of the same vertices.
  tetgen_job job = base_job(st);
  job.kind = tetgen_job::mode::surface;
  job.optimisation_level = 0;
  return run_and_adopt(s, job, surface_input(s.reference, st), stage::boundary, true, st, monitor,
                       "boundary recovered");
}

int insert_volume_vertices(meshgems_tetra_session_t_& s, run_monitor& monitor) {
  if (const int status = need_volume(s, monitor); status < 0) return status;
  if (const int status = check_element_limit(s, monitor); status < 0) return status;
  const settings st = read_settings(s);
  if (!monitor.progress(0)) return monitor.interrupted();
  tetgen_job job = base_job(st);
  job.quality = true;
  job.radius_edge_ratio = st.ratio;
  job.min_dihedral = st.dihedral;
  job.max_volume = max_volume_for(st);
  job.use_sizes = st.sizing();
  job.optimisation_level = 0;
  if (s.volume.from_surface) {
    // TetGen inserts vertices best while it still knows the surface as
    // constraints: the boundary mesh is remade from the same surface in
    // the same run (it is a function of the surface), then refined.
    job.kind = tetgen_job::mode::surface;
    return run_and_adopt(s, job, surface_input(s.reference, st), stage::volume, true, st, monitor,
                         "volume vertices inserted");
  }
  // A mesh the caller handed in is refined as it is.
  job.kind = tetgen_job::mode::volume;
  return run_and_adopt(s, job, volume_input(s.volume, st, true), stage::volume, false, st, monitor,
                       "volume vertices inserted");
}

int optimise_volume(meshgems_tetra_session_t_& s, optimisation kind, run_monitor& monitor) {
  if (const int status = need_volume(s, monitor); status < 0) return status;
  const settings st = read_settings(s);
  if (!monitor.progress(0)) return monitor.interrupted();
  tetgen_job job = base_job(st);
  job.kind = tetgen_job::mode::volume;
  job.optimisation_level = std::max(st.optimisation_level, 1);
  // TetGen optimises only in its quality pass: a bound no tetrahedron
  // misses turns the pass on without adding vertices for quality.
  job.quality = true;
  job.radius_edge_ratio = 1000.0;
  job.min_dihedral = 0.0;
  tetgen_input in = volume_input(s.volume, st, false);
  const char* step = "";
  switch (kind) {
    case optimisation::overconstrained: {
      // A tetrahedron with two or more faces on the boundary has no
      // interior vertex to move: split it at its centroid.
      const auto sides = triangle_sides(s.volume);
      std::vector<int> boundary_faces(s.volume.tetrahedra.size() / 4, 0);
      for (const auto& pair : sides)
        for (const int t : pair)
          if (t >= 0) ++boundary_faces[t];
      for (std::size_t t = 0; t < boundary_faces.size(); ++t) {
        if (boundary_faces[t] < 2) continue;
        const int* v = &s.volume.tetrahedra[4 * t];
        // One lying flat on the boundary has its centroid on the surface,
        // where no vertex can go without splitting the boundary.
        const vec3 a = point(s.volume.xyz, v[0]), b = point(s.volume.xyz, v[1]),
                   c = point(s.volume.xyz, v[2]), d = point(s.volume.xyz, v[3]);
        const double longest = std::max({distance(a, b), distance(a, c), distance(a, d),
                                         distance(b, c), distance(b, d), distance(c, d)});
        if (volume6(a, b, c, d) < 1e-6 * longest * longest * longest) continue;
        for (int c = 0; c < 3; ++c) {
          double sum = 0;
          for (int k = 0; k < 4; ++k)
            sum += s.volume.xyz[3 * static_cast<std::size_t>(v[k] - 1) + c];
          in.extra_points.push_back(sum / 4.0);
        }
      }
      if (in.extra_points.empty()) {
        if (st.verbosity >= 1)
          (void)send_message(monitor.context(), code::info, monitor.sender(),
                             "no over-constrained tetrahedron: nothing to do");
        return monitor.progress(100) ? 0 : monitor.interrupted();
      }
      job.insert_points = true;
      job.optimisation_scheme = 7;
      step = "over-constrained tetrahedra split";
      if (s.volume.from_surface) {
        // Remade from the surface with the split points added, under the
        // session's quality goal, so that the splits do not leave poor
        // tetrahedra behind.
        tetgen_input remade = surface_input(s.reference, st);
        remade.extra_points = std::move(in.extra_points);
        job.kind = tetgen_job::mode::surface;
        job.radius_edge_ratio = st.ratio;
        job.min_dihedral = st.dihedral;
        job.max_volume = max_volume_for(st);
        job.use_sizes = st.sizing();
        return run_and_adopt(s, job, remade, stage::volume, true, st, monitor, step);
      }
      break;
    }
    case optimisation::sliver:
      // Flips and vertex insertion, aimed at the largest dihedral angles.
      job.optimisation_scheme = 1 | 4;
      job.optimisation_max_dihedral = 160.0;
      job.optimisation_level = std::max(job.optimisation_level, 4);
      step = "slivers removed";
      break;
    case optimisation::regular:
      // Every operation, vertex smoothing included.
      job.optimisation_scheme = 1 | 2 | 4;
      step = "mesh optimised";
      break;
  }
  return run_and_adopt(s, job, in, stage::volume, false, st, monitor, step);
}

}  // namespace tetra
}  // namespace mgs
