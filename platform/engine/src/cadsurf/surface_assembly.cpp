#include "cadsurf/surface_assembly.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "cadsurf/edge_discretisation.h"
#include "cadsurf/face_mesher.h"
#include "cadsurf/feature_grading.h"
#include "cadsurf/pole_sizing.h"
#include "checks/surface_check.h"
#include "checks/triangle_pairs.h"
#include "core/mesh_store.h"

namespace mgs {
namespace cadsurf {
namespace {

std::string number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", x);
  return text;
}

std::string id_list(const std::set<int>& ids) {
  std::string text;
  for (const int id : ids) text += (text.empty() ? "" : ", ") + std::to_string(id);
  return text;
}

// Which faces use each edge, and how often (twice by one face: a seam).
std::map<int, std::vector<int>> faces_of_edges(const cad::description& d) {
  std::map<int, std::vector<int>> users;
  for (const auto& [id, f] : d.faces)
    for (const auto& entry : f.loops)
      for (const cad::edge_use& u : entry.second.uses) users[u.edge].push_back(id);
  return users;
}

// The CAD faces and edges whose meshes meet away from where the CAD joins
// them, recorded in `where`; a sentence naming the first few, or "".
std::string find_intersections(const meshgems_mesh_t_& mesh, const std::vector<int>& face_of,
                               const std::map<std::pair<int, int>, int>& edge_of_side,
                               run_monitor& monitor, locations& where) {
  const checks::triangle_soup soup(mesh);
  const auto pairs = checks::meeting_pairs(soup, [&] {
    if (!monitor.poll()) throw run_interrupted{};
  });
  if (pairs.empty()) return "";
  std::set<int> faces, edges;
  std::string text;
  int named = 0;
  for (const checks::meeting_pair& p : pairs) {
    const int fa = face_of[static_cast<std::size_t>(p.t)];
    const int fb = face_of[static_cast<std::size_t>(p.u)];
    faces.insert(fa);
    faces.insert(fb);
    // A side of either triangle on a CAD edge that passes through the other
    // triangle puts that edge in the list.
    for (const auto& [t, u] : {std::pair<int, int>{p.t, p.u}, {p.u, p.t}}) {
      for (int k = 0; k < 3; ++k) {
        const int a = soup.corner(t, k), b = soup.corner(t, (k + 1) % 3);
        const auto found = edge_of_side.find({std::min(a, b), std::max(a, b)});
        if (found == edge_of_side.end()) continue;
        if (geometry::segment_meets_triangle(soup.point(a), soup.point(b), soup.corners(u)))
          edges.insert(found->second);
      }
    }
    if (named < 3) {
      const geometry::vec3 at = geometry::meeting_point(soup.corners(p.t), soup.corners(p.u));
      text += std::string(named > 0 ? "; " : "") + "the meshes of face " + std::to_string(fa) +
              (fa == fb ? " cross themselves" : " and face " + std::to_string(fb) + " meet") +
              " near (" + number(at[0]) + ", " + number(at[1]) + ", " + number(at[2]) + ")";
      ++named;
    }
  }
  where.intersecting_faces.assign(faces.begin(), faces.end());
  where.intersecting_edges.assign(edges.begin(), edges.end());
  return "the CAD surfaces intersect (faces " + id_list(faces) + "): " + text;
}

// For a surface where every mesh edge has two triangles: the triangles
// agree on their orientation and enclose a positive volume; else the
// sentence naming the faces at fault.
std::string find_orientation_fault(const meshgems_mesh_t_& mesh, const std::vector<int>& face_of) {
  std::map<std::pair<int, int>, int> directed;
  const int* v = mesh.triangles.vertices.data();
  for (int t = 0; t < mesh.triangles.count; ++t)
    for (int k = 0; k < 3; ++k) {
      const std::pair<int, int> side{v[3 * t + k], v[3 * t + (k + 1) % 3]};
      const auto [found, fresh] = directed.emplace(side, t);
      if (!fresh)
        return "faces " + std::to_string(face_of[static_cast<std::size_t>(found->second)]) +
               " and " + std::to_string(face_of[static_cast<std::size_t>(t)]) +
               " are oriented against each other: check their orientations and their loops' "
               "senses";
    }
  double volume = 0;
  const double* x = mesh.vertices.xyz.data();
  for (int t = 0; t < mesh.triangles.count; ++t) {
    const double* a = x + 3 * (v[3 * t] - 1);
    const double* b = x + 3 * (v[3 * t + 1] - 1);
    const double* c = x + 3 * (v[3 * t + 2] - 1);
    volume += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
              a[2] * (b[0] * c[1] - b[1] * c[0]);
  }
  if (volume <= 0)
    return "the faces' orientations turn the solid inside out (its normals point inwards)";
  return "";
}

// The length of the shortest segment at each CAD vertex, over the edges
// discretised so far.
std::map<int, double> end_segment_lengths(const cad::description& d,
                                          const std::map<int, edge_points>& points,
                                          const vertex_table& vertices) {
  std::map<int, double> out;
  for (const auto& entry : points) {
    const cad::edge& e = d.edges.at(entry.first);
    const std::vector<int>& edge_vertex = entry.second.vertex;
    const std::size_t n = edge_vertex.size();
    const auto length = [&](std::size_t a, std::size_t b) {
      const point3 &x = vertices.xyz[static_cast<std::size_t>(edge_vertex[a] - 1)],
                   &y = vertices.xyz[static_cast<std::size_t>(edge_vertex[b] - 1)];
      return std::hypot(x[0] - y[0], x[1] - y[1], x[2] - y[2]);
    };
    for (const auto& [v, l] :
         {std::pair<int, double>{e.start, length(0, 1)}, {e.end, length(n - 2, n - 1)}}) {
      const auto [at, fresh] = out.emplace(v, l);
      if (!fresh) at->second = std::min(at->second, l);
    }
  }
  return out;
}

}  // namespace

void mesh_description(const cad::description& d, const run_choices& choices, run_monitor& monitor,
                      meshgems_mesh_t_& mesh, locations& where, std::string& report) {
  where.ran = true;
  const std::vector<pole> poles = find_poles(d, choices.sizes);
  sizing sizes = choices.sizes;
  sizes.poles = &poles;
  const auto users = faces_of_edges(d);
  vertex_table vertices;
  std::map<int, int> vertex_of;
  for (const auto& entry : users) {
    const cad::edge& e = d.edges.at(entry.first);
    for (const int v : {e.start, e.end})
      if (vertex_of.count(v) == 0) {
        vertex_of[v] = vertices.add(d.vertices.at(v).xyz);
        where.on_vertex[v] = vertex_of[v];
      }
  }
  // Edges, the degenerate ones last: they take as many pieces as the
  // ring of points one target size away from the pole needs, so that the
  // triangles around a pole are neither needles nor fans of slivers.
  std::map<int, edge_points> points;
  const std::size_t cad_vertices = vertices.xyz.size();
  for (const auto& entry : users)
    if (!d.edges.at(entry.first).degenerate)
      points[entry.first] = discretise_edge(d, entry.first, sizes, vertex_of, 0, vertices);
  // An edge passing near a small feature of one of its faces is split as
  // finely as the face's mesh graded out from that feature.
  const std::map<int, std::vector<graded_point>> features =
      feature_limits(d, users, points, vertices, sizes.target, sizes.gradation);
  sizing featured = sizes;
  featured.edge_features = &features;
  if (!features.empty()) {
    vertices.xyz.resize(cad_vertices);
    for (auto& [id, p] : points) p = discretise_edge(d, id, featured, vertex_of, 0, vertices);
  }
  // Where a fine edge meets a coarse one, the coarse one is split again,
  // graded from the fine one's end: the faces between them can then be
  // meshed without slivers.
  std::map<int, double> vertex_sizes = end_segment_lengths(d, points, vertices);
  sizing regraded = featured;
  regraded.vertex_sizes = &vertex_sizes;
  bool again = false;
  for (const auto& [id, p] : points) {
    const cad::edge& e = d.edges.at(id);
    const double wanted = std::min(vertex_sizes.at(e.start), vertex_sizes.at(e.end));
    const std::size_t n = p.vertex.size();
    const point3 &a = vertices.xyz[static_cast<std::size_t>(p.vertex[0] - 1)],
                 &b = vertices.xyz[static_cast<std::size_t>(p.vertex[1] - 1)],
                 &c = vertices.xyz[static_cast<std::size_t>(p.vertex[n - 2] - 1)],
                 &z = vertices.xyz[static_cast<std::size_t>(p.vertex[n - 1] - 1)];
    const double ends = std::max(std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]),
                                 std::hypot(c[0] - z[0], c[1] - z[1], c[2] - z[2]));
    // Segments that meet at a CAD vertex are made to agree within a tenth:
    // the triangle filling the corner between them has only fixed corners,
    // and legs of 0.78 and 1 at a right angle leave it an angle of 38
    // degrees that nothing can open later.
    again = again || ends > 1.1 * wanted;
  }
  if (again) {
    // Every edge again, on the CAD vertices alone.
    vertices.xyz.resize(cad_vertices);
    for (auto& [id, p] : points) p = discretise_edge(d, id, regraded, vertex_of, 0, vertices);
  }
  // The ring around a conical point is as far out as the segments of the
  // other edges that end there: the triangles of its fan then have sides of
  // about one length.
  const std::map<int, double> end_length = end_segment_lengths(d, points, vertices);
  for (const auto& [id, faces] : users) {
    const cad::edge& e = d.edges.at(id);
    if (!e.degenerate) continue;
    int pieces = 1;
    for (const int f : faces) {
      const pole* p = pole_of(poles, f, e.start);
      const bool conical = p != nullptr && p->conical;
      const auto near = end_length.find(e.start);
      const double h =
          conical && near != end_length.end() && near->second > 0 ? near->second : sizes.target;
      for (const auto& entry : d.faces.at(f).loops)
        for (const cad::edge_use& u : entry.second.uses)
          if (u.edge == id) pieces = std::max(pieces, ring_pieces(d, f, u, h, conical));
    }
    points[id] = discretise_edge(d, id, sizes, vertex_of, pieces, vertices);
  }
  for (const auto& [id, p] : points) {
    auto& list = where.on_edge[id];
    for (std::size_t k = 0; k < p.t.size(); ++k)
      list.push_back({p.vertex[k], p.t[k], k == 0 || k + 1 == p.t.size() ? 1 : 0});
  }
  if (!monitor.progress(10)) throw run_interrupted{};

  // Faces, each from the nodes of its loops.
  std::vector<std::array<int, 3>> triangles;
  std::vector<int> face_of, tag_of;
  int done = 0;
  for (const auto& [id, f] : d.faces) {
    std::vector<std::vector<boundary_node>> loops;
    for (const auto& entry : f.loops) {
      std::vector<boundary_node> nodes;
      std::vector<located_on_edge> wire;
      for (const cad::edge_use& u : entry.second.uses) {
        const edge_points& p = points.at(u.edge);
        const std::size_t n = p.t.size();
        for (std::size_t k = 0; k + 1 < n; ++k) {
          const std::size_t i = u.sense > 0 ? k : n - 1 - k;
          boundary_node node;
          point2 duv{};
          cad::evaluate_pcurve(u, id, p.t[i], node.uv, duv);
          node.vertex = p.vertex[i];
          node.edge = u.edge;
          node.t = p.t[i];
          nodes.push_back(node);
          wire.push_back({node.vertex, node.t, u.edge});
        }
      }
      loops.push_back(std::move(nodes));
      where.on_wire.push_back(std::move(wire));
    }
    const face_mesh fm = mesh_face(d, id, loops, sizes, vertices, monitor);
    auto& located = where.on_face[id];
    for (std::size_t k = 0; k < fm.vertices.size(); ++k)
      located.push_back({fm.vertices[k], fm.uv[k], fm.on_boundary[k] ? 1 : 0});
    const int tag = choices.given_tags && f.tag > 0 ? f.tag : id;
    for (auto t : fm.triangles) {
      // A triangle with two corners on one vertex lies at a pole.
      if (t[0] == t[1] || t[1] == t[2] || t[2] == t[0]) continue;
      if (f.orientation < 0) std::swap(t[1], t[2]);
      triangles.push_back(t);
      face_of.push_back(id);
      tag_of.push_back(tag);
    }
    if (!monitor.progress(10 + 75.0 * ++done / static_cast<double>(d.faces.size())))
      throw run_interrupted{};
  }

  // The result: vertices, triangles tagged by face, CAD edges as edges.
  const int nv = static_cast<int>(vertices.xyz.size());
  mesh.vertices.resize(nv);
  for (int v = 0; v < nv; ++v)
    for (int c = 0; c < 3; ++c) mesh.vertices.xyz[3 * v + c] = vertices.xyz[v][c];
  for (const auto& entry : vertex_of) {
    mesh.vertices.corner.set(entry.second - 1, 1);
    mesh.vertices.required.set(entry.second - 1, 1);
  }
  const int nt = static_cast<int>(triangles.size());
  mesh.triangles.resize(nt);
  for (int t = 0; t < nt; ++t) {
    for (int k = 0; k < 3; ++k) mesh.triangles.vertices[3 * t + k] = triangles[t][k];
    mesh.triangles.tag[t] = tag_of[t];
  }
  std::map<std::pair<int, int>, int> edge_of_side;
  std::vector<std::array<int, 4>> segments;  // a, b, tag, ridge
  for (const auto& [id, p] : points) {
    const cad::edge& e = d.edges.at(id);
    if (e.degenerate) continue;
    const auto& faces = users.at(id);
    // A seam (one face on both sides) is no feature of the shape.
    const bool seam = faces.size() == 2 && faces[0] == faces[1];
    for (std::size_t k = 0; k + 1 < p.vertex.size(); ++k) {
      const int a = p.vertex[k], b = p.vertex[k + 1];
      segments.push_back({a, b, e.tag > 0 && choices.given_tags ? e.tag : id, seam ? 0 : 1});
      edge_of_side[{std::min(a, b), std::max(a, b)}] = id;
    }
  }
  mesh.edges.resize(static_cast<int>(segments.size()));
  for (std::size_t s = 0; s < segments.size(); ++s) {
    mesh.edges.vertices[2 * s] = segments[s][0];
    mesh.edges.vertices[2 * s + 1] = segments[s][1];
    mesh.edges.tag[s] = segments[s][2];
    mesh.edges.ridge.set(s, segments[s][3]);
  }
  if (!monitor.progress(88)) throw run_interrupted{};

  // The proof: no two CAD faces' meshes meet where the CAD does not join
  // them, and a closed shell is consistently oriented and sound.
  const std::string crossing = find_intersections(mesh, face_of, edge_of_side, monitor, where);
  if (!crossing.empty()) throw meshing_problem(crossing);
  bool closed = true;
  std::set<int> free_edges, branching_edges;
  for (const auto& [id, faces] : users)
    if (!d.edges.at(id).degenerate && faces.size() != 2) {
      closed = false;
      (faces.size() == 1 ? free_edges : branching_edges).insert(id);
    }
  if (closed) {
    const std::string orientation = find_orientation_fault(mesh, face_of);
    if (!orientation.empty()) throw meshing_problem(orientation);
    // No two triangles meet beyond what they share: find_intersections
    // has just found every pair that does.
    const std::string fault = surface_check::find_fault_but_crossings(mesh, [&] {
      if (!monitor.poll()) throw run_interrupted{};
    });
    if (!fault.empty()) throw meshing_problem("the closed surface mesh is not sound: " + fault);
  }
  report = std::to_string(nt) + " triangles, " + std::to_string(nv) + " vertices on " +
           std::to_string(d.faces.size()) + " faces; " +
           (closed                ? std::string("closed")
            : !free_edges.empty() ? "open: free CAD edges " + id_list(free_edges)
                                  : "solids meet along CAD edges " + id_list(branching_edges) +
                                        ", each of more than two faces");
  if (!monitor.progress(100)) throw run_interrupted{};
}

}  // namespace cadsurf
}  // namespace mgs
