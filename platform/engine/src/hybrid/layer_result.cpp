// Assembling, proving, reporting and lending the hybrid mesher's result.
#include "hybrid/layer_result.h"

#include "core/engine.h"
#include "core/exact_orient.h"
#include "core/mesh_store.h"
#include "core/volume_proof.h"
#include "hybrid/hybrid_settings.h"
#include "hybrid/layer_growth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace mgs {
namespace hybrid {
namespace {

// Vertex numbers are 1-based while the coordinates are packed from 0, so vertex 1 starts at entry
// 0 and vertex 3 at entry 6. v must be at least 1, and the pointer holds only until xyz is
// resized.
const double* at(const std::vector<double>& xyz, int v) {
  return &xyz[3 * static_cast<std::size_t>(v - 1)];
}

// Six times the volume of the cone from r over triangle (a, b, c).
double cone6(const double* r, const double* a, const double* b, const double* c) {
  // The edges from r form the determinant u . (v x w): positive when the normal of (a, b, c)
  // points away from r, 0 when the four points are coplanar. With r at the origin and a, b, c the
  // unit points on x, y and z it is 1.
  double u[3], v[3], w[3];
  for (int k = 0; k < 3; ++k) {
    u[k] = a[k] - r[k];
    v[k] = b[k] - r[k];
    w[k] = c[k] - r[k];
  }
  return u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
         u[2] * (v[0] * w[1] - v[1] * w[0]);
}

// Positive when d lies on the side the normal of (a, b, c) points to, the sign that
// prism_corner_tets expects of a valid corner.
double tet_volume6(const double* a, const double* b, const double* c, const double* d) {
  return cone6(a, b, c, d);
}

// Three significant digits, for messages only: 0.123456 becomes 0.123.
std::string number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", x);
  return text;
}

// The faces of a tetrahedron, by the positions of their corners.
constexpr int tetra_faces[4][3] = {{1, 2, 3}, {0, 3, 2}, {0, 1, 3}, {0, 2, 1}};

}  // namespace

// Joins the layers and the part of TetGen's mesh inside the volume under one vertex numbering: the
// surface vertices, then the layers from the lowest up, one vertex per column in each, then the
// wall apexes, then the points TetGen added. With 10 surface vertices, 4 columns, 2 layers and 1
// wall, the layers take 11..14 and 15..18, the apex 19, and added points start at 20. Keeping the
// surface vertices first lets the input triangles be used unchanged with the result.
hybrid_result assemble(const meshgems_mesh_t_& surface, const std::vector<int>& grown,
                       const std::vector<int>& grown_index, const std::vector<int>& point_vertex,
                       const layer_request& request, const layer_stack& stack,
                       const tetra::tetgen_input& in, const tetra::tetgen_output& core) {
  hybrid_result r;
  const int nv = surface.vertices.count;
  const int ng = static_cast<int>(grown_index.size());
  const int nc = static_cast<int>(stack.column_vertex.size());
  // Core points 1..given are those handed to TetGen, and point_vertex gives their numbers in the
  // result; higher ones are points TetGen added.
  const int given = static_cast<int>(point_vertex.size());
  const int layers = static_cast<int>(request.fractions.size());
  const int walls = static_cast<int>(stack.wall_triangle.size());
  const int apexes = walls;
  r.layers = layers;
  const std::vector<double> input_xyz(surface.vertices.xyz.begin(),
                                      surface.vertices.xyz.begin() + 3 * nv);

  // The regions to leave out: those on the normal side of an input
  // triangle of TetGen's, which turn out of the core.
  std::map<std::array<int, 3>, std::vector<std::size_t>> tets_at;
  const std::size_t ntet = core.tetrahedra.size() / 4;
  // Index each tetrahedron under its four faces. The sorted corners make the key independent of
  // orientation, so two tetrahedra sharing a face land in the same entry, while a face on the hull
  // has one.
  for (std::size_t t = 0; t < ntet; ++t)
    for (const auto& f : tetra_faces) {
      std::array<int, 3> key{core.tetrahedra[4 * t + f[0]], core.tetrahedra[4 * t + f[1]],
                             core.tetrahedra[4 * t + f[2]]};
      std::sort(key.begin(), key.end());
      tets_at[key].push_back(t);
    }
  // Without region numbers all tetrahedra count as one region, 0.
  const auto region = [&](std::size_t t) {
    return t < core.tetrahedron_regions.size() ? core.tetrahedron_regions[t] : 0.0;
  };
  // Used as a set. Comparing doubles exactly works because a region's tetrahedra are expected to
  // carry the same number, not separately computed ones.
  std::map<double, bool> dropped;
  for (std::size_t f = 0; f + 2 < in.triangles.size(); f += 3) {
    const int* v = &in.triangles[f];
    std::array<int, 3> key{v[0], v[1], v[2]};
    std::sort(key.begin(), key.end());
    const auto it = tets_at.find(key);
    // A triangle that is not a whole face of some tetrahedron gives no evidence about sides and is
    // passed over.
    if (it == tets_at.end()) continue;
    for (const std::size_t t : it->second) {
      // The corner not on the triangle tells which side the tetrahedron lies on. Vertex numbers
      // start at 1, so 0 is free as the initial value.
      int apex = 0;
      for (int k = 0; k < 4; ++k) {
        const int w = core.tetrahedra[4 * t + k];
        if (w != v[0] && w != v[1] && w != v[2]) apex = w;
      }
      // One tetrahedron on the normal side condemns its whole region, including tetrahedra that
      // touch no input triangle.
      if (orient3d(at(core.points, v[0]), at(core.points, v[1]), at(core.points, v[2]),
                   at(core.points, apex)) > 0)
        dropped[region(t)] = true;
    }
  }
  std::vector<char> kept(ntet, 0);
  const int core_points = static_cast<int>(core.points.size() / 3);
  // Holds two things in turn: first a mark, 1 for each point a kept tetrahedron uses, then, for
  // added points only, the number in the result. Entry 0 is unused because core points count from
  // 1.
  std::vector<int> new_index(static_cast<std::size_t>(core_points) + 1, 0);
  for (std::size_t t = 0; t < ntet; ++t) {
    if (dropped.count(region(t)) != 0) continue;
    kept[t] = 1;
    for (int k = 0; k < 4; ++k) new_index[static_cast<std::size_t>(core.tetrahedra[4 * t + k])] = 1;
  }
  // The points TetGen added that a kept tetrahedron uses follow the layers
  // and the apexes.
  const int first_added = nv + layers * nc + apexes;
  int added = 0;
  // Marks become consecutive numbers, and added points used only by dropped tetrahedra keep 0 and
  // get no vertex. If points given + 1 and given + 3 are used and given + 2 is not, they become
  // first_added + 1 and first_added + 2.
  for (int i = given + 1; i <= core_points; ++i)
    if (new_index[static_cast<std::size_t>(i)] != 0)
      new_index[static_cast<std::size_t>(i)] = first_added + ++added;
  // Given points must go through point_vertex: their new_index entry is still a mark, not a
  // number.
  const auto core_vertex = [&](int i) {
    return i <= given ? point_vertex[static_cast<std::size_t>(i - 1)]
                      : new_index[static_cast<std::size_t>(i)];
  };

  r.xyz = input_xyz;
  // Size the array fully before filling it, since the steps below write through pointers and
  // iterators into it.
  r.xyz.resize(3 * static_cast<std::size_t>(first_added + added));
  for (int k = 1; k <= layers; ++k)
    for (int c = 0; c < nc; ++c)
      layer_point(input_xyz, stack, request, c, k,
                  &r.xyz[3 * static_cast<std::size_t>(nv + (k - 1) * nc + c)]);
  std::copy(stack.apex.begin(), stack.apex.end(),
            r.xyz.begin() + 3 * static_cast<std::ptrdiff_t>(nv + layers * nc));
  for (int i = given + 1; i <= core_points; ++i) {
    const int to = new_index[static_cast<std::size_t>(i)];
    if (to != 0) std::copy(at(core.points, i), at(core.points, i) + 3, &r.xyz[3 * (to - 1)]);
  }
  // column_of is already 1-based, so no 1 is added here, unlike for the 0-based columns of the
  // walls below. For k > 0, v must have a column; a 0 from column_of would name a vertex outside
  // layer k.
  const auto layer_vertex = [&](int v, int k) {
    return k == 0 ? v : nv + (k - 1) * nc + stack.column_of[static_cast<std::size_t>(v - 1)];
  };
  // Prism g of layer k gets index k * ng + g, the order prism_subdomains must repeat below. The
  // upper triangle of one layer uses the same vertices as the lower one of the next, so stacked
  // prisms share their faces.
  for (int k = 0; k < layers; ++k)
    for (int g = 0; g < ng; ++g) {
      const int* v = &grown[3 * static_cast<std::size_t>(g)];
      // The lower triangle turned towards the upper: into the volume.
      const int lower[3] = {v[0], v[2], v[1]};
      for (int i = 0; i < 3; ++i) r.prisms.push_back(layer_vertex(lower[i], k));
      for (int i = 0; i < 3; ++i) r.prisms.push_back(layer_vertex(lower[i], k + 1));
      r.prism_tags.push_back(surface.triangles.tag[static_cast<std::size_t>(grown_index[g])]);
    }
  // Regions are numbered from 1 as kept tetrahedra first meet them: regions 7, 3, 7 give tags 1,
  // 2, 1. emplace leaves an existing entry alone, so the proposed size + 1 counts only for a new
  // region.
  std::map<double, int> subdomain_of;
  for (std::size_t t = 0; t < ntet; ++t) {
    if (kept[t] == 0) continue;
    for (int k = 0; k < 4; ++k) r.tetrahedra.push_back(core_vertex(core.tetrahedra[4 * t + k]));
    const auto it =
        subdomain_of.emplace(region(t), static_cast<int>(subdomain_of.size()) + 1).first;
    r.tetrahedron_tags.push_back(it->second);
  }
  r.subdomains = static_cast<int>(subdomain_of.size());
  // Each inner triangle is a face of one kept tetrahedron, whose subdomain
  // the prisms under it share.
  std::vector<int> column_subdomain(static_cast<std::size_t>(ng), 0);
  // The column numbers serve directly as core point numbers, which requires that TetGen was given
  // the columns' top vertices first, in column order. A triangle with no kept tetrahedron on it
  // keeps subdomain 0.
  for (int g = 0; g < ng; ++g) {
    const int* v = &grown[3 * static_cast<std::size_t>(g)];
    std::array<int, 3> key{stack.column_of[static_cast<std::size_t>(v[0] - 1)],
                           stack.column_of[static_cast<std::size_t>(v[1] - 1)],
                           stack.column_of[static_cast<std::size_t>(v[2] - 1)]};
    std::sort(key.begin(), key.end());
    const auto it = tets_at.find(key);
    if (it == tets_at.end()) continue;
    // Every kept tetrahedron's region was numbered above, so the lookup adds no entry and
    // r.subdomains stays right.
    for (const std::size_t t : it->second)
      if (kept[t] != 0) column_subdomain[static_cast<std::size_t>(g)] = subdomain_of[region(t)];
  }
  // The same list once per layer, since all prisms over a triangle lie in one subdomain; this
  // matches the layer-by-layer order of r.prisms.
  for (int k = 0; k < layers; ++k)
    r.prism_subdomains.insert(r.prism_subdomains.end(), column_subdomain.begin(),
                              column_subdomain.end());
  // The walls' pyramids, wall by wall and layer by layer, in the subdomain
  // and with the tag of the prisms they close.
  for (int w = 0; w < walls; ++w)
    for (int k = 0; k < layers; ++k) {
      int column[4], layer[4];
      pyramid_nodes(stack, w, k, column, layer);
      // Layer 0 is the surface itself, so the column is mapped back to its surface vertex.
      // Otherwise, with 10 surface vertices and 4 columns, column 0 at layer 2 is 10 + 4 + 0 + 1 =
      // 15.
      for (int i = 0; i < 4; ++i)
        r.pyramids.push_back(layer[i] == 0
                                 ? stack.column_vertex[static_cast<std::size_t>(column[i])]
                                 : nv + (layer[i] - 1) * nc + column[i] + 1);
      // The apex comes fifth, after the base, and is the same vertex for each layer of the wall.
      r.pyramids.push_back(nv + layers * nc + w + 1);
      // g counts among the triangles with layers: it indexes column_subdomain directly, but needs
      // grown_index to reach the input triangle's tag.
      const int g = stack.wall_triangle[static_cast<std::size_t>(w)];
      r.pyramid_tags.push_back(surface.triangles.tag[static_cast<std::size_t>(grown_index[g])]);
      r.pyramid_subdomains.push_back(column_subdomain[static_cast<std::size_t>(g)]);
    }
  return r;
}

// Hands the check views of r and surface without copying, so both must stay unchanged until it
// returns.
std::string prove(const hybrid_result& r, const meshgems_mesh_t_& surface) {
  proof::volume_result result;
  result.xyz = r.xyz.data();
  result.vertex_count = static_cast<int>(r.xyz.size() / 3);
  result.tetrahedra = r.tetrahedra.data();
  result.tetrahedron_tags = r.tetrahedron_tags.data();
  result.tetrahedron_count = static_cast<int>(r.tetrahedron_tags.size());
  result.prisms = r.prisms.data();
  // Prisms and pyramids are passed with their subdomains, not their surface tags, so that they
  // share one numbering with the tetrahedra.
  result.prism_tags = r.prism_subdomains.data();
  result.prism_count = static_cast<int>(r.prism_subdomains.size());
  result.pyramids = r.pyramids.data();
  result.pyramid_tags = r.pyramid_subdomains.data();
  result.pyramid_count = static_cast<int>(r.pyramid_subdomains.size());
  result.triangles = surface.triangles.vertices.data();
  result.triangle_tags = surface.triangles.tag.data();
  result.triangle_count = surface.triangles.count;
  proof::input_surface input;
  input.xyz = surface.vertices.xyz.data();
  input.vertex_count = surface.vertices.count;
  input.triangles = surface.triangles.vertices.data();
  input.tags = surface.triangles.tag.data();
  input.triangle_count = surface.triangles.count;
  return proof::check(result, input, proof::options{});
}

// Takes the least scaled Jacobian over all six corners of each prism. worst receives a 0-based
// index, the first one on a tie; without prisms both it and the result are 0.
double worst_prism_quality(const hybrid_result& r, int* worst) {
  double least = 1e300;
  *worst = 0;
  const std::size_t np = r.prisms.size() / 6;
  for (std::size_t e = 0; e < np; ++e) {
    const double* p[6];
    for (int i = 0; i < 6; ++i) p[i] = at(r.xyz, r.prisms[6 * e + i]);
    for (const auto& row : prism_corner_tets) {
      double len = 1;
      for (int k = 1; k < 4; ++k) {
        double s = 0;
        for (int c = 0; c < 3; ++c)
          s += (p[row[k]][c] - p[row[0]][c]) * (p[row[k]][c] - p[row[0]][c]);
        len *= std::sqrt(s);
      }
      // The corner's determinant over its three edge lengths, divided by sin 60 degrees, so that
      // an upright prism on an equilateral triangle scores 1 at each corner. An inverted corner is
      // negative, and a zero-length edge gives 0 instead of a division by zero.
      const double q = len > 0 ? tet_volume6(p[row[0]], p[row[1]], p[row[2]], p[row[3]]) / len /
                                     (std::sqrt(3.0) / 2)
                               : 0.0;
      if (q < least) {
        least = q;
        *worst = static_cast<int>(e);
      }
    }
  }
  return np > 0 ? least : 0.0;
}

void report(const run_monitor& monitor, const hybrid_result& r, const layer_request& request,
            const layer_stack& stack, const settings& st) {
  const std::size_t nc = stack.thickness.size();
  std::size_t full = 0, thin = 0, least_at = 0;
  for (std::size_t c = 0; c < nc; ++c) {
    const double share = stack.thickness[c] / request.total;
    // The tolerance keeps a column that reached the full thickness from being missed through
    // rounding.
    if (share >= 1 - 1e-12) ++full;
    if (share < st.min_layer_fraction) ++thin;
    if (stack.thickness[c] < stack.thickness[least_at]) least_at = c;
  }
  // The total is the same for all columns, so the thinnest column also has the least share: 0.5 of
  // 2 asked is 0.25, printed as 25%.
  const double least = nc > 0 ? stack.thickness[least_at] / request.total : 0;
  int worst = 0;
  const double quality = worst_prism_quality(r, &worst);
  if (st.verbosity >= 1) {
    const std::string text =
        std::to_string(r.prisms.size() / 6) + " prisms in " + std::to_string(r.layers) +
        " layers, " +
        (r.pyramids.empty() ? std::string()
                            : std::to_string(r.pyramids.size() / 5) + " pyramids closing them, ") +
        std::to_string(r.tetrahedra.size() / 4) + " tetrahedra in " + std::to_string(r.subdomains) +
        " subdomains, " + std::to_string(r.xyz.size() / 3) + " vertices; layer thickness " +
        number(request.total) + " asked, reached in full at " +
        number(100.0 * full / std::max<std::size_t>(nc, 1)) + "% of the surface vertices, least " +
        number(100 * least) + "% (vertex " +
        std::to_string(nc > 0 ? stack.column_vertex[least_at] : 0) + "), after " +
        std::to_string(stack.shrink_rounds) + " shrink rounds; worst prism scaled Jacobian " +
        number(quality) + " (prism " + std::to_string(worst + 1) + ")";
    (void)send_message(monitor.context(), code::info, monitor.sender(), text);
  }
  // Sent whatever the verbosity. thin > 0 implies at least one column, so least_at is a valid
  // index here.
  if (thin > 0)
    (void)send_message(
        monitor.context(), code::warning, monitor.sender(),
        "the layers are thinner than min_layer_fraction (" + number(st.min_layer_fraction) +
            ") of the thickness asked at " + std::to_string(thin) +
            " surface vertices, the thinnest at vertex " +
            std::to_string(stack.column_vertex[least_at]) + " (" + number(100 * least) +
            "%): the volume is too narrow there, or the surface too sharp; lower first_height or "
            "layers, or refine the surface there");
}

// The caller owns the mesh returned. Prisms and pyramids carry the tag of the surface triangle
// they grew from, tetrahedra their subdomain number.
meshgems_mesh_t_* make_mesh(meshgems_context_t_* context, const meshgems_mesh_t_& surface,
                            const hybrid_result& r) {
  meshgems_mesh_t_* m = new_mesh(context);
  // Resizing can throw, and the mesh has no other owner yet, so it is deleted before the exception
  // goes on.
  try {
    const int nv = static_cast<int>(r.xyz.size() / 3);
    // Each resize must come before its copies, because std::copy writes into existing entries and
    // does not grow the target.
    m->vertices.resize(nv);
    std::copy(r.xyz.begin(), r.xyz.end(), m->vertices.xyz.begin());
    // Only the surface vertices have attributes to carry over; they come first in r.xyz, so the
    // same index serves both meshes.
    for (int v = 0; v < surface.vertices.count; ++v) {
      m->vertices.tag[v] = surface.vertices.tag[v];
      m->vertices.required.set(v, surface.vertices.required[v]);
      m->vertices.corner.set(v, surface.vertices.corner[v]);
    }
    m->triangles.resize(surface.triangles.count);
    // Bounded by the count and not by the end of the array, so entries beyond the count are not
    // copied.
    std::copy(surface.triangles.vertices.begin(),
              surface.triangles.vertices.begin() + 3 * surface.triangles.count,
              m->triangles.vertices.begin());
    std::copy(surface.triangles.tag.begin(),
              surface.triangles.tag.begin() + surface.triangles.count, m->triangles.tag.begin());
    m->prisms.resize(static_cast<int>(r.prism_tags.size()));
    std::copy(r.prisms.begin(), r.prisms.end(), m->prisms.vertices.begin());
    std::copy(r.prism_tags.begin(), r.prism_tags.end(), m->prisms.tag.begin());
    m->pyramids.resize(static_cast<int>(r.pyramid_tags.size()));
    std::copy(r.pyramids.begin(), r.pyramids.end(), m->pyramids.vertices.begin());
    std::copy(r.pyramid_tags.begin(), r.pyramid_tags.end(), m->pyramids.tag.begin());
    m->tetrahedra.resize(static_cast<int>(r.tetrahedron_tags.size()));
    std::copy(r.tetrahedra.begin(), r.tetrahedra.end(), m->tetrahedra.vertices.begin());
    std::copy(r.tetrahedron_tags.begin(), r.tetrahedron_tags.end(), m->tetrahedra.tag.begin());
  } catch (...) {
    delete_mesh(m);
    throw;
  }
  return m;
}

}  // namespace hybrid
}  // namespace mgs
