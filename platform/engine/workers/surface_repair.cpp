// The polygon-mesh repairs of a fix, one step per run, on a halfedge
// surface: non-manifold vertices and touching bodies, degenerate faces,
// self-intersections, holes, small components and the optional wrapping
// envelope. Built into the cleaner's worker only.
#include "cleaner/surface_repair.h"

#include "checks/triangle_pairs.h"

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Box_intersection_d/Box_with_info_d.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/border.h>
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/merge_border_vertices.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_degeneracies.h>
#include <CGAL/Polygon_mesh_processing/repair_self_intersections.h>
#include <CGAL/Polygon_mesh_processing/shape_predicates.h>
#include <CGAL/Polygon_mesh_processing/stitch_borders.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/alpha_wrap_3.h>
#include <CGAL/box_intersection_d.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mgs {
namespace cleaner {
namespace {

namespace pmp = CGAL::Polygon_mesh_processing;
using kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using point = kernel::Point_3;
using halfedge_surface = CGAL::Surface_mesh<point>;
using face_index = halfedge_surface::Face_index;
using halfedge_index = halfedge_surface::Halfedge_index;

// The input triangles, to give each triangle of the result a tag: a
// triangle the step kept has the tag it had, found by its corners; only new
// ones take the tag of the input triangle nearest to their centre, from a
// tree built on first need. Also the distance of the result from the input.
class input_triangles {
 public:
  explicit input_triangles(const editable_surface& soup) : soup_(soup) {
    for (std::size_t t = 0; t < soup.triangles.size(); ++t) {
      const auto& c = soup.triangles[t];
      tag_of_.emplace(key(soup.points[c[0]], soup.points[c[1]], soup.points[c[2]]), soup.tags[t]);
    }
  }
  int tag_of(const point& a, const point& b, const point& c) const {
    const auto kept = tag_of_.find(key(to_vec(a), to_vec(b), to_vec(c)));
    if (kept != tag_of_.end()) return kept->second;
    if (soup_.triangles.empty()) return 0;
    const auto nearest = tree().closest_point_and_primitive(CGAL::centroid(a, b, c));
    return soup_.tags[static_cast<std::size_t>(nearest.second - triangles_.begin())];
  }
  double distance(const point& p) const {
    return soup_.triangles.empty() ? 0 : std::sqrt(tree().squared_distance(p));
  }
  static point to_point(const geometry::vec3& v) { return {v[0], v[1], v[2]}; }

 private:
  using triangles = std::vector<kernel::Triangle_3>;
  using primitive = CGAL::AABB_triangle_primitive<kernel, triangles::const_iterator>;
  using tree_type = CGAL::AABB_tree<CGAL::AABB_traits<kernel, primitive>>;
  using corner_key = std::array<geometry::vec3, 3>;

  static geometry::vec3 to_vec(const point& p) { return {p.x(), p.y(), p.z()}; }
  // The corners in a fixed order, so that a triangle is found whichever
  // corner it starts at and whichever way it turns.
  static corner_key key(const geometry::vec3& a, const geometry::vec3& b, const geometry::vec3& c) {
    corner_key k{a, b, c};
    std::sort(k.begin(), k.end());
    return k;
  }
  const tree_type& tree() const {
    if (!tree_) {
      for (const auto& t : soup_.triangles)
        triangles_.emplace_back(to_point(soup_.points[t[0]]), to_point(soup_.points[t[1]]),
                                to_point(soup_.points[t[2]]));
      tree_ = std::make_unique<tree_type>(triangles_.begin(), triangles_.end());
      tree_->accelerate_distance_queries();
    }
    return *tree_;
  }

  const editable_surface& soup_;
  std::map<corner_key, int> tag_of_;
  mutable triangles triangles_;
  mutable std::unique_ptr<tree_type> tree_;
};

using polygon_soup = std::vector<std::vector<std::size_t>>;

// The pairs of triangles that cross or overlap, judged as the engine's
// checks judge them (the fix then agrees with the check it answers), with
// a search that a fan of many triangles around one corner does not make
// quadratic. Faces that are not triangles are passed over.
std::vector<std::pair<face_index, face_index>> crossing_faces(const halfedge_surface& surface) {
  // Vertex indices run past the count while removed vertices await
  // collection.
  std::vector<int> number(surface.num_vertices() + surface.number_of_removed_vertices(), 0);
  std::vector<double> xyz;
  int vertices = 0;
  for (auto v : surface.vertices()) {
    const point& p = surface.point(v);
    xyz.insert(xyz.end(), {p.x(), p.y(), p.z()});
    number[v.idx()] = ++vertices;
  }
  std::vector<int> corners;
  std::vector<face_index> faces;
  for (face_index f : surface.faces()) {
    std::vector<int> around;
    for (auto v : CGAL::vertices_around_face(surface.halfedge(f), surface))
      around.push_back(number[v.idx()]);
    if (around.size() != 3) continue;
    corners.insert(corners.end(), around.begin(), around.end());
    faces.push_back(f);
  }
  const checks::triangle_soup soup(corners.data(), static_cast<int>(faces.size()), xyz.data(),
                                   vertices);
  std::vector<std::pair<face_index, face_index>> pairs;
  for (const auto& p : checks::meeting_pairs(soup, {}))
    pairs.emplace_back(faces[static_cast<std::size_t>(p.t)], faces[static_cast<std::size_t>(p.u)]);
  return pairs;
}

int crossing_pairs(const halfedge_surface& surface) {
  return static_cast<int>(crossing_faces(surface).size());
}

int degenerate_faces(const halfedge_surface& surface) {
  int n = 0;
  for (face_index f : surface.faces()) n += pmp::is_degenerate_triangle_face(f, surface);
  return n;
}

// The copies that orienting the soup made of a vertex where sheets meet
// only there (bodies touching at a vertex or along an edge) are moved apart,
// each by `distance` toward the middle of its own sheet's faces around it,
// so that the bodies no longer touch and no merge joins them again.
// Returns the number of vertices moved.
int separate_touching(std::vector<point>& points, const polygon_soup& polygons,
                      std::size_t given_points, double distance) {
  if (distance <= 0 || points.size() == given_points) return 0;
  std::map<point, std::size_t> original_at;
  for (std::size_t i = 0; i < given_points; ++i) original_at.emplace(points[i], i);
  std::vector<char> split(points.size(), 0);
  for (std::size_t i = given_points; i < points.size(); ++i) {
    const auto found = original_at.find(points[i]);
    if (found == original_at.end()) continue;
    split[i] = 1;
    split[found->second] = 1;
  }
  std::vector<kernel::Vector_3> pull(points.size(), CGAL::NULL_VECTOR);
  for (const auto& polygon : polygons) {
    kernel::Vector_3 sum = CGAL::NULL_VECTOR;
    for (std::size_t v : polygon) sum = sum + (points[v] - CGAL::ORIGIN);
    const point middle = CGAL::ORIGIN + sum / static_cast<double>(polygon.size());
    for (std::size_t v : polygon) {
      if (!split[v]) continue;
      const kernel::Vector_3 d = middle - points[v];
      const double length = std::sqrt(d.squared_length());
      if (length > 0) pull[v] = pull[v] + d / length;
    }
  }
  int moved = 0;
  for (std::size_t v = 0; v < points.size(); ++v) {
    const double length = std::sqrt(pull[v].squared_length());
    if (!split[v] || !(length > 0)) continue;
    points[v] = points[v] + pull[v] * (distance / length);
    ++moved;
  }
  return moved;
}

// Bodies that touch along an edge or at a vertex: the triangles joined
// through edges that exactly two triangles share make up each body, and a
// vertex used by several bodies gets a copy of its own for each body after
// the first. An edge where two closed bodies touch thus becomes an edge of
// each body (splitting by how the soup happens to be ordered could pair a
// triangle of one body with one of the other and open both). Returns the
// number of copies added.
int split_touching_bodies(std::vector<point>& points, polygon_soup& polygons) {
  std::vector<std::pair<std::pair<std::size_t, std::size_t>, std::size_t>> sides;
  for (std::size_t f = 0; f < polygons.size(); ++f)
    for (std::size_t k = 0; k < polygons[f].size(); ++k) {
      const std::size_t a = polygons[f][k], b = polygons[f][(k + 1) % polygons[f].size()];
      sides.push_back({{std::min(a, b), std::max(a, b)}, f});
    }
  std::sort(sides.begin(), sides.end());
  std::vector<std::size_t> parent(polygons.size());
  for (std::size_t f = 0; f < parent.size(); ++f) parent[f] = f;
  const auto root = [&](std::size_t f) {
    while (parent[f] != f) f = parent[f] = parent[parent[f]];
    return f;
  };
  bool non_manifold = false;
  for (std::size_t i = 0; i < sides.size();) {
    std::size_t j = i;
    while (j < sides.size() && sides[j].first == sides[i].first) ++j;
    if (j - i == 2) parent[root(sides[i].second)] = root(sides[i + 1].second);
    non_manifold = non_manifold || j - i > 2;
    i = j;
  }
  if (!non_manifold) return 0;
  // (vertex, body) -> the vertex's number for that body.
  std::map<std::pair<std::size_t, std::size_t>, std::size_t> copy_of;
  std::vector<std::size_t> first_body(points.size(), polygons.size());
  int added = 0;
  for (std::size_t f = 0; f < polygons.size(); ++f) {
    const std::size_t body = root(f);
    for (std::size_t& v : polygons[f]) {
      if (first_body[v] == polygons.size()) first_body[v] = body;
      if (first_body[v] == body) continue;
      const auto found = copy_of.emplace(std::make_pair(v, body), points.size());
      if (found.second) {
        const point p = points[v];
        points.push_back(p);
        ++added;
      }
      v = found.first->second;
    }
  }
  return added;
}

// Builds the surface of a soup that is a polygon mesh (every side used at
// most once each way and by at most two polygons, every vertex with one
// umbrella of polygons) in time linear in its size, and says whether it
// was one. CGAL's own conversion looks each new side up among the sides
// around its corner, which a corner shared by a fan of many polygons (an
// exporter's triangulated polygon) makes quadratic.
bool build_linear(const std::vector<point>& points, const polygon_soup& polygons,
                  halfedge_surface& surface) {
  using vertex_index = halfedge_surface::Vertex_index;
  surface.clear();
  std::size_t corners = 0;
  for (const auto& polygon : polygons) corners += polygon.size();
  surface.reserve(points.size(), corners, polygons.size());
  for (const point& p : points) surface.add_vertex(p);
  if (points.size() >= (std::size_t{1} << 32)) return false;
  const auto key = [&](std::size_t a, std::size_t b) {
    return static_cast<std::uint64_t>(std::min(a, b)) << 32 | std::max(a, b);
  };
  std::unordered_map<std::uint64_t, halfedge_index> side_of;
  side_of.reserve(corners);
  std::vector<std::size_t> uses(points.size(), 0);
  std::vector<halfedge_index> sides;
  for (const auto& polygon : polygons) {
    const std::size_t n = polygon.size();
    if (n < 3) return false;
    const face_index f = surface.add_face();
    sides.clear();
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t a = polygon[k], b = polygon[(k + 1) % n];
      if (a == b || a >= points.size() || b >= points.size()) return false;
      const auto found = side_of.emplace(key(a, b), halfedge_index());
      halfedge_index h;
      if (found.second) {
        h = surface.add_edge(vertex_index(static_cast<halfedge_surface::size_type>(a)),
                             vertex_index(static_cast<halfedge_surface::size_type>(b)));
        found.first->second = h;
      } else {
        h = found.first->second;
        if (surface.target(h) != vertex_index(static_cast<halfedge_surface::size_type>(b)))
          h = surface.opposite(h);
        if (surface.face(h) != halfedge_surface::null_face()) return false;
      }
      surface.set_face(h, f);
      sides.push_back(h);
      ++uses[b];
    }
    for (std::size_t k = 0; k < n; ++k) {
      surface.set_next(sides[k], sides[(k + 1) % n]);
      surface.set_halfedge(surface.target(sides[k]), sides[k]);
    }
    surface.set_halfedge(f, sides[0]);
  }
  // Border sides join up around each hole through the one border side that
  // leaves each of their vertices; a vertex with two is not manifold.
  std::vector<halfedge_index> border_from(points.size());
  for (halfedge_index h : surface.halfedges())
    if (surface.is_border(h)) {
      halfedge_index& from = border_from[surface.source(h)];
      if (from != halfedge_index()) return false;
      from = h;
    }
  for (halfedge_index h : surface.halfedges())
    if (surface.is_border(h)) {
      surface.set_next(h, border_from[surface.target(h)]);
      surface.set_halfedge(surface.target(h), h);
    }
  // Each vertex's polygons must form one umbrella: the walk around it from
  // its one incoming side meets them all.
  for (vertex_index v : surface.vertices()) {
    if (surface.halfedge(v) == halfedge_index()) continue;
    std::size_t met = 0;
    for (halfedge_index h : CGAL::halfedges_around_target(surface.halfedge(v), surface)) {
      met += !surface.is_border(h);
      if (met > uses[v]) return false;
    }
    if (met != uses[v]) return false;
  }
  return true;
}

// The surface of a soup, built in linear time where the soup is a polygon
// mesh and by CGAL's conversion otherwise.
void build_surface(const std::vector<point>& points, const polygon_soup& polygons,
                   halfedge_surface& surface) {
  if (build_linear(points, polygons, surface) && CGAL::is_valid_polygon_mesh(surface)) return;
  surface.clear();
  build_surface(points, polygons, surface);
}

// The soup of `faces` of the surface, with vertices of its own.
void append_faces(const halfedge_surface& surface, const std::vector<face_index>& faces,
                  std::vector<point>& points, polygon_soup& polygons) {
  std::map<halfedge_surface::Vertex_index, std::size_t> number;
  for (face_index f : faces) {
    std::vector<std::size_t> polygon;
    for (auto v : CGAL::vertices_around_face(surface.halfedge(f), surface)) {
      const auto found = number.emplace(v, points.size());
      if (found.second) points.push_back(surface.point(v));
      polygon.push_back(found.first->second);
    }
    polygons.push_back(std::move(polygon));
  }
}

halfedge_surface surface_of(const halfedge_surface& surface, const std::vector<face_index>& faces) {
  std::vector<point> points;
  polygon_soup polygons;
  append_faces(surface, faces, points, polygons);
  halfedge_surface part;
  build_surface(points, polygons, part);
  return part;
}

double area(const halfedge_surface& surface) {
  double total = 0;
  for (face_index f : surface.faces()) total += pmp::face_area(f, surface);
  return total;
}

// Share of a part's area below which what refining keeps is not the part
// repaired but most of it lost: keeping what bounds a volume removes only
// what lies inside another piece of the part.
constexpr double least_area_kept = 0.5;

// Share of a border's mean side length within which another border's side
// counts as the far side of a crack.
constexpr double crack_width_share = 0.25;

// A closed part is refined where it crosses itself, keeping what bounds a
// volume; an open part bounds none, so it (and a closed part whose
// refinement fails or loses most of it) has its crossing patches removed and
// refilled instead. The part is left as it was when neither lessens its
// crossings.
void resolve_part(halfedge_surface& part, surface_repair_counts& counts) {
  const halfedge_surface before = part;
  const int found = crossing_pairs(part);
  if (CGAL::is_closed(part)) {
    bool solved = false;
    try {
      solved = pmp::experimental::autorefine_and_remove_self_intersections(part);
    } catch (const std::exception&) {
      solved = false;
    }
    if (solved && CGAL::is_valid_polygon_mesh(part) && crossing_pairs(part) == 0 &&
        area(part) >= least_area_kept * area(before)) {
      ++counts.refined_parts;
      return;
    }
    part = before;
  }
  try {
    (void)pmp::experimental::remove_self_intersections(part);
  } catch (const std::exception&) {
    part = before;
  }
  part.collect_garbage();
  if (CGAL::is_valid_polygon_mesh(part) && CGAL::is_triangle_mesh(part) &&
      crossing_pairs(part) < found && area(part) >= least_area_kept * area(before)) {
    ++counts.refilled_parts;
    return;
  }
  part = before;
}

// Resolves crossings part by part: connected components that cross one
// another (two bodies of one export that overlap) form one part, each
// component that crosses only itself another; components that cross
// nothing are left as they are. How a part is repaired is chosen for that
// part alone.
void resolve_crossings(halfedge_surface& surface, surface_repair_counts& counts) {
  const auto pairs = crossing_faces(surface);
  counts.crossings_found = static_cast<int>(pairs.size());
  counts.crossings_left = counts.crossings_found;
  if (pairs.empty()) return;
  surface.collect_garbage();
  auto component = surface.add_property_map<face_index, std::size_t>("f:part", 0).first;
  const std::size_t components = pmp::connected_components(surface, component);
  std::vector<std::size_t> parent(components);
  for (std::size_t c = 0; c < components; ++c) parent[c] = c;
  const auto root = [&](std::size_t c) {
    while (parent[c] != c) c = parent[c] = parent[parent[c]];
    return c;
  };
  std::vector<char> crossing(components, 0);
  for (const auto& p : pairs) {
    const std::size_t a = root(component[p.first]), b = root(component[p.second]);
    parent[a] = b;
  }
  for (const auto& p : pairs) crossing[root(component[p.first])] = 1;
  std::map<std::size_t, std::vector<face_index>> parts;
  std::vector<face_index> untouched;
  for (face_index f : surface.faces()) {
    const std::size_t r = root(component[f]);
    (crossing[r] ? parts[r] : untouched).push_back(f);
  }
  std::vector<point> points;
  polygon_soup polygons;
  append_faces(surface, untouched, points, polygons);
  for (const auto& entry : parts) {
    halfedge_surface part = surface_of(surface, entry.second);
    resolve_part(part, counts);
    std::vector<face_index> faces(part.faces().begin(), part.faces().end());
    append_faces(part, faces, points, polygons);
  }
  halfedge_surface resolved;
  build_surface(points, polygons, resolved);
  surface = std::move(resolved);
  counts.crossings_left = crossing_pairs(surface);
}
// For each border, whether it runs beside another border: then it is one
// side of a crack or of a gap between patches, which filling would bridge
// with a patch lying on the other side, not a hole. A border runs beside
// another when at least half its sides have their middle within a quarter
// of its mean side length of the other's sides: the sides of a crack face
// each other all along, while two holes that merely touch at a corner (two
// triangles missing from one fan) come that close only at the corner.
std::vector<char> borders_beside_others(const halfedge_surface& surface,
                                        const std::vector<halfedge_index>& borders) {
  using box = CGAL::Box_intersection_d::Box_with_info_d<double, 3, std::size_t>;
  std::vector<kernel::Segment_3> segments;
  std::vector<std::size_t> owner;
  std::vector<double> mean(borders.size(), 0);
  std::vector<std::size_t> count(borders.size(), 0);
  for (std::size_t i = 0; i < borders.size(); ++i) {
    for (halfedge_index h : CGAL::halfedges_around_face(borders[i], surface)) {
      segments.emplace_back(surface.point(surface.source(h)), surface.point(surface.target(h)));
      owner.push_back(i);
      mean[i] += std::sqrt(segments.back().squared_length());
      ++count[i];
    }
    mean[i] /= static_cast<double>(std::max<std::size_t>(1, count[i]));
  }
  const auto reach = [&](std::size_t border) { return crack_width_share * mean[border]; };
  std::vector<box> boxes;
  boxes.reserve(segments.size());
  for (std::size_t k = 0; k < segments.size(); ++k) {
    const CGAL::Bbox_3 b = segments[k].bbox();
    const double d = reach(owner[k]);
    double lo[3] = {b.xmin() - d, b.ymin() - d, b.zmin() - d};
    double hi[3] = {b.xmax() + d, b.ymax() + d, b.zmax() + d};
    boxes.emplace_back(lo, hi, k);
  }
  // Whether the middle of segment k lies within its border's reach of
  // segment m.
  const auto faces = [&](std::size_t k, std::size_t m) {
    const double d = reach(owner[k]);
    return CGAL::squared_distance(CGAL::midpoint(segments[k].source(), segments[k].target()),
                                  segments[m]) < d * d;
  };
  std::vector<char> facing(segments.size(), 0);
  CGAL::box_self_intersection_d(boxes.begin(), boxes.end(), [&](const box& x, const box& y) {
    const std::size_t k = x.info(), m = y.info();
    if (owner[k] == owner[m]) return;
    if (!facing[k] && faces(k, m)) facing[k] = 1;
    if (!facing[m] && faces(m, k)) facing[m] = 1;
  });
  std::vector<std::size_t> faced(borders.size(), 0);
  for (std::size_t k = 0; k < segments.size(); ++k) faced[owner[k]] += facing[k];
  std::vector<char> beside(borders.size(), 0);
  for (std::size_t i = 0; i < borders.size(); ++i)
    beside[i] = count[i] > 0 && 2 * faced[i] >= count[i];
  return beside;
}

void fill_holes(halfedge_surface& surface, int max_edges, surface_repair_counts& counts) {
  // Indices must be dense for the component map.
  surface.collect_garbage();
  std::vector<halfedge_index> borders;
  pmp::extract_boundary_cycles(surface, std::back_inserter(borders));
  auto component = surface.add_property_map<face_index, std::size_t>("f:component", 0).first;
  const std::size_t components = pmp::connected_components(surface, component);
  std::vector<int> component_size(components, 0);
  for (face_index f : surface.faces()) ++component_size[component[f]];
  std::vector<int> sides(borders.size(), 0), owner(borders.size(), 0);
  for (std::size_t i = 0; i < borders.size(); ++i) {
    for (halfedge_index g : CGAL::halfedges_around_face(borders[i], surface)) {
      (void)g;
      ++sides[i];
    }
    const face_index inside = surface.face(surface.opposite(borders[i]));
    if (inside != halfedge_surface::null_face() && component[inside] < components)
      owner[i] = component_size[component[inside]];
  }
  surface.remove_property_map(component);
  const std::vector<char> beside = borders_beside_others(surface, borders);
  for (std::size_t i = 0; i < borders.size(); ++i) {
    const halfedge_index h = borders[i];
    const int edges = sides[i];
    // A border is a hole when the part it bounds is much larger than the
    // border itself, and no other border runs beside it; the outline of an
    // open sheet and the sides of a crack are not holes.
    if (edges > max_edges || owner[i] < 2 * edges || beside[i]) {
      ++counts.holes_left;
      continue;
    }
    std::vector<face_index> added;
    std::vector<halfedge_surface::Vertex_index> new_vertices;
    (void)pmp::triangulate_refine_and_fair_hole(surface, h, std::back_inserter(added),
                                                std::back_inserter(new_vertices));
    if (added.empty())
      ++counts.holes_left;
    else
      ++counts.holes_filled;
  }
}

}  // namespace

surface_repair_counts repair_surface(editable_surface& soup,
                                     const surface_repair_options& options) {
  surface_repair_counts counts;
  const input_triangles input(soup);

  std::vector<point> points;
  points.reserve(soup.points.size());
  for (const auto& p : soup.points) points.push_back(input_triangles::to_point(p));
  polygon_soup polygons;
  polygons.reserve(soup.triangles.size());
  for (const auto& t : soup.triangles)
    polygons.push_back({static_cast<std::size_t>(t[0]), static_cast<std::size_t>(t[1]),
                        static_cast<std::size_t>(t[2])});
  // Non-manifold vertices and edges are split by giving each sheet its own
  // copy of the vertex; the soup's orientation is made consistent where it
  // can be. Every step starts so, as a halfedge surface needs it.
  const std::size_t given_points = points.size();
  if (options.step == repair_step::prepare) (void)split_touching_bodies(points, polygons);
  (void)pmp::orient_polygon_soup(points, polygons);
  halfedge_surface surface;
  if (options.step == repair_step::prepare) {
    counts.non_manifold_split = static_cast<int>(points.size() - given_points);
    counts.separated = separate_touching(points, polygons, given_points, options.separation);
  }
  build_surface(points, polygons, surface);

  switch (options.step) {
    case repair_step::prepare:
      pmp::merge_duplicated_vertices_in_boundary_cycles(surface);
      counts.stitched = static_cast<int>(pmp::stitch_borders(surface));
      if (options.remove_degenerate) {
        const int before = degenerate_faces(surface);
        if (before > 0) {
          try {
            (void)pmp::remove_degenerate_faces(surface);
          } catch (const std::exception&) {
          }
          surface.collect_garbage();
          counts.degenerate_removed = before - degenerate_faces(surface);
        }
      }
      break;
    case repair_step::crossings:
      resolve_crossings(surface, counts);
      break;
    case repair_step::holes:
      if (options.max_hole_edges > 0) fill_holes(surface, options.max_hole_edges, counts);
      break;
    case repair_step::components:
      if (options.min_component_triangles > 0)
        counts.components_removed = static_cast<int>(pmp::keep_large_connected_components(
            surface, static_cast<std::size_t>(options.min_component_triangles)));
      break;
    case repair_step::wrap: {
      halfedge_surface envelope;
      CGAL::alpha_wrap_3(surface, options.wrap_alpha, options.wrap_offset, envelope);
      surface = std::move(envelope);
      counts.wrapped = true;
      break;
    }
  }
  surface.collect_garbage();

  editable_surface out;
  std::vector<int> number(surface.number_of_vertices(), -1);
  for (auto v : surface.vertices()) {
    const point& p = surface.point(v);
    number[v.idx()] = static_cast<int>(out.points.size());
    out.points.push_back({p.x(), p.y(), p.z()});
    if (counts.wrapped) counts.wrap_distance = std::max(counts.wrap_distance, input.distance(p));
  }
  for (face_index f : surface.faces()) {
    std::array<int, 3> corners{};
    int k = 0;
    for (auto v : CGAL::vertices_around_face(surface.halfedge(f), surface)) {
      if (k < 3) corners[k] = number[v.idx()];
      ++k;
    }
    if (k != 3) continue;
    out.triangles.push_back(corners);
    out.tags.push_back(
        input.tag_of(surface.point(CGAL::source(surface.halfedge(f), surface)),
                     surface.point(CGAL::target(surface.halfedge(f), surface)),
                     surface.point(CGAL::target(surface.next(surface.halfedge(f)), surface))));
  }
  soup = std::move(out);
  return counts;
}

}  // namespace cleaner
}  // namespace mgs
