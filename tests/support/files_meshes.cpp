/*
 * Builds a sample mesh that covers seven element kinds and offers two ways to compare meshes after
 * they have been written and read. mesh_difference walks two meshes in step by entity number and
 * reports the first mismatch, while summary_lines turns one mesh into sorted text that does not
 * depend on numbering. Both go through the kinds table, which maps an element kind to its engine
 * getters. recording_context stores engine messages so that tests can pick out the errors.
 */
#include "support/files_meshes.h"

#include <meshgems/engine_control.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace ostrel_test {

// The callback gets this object as user data, so it must not move while the context is alive.
recording_context::recording_context() : context_(meshgems_context_new()) {
  (void)meshgems_context_set_message_callback(context_, &record, this);
}

recording_context::~recording_context() { meshgems_context_delete(context_); }

int recording_context::record(meshgems_message_t* message, void* user_data) {
  auto* self = static_cast<recording_context*>(user_data);
  int code = 0;
  const char* description = nullptr;
  (void)meshgems_message_get_code(message, &code);
  (void)meshgems_message_get_description(message, &description);
  // A null description is stored as an empty string, since a std::string cannot be built from a
  // null pointer.
  self->messages_.push_back({code, description != nullptr ? description : ""});
  return 0;
}

// Negative codes count as errors; the messages keep the order in which they arrived.
std::vector<engine_message> recording_context::errors() const {
  std::vector<engine_message> out;
  for (const auto& m : messages_) {
    if (m.code < 0) out.push_back(m);
  }
  return out;
}

long live(const char* kind) { return ostrel_engine_live_count(kind); }

namespace {

// Coordinates that only an exact writer gets back: thirds, tiny and huge
// magnitudes, negative zero.
const double sample_xyz[12][3] = {
    {0, 0, 0},
    {1, 0, 0},
    {1, 1, 0},
    {0, 1, 0},
    {0, 0, 1},
    {1, 0, 1},
    {1, 1, 1},
    {0, 1, 1},
    {0.5, 0.5, 1.5},
    {1.0 / 3, 0.1, 2},
    {2.0 / 3, 1e-300, 2},
    {-0.0, 123456789.123456789, 2.5e17},
};

// Only negative statuses stop the build; zero and positive ones pass.
void check(int status, const char* what) {
  if (status < 0) throw std::runtime_error(std::string("building the sample mesh: ") + what);
}

}  // namespace

// Vertices and elements are created in full first, then the optional parts selected in the options
// are added on top of them. The caller owns the mesh. Changing the numbers here changes what tests
// built on this sample see.
meshgems_mesh_t* build_sample_mesh(meshgems_context_t* context, const sample_options& o) {
  meshgems_mesh_t* m = meshgems_mesh_new_in_memory(context);
  if (m == nullptr) throw std::runtime_error("no mesh");
  const int extra_base = 12;  // high-order vertices come after the corners
  int vertex_count = 12;
  // Two edges take 1 extra vertex each, two triangles 3 and two tetrahedra 6, which makes 2 + 6 +
  // 12 = 20 more, 32 in all.
  if (o.high_order) vertex_count += 2 * 1 + 2 * 3 + 2 * 6;
  check(meshgems_mesh_set_vertex_count(m, vertex_count), "vertex count");
  for (int i = 1; i <= vertex_count; ++i) {
    // Vertices after the twelfth get distinct generated positions, for example (3.25, -6.5, 1.625)
    // for vertex 13. The first twelve are overwritten from the table.
    double xyz[3] = {0.25 * i, -0.5 * i, 0.125 * i};
    if (i <= 12) std::memcpy(xyz, sample_xyz[i - 1], sizeof xyz);
    check(meshgems_mesh_set_vertex_coordinates(m, i, xyz), "vertex");
    // Every third vertex has tag 0 and the others 100 plus their number: vertex 3 gets 0, vertex 4
    // gets 104. This covers both cases that summary_lines separates for vertex cells.
    const int tag = i % 3 == 0 ? 0 : 100 + i;
    check(meshgems_mesh_set_vertex_tag(m, i, &tag), "vertex tag");
  }
  // Vertex numbers are 1-based. The hexahedron uses vertices 1 to 8, the pyramid sits on its face
  // 5 6 7 8 with apex 9, and the prism brings in 10 to 12, so each of the twelve corners is used
  // by some element.
  const int edges[2][2] = {{1, 2}, {2, 3}};
  const int triangles[2][3] = {{1, 2, 3}, {1, 3, 4}};
  const int quadrangles[1][4] = {{1, 2, 6, 5}};
  const int tetrahedra[2][4] = {{1, 2, 4, 5}, {2, 3, 4, 7}};
  const int hexahedra[1][8] = {{1, 2, 3, 4, 5, 6, 7, 8}};
  const int pyramids[1][5] = {{5, 6, 7, 8, 9}};
  const int prisms[1][6] = {{1, 2, 3, 10, 11, 12}};
  check(meshgems_mesh_set_edge_count(m, 2), "edges");
  check(meshgems_mesh_set_triangle_count(m, 2), "triangles");
  check(meshgems_mesh_set_quadrangle_count(m, 1), "quadrangles");
  check(meshgems_mesh_set_tetrahedron_count(m, 2), "tetrahedra");
  check(meshgems_mesh_set_hexahedron_count(m, 1), "hexahedra");
  check(meshgems_mesh_set_pyramid_count(m, 1), "pyramids");
  check(meshgems_mesh_set_prism_count(m, 1), "prisms");
  for (int i = 1; i <= 2; ++i) {
    // Tag values do not overlap between element kinds (edges 1 and 2, triangles 11 and 12,
    // tetrahedra 31 and 32), so a tag that ends up on the wrong kind shows as a difference.
    const int edge_tag = i, triangle_tag = 10 + i, tetrahedron_tag = 30 + i;
    check(meshgems_mesh_set_edge_vertices(m, i, edges[i - 1]), "edge");
    check(meshgems_mesh_set_edge_tag(m, i, &edge_tag), "edge tag");
    check(meshgems_mesh_set_triangle_vertices(m, i, triangles[i - 1]), "triangle");
    check(meshgems_mesh_set_triangle_tag(m, i, &triangle_tag), "triangle tag");
    check(meshgems_mesh_set_tetrahedron_vertices(m, i, tetrahedra[i - 1]), "tetrahedron");
    check(meshgems_mesh_set_tetrahedron_tag(m, i, &tetrahedron_tag), "tetrahedron tag");
  }
  const int quadrangle_tag = 20, hexahedron_tag = 40, pyramid_tag = 50, prism_tag = 60;
  check(meshgems_mesh_set_quadrangle_vertices(m, 1, quadrangles[0]), "quadrangle");
  check(meshgems_mesh_set_quadrangle_tag(m, 1, &quadrangle_tag), "quadrangle tag");
  check(meshgems_mesh_set_hexahedron_vertices(m, 1, hexahedra[0]), "hexahedron");
  check(meshgems_mesh_set_hexahedron_tag(m, 1, &hexahedron_tag), "hexahedron tag");
  check(meshgems_mesh_set_pyramid_vertices(m, 1, pyramids[0]), "pyramid");
  check(meshgems_mesh_set_pyramid_tag(m, 1, &pyramid_tag), "pyramid tag");
  check(meshgems_mesh_set_prism_vertices(m, 1, prisms[0]), "prism");
  check(meshgems_mesh_set_prism_tag(m, 1, &prism_tag), "prism tag");

  // Properties go on some entities and not on others, so a reader that sets them everywhere is
  // caught as well as one that loses them.
  if (o.properties) {
    check(meshgems_mesh_set_vertex_required_property(m, 1, 1), "required vertex");
    check(meshgems_mesh_set_vertex_required_property(m, 5, 1), "required vertex");
    check(meshgems_mesh_set_vertex_corner_property(m, 2, 1), "corner");
    check(meshgems_mesh_set_vertex_corner_property(m, 9, 1), "corner");
    check(meshgems_mesh_set_edge_ridge_property(m, 2, 1), "ridge");
    check(meshgems_mesh_set_edge_required_property(m, 1, 1), "required edge");
    check(meshgems_mesh_set_triangle_required_property(m, 2, 1), "required triangle");
    check(meshgems_mesh_set_quadrangle_required_property(m, 1, 1), "required quadrangle");
  }
  if (o.normals) {
    // All three have length 1; for n3 the squares are 1/9 + 4/9 + 4/9. The thirds have no exact
    // binary value, so they also test the precision of the writer.
    const double n1[3] = {0, 0, 1}, n2[3] = {0.6, 0.8, 0}, n3[3] = {1.0 / 3, 2.0 / 3, -2.0 / 3};
    check(meshgems_mesh_set_vertex_normal_coordinates(m, 1, n1), "vertex normal");
    // Vertex 2 is left without a normal, so the presence check in mesh_difference has both cases
    // to compare.
    check(meshgems_mesh_set_vertex_normal_coordinates(m, 3, n3), "vertex normal");
    check(meshgems_mesh_set_triangle_vertex_normal_coordinates(m, 1, 2, n2), "triangle normal");
    check(meshgems_mesh_set_quadrangle_vertex_normal_coordinates(m, 1, 4, n3), "quad normal");
    check(meshgems_mesh_set_edge_vertex_tangent_coordinates(m, 1, 1, n2), "edge tangent");
    check(meshgems_mesh_set_edge_vertex_tangent_coordinates(m, 1, 2, n3), "edge tangent");
  }
  if (o.subdomains) {
    check(meshgems_mesh_set_subdomain_count(m, 2), "subdomains");
    check(meshgems_mesh_set_subdomain_description(m, 1, 11, 1, 1, 31), "subdomain");
    // Has -1 where the first subdomain has 1, so a lost sign is noticed.
    check(meshgems_mesh_set_subdomain_description(m, 2, 12, -1, 2, 32), "subdomain");
  }
  if (o.high_order) {
    // Hands out the extra vertices in sequence: edges get 13 and 14, triangles 15 to 17 and 18 to
    // 20, tetrahedra 21 to 26 and 27 to 32. The last number equals the vertex count set above, so
    // the counts here and there must change together.
    int next = extra_base + 1;
    for (int i = 1; i <= 2; ++i) {
      const int e[1] = {next++};
      check(meshgems_mesh_set_edge_extra_vertices(m, i, 1, e), "edge extra vertices");
    }
    for (int i = 1; i <= 2; ++i) {
      const int t[3] = {next, next + 1, next + 2};
      next += 3;
      check(meshgems_mesh_set_triangle_extra_vertices(m, i, 3, t), "triangle extra vertices");
    }
    for (int i = 1; i <= 2; ++i) {
      const int t[6] = {next, next + 1, next + 2, next + 3, next + 4, next + 5};
      next += 6;
      check(meshgems_mesh_set_tetrahedron_extra_vertices(m, i, 6, t), "tetrahedron extra");
    }
  }
  return m;
}

namespace {

using count_fn = int (*)(meshgems_mesh_t*, int*);
using vertices_fn = int (*)(meshgems_mesh_t*, int, int*);
using tag_fn = int (*)(meshgems_mesh_t*, int, int*);
using extra_fn = int (*)(meshgems_mesh_t*, int, int*, int*);
using vector_fn = int (*)(meshgems_mesh_t*, int, int, double*);

// One row of getters per element kind, so that a single loop can compare them all. A null pointer
// marks something the kind does not have and must be tested before the call.
struct kind_api {
  const char* name;
  int nodes;
  count_fn count;
  vertices_fn vertices;
  tag_fn tag;
  tag_fn required;  // null: no required property
  extra_fn extra;
  vector_fn vectors;  // vertex normals or tangents; null: none
};

// The order matters: summary_lines pairs these rows by index with its own type names. No kind has
// more than 8 nodes, the size of the vertex buffers used with this table.
const kind_api kinds[] = {
    {"edge", 2, meshgems_mesh_get_edge_count, meshgems_mesh_get_edge_vertices,
     meshgems_mesh_get_edge_tag, meshgems_mesh_get_edge_required_property,
     meshgems_mesh_get_edge_extra_vertices, meshgems_mesh_get_edge_vertex_tangent_coordinates},
    {"triangle", 3, meshgems_mesh_get_triangle_count, meshgems_mesh_get_triangle_vertices,
     meshgems_mesh_get_triangle_tag, meshgems_mesh_get_triangle_required_property,
     meshgems_mesh_get_triangle_extra_vertices,
     meshgems_mesh_get_triangle_vertex_normal_coordinates},
    {"quadrangle", 4, meshgems_mesh_get_quadrangle_count, meshgems_mesh_get_quadrangle_vertices,
     meshgems_mesh_get_quadrangle_tag, meshgems_mesh_get_quadrangle_required_property,
     meshgems_mesh_get_quadrangle_extra_vertices,
     meshgems_mesh_get_quadrangle_vertex_normal_coordinates},
    {"tetrahedron", 4, meshgems_mesh_get_tetrahedron_count, meshgems_mesh_get_tetrahedron_vertices,
     meshgems_mesh_get_tetrahedron_tag, nullptr, meshgems_mesh_get_tetrahedron_extra_vertices,
     nullptr},
    {"hexahedron", 8, meshgems_mesh_get_hexahedron_count, meshgems_mesh_get_hexahedron_vertices,
     meshgems_mesh_get_hexahedron_tag, nullptr, meshgems_mesh_get_hexahedron_extra_vertices,
     nullptr},
    {"pyramid", 5, meshgems_mesh_get_pyramid_count, meshgems_mesh_get_pyramid_vertices,
     meshgems_mesh_get_pyramid_tag, nullptr, meshgems_mesh_get_pyramid_extra_vertices, nullptr},
    {"prism", 6, meshgems_mesh_get_prism_count, meshgems_mesh_get_prism_vertices,
     meshgems_mesh_get_prism_tag, nullptr, meshgems_mesh_get_prism_extra_vertices, nullptr},
};

// Collects the first difference.
class differ {
 public:
  // Returns true only if the values are equal and no earlier difference is stored. After the first
  // mismatch further calls change nothing, so callers may go on comparing without losing the
  // original message.
  template <class A, class B>
  bool same(const A& a, const B& b, const std::string& what) {
    if (!text_.empty()) return false;
    if (a == b) return true;
    std::ostringstream s;
    // 17 significant digits tell any two different doubles apart, so the message never shows two
    // equal numbers for a mismatch.
    s.precision(17);
    s << what << ": expected " << a << ", got " << b;
    text_ = s.str();
    return false;
  }
  bool done() const { return !text_.empty(); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Forms labels such as "tag of vertex 7" from a text and a number.
std::string at(const char* kind, int i) { return std::string(kind) + " " + std::to_string(i); }

}  // namespace

// Returns an empty string when no difference is found, otherwise the text of the first one, with a
// as the expected side. Counts are compared before the entities they cover, because the loops use
// the count of a to index both meshes.
std::string mesh_difference(meshgems_mesh_t* a, meshgems_mesh_t* b, const compare_options& o) {
  differ d;
  if (!d.same(a != nullptr, b != nullptr, "mesh present")) return d.text();
  int na = 0, nb = 0;
  (void)meshgems_mesh_get_vertex_count(a, &na);
  (void)meshgems_mesh_get_vertex_count(b, &nb);
  if (!d.same(na, nb, "vertex count")) return d.text();
  for (int i = 1; i <= na && !d.done(); ++i) {
    // Zeroed so that a getter that stores nothing on either side leaves equal values instead of
    // indeterminate ones.
    double xa[3] = {}, xb[3] = {};
    (void)meshgems_mesh_get_vertex_coordinates(a, i, xa);
    (void)meshgems_mesh_get_vertex_coordinates(b, i, xb);
    for (int c = 0; c < 3; ++c) {
      // Bit for bit, so that -0 and 0 differ too.
      (void)d.same(std::memcmp(&xa[c], &xb[c], sizeof(double)) == 0, true,
                   at("coordinate bits of vertex", i) + " " + std::to_string(c) + " (" +
                       std::to_string(xa[c]) + ")");
    }
    int ta = 0, tb = 0;
    (void)meshgems_mesh_get_vertex_tag(a, i, &ta);
    (void)meshgems_mesh_get_vertex_tag(b, i, &tb);
    d.same(ta, tb, at("tag of vertex", i));
    if (o.properties) {
      int ra = 0, rb = 0, ca = 0, cb = 0;
      (void)meshgems_mesh_get_vertex_required_property(a, i, &ra);
      (void)meshgems_mesh_get_vertex_required_property(b, i, &rb);
      (void)meshgems_mesh_get_vertex_corner_property(a, i, &ca);
      (void)meshgems_mesh_get_vertex_corner_property(b, i, &cb);
      d.same(ra, rb, at("required property of vertex", i));
      d.same(ca, cb, at("corner property of vertex", i));
    }
    if (o.normals) {
      double va[3] = {}, vb[3] = {};
      // A negative status is read as "no normal here". Only its sign is compared, so two different
      // error codes still agree.
      const int sa = meshgems_mesh_get_vertex_normal_coordinates(a, i, va);
      const int sb = meshgems_mesh_get_vertex_normal_coordinates(b, i, vb);
      d.same(sa < 0, sb < 0, at("vertex normal presence of vertex", i));
      // Compared by value, unlike the positions, so -0 and 0 count as equal here.
      for (int c = 0; c < 3; ++c) d.same(va[c], vb[c], at("normal of vertex", i));
    }
  }
  for (const kind_api& k : kinds) {
    int ca = 0, cb = 0;
    (void)k.count(a, &ca);
    (void)k.count(b, &cb);
    // Returns at once, because the loop below would otherwise ask b for elements it may not have.
    if (!d.same(ca, cb, std::string(k.name) + " count")) return d.text();
    for (int i = 1; i <= ca && !d.done(); ++i) {
      std::array<int, 8> va{}, vb{};
      (void)k.vertices(a, i, va.data());
      (void)k.vertices(b, i, vb.data());
      // Corners are compared position by position, so the same element with rotated corners counts
      // as different.
      for (int j = 0; j < k.nodes; ++j) d.same(va[j], vb[j], at(k.name, i) + " vertex");
      int ta = 0, tb = 0;
      (void)k.tag(a, i, &ta);
      (void)k.tag(b, i, &tb);
      d.same(ta, tb, at(k.name, i) + " tag");
      // Tetrahedra, hexahedra, pyramids and prisms have no required getter in the table and are
      // skipped.
      if (o.properties && k.required != nullptr) {
        int ra = 0, rb = 0;
        (void)k.required(a, i, &ra);
        (void)k.required(b, i, &rb);
        d.same(ra, rb, at(k.name, i) + " required property");
      }
      // The ridge getter exists only for edges and is not part of the table, so edges are picked
      // out here.
      if (o.properties && k.nodes == 2 && std::strcmp(k.name, "edge") == 0) {
        int ra = 0, rb = 0;
        (void)meshgems_mesh_get_edge_ridge_property(a, i, &ra);
        (void)meshgems_mesh_get_edge_ridge_property(b, i, &rb);
        d.same(ra, rb, at(k.name, i) + " ridge property");
      }
      if (o.extra_vertices) {
        int xa = 0, xb = 0;
        std::array<int, 32> ea{}, eb{};
        (void)k.extra(a, i, &xa, ea.data());
        (void)k.extra(b, i, &xb, eb.data());
        d.same(xa, xb, at(k.name, i) + " extra vertex count");
        // Using the count of a is enough: if the counts differ, that is already the stored
        // difference and these comparisons have no effect.
        for (int j = 0; j < xa && j < 32; ++j)
          d.same(ea[j], eb[j], at(k.name, i) + " extra vertex");
      }
      if (o.normals && k.vectors != nullptr) {
        // Corners are numbered from 1 in this getter, whereas the vertex buffers above are indexed
        // from 0.
        for (int j = 1; j <= k.nodes; ++j) {
          double wa[3] = {}, wb[3] = {};
          const int sa = k.vectors(a, i, j, wa);
          const int sb = k.vectors(b, i, j, wb);
          d.same(sa < 0, sb < 0, at(k.name, i) + " vector presence");
          for (int c = 0; c < 3; ++c) d.same(wa[c], wb[c], at(k.name, i) + " vertex vector");
        }
      }
    }
  }
  if (o.subdomains) {
    int sa = 0, sb = 0;
    (void)meshgems_mesh_get_subdomain_count(a, &sa);
    (void)meshgems_mesh_get_subdomain_count(b, &sb);
    if (!d.same(sa, sb, "subdomain count")) return d.text();
    for (int i = 1; i <= sa; ++i) {
      std::array<int, 4> da{}, db{};
      (void)meshgems_mesh_get_subdomain_description(a, i, &da[0], &da[1], &da[2], &da[3]);
      (void)meshgems_mesh_get_subdomain_description(b, i, &db[0], &db[1], &db[2], &db[3]);
      // The four values share one label, so the message names the subdomain but not which value
      // differs.
      for (int j = 0; j < 4; ++j) d.same(da[j], db[j], at("subdomain", i));
    }
  }
  return d.text();
}

// Elements are described by the coordinates of their corners instead of vertex numbers, and the
// lines are sorted at the end. Two meshes that number their vertices or elements differently can
// therefore give the same lines, but the order of corners within an element still counts.
std::vector<std::string> summary_lines(meshgems_mesh_t* m, const summary_options& o) {
  auto point = [&](int v) {
    double xyz[3] = {};
    (void)meshgems_mesh_get_vertex_coordinates(m, v, xyz);
    char text[128];
    // The number of digits sets how much rounding is tolerated: positions that print alike compare
    // equal. With 17 digits a number takes at most 24 characters, so three of them fit the buffer.
    std::snprintf(text, sizeof text, "%.*g %.*g %.*g", o.digits, xyz[0], o.digits, xyz[1], o.digits,
                  xyz[2]);
    return std::string(text);
  };
  // An empty type list selects all element types. It does not affect the point and vertex lines,
  // which have their own switches.
  auto wanted = [&](const std::string& type) {
    return o.types.empty() || std::find(o.types.begin(), o.types.end(), type) != o.types.end();
  };
  std::vector<std::string> lines;
  int vertex_count = 0;
  (void)meshgems_mesh_get_vertex_count(m, &vertex_count);
  for (int v = 1; v <= vertex_count; ++v) {
    int tag = 0;
    (void)meshgems_mesh_get_vertex_tag(m, v, &tag);
    if (o.points) lines.push_back("point " + std::to_string(tag) + " " + point(v));
    // Vertices with tag 0 get no vertex line, though they still get a point line if points are
    // requested.
    if (o.vertex_cells && tag != 0)
      lines.push_back("vertex " + std::to_string(tag) + " " + point(v));
  }
  // Must stay in the order of the kinds table: entry k names the elements read through kinds[k],
  // so "line" stands for edges and "wedge" for prisms.
  const char* const type_names[] = {"line",       "triangle", "quad", "tetra",
                                    "hexahedron", "pyramid",  "wedge"};
  for (std::size_t k = 0; k < 7; ++k) {
    if (!wanted(type_names[k])) continue;
    int count = 0;
    (void)kinds[k].count(m, &count);
    for (int i = 1; i <= count; ++i) {
      std::array<int, 8> v{};
      int tag = 0;
      (void)kinds[k].vertices(m, i, v.data());
      (void)kinds[k].tag(m, i, &tag);
      std::string line = std::string(type_names[k]) + " " + std::to_string(tag);
      for (int j = 0; j < kinds[k].nodes; ++j) line += (j == 0 ? " " : " | ") + point(v[j]);
      lines.push_back(line);
    }
  }
  // Sorting removes the effect of entity order; duplicates are kept, so an element stored twice
  // still shows.
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace ostrel_test
