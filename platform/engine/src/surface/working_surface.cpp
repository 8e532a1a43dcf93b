// The working surface on CGAL's half-edge mesh, with the split, collapse,
// flip and smoothing operations both surface meshers are built from. Every
// vertex that moves or appears is put back onto the input, on its own patch
// or constrained edge (surface/input_projection.h).
#include "surface/working_surface.h"

#include "core/engine.h"
#include "surface/input_projection.h"
#include "surface/surface_data.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/Euler_operations.h>
#include <CGAL/boost/graph/helpers.h>

namespace mgs {
namespace surface {
namespace {

using mesh_t = CGAL::Surface_mesh<point>;
using vertex_id = mesh_t::Vertex_index;
using halfedge_id = mesh_t::Halfedge_index;
using edge_id = mesh_t::Edge_index;
using face_id = mesh_t::Face_index;

// Operations poll for a stop request this often.
constexpr int poll_interval = 1024;
// Vertex rings are looked at up to this many edges: a vertex that has more
// (the centre of a fan of thousands of triangles) would otherwise make
// every operation around it cost its whole ring, and every sweep cost the
// square of it. Valences past it count as equally bad; normals come from
// the first faces of the ring.
constexpr int ring_limit = 64;

double squared_length(const vec& v) { return v.squared_length(); }

// Shape quality of a triangle: 4*sqrt(3)*area / (sum of squared side
// lengths); 1 for an equilateral triangle, 0 for a degenerate one. Unitless.
double shape_quality(const point& a, const point& b, const point& c) {
  const vec n = CGAL::cross_product(b - a, c - a);
  const double sides = squared_length(b - a) + squared_length(c - b) + squared_length(a - c);
  if (sides <= 0.0) return 0.0;
  return 2.0 * std::sqrt(3.0) * std::sqrt(squared_length(n)) / sides;
}

vec unit(const vec& v) {
  const double l = std::sqrt(squared_length(v));
  return l > 0.0 ? v / l : vec(0, 0, 0);
}

// Whether a face whose (unnormalised) normal goes from `before` to `after`
// turns over: it vanishes or leaves the cone of 70 degrees around the
// surface normal `reference` at the moving vertex (or, without a reference,
// reverses). The surface normal is the judge, not the face's own: a sliver's
// normal says little about the surface, and a folded sliver of the input
// must be allowed to unfold.
bool turns_over(const vec& before, const vec& after, const vec& reference) {
  const double length = std::sqrt(squared_length(after));
  if (length == 0.0) return true;
  if (squared_length(reference) == 0.0) return before * after <= 0.0;
  return after * reference < 0.34 * length;
}

}  // namespace

struct working_surface::impl {
  impl(const surface_data& in, run_monitor& m) : input(in), monitor(m), projection(in) {}

  const surface_data& input;
  run_monitor& monitor;
  mutable int ops = 0;
  mesh_t sm;

  // Vertex constraints: a fixed vertex never moves nor goes; a feature
  // vertex lies inside a chain of constrained edges and moves along it.
  mesh_t::Property_map<vertex_id, bool> v_fixed, v_feature, v_required, v_corner;
  mesh_t::Property_map<vertex_id, int> v_tag;
  mesh_t::Property_map<vertex_id, double> v_size;
  // The input triangle (0-based) the vertex was last put back onto, where
  // its next projection starts; -1 before the first.
  mesh_t::Property_map<vertex_id, int> v_foot;
  // Edge constraints: a feature edge is never flipped; a locked one (a
  // required edge or a side of a required triangle) never changes at all.
  // `output` marks the edges written to the result.
  mesh_t::Property_map<edge_id, bool> e_feature, e_locked, e_required, e_ridge, e_output;
  mesh_t::Property_map<edge_id, int> e_tag;
  mesh_t::Property_map<face_id, int> f_tag;
  mesh_t::Property_map<face_id, bool> f_required;

  input_projection projection;
  std::vector<double> input_sizes;  // per input vertex, or empty

  void tick() const {
    if (++ops % poll_interval == 0 && !monitor.poll()) throw run_interrupted{};
  }
  void check_stop() {
    if (!monitor.poll()) throw run_interrupted{};
  }

  struct edge_props {
    bool feature = false, locked = false, required = false, ridge = false, output = false;
    int tag = 0;
  };
  edge_props get_edge(edge_id e) const {
    return {e_feature[e], e_locked[e], e_required[e], e_ridge[e], e_output[e], e_tag[e]};
  }
  void set_edge(edge_id e, const edge_props& p) {
    e_feature[e] = p.feature;
    e_locked[e] = p.locked;
    e_required[e] = p.required;
    e_ridge[e] = p.ridge;
    e_output[e] = p.output;
    e_tag[e] = p.tag;
  }
  struct vertex_props {
    bool fixed = false, feature = false, required = false, corner = false;
    int tag = 0;
    double size = 0.0;
  };
  vertex_props get_vertex(vertex_id v) const {
    return {v_fixed[v], v_feature[v], v_required[v], v_corner[v], v_tag[v], v_size[v]};
  }
  void set_vertex(vertex_id v, const vertex_props& p) {
    v_fixed[v] = p.fixed;
    v_feature[v] = p.feature;
    v_required[v] = p.required;
    v_corner[v] = p.corner;
    v_tag[v] = p.tag;
    v_size[v] = p.size;
  }

  void build(double ridge_angle);
  void build_projection();

  // Closest point of the input patch `tag`, searched from the input
  // triangle *foot and leaving there the one that holds it; *size gets the
  // input size interpolated there when sizes are given per input vertex.
  point project_on_patch(const point& p, int tag, int* foot, double* size) const {
    return projection.on_patch(p, tag, foot, input_sizes, size);
  }
  point project_on_features(const point& p) const { return projection.on_features(p); }
  // Where a vertex of the working mesh would go back onto the input from p,
  // with *foot as for project_on_patch.
  point project_vertex(vertex_id v, const point& p, int* foot, double* size) const;

  int face_tag_around(vertex_id v) const {
    for (halfedge_id h : CGAL::halfedges_around_target(sm.halfedge(v), sm)) {
      if (!sm.is_border(h)) return f_tag[sm.face(h)];
    }
    return 0;
  }
  double edge_target(vertex_id a, vertex_id b) const { return 0.5 * (v_size[a] + v_size[b]); }
  double length2(halfedge_id h) const {
    return squared_length(sm.point(sm.target(h)) - sm.point(sm.source(h)));
  }

  bool try_split(edge_id e, double ratio);
  bool try_collapse(edge_id e, double low, double high);
  bool try_flip(edge_id e, flip_rule rule);
  bool try_smooth(vertex_id v, const smooth_rule& rule);

  // Worst quality of the faces around v if v stood at p, negative for a
  // face folded against the surface; with check_turn, 0 when one of them
  // would turn over (see turns_over).
  double quality_around(vertex_id v, const point& p, bool check_turn, const vec& reference) const;
  // Unit normal at v from the normals of the faces around it (the first
  // ring_limit), weighted by area or each counting the same; the latter
  // judges collapses, so that where the surface turns sharply, large faces
  // on one side do not hide the small ones on the other.
  enum class face_weight { area, equal };
  vec normal_at(vertex_id v, face_weight weighting = face_weight::area) const;
  // Number of edges at v, counted up to ring_limit + 1, and whether v lies
  // on the border (known for the vertices below the limit).
  std::pair<int, bool> valence(vertex_id v) const;
  // Whether collapsing e keeps the surface a manifold of the same topology:
  // every vertex joined to both ends closes one of e's triangles, and e is
  // not all that holds a triangle, a border pinch or a tetrahedron together.
  bool satisfies_link_condition(edge_id e);
  std::vector<unsigned> ring_mark;  // per vertex index, for the link condition
  unsigned ring_stamp = 0;
};

void working_surface::impl::build(double ridge_angle) {
  const int nv = input.vertex_count();
  const int nt = input.triangle_count();
  v_fixed = sm.add_property_map<vertex_id, bool>("v:fixed", false).first;
  v_feature = sm.add_property_map<vertex_id, bool>("v:feature", false).first;
  v_required = sm.add_property_map<vertex_id, bool>("v:required", false).first;
  v_corner = sm.add_property_map<vertex_id, bool>("v:corner", false).first;
  v_tag = sm.add_property_map<vertex_id, int>("v:tag", 0).first;
  v_size = sm.add_property_map<vertex_id, double>("v:size", 0.0).first;
  v_foot = sm.add_property_map<vertex_id, int>("v:foot", -1).first;
  e_feature = sm.add_property_map<edge_id, bool>("e:feature", false).first;
  e_locked = sm.add_property_map<edge_id, bool>("e:locked", false).first;
  e_required = sm.add_property_map<edge_id, bool>("e:required", false).first;
  e_ridge = sm.add_property_map<edge_id, bool>("e:ridge", false).first;
  e_output = sm.add_property_map<edge_id, bool>("e:output", false).first;
  e_tag = sm.add_property_map<edge_id, int>("e:tag", 0).first;
  f_tag = sm.add_property_map<face_id, int>("f:tag", 0).first;
  f_required = sm.add_property_map<face_id, bool>("f:required", false).first;

  // Vertices that no triangle uses are not part of the surface: dropped.
  std::vector<char> used(static_cast<std::size_t>(nv), 0);
  for (int i : input.triangles) used[static_cast<std::size_t>(i)] = 1;
  std::vector<vertex_id> vmap(static_cast<std::size_t>(nv));
  sm.reserve(static_cast<mesh_t::size_type>(nv), static_cast<mesh_t::size_type>(3 * nt / 2 + 3),
             static_cast<mesh_t::size_type>(nt));
  for (int i = 0; i < nv; ++i) {
    if (!used[static_cast<std::size_t>(i)]) continue;
    const vertex_id v =
        sm.add_vertex(point(input.xyz[3 * i], input.xyz[3 * i + 1], input.xyz[3 * i + 2]));
    vmap[static_cast<std::size_t>(i)] = v;
    v_tag[v] = input.vertex_tag[static_cast<std::size_t>(i)];
    v_required[v] = input.vertex_required[static_cast<std::size_t>(i)] != 0;
    v_corner[v] = input.vertex_corner[static_cast<std::size_t>(i)] != 0;
    v_fixed[v] = v_required[v] || v_corner[v];
  }
  for (int t = 0; t < nt; ++t) {
    const int* tv = &input.triangles[static_cast<std::size_t>(3 * t)];
    const vertex_id a = vmap[static_cast<std::size_t>(tv[0])];
    const vertex_id b = vmap[static_cast<std::size_t>(tv[1])];
    const vertex_id c = vmap[static_cast<std::size_t>(tv[2])];
    const face_id f = sm.add_face(a, b, c);
    if (f == mesh_t::null_face()) {
      // Orientation and edge sharing were checked before: what is left is a
      // vertex whose triangles form more than one fan.
      for (int k = 0; k < 3; ++k) {
        const vertex_id v = vmap[static_cast<std::size_t>(tv[k])];
        if (!sm.is_isolated(v) && !sm.is_border(v)) {
          throw input_problem("the surface is not manifold at vertex " + std::to_string(tv[k] + 1) +
                              ": its triangles form more than one fan");
        }
      }
      throw input_problem("the surface is not manifold around triangle " + std::to_string(t + 1) +
                          ": one of its vertices joins separate fans of triangles");
    }
    f_tag[f] = input.triangle_tag[static_cast<std::size_t>(t)];
    f_required[f] = input.triangle_required[static_cast<std::size_t>(t)] != 0;
    tick();
  }
  check_stop();

  // Edges given with the input.
  for (int i = 0; i < input.edge_count(); ++i) {
    const auto a = vmap[static_cast<std::size_t>(input.edges[2 * static_cast<std::size_t>(i)])];
    const auto b = vmap[static_cast<std::size_t>(input.edges[2 * static_cast<std::size_t>(i) + 1])];
    const auto found = CGAL::halfedge(a, b, sm);
    if (!found.second) continue;  // not a triangle side: refused before
    const edge_id e = sm.edge(found.first);
    e_feature[e] = true;
    e_output[e] = true;
    e_tag[e] = input.edge_tag[static_cast<std::size_t>(i)];
    e_ridge[e] = e_ridge[e] || input.edge_ridge[static_cast<std::size_t>(i)] != 0;
    e_required[e] = e_required[e] || input.edge_required[static_cast<std::size_t>(i)] != 0;
    e_locked[e] = e_locked[e] || e_required[e];
  }
  // Boundaries, patch boundaries, ridges, sides of required triangles.
  const double cos_ridge = std::cos(ridge_angle * M_PI / 180.0);
  for (edge_id e : sm.edges()) {
    const halfedge_id h = sm.halfedge(e);
    const halfedge_id o = sm.opposite(h);
    if (sm.is_border(h) || sm.is_border(o)) {
      e_feature[e] = true;
      const face_id f = sm.face(sm.is_border(h) ? o : h);
      if (f_required[f]) e_locked[e] = true;
      continue;
    }
    const face_id f1 = sm.face(h);
    const face_id f2 = sm.face(o);
    if (f_required[f1] || f_required[f2]) e_locked[e] = true;
    if (f_tag[f1] != f_tag[f2]) {
      e_feature[e] = true;
      e_output[e] = true;
      continue;
    }
    if (ridge_angle >= 180.0) continue;
    const point& a = sm.point(sm.source(h));
    const point& b = sm.point(sm.target(h));
    const vec n1 = unit(CGAL::cross_product(b - a, sm.point(sm.target(sm.next(h))) - a));
    const vec n2 = unit(CGAL::cross_product(a - b, sm.point(sm.target(sm.next(o))) - b));
    if (squared_length(n1) == 0.0 || squared_length(n2) == 0.0) continue;
    if (n1 * n2 < cos_ridge) {
      e_feature[e] = true;
      e_output[e] = true;
      e_ridge[e] = true;
    }
  }
  for (edge_id e : sm.edges()) {
    if (!e_locked[e]) continue;
    e_feature[e] = true;
    v_fixed[sm.vertex(e, 0)] = true;
    v_fixed[sm.vertex(e, 1)] = true;
  }
  check_stop();
  // A vertex inside one chain of constrained edges slides along it; where
  // chains end, meet or turn sharply it is a corner and stays put.
  for (vertex_id v : sm.vertices()) {
    int count = 0;
    vec dirs[2];
    for (halfedge_id h : CGAL::halfedges_around_target(sm.halfedge(v), sm)) {
      if (!e_feature[sm.edge(h)]) continue;
      if (count < 2) dirs[count] = unit(sm.point(sm.source(h)) - sm.point(v));
      ++count;
    }
    if (count == 0) continue;
    bool corner = count != 2;
    // Straight on: the two directions are opposite. A turn sharper than the
    // ridge angle makes a corner.
    if (!corner && ridge_angle < 180.0 && -(dirs[0] * dirs[1]) < cos_ridge) corner = true;
    if (corner) {
      v_fixed[v] = true;
      v_corner[v] = true;
    } else {
      v_feature[v] = true;
    }
  }
  check_stop();
  build_projection();
  for (int i = 0; i < nv; ++i) {
    if (used[static_cast<std::size_t>(i)])
      v_foot[vmap[static_cast<std::size_t>(i)]] = projection.triangle_at_vertex(i);
  }
}

void working_surface::impl::build_projection() {
  std::vector<kernel::Segment_3> constrained;
  for (edge_id e : sm.edges()) {
    if (!e_feature[e]) continue;
    const point& a = sm.point(sm.vertex(e, 0));
    const point& b = sm.point(sm.vertex(e, 1));
    if (a != b) constrained.emplace_back(a, b);
  }
  projection.build(std::move(constrained), monitor);
}

point working_surface::impl::project_vertex(vertex_id v, const point& p, int* foot,
                                            double* size) const {
  if (v_feature[v]) {
    const point q = project_on_features(p);
    // Sizes along constrained edges come from the patch beside them; the
    // walk there also keeps the foot near the vertex.
    (void)project_on_patch(q, face_tag_around(v), foot, size);
    return q;
  }
  return project_on_patch(p, face_tag_around(v), foot, size);
}

std::pair<int, bool> working_surface::impl::valence(vertex_id v) const {
  int count = 0;
  bool border = false;
  for (halfedge_id h : CGAL::halfedges_around_target(sm.halfedge(v), sm)) {
    if (sm.is_border(h)) border = true;
    if (++count > ring_limit) break;
  }
  return {count, border};
}

bool working_surface::impl::satisfies_link_condition(edge_id e) {
  const halfedge_id h = sm.halfedge(e);
  const halfedge_id o = sm.opposite(h);
  const vertex_id v0 = sm.source(h), v1 = sm.target(h);
  const vertex_id left = sm.target(sm.next(h)), right = sm.target(sm.next(o));
  if (ring_mark.size() < sm.num_vertices()) ring_mark.resize(sm.num_vertices(), 0);
  if (++ring_stamp == 0) {
    std::fill(ring_mark.begin(), ring_mark.end(), 0);
    ring_stamp = 1;
  }
  for (halfedge_id g : CGAL::halfedges_around_target(sm.halfedge(v0), sm)) {
    ring_mark[sm.source(g).idx()] = ring_stamp;
  }
  for (halfedge_id g : CGAL::halfedges_around_target(sm.halfedge(v1), sm)) {
    const vertex_id k = sm.source(g);
    if (k == v0 || ring_mark[k.idx()] != ring_stamp) continue;
    const bool closes_a_face = (k == left && !sm.is_border(h)) || (k == right && !sm.is_border(o));
    if (!closes_a_face) return false;
  }
  // A triangle whose other two sides are on the border would vanish whole.
  for (halfedge_id g : {h, o}) {
    if (!sm.is_border(g) && sm.is_border(sm.opposite(sm.next(g))) &&
        sm.is_border(sm.opposite(sm.prev(g)))) {
      return false;
    }
  }
  if (sm.is_border(h) || sm.is_border(o)) return true;
  // An inner edge between two border vertices would pinch the border.
  if (sm.is_border(v0) && sm.is_border(v1)) return false;
  if (CGAL::is_tetrahedron(h, sm)) return false;
  // Two triangles glued along two sides enclose no area.
  return !(sm.next(h) == sm.opposite(sm.prev(o)) && sm.prev(h) == sm.opposite(sm.next(o)));
}

vec working_surface::impl::normal_at(vertex_id v, face_weight weighting) const {
  vec sum(0, 0, 0);
  const point& p = sm.point(v);
  int faces = 0;
  for (halfedge_id h : CGAL::halfedges_around_target(sm.halfedge(v), sm)) {
    if (sm.is_border(h)) continue;
    if (++faces > ring_limit) break;
    const vec n =
        CGAL::cross_product(sm.point(sm.target(sm.next(h))) - p, sm.point(sm.source(h)) - p);
    sum = sum + (weighting == face_weight::equal ? unit(n) : n);
  }
  return unit(sum);
}

double working_surface::impl::quality_around(vertex_id v, const point& p, bool check_turn,
                                             const vec& reference) const {
  double worst = 1.0;
  for (halfedge_id h : CGAL::halfedges_around_target(sm.halfedge(v), sm)) {
    if (sm.is_border(h)) continue;
    const point& b = sm.point(sm.target(sm.next(h)));
    const point& c = sm.point(sm.source(h));
    const vec after = CGAL::cross_product(b - p, c - p);
    if (check_turn) {
      const vec before = CGAL::cross_product(b - sm.point(v), c - sm.point(v));
      if (turns_over(before, after, reference)) return 0.0;
    }
    // A face folded against the surface counts below every unfolded one.
    const double q = shape_quality(p, b, c);
    worst = std::min(worst, after * reference < 0.0 ? -q : q);
  }
  return worst;
}

bool working_surface::impl::try_split(edge_id e, double ratio) {
  if (sm.is_removed(e) || e_locked[e]) return false;
  const halfedge_id h = sm.halfedge(e);
  const vertex_id a = sm.source(h);
  const vertex_id b = sm.target(h);
  const double t = ratio * edge_target(a, b);
  if (length2(h) <= t * t) return false;
  const edge_props props = get_edge(e);
  const point mid = CGAL::midpoint(sm.point(a), sm.point(b));
  vertex_props vp;
  vp.feature = props.feature;
  vp.size = 0.5 * (v_size[a] + v_size[b]);
  const halfedge_id inner = sm.is_border(h) ? sm.opposite(h) : h;
  const int patch_tag = f_tag[sm.face(inner)];
  vp.tag = props.output ? props.tag : patch_tag;
  point where;
  double size = vp.size;
  int foot = v_foot[a];
  if (props.feature) {
    where = project_on_features(mid);
    (void)project_on_patch(where, patch_tag, &foot, &size);
  } else {
    where = project_on_patch(mid, patch_tag, &foot, &size);
  }
  vp.size = size;
  const int tag_h = sm.is_border(h) ? 0 : f_tag[sm.face(h)];
  const int tag_o = sm.is_border(sm.opposite(h)) ? 0 : f_tag[sm.face(sm.opposite(h))];
  const halfedge_id hnew = CGAL::Euler::split_edge(h, sm);
  const vertex_id vnew = sm.target(hnew);
  sm.point(vnew) = where;
  set_vertex(vnew, vp);
  v_foot[vnew] = foot;
  set_edge(sm.edge(hnew), props);
  set_edge(sm.edge(h), props);
  if (!sm.is_border(hnew)) {
    const halfedge_id d = CGAL::Euler::split_face(hnew, sm.next(sm.next(hnew)), sm);
    set_edge(sm.edge(d), edge_props{});
    f_tag[sm.face(d)] = tag_h;
    f_tag[sm.face(sm.opposite(d))] = tag_h;
    f_required[sm.face(d)] = false;
    f_required[sm.face(sm.opposite(d))] = false;
  }
  const halfedge_id hopp = sm.opposite(hnew);
  if (!sm.is_border(hopp)) {
    const halfedge_id d = CGAL::Euler::split_face(sm.prev(hopp), sm.next(hopp), sm);
    set_edge(sm.edge(d), edge_props{});
    f_tag[sm.face(d)] = tag_o;
    f_tag[sm.face(sm.opposite(d))] = tag_o;
    f_required[sm.face(d)] = false;
    f_required[sm.face(sm.opposite(d))] = false;
  }
  return true;
}

bool working_surface::impl::try_collapse(edge_id e, double low, double high) {
  if (sm.is_removed(e) || e_locked[e]) return false;
  const halfedge_id h0 = sm.halfedge(e);
  {
    const double t = low * edge_target(sm.source(h0), sm.target(h0));
    if (length2(h0) >= t * t) return false;
  }
  // Try removing either end; the first that passes every check wins.
  for (int side = 0; side < 2; ++side) {
    const halfedge_id h = side == 0 ? h0 : sm.opposite(h0);
    const vertex_id gone = sm.source(h);
    const vertex_id kept = sm.target(h);
    if (v_fixed[gone]) continue;
    // A vertex on a constrained chain may only go along that chain.
    if (v_feature[gone] && !e_feature[e]) continue;
    if (!v_feature[gone] && e_feature[e]) continue;
    point where = sm.point(kept);
    int foot = v_foot[kept];
    if (!v_fixed[kept] && !v_feature[kept] && !v_feature[gone]) {
      where = project_on_patch(CGAL::midpoint(sm.point(gone), sm.point(kept)),
                               face_tag_around(gone), &foot, nullptr);
    }
    bool ok = true;
    const double keep_size = v_size[kept];
    for (halfedge_id g : CGAL::halfedges_around_target(sm.halfedge(gone), sm)) {
      const vertex_id w = sm.source(g);
      if (w == kept) continue;
      const double t = high * 0.5 * (keep_size + v_size[w]);
      if (squared_length(sm.point(w) - where) > t * t) {
        ok = false;
        break;
      }
    }
    if (!ok) continue;
    if (!satisfies_link_condition(e)) return false;
    // Faces that survive around `gone`, and around `kept` when it moves
    // too, must not turn over or flatten: none may come out below 0.05, or
    // below the worst of the faces around `gone` now, where those are
    // already flatter (a fan of needles is coarsened only that way).
    double floor = 0.05;
    for (halfedge_id g : CGAL::halfedges_around_target(sm.halfedge(gone), sm)) {
      if (sm.is_border(g)) continue;
      floor = std::min(floor, shape_quality(sm.point(gone), sm.point(sm.target(sm.next(g))),
                                            sm.point(sm.source(g))));
    }
    for (const vertex_id moved : {gone, kept}) {
      if (moved == kept && where == sm.point(kept)) break;
      const vec reference = normal_at(moved, face_weight::equal);
      for (halfedge_id g : CGAL::halfedges_around_target(sm.halfedge(moved), sm)) {
        if (sm.is_border(g)) continue;
        const vertex_id b = sm.target(sm.next(g));
        const vertex_id c = sm.source(g);
        if (b == kept || c == kept || b == gone || c == gone) continue;
        const point& from = sm.point(moved);
        const vec before = CGAL::cross_product(sm.point(b) - from, sm.point(c) - from);
        const vec after = CGAL::cross_product(sm.point(b) - where, sm.point(c) - where);
        if (turns_over(before, after, reference) ||
            shape_quality(where, sm.point(b), sm.point(c)) < floor) {
          ok = false;
          break;
        }
      }
      if (!ok) break;
    }
    if (!ok) continue;
    // The two triangles of e go; in each, the sides gone-x and kept-x
    // become one edge, which keeps the constraint either of them had.
    std::vector<std::pair<vertex_id, edge_props>> merged;
    for (halfedge_id g : {h, sm.opposite(h)}) {
      if (sm.is_border(g)) continue;
      const vertex_id x = sm.target(sm.next(g));
      const edge_id ex_gone = sm.edge(g == h ? sm.prev(g) : sm.next(g));
      const edge_id ex_kept = sm.edge(g == h ? sm.next(g) : sm.prev(g));
      // A triangle with two constrained sides may be all that is left of
      // its patch: it stays.
      if (e_feature[ex_gone] && e_feature[ex_kept]) return false;
      merged.emplace_back(x, e_feature[ex_gone] ? get_edge(ex_gone) : get_edge(ex_kept));
    }
    const vertex_props kept_props = get_vertex(kept);
    const vertex_id r = CGAL::Euler::collapse_edge(e, sm);
    sm.point(r) = where;
    set_vertex(r, kept_props);
    v_foot[r] = foot;
    for (const auto& m : merged) {
      const auto found = CGAL::halfedge(r, m.first, sm);
      if (found.second) set_edge(sm.edge(found.first), m.second);
    }
    return true;
  }
  return false;
}

bool working_surface::impl::try_flip(edge_id e, flip_rule rule) {
  if (sm.is_removed(e) || e_feature[e] || e_locked[e] || sm.is_border(e)) return false;
  const halfedge_id h = sm.halfedge(e);
  const halfedge_id o = sm.opposite(h);
  const vertex_id a = sm.source(h);
  const vertex_id b = sm.target(h);
  const vertex_id c = sm.target(sm.next(h));
  const vertex_id d = sm.target(sm.next(o));
  if (c == d) return false;
  const point &pa = sm.point(a), &pb = sm.point(b), &pc = sm.point(c), &pd = sm.point(d);
  // Cheap answers first: most edges stay as they are.
  const bool folded =
      CGAL::cross_product(pb - pa, pc - pa) * CGAL::cross_product(pa - pb, pd - pb) <= 0.0;
  const double q_unsigned = std::min(shape_quality(pa, pb, pc), shape_quality(pb, pa, pd));
  const double q_new = std::min(shape_quality(pa, pd, pc), shape_quality(pd, pb, pc));
  if (rule == flip_rule::quality && !folded && q_new <= q_unsigned * 1.0001) return false;
  const auto [deg_a, border_a] = valence(a);
  const auto [deg_b, border_b] = valence(b);
  if (deg_a <= 3 || deg_b <= 3) return false;
  bool valence_gain = false;
  if (rule == flip_rule::valence) {
    auto deviation = [](int degree, bool border) {
      const int k = degree - (border ? 4 : 6);
      return k * k;
    };
    const auto [deg_c, border_c] = valence(c);
    const auto [deg_d, border_d] = valence(d);
    const int before = deviation(deg_a, border_a) + deviation(deg_b, border_b) +
                       deviation(deg_c, border_c) + deviation(deg_d, border_d);
    const int after = deviation(deg_a - 1, border_a) + deviation(deg_b - 1, border_b) +
                      deviation(deg_c + 1, border_c) + deviation(deg_d + 1, border_d);
    valence_gain = after < before;
    // Better valences, unless that costs much shape; or a clearly better shape.
    const bool shape_gain = after <= before + 2 && q_new > 1.5 * q_unsigned + 0.02;
    if (!folded && !(valence_gain && q_new >= 0.6 * q_unsigned) && !shape_gain) return false;
  }
  if (CGAL::halfedge(c, d, sm).second) return false;
  // The quad must stay close to flat: the new triangles face the way the
  // surface does around the edge, and do not fold onto each other. Folded
  // faces count below every unfolded one, so that a folded pair unfolds.
  const vec n_old = unit(normal_at(a) + normal_at(b));
  const vec n3 = unit(CGAL::cross_product(pd - pa, pc - pa));
  const vec n4 = unit(CGAL::cross_product(pb - pd, pc - pd));
  if (n3 * n_old < 0.7 || n4 * n_old < 0.7 || n3 * n4 < 0.5) return false;
  if (folded) {
    auto signed_quality = [&](const point& p, const point& q, const point& r) {
      const double value = shape_quality(p, q, r);
      return CGAL::cross_product(q - p, r - p) * n_old < 0.0 ? -value : value;
    };
    const double q_old = std::min(signed_quality(pa, pb, pc), signed_quality(pb, pa, pd));
    if (q_old >= 0.0 && q_new <= q_old * 1.0001 && !(valence_gain && q_new >= 0.6 * q_old)) {
      return false;
    }
  }
  CGAL::Euler::flip_edge(h, sm);
  return true;
}

bool working_surface::impl::try_smooth(vertex_id v, const smooth_rule& rule) {
  if (v_fixed[v] || sm.is_isolated(v)) return false;
  if (v_feature[v] && !rule.move_feature_vertices) return false;
  const point& p = sm.point(v);
  point target;
  if (v_feature[v]) {
    // Along the chain: halfway between the two neighbours on it.
    point ends[2];
    int count = 0;
    for (halfedge_id h : CGAL::halfedges_around_target(sm.halfedge(v), sm)) {
      if (e_feature[sm.edge(h)] && count < 2) ends[count++] = sm.point(sm.source(h));
    }
    if (count != 2) return false;
    target = CGAL::midpoint(ends[0], ends[1]);
  } else {
    // Area-weighted centroid of the triangles around v, moved in the
    // tangent plane only.
    vec normal(0, 0, 0);
    vec sum(0, 0, 0);
    double area = 0.0;
    for (halfedge_id h : CGAL::halfedges_around_target(sm.halfedge(v), sm)) {
      if (sm.is_border(h)) continue;
      const point& b = sm.point(sm.target(sm.next(h)));
      const point& c = sm.point(sm.source(h));
      const vec n = CGAL::cross_product(b - p, c - p);
      const double a = std::sqrt(squared_length(n));
      normal = normal + n;
      sum = sum + a * ((p - CGAL::ORIGIN) + (b - CGAL::ORIGIN) + (c - CGAL::ORIGIN)) / 3.0;
      area += a;
    }
    if (area <= 0.0) return false;
    vec move = (CGAL::ORIGIN + sum / area) - p;
    const vec n = unit(normal);
    move = move - (move * n) * n;
    target = p + move;
  }
  const vec reference = normal_at(v);
  const double q_old = quality_around(v, p, false, reference);
  double size = v_size[v];
  int foot = v_foot[v];
  const point projected = project_vertex(v, target, &foot, &size);
  // Halve the step until the shapes around v are good enough.
  point candidate = projected;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const double q_new = quality_around(v, candidate, true, reference);
    if (q_new > 0.0 && q_new >= rule.keep_ratio * q_old &&
        (rule.keep_ratio < 1.0 || q_new > q_old)) {
      sm.point(v) = candidate;
      v_foot[v] = foot;
      if (!input_sizes.empty()) v_size[v] = size;
      return true;
    }
    if (attempt == 2) break;
    candidate = project_vertex(v, CGAL::midpoint(p, candidate), &foot, &size);
  }
  return false;
}

working_surface::working_surface(const surface_data& input, double ridge_angle,
                                 run_monitor& monitor)
    : impl_(std::make_unique<impl>(input, monitor)) {
  impl_->build(ridge_angle);
}

working_surface::~working_surface() = default;

void working_surface::set_uniform_size(double size) {
  impl_->input_sizes.clear();
  for (vertex_id v : impl_->sm.vertices()) impl_->v_size[v] = size;
}

void working_surface::set_input_vertex_sizes(std::vector<double> sizes) {
  impl& m = *impl_;
  m.input_sizes = std::move(sizes);
  // The working mesh starts as the input: its vertices take their input's
  // size directly (unused input vertices were dropped, so walk in order).
  std::vector<char> used(m.input_sizes.size(), 0);
  for (int i : m.input.triangles) used[static_cast<std::size_t>(i)] = 1;
  auto it = m.sm.vertices().begin();
  for (std::size_t i = 0; i < used.size() && it != m.sm.vertices().end(); ++i) {
    if (!used[i]) continue;
    m.v_size[*it] = m.input_sizes[i];
    ++it;
  }
}

void working_surface::set_local_sizes(double factor) {
  impl& m = *impl_;
  m.input_sizes.clear();
  for (vertex_id v : m.sm.vertices()) {
    double sum = 0.0;
    int n = 0;
    for (halfedge_id h : CGAL::halfedges_around_target(m.sm.halfedge(v), m.sm)) {
      sum += std::sqrt(m.length2(h));
      ++n;
    }
    m.v_size[v] = n > 0 ? factor * sum / n : 0.0;
  }
}

int working_surface::split_long_edges(double ratio) {
  impl& m = *impl_;
  int total = 0;
  // New halves that are still too long are caught by the next sweep.
  for (int sweep = 0; sweep < 12; ++sweep) {
    std::vector<edge_id> candidates;
    for (edge_id e : m.sm.edges()) {
      if (m.e_locked[e]) continue;
      const halfedge_id h = m.sm.halfedge(e);
      const double t = ratio * m.edge_target(m.sm.source(h), m.sm.target(h));
      if (m.length2(h) > t * t) candidates.push_back(e);
    }
    if (candidates.empty()) break;
    int done = 0;
    for (edge_id e : candidates) {
      if (m.try_split(e, ratio)) ++done;
      m.tick();
    }
    total += done;
    if (done == 0) break;
  }
  return total;
}

int working_surface::collapse_short_edges(double low, double high) {
  impl& m = *impl_;
  int total = 0;
  for (int sweep = 0; sweep < 6; ++sweep) {
    std::vector<edge_id> candidates;
    for (edge_id e : m.sm.edges()) {
      if (m.e_locked[e]) continue;
      const halfedge_id h = m.sm.halfedge(e);
      const double t = low * m.edge_target(m.sm.source(h), m.sm.target(h));
      if (m.length2(h) < t * t) candidates.push_back(e);
    }
    if (candidates.empty()) break;
    int done = 0;
    for (edge_id e : candidates) {
      if (m.try_collapse(e, low, high)) ++done;
      m.tick();
    }
    total += done;
    if (done == 0) break;
  }
  if (m.sm.has_garbage()) m.sm.collect_garbage();
  return total;
}

int working_surface::flip_edges(flip_rule rule) {
  impl& m = *impl_;
  int total = 0;
  // The first sweep looks at every edge; later ones only at the edges
  // around the corners of the quads flipped before, whose shapes and
  // valences are the only ones that changed.
  std::vector<edge_id> candidates(m.sm.edges().begin(), m.sm.edges().end());
  std::vector<int> queued(m.sm.num_edges(), -1);  // sweep that queued each edge
  for (int sweep = 0; sweep < 4 && !candidates.empty(); ++sweep) {
    std::vector<edge_id> next;
    for (edge_id e : candidates) {
      m.tick();
      if (!m.try_flip(e, rule)) continue;
      ++total;
      const halfedge_id h = m.sm.halfedge(e);
      for (vertex_id v : {m.sm.source(h), m.sm.target(h), m.sm.target(m.sm.next(h)),
                          m.sm.target(m.sm.next(m.sm.opposite(h)))}) {
        for (halfedge_id g : CGAL::halfedges_around_target(m.sm.halfedge(v), m.sm)) {
          const edge_id around = m.sm.edge(g);
          if (queued[around.idx()] == sweep) continue;
          queued[around.idx()] = sweep;
          next.push_back(around);
        }
      }
    }
    candidates = std::move(next);
  }
  return total;
}

int working_surface::smooth_vertices(const smooth_rule& rule) {
  impl& m = *impl_;
  int done = 0;
  for (vertex_id v : m.sm.vertices()) {
    if (m.try_smooth(v, rule)) ++done;
    m.tick();
  }
  return done;
}

surface_data working_surface::result() const {
  const impl& m = *impl_;
  surface_data out;
  std::vector<int> index(m.sm.num_vertices(), -1);  // num_vertices counts removed slots too
  int next = 0;
  for (vertex_id v : m.sm.vertices()) {
    if (m.sm.is_isolated(v)) continue;
    index[v.idx()] = next++;
    const point& p = m.sm.point(v);
    out.xyz.insert(out.xyz.end(), {p.x(), p.y(), p.z()});
    out.vertex_tag.push_back(m.v_tag[v]);
    out.vertex_required.push_back(m.v_required[v] ? 1 : 0);
    out.vertex_corner.push_back(m.v_corner[v] ? 1 : 0);
  }
  for (face_id f : m.sm.faces()) {
    for (vertex_id v : CGAL::vertices_around_face(m.sm.halfedge(f), m.sm)) {
      out.triangles.push_back(index[v.idx()]);
    }
    out.triangle_tag.push_back(m.f_tag[f]);
    out.triangle_required.push_back(m.f_required[f] ? 1 : 0);
    m.tick();
  }
  for (edge_id e : m.sm.edges()) {
    if (!m.e_output[e]) continue;
    out.edges.push_back(index[m.sm.vertex(e, 0).idx()]);
    out.edges.push_back(index[m.sm.vertex(e, 1).idx()]);
    out.edge_tag.push_back(m.e_tag[e]);
    out.edge_required.push_back(m.e_required[e] ? 1 : 0);
    out.edge_ridge.push_back(m.e_ridge[e] ? 1 : 0);
  }
  return out;
}

std::size_t working_surface::triangle_count() const { return impl_->sm.number_of_faces(); }

double working_surface::mean_edge_length() const {
  const impl& m = *impl_;
  double sum = 0.0;
  std::size_t n = 0;
  for (edge_id e : m.sm.edges()) {
    sum += std::sqrt(m.length2(m.sm.halfedge(e)));
    ++n;
  }
  return n > 0 ? sum / static_cast<double>(n) : 0.0;
}

double working_surface::worst_quality() const {
  const impl& m = *impl_;
  double worst = 1.0;
  for (face_id f : m.sm.faces()) {
    const halfedge_id h = m.sm.halfedge(f);
    worst = std::min(worst, shape_quality(m.sm.point(m.sm.source(h)), m.sm.point(m.sm.target(h)),
                                          m.sm.point(m.sm.target(m.sm.next(h)))));
  }
  return worst;
}

std::string working_surface::worst_triangle_holder(bool* held) const {
  const impl& m = *impl_;
  *held = false;
  face_id worst_face;
  double worst = HUGE_VAL;
  for (face_id f : m.sm.faces()) {
    const halfedge_id h = m.sm.halfedge(f);
    const double q = shape_quality(m.sm.point(m.sm.source(h)), m.sm.point(m.sm.target(h)),
                                   m.sm.point(m.sm.target(m.sm.next(h))));
    if (q < worst) {
      worst = q;
      worst_face = f;
    }
  }
  if (worst == HUGE_VAL) return "";
  if (m.f_required[worst_face]) {
    *held = true;
    return "a required triangle";
  }
  std::string holder;
  bool corners_constrained = true;
  for (halfedge_id h : CGAL::halfedges_around_face(m.sm.halfedge(worst_face), m.sm)) {
    const vertex_id v = m.sm.target(h);
    if (!m.v_fixed[v] && !m.v_feature[v]) corners_constrained = false;
    const edge_id e = m.sm.edge(h);
    if (!m.e_feature[e] || !holder.empty()) continue;
    if (m.e_required[e] || m.e_locked[e]) {
      holder = "a required edge";
    } else if (m.sm.is_border(e)) {
      holder = "the surface's border";
    } else if (m.e_ridge[e]) {
      holder = "a ridge";
    } else {
      holder = "a patch boundary";
    }
  }
  *held = !holder.empty() && corners_constrained;
  return holder;
}

}  // namespace surface
}  // namespace mgs
