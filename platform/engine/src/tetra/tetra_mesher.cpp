// The tetrahedral mesher's steps, on top of the TetGen wall: each step
// builds one TetGen run from the session's current state and turns its
// output back into the session's volume mesh.
#include "tetra/tetra_session.h"

#include "tetra/element_limit.h"
#include "tetra/surface_check.h"
#include "tetra/tetgen_wall.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mgs {
namespace tetra {
namespace {

using vec3 = std::array<double, 3>;

struct settings {
  int verbosity;
  double min_size, max_size, gradation;
  double ratio, dihedral;
  int optimisation_level;
  bool main_only;
  bool keep_boundary;
  bool sizing() const { return min_size > 0 || max_size > 0; }
};

settings read_settings(const meshgems_tetra_session_t_& s) {
  settings r{};
  r.verbosity = static_cast<int>(s.params.get_int("verbosity"));
  r.min_size = s.params.get_real("min_size");
  r.max_size = s.params.get_real("max_size");
  r.gradation = s.params.get_real("gradation");
  r.ratio = s.params.get_real("radius_edge_ratio");
  r.dihedral = s.params.get_real("min_dihedral_angle");
  r.optimisation_level = static_cast<int>(s.params.get_int("optimisation_level"));
  r.main_only = s.params.get_text("components") == "main";
  r.keep_boundary = !s.params.get_bool("boundary_may_change");
  return r;
}

vec3 point(const std::vector<double>& xyz, int v) {
  const double* p = &xyz[3 * static_cast<std::size_t>(v - 1)];
  return {p[0], p[1], p[2]};
}

// Six times the signed volume of (a, b, c, d): positive when d lies on the
// side of the normal (b - a) x (c - a).
double volume6(const vec3& a, const vec3& b, const vec3& c, const vec3& d) {
  const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
  const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
  const double wx = d[0] - a[0], wy = d[1] - a[1], wz = d[2] - a[2];
  return (uy * vz - uz * vy) * wx + (uz * vx - ux * vz) * wy + (ux * vy - uy * vx) * wz;
}

double distance(const vec3& a, const vec3& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

std::uint64_t face_key_hash(std::array<int, 3> f) {
  std::sort(f.begin(), f.end());
  std::uint64_t h = static_cast<std::uint32_t>(f[0]);
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(f[1]);
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(f[2]);
  return h;
}

struct sorted_face {
  std::array<int, 3> v;
  explicit sorted_face(std::array<int, 3> f) : v(f) { std::sort(v.begin(), v.end()); }
  bool operator==(const sorted_face& o) const { return v == o.v; }
};
struct sorted_face_hash {
  std::size_t operator()(const sorted_face& f) const {
    return static_cast<std::size_t>(face_key_hash(f.v));
  }
};

// Face k of a positively oriented tetrahedron is the one opposite its
// vertex k, ordered so that its normal points out of the tetrahedron.
constexpr int tet_faces[4][3] = {{1, 2, 3}, {0, 3, 2}, {0, 1, 3}, {0, 2, 1}};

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

// For every triangle of the volume mesh, the tetrahedra on its two sides:
// [0] on the side of its normal, [1] on the other; -1 where there is none.
std::vector<std::array<int, 2>> triangle_sides(const volume_mesh& vol) {
  const std::size_t nt = vol.triangles.size() / 3;
  std::unordered_map<sorted_face, int, sorted_face_hash> index;
  index.reserve(nt * 2);
  for (std::size_t f = 0; f < nt; ++f)
    index.emplace(
        sorted_face({vol.triangles[3 * f], vol.triangles[3 * f + 1], vol.triangles[3 * f + 2]}),
        static_cast<int>(f));
  std::vector<std::array<int, 2>> sides(nt, {-1, -1});
  const std::size_t ntet = vol.tetrahedra.size() / 4;
  for (std::size_t t = 0; t < ntet; ++t) {
    const int* v = &vol.tetrahedra[4 * t];
    for (int k = 0; k < 4; ++k) {
      const auto it =
          index.find(sorted_face({v[tet_faces[k][0]], v[tet_faces[k][1]], v[tet_faces[k][2]]}));
      if (it == index.end()) continue;
      const int f = it->second;
      const int opposite = v[k];
      const double side =
          volume6(point(vol.xyz, vol.triangles[3 * f]), point(vol.xyz, vol.triangles[3 * f + 1]),
                  point(vol.xyz, vol.triangles[3 * f + 2]), point(vol.xyz, opposite));
      sides[f][side > 0 ? 0 : 1] = static_cast<int>(t);
    }
  }
  return sides;
}

// Groups the tetrahedra by region, numbers the regions (renumber: 1, 2, ...
// in the order of the first boundary triangle each touches; otherwise the
// regions keep their values as tags), drops the regions outside the main
// shell when asked, and fills in the subdomains with a seed and a
// description each.
void finish_regions(volume_mesh& vol, const std::vector<double>& raw_regions, bool renumber,
                    const settings& st, const meshgems_mesh_t_& ref) {
  const std::size_t ntet = vol.tetrahedra.size() / 4;
  std::map<double, int> group_of_value;
  std::vector<int> group(ntet, 0);
  for (std::size_t t = 0; t < ntet; ++t) {
    const double value = raw_regions.empty() ? 1.0 : raw_regions[t];
    group[t] = group_of_value.emplace(value, static_cast<int>(group_of_value.size())).first->second;
  }
  const int groups = static_cast<int>(group_of_value.size());
  std::vector<double> group_value(static_cast<std::size_t>(groups));
  for (const auto& [value, g] : group_of_value) group_value[g] = value;

  auto sides = triangle_sides(vol);
  // First bordering triangle of each group: 2 * triangle + side.
  std::vector<long> first(static_cast<std::size_t>(groups), -1);
  for (std::size_t f = 0; f < sides.size(); ++f)
    for (int side = 0; side < 2; ++side) {
      const int t = sides[f][side];
      if (t < 0) continue;
      long& slot = first[group[t]];
      const long key = 2 * static_cast<long>(f) + side;
      if (slot < 0 || key < slot) slot = key;
    }
  // Seeds: the centroid of each group's largest tetrahedron.
  std::vector<double> best(static_cast<std::size_t>(groups), -1.0);
  std::vector<vec3> seed(static_cast<std::size_t>(groups));
  for (std::size_t t = 0; t < ntet; ++t) {
    const int* v = &vol.tetrahedra[4 * t];
    const vec3 a = point(vol.xyz, v[0]), b = point(vol.xyz, v[1]), c = point(vol.xyz, v[2]),
               d = point(vol.xyz, v[3]);
    const double w = volume6(a, b, c, d);
    if (w > best[group[t]]) {
      best[group[t]] = w;
      for (int k = 0; k < 3; ++k) seed[group[t]][k] = (a[k] + b[k] + c[k] + d[k]) / 4.0;
    }
  }
  std::vector<bool> keep(static_cast<std::size_t>(groups), true);
  if (st.main_only && ref.triangles.count > 0) {
    int components = 0;
    const std::vector<int> component = surface_check::triangle_components(ref, &components);
    std::vector<double> extent(static_cast<std::size_t>(components), 0.0);
    std::vector<std::array<double, 6>> box(static_cast<std::size_t>(components),
                                           {1e300, 1e300, 1e300, -1e300, -1e300, -1e300});
    for (int t = 0; t < ref.triangles.count; ++t)
      for (int k = 0; k < 3; ++k) {
        const vec3 p = point(ref.vertices.xyz, ref.triangles.vertices[3 * t + k]);
        auto& b = box[component[t]];
        for (int c = 0; c < 3; ++c) {
          b[c] = std::min(b[c], p[c]);
          b[3 + c] = std::max(b[3 + c], p[c]);
        }
      }
    int main = 0;
    for (int c = 0; c < components; ++c) {
      const auto& b = box[c];
      extent[c] = std::hypot(b[3] - b[0], b[4] - b[1], b[5] - b[2]);
      if (extent[c] > extent[main]) main = c;
    }
    std::vector<int> main_triangles;
    for (int t = 0; t < ref.triangles.count; ++t)
      if (component[t] == main) main_triangles.push_back(t);
    for (int g = 0; g < groups; ++g)
      keep[g] = surface_check::point_inside(
          ref, main_triangles.data(), static_cast<int>(main_triangles.size()), seed[g].data());
  }
  // Order and tags of the kept groups.
  std::vector<int> order;
  for (int g = 0; g < groups; ++g)
    if (keep[g]) order.push_back(g);
  if (renumber) {
    std::sort(order.begin(), order.end(), [&](int x, int y) {
      const long fx = first[x] < 0 ? (1L << 60) + x : first[x];
      const long fy = first[y] < 0 ? (1L << 60) + y : first[y];
      return fx < fy;
    });
  }
  std::vector<int> tag(static_cast<std::size_t>(groups), 0);
  for (std::size_t i = 0; i < order.size(); ++i)
    tag[order[i]] = renumber ? static_cast<int>(i + 1) : static_cast<int>(group_value[order[i]]);

  // Drop the tetrahedra of discarded groups, and the triangles left with
  // no tetrahedron on either side.
  if (std::find(keep.begin(), keep.end(), false) != keep.end()) {
    std::vector<int> tets;
    std::vector<int> new_index(ntet, -1);
    std::vector<int> kept_group;
    for (std::size_t t = 0; t < ntet; ++t) {
      if (!keep[group[t]]) continue;
      new_index[t] = static_cast<int>(tets.size() / 4);
      tets.insert(tets.end(), vol.tetrahedra.begin() + 4 * t, vol.tetrahedra.begin() + 4 * t + 4);
      kept_group.push_back(group[t]);
    }
    std::vector<int> triangles, parents;
    std::vector<std::array<int, 2>> kept_sides;
    for (std::size_t f = 0; f < sides.size(); ++f) {
      std::array<int, 2> s{sides[f][0] < 0 ? -1 : new_index[sides[f][0]],
                           sides[f][1] < 0 ? -1 : new_index[sides[f][1]]};
      if (s[0] < 0 && s[1] < 0) continue;
      triangles.insert(triangles.end(), vol.triangles.begin() + 3 * f,
                       vol.triangles.begin() + 3 * f + 3);
      parents.push_back(vol.triangle_parents[f]);
      kept_sides.push_back(s);
    }
    vol.tetrahedra = std::move(tets);
    vol.triangles = std::move(triangles);
    vol.triangle_parents = std::move(parents);
    sides = std::move(kept_sides);
    group = std::move(kept_group);
    first.assign(static_cast<std::size_t>(groups), -1);
    for (std::size_t f = 0; f < sides.size(); ++f)
      for (int side = 0; side < 2; ++side) {
        const int t = sides[f][side];
        if (t < 0) continue;
        long& slot = first[group[t]];
        const long key = 2 * static_cast<long>(f) + side;
        if (slot < 0 || key < slot) slot = key;
      }
  }
  vol.tetrahedron_tags.resize(group.size());
  for (std::size_t t = 0; t < group.size(); ++t) vol.tetrahedron_tags[t] = tag[group[t]];

  vol.subdomains.clear();
  for (const int g : order) {
    subdomain sd;
    sd.tag = tag[g];
    sd.seed = seed[g];
    if (first[g] >= 0) {
      const int f = static_cast<int>(first[g] / 2);
      const int parent = vol.triangle_parents[f];
      const int face_tag =
          parent >= 1 && parent <= ref.triangles.count ? ref.triangles.tag[parent - 1] : 0;
      sd.description = {face_tag, first[g] % 2 == 0 ? 1 : -1, f + 1, sd.tag};
    } else {
      sd.description = {0, 0, 0, sd.tag};
    }
    vol.subdomains.push_back(sd);
  }
  if (renumber) return;
  std::sort(vol.subdomains.begin(), vol.subdomains.end(),
            [](const subdomain& x, const subdomain& y) { return x.tag < y.tag; });
}

// Orients every tetrahedron positively.
void orient_tetrahedra(volume_mesh& vol) {
  for (std::size_t t = 0; t + 3 < vol.tetrahedra.size(); t += 4) {
    int* v = &vol.tetrahedra[t];
    if (volume6(point(vol.xyz, v[0]), point(vol.xyz, v[1]), point(vol.xyz, v[2]),
                point(vol.xyz, v[3])) < 0)
      std::swap(v[2], v[3]);
  }
}

// Takes TetGen's output as the session's volume mesh. Faces keep the
// orientation of the reference triangle they lie on and come in the order
// of those triangles.
void adopt(meshgems_tetra_session_t_& s, tetgen_output& out, stage reached, bool renumber,
           const settings& st) {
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
    const vec3 a = point(vol.xyz, x.v[0]), b = point(vol.xyz, x.v[1]), c = point(vol.xyz, x.v[2]);
    const vec3 m{(b[1] - a[1]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[1] - a[1]),
                 (b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2]),
                 (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])};
    if (n[0] * m[0] + n[1] * m[1] + n[2] * m[2] < 0) std::swap(x.v[1], x.v[2]);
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
  s.volume = std::move(vol);
}

void report_summary(const run_monitor& monitor, const volume_mesh& vol, const settings& st,
                    const char* step, const std::string& switches) {
  if (st.verbosity < 1) return;
  const std::string text = std::string(step) + ": " + std::to_string(vol.tetrahedra.size() / 4) +
                           " tetrahedra, " + std::to_string(vol.xyz.size() / 3) + " vertices, " +
                           std::to_string(vol.triangles.size() / 3) + " boundary triangles, " +
                           std::to_string(vol.subdomains.size()) +
                           " subdomains (TetGen switches: " + switches + ")";
  (void)send_message(monitor.context(), code::info, monitor.sender(), text);
}

// Runs one job; on success the output becomes the session's volume mesh.
int run_and_adopt(meshgems_tetra_session_t_& s, const tetgen_job& job, const tetgen_input& in,
                  stage reached, bool renumber, const settings& st, run_monitor& monitor,
                  const char* step) {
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
  adopt(s, out, reached, renumber, st);
  report_summary(monitor, s.volume, st, step, switch_string(job));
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

int set_volume_mesh(meshgems_tetra_session_t_& s, const meshgems_mesh_t_& m, const char* function) {
  meshgems_context_t_* context = s.base.context;
  const int nv = m.vertices.count;
  const int nt = m.tetrahedra.count;
  if (nt <= 0) return fail(context, code::bad_input, function, "the mesh has no tetrahedra");
  volume_mesh vol;
  vol.reached = stage::volume;
  vol.xyz = m.vertices.xyz;
  vol.tetrahedra = m.tetrahedra.vertices;
  for (int t = 0; t < nt; ++t)
    for (int k = 0; k < 4; ++k) {
      const int v = vol.tetrahedra[4 * static_cast<std::size_t>(t) + k];
      if (v < 1 || v > nv)
        return fail(context, code::bad_input, function,
                    "tetrahedron " + std::to_string(t + 1) + " refers to vertex " +
                        std::to_string(v) + ", but the mesh has " + std::to_string(nv) +
                        " vertices");
    }
  for (int t = 0; t < nt; ++t) {
    const int* v = &vol.tetrahedra[4 * static_cast<std::size_t>(t)];
    const vec3 a = point(vol.xyz, v[0]), b = point(vol.xyz, v[1]), c = point(vol.xyz, v[2]),
               d = point(vol.xyz, v[3]);
    const double scale = std::pow(std::max({distance(a, b), distance(a, c), distance(a, d)}), 3);
    if (std::fabs(volume6(a, b, c, d)) <= 1e-12 * scale)
      return fail(context, code::bad_input, function,
                  "tetrahedron " + std::to_string(t + 1) + " is degenerate: its volume is zero");
  }
  orient_tetrahedra(vol);
  // The reference surface: the mesh's own triangles, or else the faces of
  // its tetrahedra that have one tetrahedron, or two of different tags.
  meshgems_mesh_t_& ref = s.reference;
  ref.vertices = m.vertices;
  ref.edges = m.edges;
  ref.triangles = m.triangles;
  if (ref.triangles.count == 0) {
    std::unordered_map<sorted_face, std::pair<int, int>, sorted_face_hash> seen;
    std::vector<std::array<int, 3>> oriented;
    for (int t = 0; t < nt; ++t) {
      const int* v = &vol.tetrahedra[4 * static_cast<std::size_t>(t)];
      for (int k = 0; k < 4; ++k) {
        const std::array<int, 3> f{v[tet_faces[k][0]], v[tet_faces[k][1]], v[tet_faces[k][2]]};
        auto [it, fresh] =
            seen.emplace(sorted_face(f), std::make_pair(t, static_cast<int>(oriented.size())));
        if (fresh) {
          oriented.push_back(f);
        } else {
          const int other = it->second.first;
          const int tag_a = m.tetrahedra.tag.empty() ? 0 : m.tetrahedra.tag[other];
          const int tag_b = m.tetrahedra.tag.empty() ? 0 : m.tetrahedra.tag[t];
          if (tag_a == tag_b) oriented[it->second.second] = {0, 0, 0};
        }
      }
    }
    std::vector<int> tri;
    for (const auto& f : oriented)
      if (f[0] != 0) {
        // tet_faces are oriented with their normal out of the tetrahedron.
        tri.insert(tri.end(), {f[0], f[1], f[2]});
      }
    ref.triangles.resize(static_cast<int>(tri.size() / 3));
    ref.triangles.vertices = tri;
    std::fill(ref.triangles.tag.begin(), ref.triangles.tag.end(), 1);
  }
  for (int f = 0; f < ref.triangles.count; ++f)
    for (int k = 0; k < 3; ++k) {
      const int v = ref.triangles.vertices[3 * static_cast<std::size_t>(f) + k];
      if (v < 1 || v > nv)
        return fail(context, code::bad_input, function,
                    "triangle " + std::to_string(f + 1) + " refers to vertex " + std::to_string(v) +
                        ", but the mesh has " + std::to_string(nv) + " vertices");
    }
  vol.triangles = ref.triangles.vertices;
  vol.triangle_parents.resize(static_cast<std::size_t>(ref.triangles.count));
  for (int f = 0; f < ref.triangles.count; ++f) vol.triangle_parents[f] = f + 1;
  vol.edges = ref.edges.vertices;
  vol.edge_tags = ref.edges.tag;
  std::vector<double> regions(static_cast<std::size_t>(nt), 1.0);
  for (int t = 0; t < nt && !m.tetrahedra.tag.empty(); ++t) regions[t] = m.tetrahedra.tag[t];
  settings st = read_settings(s);
  st.main_only = false;
  finish_regions(vol, regions, false, st, ref);
  s.volume = std::move(vol);
  return 0;
}

meshgems_mesh_t_* make_result(meshgems_tetra_session_t_& s) {
  const volume_mesh& vol = s.volume;
  // Vertices no element uses (outside the volume, or left by TetGen) are
  // dropped; the others keep their order.
  const int nv = static_cast<int>(vol.xyz.size() / 3);
  std::vector<int> renumber(static_cast<std::size_t>(nv) + 1, 0);
  for (const int v : vol.tetrahedra) renumber[v] = 1;
  for (const int v : vol.triangles) renumber[v] = 1;
  for (const int v : vol.edges) renumber[v] = 1;
  int used = 0;
  for (int v = 1; v <= nv; ++v)
    if (renumber[v] != 0) renumber[v] = ++used;

  meshgems_mesh_t_* m = new_mesh(s.base.context);
  m->vertices.resize(used);
  const meshgems_mesh_t_& ref = s.reference;
  for (int v = 1; v <= nv; ++v) {
    const int to = renumber[v];
    if (to == 0) continue;
    for (int c = 0; c < 3; ++c) m->vertices.xyz[3 * (to - 1) + c] = vol.xyz[3 * (v - 1) + c];
    if (v <= ref.vertices.count) {
      m->vertices.tag[to - 1] = ref.vertices.tag[v - 1];
      m->vertices.required[to - 1] = ref.vertices.required[v - 1];
      m->vertices.corner[to - 1] = ref.vertices.corner[v - 1];
    }
  }
  auto fill = [&](element_block& block, const std::vector<int>& vertices, int nodes) {
    block.resize(static_cast<int>(vertices.size() / nodes));
    for (std::size_t i = 0; i < vertices.size(); ++i) block.vertices[i] = renumber[vertices[i]];
  };
  fill(m->tetrahedra, vol.tetrahedra, 4);
  std::copy(vol.tetrahedron_tags.begin(), vol.tetrahedron_tags.end(), m->tetrahedra.tag.begin());
  fill(m->triangles, vol.triangles, 3);
  for (std::size_t f = 0; f < vol.triangle_parents.size(); ++f) {
    const int parent = vol.triangle_parents[f];
    if (parent >= 1 && parent <= ref.triangles.count)
      m->triangles.tag[f] = ref.triangles.tag[parent - 1];
  }
  fill(m->edges, vol.edges, 2);
  std::copy(vol.edge_tags.begin(), vol.edge_tags.end(), m->edges.tag.begin());
  for (const subdomain& sd : vol.subdomains) m->subdomains.push_back(sd.description);
  return m;
}

}  // namespace tetra
}  // namespace mgs
