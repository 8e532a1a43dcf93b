/*
 * Proves a finished volume mesh against the surface it was made from and returns the findings as
 * one text, empty when the mesh passes. The index check comes first and ends the proof when it
 * fails, because the later steps use vertex and parent numbers as array positions without testing
 * them again. Corners, coincident vertices and the pairing of faces follow; the pairing also
 * records which subdomains lie on the two sides of each boundary face. The options then choose how
 * the boundary is compared with the input: left out, approximated, refined or kept as it was.
 * Findings gather in one shared string, and volumes are compared only while it is still empty,
 * since they are computed from the recorded sides.
 */
#include "core/volume_proof.h"

#include "core/exact_orient.h"
#include "core/geometry.h"
#include "core/mesh_store.h"
#include "core/volume_elements.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace mgs {
namespace proof {
namespace {

using geometry::vec3;

// Volumes agree when they differ by at most this fraction of the larger.
constexpr double volume_tolerance = 1e-9;
// A refined boundary triangle lies on its input triangle when its corners are
// this close to the input's plane, relative to the input's longest edge, and
// the pieces of an input triangle add up to its area to this fraction.
constexpr double plane_tolerance = 1e-9;

// Vertex numbers start at 1, so vertex 1 reads xyz[0..2] and vertex 4 reads xyz[9..11]. The cast
// comes before the product takes effect, so 3 * (v - 1) is computed in size_t and a large mesh
// does not overflow int. A v of 0 would wrap to a huge offset; check_indices has to run first.
vec3 at(const double* xyz, int v) {
  const double* p = xyz + 3 * static_cast<std::size_t>(v - 1);
  return {p[0], p[1], p[2]};
}

using geometry::cross;
using geometry::dot;
// a - b
inline vec3 minus(const vec3& a, const vec3& b) { return geometry::sub(a, b); }

// Six times the signed volume of (a, b, c, d): positive when d lies on the
// side of the normal (b - a) x (c - a).
double volume6(const vec3& a, const vec3& b, const vec3& c, const vec3& d) {
  // For (0,0,0), (1,0,0), (0,1,0), (0,0,1) the cross product is (0,0,1) and the result 1, six
  // times the volume 1/6. This is rounded arithmetic, used for volumes; questions of sign go to
  // orient3d.
  return dot(cross(minus(b, a), minus(c, a)), minus(d, a));
}

// Nine significant digits: the longest finite result, such as -1.23456789e-308, takes 16
// characters and fits the buffer. Two values that differ only past the ninth digit print alike, so
// a message can show two equal numbers for a real difference.
std::string number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", x);
  return text;
}

std::string position(const vec3& p) {
  return "(" + number(p[0]) + ", " + number(p[1]) + ", " + number(p[2]) + ")";
}

// How many elements failed one check, and a description of the first.
struct tally {
  // Stays 0 when nothing failed, which report takes as nothing to say.
  long count = 0;
  std::string first;
  // Takes a callable instead of a text, so that the description is built for the first failure
  // alone and a mesh with a million bad elements does not build a million strings. The callable
  // runs before add returns, so callers may capture their loop variables by reference.
  template <class Describe>
  void add(Describe&& describe) {
    // The count is tested before it is raised, so the first call sees 0 and stores its text; later
    // calls leave it alone. As the callers loop upwards, the stored one is usually the lowest
    // index.
    if (count++ == 0) first = describe();
  }
};

// Appends one finding to the sentences already in `out`, and adds nothing for an empty tally, so
// callers report without testing first. `one` and `many` are the words after the number: a count
// of 3 gives "3 input vertices moved (the first: ...)".
void report(std::string& out, const tally& t, const char* one, const char* many) {
  if (t.count == 0) return;
  if (!out.empty()) out += "; ";
  out += std::to_string(t.count) + " " + (t.count == 1 ? one : many) + " (" + t.first + ")";
}

// For findings that carry no count. It keeps the same separator, so both forms mix freely in one
// text.
void report(std::string& out, const std::string& sentence) {
  if (!out.empty()) out += "; ";
  out += sentence;
}

// What the result is made of, kind by kind, and the words its messages use.
struct element_set {
  // Holds the kinds that have elements, in the fixed order tetrahedra, hexahedra, prisms,
  // pyramids. That order defines the running element number used by face owners and by tag_of, so
  // the same list must go to faces_of. The vertex and tag pointers are borrowed from the result,
  // which has to outlive this set.
  std::vector<element_array> arrays;
  long long total = 0;
  const char* one = "element";  // "element", or the kind when there is one kind
  const char* many = "elements";

  explicit element_set(const volume_result& r) {
    const element_array all[] = {
        {element_kind::tetrahedron, 4, r.tetrahedra, r.tetrahedron_tags, r.tetrahedron_count},
        {element_kind::hexahedron, 8, r.hexahedra, r.hexahedron_tags, r.hexahedron_count},
        {element_kind::prism, 6, r.prisms, r.prism_tags, r.prism_count},
        {element_kind::pyramid, 5, r.pyramids, r.pyramid_tags, r.pyramid_count}};
    // Empty kinds are left out, so later code may read the first entry of an array, and a mesh of
    // one kind is recognised by the size of the list.
    for (const element_array& e : all)
      if (e.count > 0) {
        arrays.push_back(e);
        total += e.count;
      }
    // With a single kind the messages can name it, as in "used by one prism only"; a mixed or
    // empty mesh keeps the general words.
    if (arrays.size() == 1) {
      one = name(arrays[0].kind, false);
      many = name(arrays[0].kind, true);
    }
  }

  static const char* name(element_kind kind, bool plural) {
    switch (kind) {
      case element_kind::hexahedron:
        return plural ? "hexahedra" : "hexahedron";
      case element_kind::prism:
        return plural ? "prisms" : "prism";
      case element_kind::pyramid:
        return plural ? "pyramids" : "pyramid";
      // Leaves the switch for the return at the end, so that there is a result on every path
      // without a default case, and a compiler can still warn when a new kind is not handled.
      case element_kind::tetrahedron:
        break;
    }
    return plural ? "tetrahedra" : "tetrahedron";
  }

  // The subdomain of element `index` (numbered through the arrays in order).
  long long tag_of(long long index) const {
    // Walks the arrays and takes off the count of each one passed. With 10 tetrahedra and 4
    // hexahedra, index 12 is not below 10, becomes 2, and reads the tag of the third hexahedron.
    for (const element_array& e : arrays) {
      if (index < e.count) return e.tags != nullptr ? e.tags[index] : 0;
      index -= e.count;
    }
    // Reached only by an index at or beyond the total number of elements.
    return 0;
  }
};

// The subdomains on the two sides of a boundary triangle: behind it (its
// normal points out of that subdomain) and in front. `none` marks a side
// with no tetrahedron.
constexpr long long none = INT64_MIN;
// Tags are ints widened to long long, so a real tag does not collide with `none`. Both sides start
// as `none` and stay so until pair_faces finds an element there. The comparison lets check_volumes
// group pieces that separate the same two subdomains.
struct sides {
  long long back = none;
  long long front = none;
  bool operator==(const sides& o) const { return back == o.back && front == o.front; }
};

// A point off the plane of the input triangle p (0-based), on the side its
// normal points to, at about the triangle's size from it.
vec3 apex_of(const input_surface& in, int p) {
  // Here p counts from 0, unlike the 1-based parents in the result; callers subtract 1 first.
  const int* pv = in.triangles + 3 * static_cast<std::size_t>(p);
  const vec3 pa = at(in.xyz, pv[0]), pb = at(in.xyz, pv[1]), pc = at(in.xyz, pv[2]);
  const vec3 n = cross(minus(pb, pa), minus(pc, pa));
  // The length of n is twice the triangle's area, an area and not a distance. Dividing by the
  // square root of that length leaves an offset as long as the root: for legs of 2 and 2, n is
  // (0,0,4), the scale 1/2 and the apex 2 above the plane.
  const double scale = 1.0 / std::sqrt(std::sqrt(dot(n, n)));
  return {pa[0] + n[0] * scale, pa[1] + n[1] * scale, pa[2] + n[2] * scale};
}

// Whether a piece (a, b, c) of input triangle p faces the way p does,
// decided exactly: a sliver piece's own normal is too rounded to tell.
bool faces_like(const vec3& a, const vec3& b, const vec3& c, const input_surface& in, int p) {
  const vec3 apex = apex_of(in, p);
  // The answer is the side of the piece's plane on which the parent's apex falls. A piece whose
  // corners are on one line gives 0 and counts as not facing the parent's way.
  return orient3d(a.data(), b.data(), c.data(), apex.data()) > 0;
}

// Tries the three starting points of b's cycle. (1,2,3) matches (2,3,1) at r = 2, but not (1,3,2),
// which is the same triangle turned over; orientation is thus part of the comparison.
bool is_rotation(const int* a, const int* b) {
  for (int r = 0; r < 3; ++r)
    if (a[0] == b[r] && a[1] == b[(r + 1) % 3] && a[2] == b[(r + 2) % 3]) return true;
  return false;
}

// `index` counts from 0 and is printed from 1; the vertex number is printed as it was found.
std::string out_of_range(const char* what, long long index, int v, int count) {
  return std::string(what) + " " + std::to_string(index + 1) + " refers to vertex " +
         std::to_string(v) + ", outside 1.." + std::to_string(count);
}

// Returns at the first bad number instead of counting them, because nothing after it can be read
// reliably. The parent numbers are checked here as well, since the boundary checks use them to
// index the input's triangles and tags.
std::string check_indices(const volume_result& r, const element_set& elements,
                          const input_surface& in) {
  // One flat loop over the vertex list; dividing by the nodes per element recovers the element.
  // Entry 17 of the hexahedra gives 17 / 8 = 2, reported as hexahedron 3.
  for (const element_array& e : elements.arrays)
    for (std::size_t i = 0; i < static_cast<std::size_t>(e.nodes) * e.count; ++i) {
      const int v = e.vertices[i];
      if (v < 1 || v > r.vertex_count)
        return out_of_range(element_set::name(e.kind, false),
                            static_cast<long long>(i / static_cast<std::size_t>(e.nodes)), v,
                            r.vertex_count);
    }
  for (int f = 0; f < r.triangle_count; ++f) {
    for (int k = 0; k < 3; ++k) {
      const int v = r.triangles[3 * static_cast<std::size_t>(f) + k];
      if (v < 1 || v > r.vertex_count)
        return out_of_range("boundary triangle", f, v, r.vertex_count);
    }
    // Without a parent array, triangle f stands for input triangle f + 1, so a result with more
    // triangles than the input fails here. The later checks use the same rule.
    const int parent = r.triangle_parents != nullptr ? r.triangle_parents[f] : f + 1;
    if (parent < 1 || parent > in.triangle_count)
      return "boundary triangle " + std::to_string(f + 1) + " lies on no input triangle";
  }
  for (int f = 0; f < r.quadrangle_count; ++f) {
    for (int k = 0; k < 4; ++k) {
      const int v = r.quadrangles[4 * static_cast<std::size_t>(f) + k];
      if (v < 1 || v > r.vertex_count)
        return out_of_range("boundary quadrangle", f, v, r.vertex_count);
    }
    // Quadrangles have no such rule to fall back on: a missing parent array gives 0 and fails. A
    // result with quadrangles that gets past this point therefore has the array, and
    // check_approximated_boundary reads it without a null test.
    const int parent = r.quadrangle_parents != nullptr ? r.quadrangle_parents[f] : 0;
    if (parent < 1 || parent > in.triangle_count)
      return "boundary quadrangle " + std::to_string(f + 1) + " has no input triangle";
  }
  // A parent of 0 is allowed and means that the vertex is placed on no input triangle, as an
  // interior vertex may be. Whether a boundary vertex may have 0 is decided in
  // check_approximated_boundary. A null array ends the loop before its first step.
  for (int v = 0; r.vertex_parents != nullptr && v < r.vertex_count; ++v)
    if (r.vertex_parents[v] < 0 || r.vertex_parents[v] > in.triangle_count)
      return "vertex " + std::to_string(v + 1) + " is placed on input triangle " +
             std::to_string(r.vertex_parents[v]) + ", outside 1.." +
             std::to_string(in.triangle_count);
  // The input gets the same test, since its coordinates are read through these numbers in the
  // boundary and volume checks.
  for (int f = 0; f < in.triangle_count; ++f)
    for (int k = 0; k < 3; ++k) {
      const int v = in.triangles[3 * static_cast<std::size_t>(f) + k];
      if (v < 1 || v > in.vertex_count)
        return out_of_range("input triangle", f, v, in.vertex_count);
    }
  return "";
}

// The mean of the element's vertices, used to tell the reader of a message where to look.
vec3 centre_of(const volume_result& r, const int* v, int nodes) {
  vec3 m{};
  for (int i = 0; i < nodes; ++i)
    for (int k = 0; k < 3; ++k) m[k] += at(r.xyz, v[i])[k] / nodes;
  return m;
}

// Every corner of every element is positive, decided exactly: a corner's
// three edges, in the order of its kind's table, form a positive frame.
void check_corners(const volume_result& r, const element_set& elements, std::string& out) {
  for (const element_array& e : elements.arrays) {
    const corner_table& corners = corners_of(e.kind);
    // A fresh tally for each kind, so that a mixed mesh gets one sentence per kind with its own
    // first example.
    tally bad;
    for (int i = 0; i < e.count; ++i) {
      const int* v = e.vertices + static_cast<std::size_t>(e.nodes) * static_cast<std::size_t>(i);
      // The local index of the first bad corner, or -1. The corner loop stops once it is set, so
      // an element counts once however many of its corners fail.
      int failed = -1;
      for (int k = 0; k < corners.count && failed < 0; ++k) {
        const int* c = corners.corner[k];
        const vec3 p = at(r.xyz, v[c[0]]), a = at(r.xyz, v[c[1]]), b = at(r.xyz, v[c[2]]),
                   d = at(r.xyz, v[c[3]]);
        // Zero fails as well: a flat corner has no volume and a scaled Jacobian of 0.
        if (orient3d(p.data(), a.data(), b.data(), d.data()) <= 0) failed = c[0];
      }
      if (failed < 0) continue;
      bad.add([&] {
        std::string text = std::string("the first: ") + element_set::name(e.kind, false) + " " +
                           std::to_string(i + 1);
        // A tetrahedron's four corner frames share the sign of its volume, so naming one vertex
        // would tell nothing. In the other kinds one corner can fail while the rest are good.
        if (e.kind != element_kind::tetrahedron)
          text += ", at its vertex " + std::to_string(v[failed]);
        return text + ", near " + position(centre_of(r, v, e.nodes));
      });
    }
    if (e.kind == element_kind::tetrahedron)
      report(out, bad, "tetrahedron has no positive volume", "tetrahedra have no positive volume");
    else {
      const std::string one = std::string(element_set::name(e.kind, false)) +
                              " has a corner that is not positive (scaled Jacobian at or below 0)";
      const std::string many =
          std::string(element_set::name(e.kind, true)) +
          " have a corner that is not positive (scaled Jacobian at or below 0)";
      report(out, bad, one.c_str(), many.c_str());
    }
  }
}

void check_duplicates(const volume_result& r, const element_set& elements, std::string& out) {
  // One entry more than there are vertices, so that the 1-based numbers index it directly and
  // entry 0 stays unused. Vertices used by no element and no boundary face are left out of the
  // search and may coincide with others.
  std::vector<char> used(static_cast<std::size_t>(r.vertex_count) + 1, 0);
  for (const element_array& e : elements.arrays)
    for (std::size_t i = 0; i < static_cast<std::size_t>(e.nodes) * e.count; ++i)
      used[e.vertices[i]] = 1;
  for (std::size_t i = 0; i < 3 * static_cast<std::size_t>(r.triangle_count); ++i)
    used[r.triangles[i]] = 1;
  for (std::size_t i = 0; i < 4 * static_cast<std::size_t>(r.quadrangle_count); ++i)
    used[r.quadrangles[i]] = 1;
  std::vector<int> order;
  for (int v = 1; v <= r.vertex_count; ++v)
    if (used[v] != 0) order.push_back(v);
  // Sorting by coordinates puts equal points next to each other, so that comparing neighbours is
  // enough and not every pair has to be tried. Ties go by vertex number, which makes the vertices
  // named in the message the same on every run.
  std::sort(order.begin(), order.end(), [&](int x, int y) {
    const vec3 px = at(r.xyz, x), py = at(r.xyz, y);
    return px != py ? px < py : x < y;
  });
  tally twins;
  // Compares exactly, with no tolerance. Vertices 3, 7 and 9 at one point count as two duplicates:
  // 7 of 3, and 9 of 7.
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (at(r.xyz, order[i]) != at(r.xyz, order[i - 1])) continue;
    twins.add([&] {
      return "the first: vertex " + std::to_string(order[i]) + " at " +
             position(at(r.xyz, order[i])) + ", also vertex " + std::to_string(order[i - 1]);
    });
  }
  report(out, twins, "vertex duplicates another", "vertices duplicate others");
}

// Stops at the first 0, which is the unused fourth entry of a triangle, so one function serves
// both shapes.
std::string vertices_of(const face_use& f) {
  std::string text = "vertices " + std::to_string(f.v[0]);
  for (int k = 1; k < 4 && f.v[k] != 0; ++k) text += ", " + std::to_string(f.v[k]);
  return text;
}

// How the faces of one shape (triangles or quadrangles) failed to pair.
struct face_tallies {
  // A group of equal element faces adds to at most one of the first four; `orphan` and `twice`
  // count listed boundary faces instead.
  tally crowded, folded, cracked, unmarked, orphan, twice;
};

// Pairs every face of one shape with its neighbour and with the listed
// boundary face on it; fills in the subdomains on each side of every listed
// face.
void pair_faces(const std::vector<face_use>& faces, std::vector<face_use> listed, const char* shape,
                const element_set& elements, const options& opt, std::vector<sides>& listed_sides,
                face_tallies& t) {
  // Halving the owner drops the parity bit: owner 7 is listed face 3, reversed, and is printed as
  // 4.
  auto first_listed = [&](const face_use& f) {
    return std::string("the first: ") + shape + " " + std::to_string(f.owner / 2 + 1);
  };
  // The element faces arrive sorted by vertices; giving the list the same order lets one forward
  // pass match the two. `listed` is a copy of its own, so sorting does not disturb the caller, and
  // the owner decides ties so that the earliest listing comes first.
  std::sort(listed.begin(), listed.end(), [](const face_use& x, const face_use& y) {
    return x.v != y.v ? x.v < y.v : x.owner < y.owner;
  });
  // In a run of equal faces, each one after the first is counted, so a face listed three times
  // adds two.
  for (std::size_t i = 1; i < listed.size(); ++i)
    if (listed[i].v == listed[i - 1].v) t.twice.add([&] { return first_listed(listed[i]); });
  auto tag_of = [&](long long owner) { return elements.tag_of(owner / 2); };
  // The position in `listed`. It moves only forwards, so after the sort the pairing takes time in
  // proportion to the two lengths added, not multiplied.
  std::size_t l = 0;
  for (std::size_t i = 0; i < faces.size();) {
    std::size_t j = i;
    while (j < faces.size() && faces[j].v == faces[i].v) ++j;
    const face_use& key = faces[i];
    // Both lists rise, so a listed face below the current key can no longer meet an element face
    // and belongs to no element.
    while (l < listed.size() && listed[l].v < key.v) {
      t.orphan.add([&] { return first_listed(listed[l]); });
      ++l;
    }
    // Takes the first listing of a repeated face, and that one alone gets its sides filled in. The
    // loop at the end of the pass steps over the others, so that they are not taken for orphans
    // too.
    const face_use* boundary = l < listed.size() && listed[l].v == key.v ? &listed[l] : nullptr;
    const std::size_t uses = j - i;
    if (uses >= 3) {
      t.crowded.add([&] { return "the first has " + vertices_of(key); });
    } else if (uses == 2 && (faces[i].owner & 1) == (faces[i + 1].owner & 1)) {
      // Two elements on opposite sides of a face list it in opposite directions, as both list it
      // outwards, so their parities must differ. Owners 10 and 17 (elements 5 and 8) are a sound
      // pair; 10 and 16 lie on the same side.
      t.folded.add([&] { return "the first has " + vertices_of(key); });
    } else if (boundary == nullptr) {
      // A single use of an unlisted face is a hole in the mesh only when the boundary was
      // recovered; otherwise it may simply be the outside.
      if (uses == 1 && opt.boundary_recovered)
        t.cracked.add([&] { return "the first has " + vertices_of(key); });
      // Tested whatever the options say: a change of subdomain has to happen across a listed face.
      if (uses == 2 && tag_of(faces[i].owner) != tag_of(faces[i + 1].owner))
        t.unmarked.add([&] { return "the first has " + vertices_of(key); });
    } else {
      // An element whose outward face has the listed face's orientation
      // lies behind it.
      sides& s = listed_sides[static_cast<std::size_t>(boundary->owner / 2)];
      // At this point there are one or two uses, and two have opposite parities, so each fills its
      // own side. With a single use the other side keeps `none`, which marks the outside.
      for (std::size_t k = i; k < j; ++k) {
        // A listed owner 7 and an element owner 11 both have parity 1, so element 5 lies behind
        // the face and its tag goes to `back`.
        const bool behind = (faces[k].owner & 1) == (boundary->owner & 1);
        (behind ? s.back : s.front) = tag_of(faces[k].owner);
      }
    }
    while (l < listed.size() && listed[l].v == key.v) ++l;
    i = j;
  }
  // Listed faces beyond the last element face had no key to pass them in the loop above.
  for (; l < listed.size(); ++l) t.orphan.add([&] { return first_listed(listed[l]); });
}

// Pairs the elements' faces with each other and with the boundary faces;
// fills in the subdomains on each side of every boundary triangle and
// quadrangle.
void check_faces(const volume_result& r, const element_set& elements, const options& opt,
                 std::vector<sides>& triangle_sides, std::vector<sides>& quadrangle_sides,
                 std::string& out) {
  const mesh_faces faces = faces_of(elements.arrays, r.vertex_count);
  // The listed faces go through the same functions as the elements' faces, so that equal faces get
  // equal keys. The face's own index takes the place of the element, which is how pair_faces finds
  // the entry in the sides.
  std::vector<face_use> triangles, quadrangles;
  triangles.reserve(static_cast<std::size_t>(r.triangle_count));
  for (int f = 0; f < r.triangle_count; ++f) {
    const int* v = r.triangles + 3 * static_cast<std::size_t>(f);
    triangles.push_back(triangle_use(v[0], v[1], v[2], f));
  }
  quadrangles.reserve(static_cast<std::size_t>(r.quadrangle_count));
  for (int f = 0; f < r.quadrangle_count; ++f)
    quadrangles.push_back(quadrangle_use(r.quadrangles + 4 * static_cast<std::size_t>(f), f));
  // Indexed by listed face, with both sides `none` at first. A face that meets no element, or
  // whose group was crowded or folded, keeps that value.
  triangle_sides.assign(static_cast<std::size_t>(r.triangle_count), sides{});
  quadrangle_sides.assign(static_cast<std::size_t>(r.quadrangle_count), sides{});
  face_tallies t3, t4;
  pair_faces(faces.triangles, std::move(triangles), "triangle", elements, opt, triangle_sides, t3);
  pair_faces(faces.quadrangles, std::move(quadrangles), "quadrangle", elements, opt,
             quadrangle_sides, t4);

  const std::string one = elements.one, many = elements.many;
  const bool mixed = !faces.quadrangles.empty() || r.quadrangle_count > 0;
  for (const auto& [t, shape] : {std::pair{&t3, "triangle"}, std::pair{&t4, "quadrangle"}}) {
    // A mesh with quadrangular faces says which faces it means.
    const std::string face = !mixed                             ? std::string("face")
                             : std::string(shape) == "triangle" ? "triangular face"
                                                                : "quadrangular face";
    const std::string listed = std::string("boundary ") + shape;
    // The joined strings are temporaries, but they live until the full call ends, so passing their
    // c_str() is valid here and in the reports below.
    report(out, t->crowded, (face + " is used by three " + many + " or more").c_str(),
           (face + "s are used by three " + many + " or more").c_str());
    report(out, t->folded,
           (face + " has its two " + many + " on the same side: they overlap").c_str(),
           (face + "s have their two " + many + " on the same side: they overlap").c_str());
    report(out, t->cracked, ("interior " + face + " is used by one " + one + " only").c_str(),
           ("interior " + face + "s are used by one " + one + " only").c_str());
    report(out, t->unmarked, (face + " between two subdomains is not a " + listed).c_str(),
           (face + "s between two subdomains are not " + listed + "s").c_str());
    // When the boundary was not recovered, its triangles need not appear among the elements'
    // faces, so the tally is filled but not reported.
    if (opt.boundary_recovered)
      report(out, t->orphan, (listed + " is a face of no " + one).c_str(),
             (listed + "s are faces of no " + one).c_str());
    report(out, t->twice, (listed + " is listed twice").c_str(),
           (listed + "s are listed twice").c_str());
  }
}
// The result's first vertices are the input's, unmoved.
void check_input_vertices(const volume_result& r, const input_surface& in, std::string& out) {
  // Returns here because the loop below would read result vertices that do not exist. Vertices
  // beyond the input's count are accepted.
  if (r.vertex_count < in.vertex_count) {
    report(out, "the result has " + std::to_string(r.vertex_count) + " vertices, fewer than the " +
                    std::to_string(in.vertex_count) + " of the input");
    return;
  }
  tally moved;
  // Compared bit for bit in value, without a tolerance. The later checks rely on this:
  // check_kept_boundary compares vertex numbers alone, and check_volumes mixes the input's
  // coordinates with the result's.
  for (int v = 1; v <= in.vertex_count; ++v)
    if (at(r.xyz, v) != at(in.xyz, v))
      moved.add([&] {
        return "the first: vertex " + std::to_string(v) + ", at " + position(at(r.xyz, v)) +
               " instead of " + position(at(in.xyz, v));
      });
  report(out, moved, "input vertex moved", "input vertices moved");
}

// The result's triangles are input triangles, each at most once, with the
// input's vertices, orientation and tag; all of them unless shells may be
// dropped.
void check_kept_boundary(const volume_result& r, const input_surface& in, const options& opt,
                         std::string& out) {
  // Marks the input triangles already claimed by a result triangle.
  std::vector<char> kept(static_cast<std::size_t>(in.triangle_count), 0);
  tally changed, retagged;
  for (int f = 0; f < r.triangle_count; ++f) {
    const int p = (r.triangle_parents != nullptr ? r.triangle_parents[f] : f + 1) - 1;
    const int* a = r.triangles + 3 * static_cast<std::size_t>(f);
    const int* b = in.triangles + 3 * static_cast<std::size_t>(p);
    // A second claim on the same input triangle fails as well as different or reversed vertices,
    // so two copies cannot both pass.
    if (kept[p] != 0 || !is_rotation(a, b)) {
      changed.add([&] { return "the first: triangle " + std::to_string(f + 1); });
      // Skips the mark as well as the tag, so the input triangle may also be reported as missing.
      continue;
    }
    kept[p] = 1;
    if (r.triangle_tags[f] != in.tags[p])
      retagged.add([&] {
        return "the first: triangle " + std::to_string(f + 1) + ", tag " +
               std::to_string(r.triangle_tags[f]) + " where the input has " +
               std::to_string(in.tags[p]);
      });
  }
  tally missing;
  // The option stands in the loop condition: when shells may be dropped the loop does not start
  // and the tally stays empty.
  for (int p = 0; p < in.triangle_count && opt.all_input_kept; ++p)
    if (kept[p] == 0)
      missing.add([&] { return "the first: input triangle " + std::to_string(p + 1); });
  report(out, changed, "boundary triangle is not an input triangle",
         "boundary triangles are not input triangles");
  report(out, retagged, "boundary triangle carries another tag than the input",
         "boundary triangles carry another tag than the input");
  report(out, missing, "input triangle is missing from the boundary",
         "input triangles are missing from the boundary");
}

// Every result triangle lies on its input triangle with the input's tag and
// orientation, and the pieces of each input triangle add up to it.
void check_refined_boundary(const volume_result& r, const input_surface& in, const options& opt,
                            std::string& out) {
  // Sums cross product lengths, twice the areas. The input triangle is measured in the same way
  // further down, so the factor 2 cancels in the comparison and in the percentage.
  std::vector<double> covered(static_cast<std::size_t>(in.triangle_count), 0.0);
  tally off_plane, retagged;
  for (int f = 0; f < r.triangle_count; ++f) {
    // Counts from 1 here, and is read without a null test: check calls this function only when the
    // parent array exists.
    const int p = r.triangle_parents[f];
    const int* pv = in.triangles + 3 * static_cast<std::size_t>(p - 1);
    const vec3 pa = at(in.xyz, pv[0]), pb = at(in.xyz, pv[1]), pc = at(in.xyz, pv[2]);
    const vec3 n = cross(minus(pb, pa), minus(pc, pa));
    const double n_length = std::sqrt(dot(n, n));
    const double longest =
        std::sqrt(std::max({dot(minus(pb, pa), minus(pb, pa)), dot(minus(pc, pb), minus(pc, pb)),
                            dot(minus(pa, pc), minus(pa, pc))}));
    const int* v = r.triangles + 3 * static_cast<std::size_t>(f);
    const vec3 a = at(r.xyz, v[0]), b = at(r.xyz, v[1]), c = at(r.xyz, v[2]);
    // Starts false for an input triangle without area; the && below then keeps the division by its
    // zero length from being evaluated.
    bool on_plane = n_length > 0;
    // n divided by its length turns the dot product into a distance from the plane. With a longest
    // edge of 10 a corner may lie 1e-8 away.
    for (const vec3* q : {&a, &b, &c})
      on_plane =
          on_plane && std::fabs(dot(n, minus(*q, pa))) / n_length <= plane_tolerance * longest;
    if (!on_plane || !faces_like(a, b, c, in, p - 1)) {
      off_plane.add([&] {
        return "the first: triangle " + std::to_string(f + 1) + " on input triangle " +
               std::to_string(p);
      });
      // A rejected piece adds no area, so its input triangle may be reported as not covered too.
      continue;
    }
    const vec3 m = cross(minus(b, a), minus(c, a));
    covered[p - 1] += std::sqrt(dot(m, m));
    if (r.triangle_tags[f] != in.tags[p - 1])
      retagged.add([&] {
        return "the first: triangle " + std::to_string(f + 1) + ", tag " +
               std::to_string(r.triangle_tags[f]) + " where the input has " +
               std::to_string(in.tags[p - 1]);
      });
  }
  tally uncovered;
  for (int p = 0; p < in.triangle_count; ++p) {
    const int* pv = in.triangles + 3 * static_cast<std::size_t>(p);
    const vec3 pa = at(in.xyz, pv[0]), pb = at(in.xyz, pv[1]), pc = at(in.xyz, pv[2]);
    const vec3 n = cross(minus(pb, pa), minus(pc, pa));
    const double area = std::sqrt(dot(n, n));
    // Works in both directions: a gap leaves the sum too small and overlapping pieces make it too
    // large. An input triangle of no area has had its pieces rejected above, so it compares 0 with
    // 0 and does not reach the percentage's division.
    if (std::fabs(covered[p] - area) <= plane_tolerance * area) continue;
    // When shells may be dropped, an untouched input triangle is accepted, but one that is partly
    // covered still fails.
    if (covered[p] == 0 && !opt.all_input_kept) continue;
    uncovered.add([&] {
      return "the first: input triangle " + std::to_string(p + 1) + ", " +
             number(100.0 * covered[p] / area) + "% covered";
    });
  }
  report(out, off_plane, "boundary triangle does not lie on its input triangle",
         "boundary triangles do not lie on their input triangles");
  report(out, retagged, "boundary triangle carries another tag than its input triangle",
         "boundary triangles carry another tag than their input triangles");
  report(out, uncovered, "input triangle is not exactly covered by the boundary",
         "input triangles are not exactly covered by the boundary");
}

// The volume the elements of each subdomain fill. Elements of one subdomain
// mostly come together: the running sum is moved into the map only when the
// tag changes.
std::map<long long, long double> filled_volumes(const volume_result& r,
                                                const element_set& elements) {
  // Sums in long double, so that adding very many small volumes loses less to rounding.
  std::map<long long, long double> filled;
  for (const element_array& e : elements.arrays) {
    // Reading the first tag is valid because element_set keeps no empty array.
    long long tag = e.tags != nullptr ? e.tags[0] : 0;
    long double sum = 0;
    for (int i = 0; i < e.count; ++i) {
      const long long tag_i = e.tags != nullptr ? e.tags[i] : 0;
      // Tags 1 1 1 2 2 1 touch the map three times instead of six. Adding to the entry, not
      // setting it, lets a tag come back later or in another kind.
      if (tag_i != tag) {
        filled[tag] += sum;
        tag = tag_i;
        sum = 0;
      }
      const int* v = e.vertices + static_cast<std::size_t>(e.nodes) * static_cast<std::size_t>(i);
      sum += element_volume6(e.kind, v, r.xyz) / 6.0;
    }
    // The last run has no change of tag after it to move it into the map.
    filled[tag] += sum;
  }
  return filled;
}

// Each subdomain's tetrahedra fill the volume that its boundary encloses:
// the divergence theorem over the input triangles, with the subdomains on
// each side read off the result, and with the input's own coordinates.
void check_volumes(const volume_result& r, const element_set& elements, const input_surface& in,
                   const std::vector<sides>& triangle_sides, std::string& out) {
  // Sides of each input triangle: those of most of its area. A piece of
  // measurable area that disagrees is a boundary crossing a subdomain; a
  // piece of no area (a sliver face along an edge, which a split boundary
  // may have) has no side to speak of.
  struct vote {
    sides s;
    double area;
  };
  // For each input triangle, one entry per different pair of sides found among its pieces, with
  // their areas added up.
  std::vector<std::vector<vote>> votes(static_cast<std::size_t>(in.triangle_count));
  for (int f = 0; f < r.triangle_count; ++f) {
    const int p = (r.triangle_parents != nullptr ? r.triangle_parents[f] : f + 1) - 1;
    // A copy, so that the swap below does not change the sides recorded for the result triangle.
    sides s = triangle_sides[f];
    // A piece listed against its input triangle's orientation sees the
    // subdomains the other way round.
    const int* v = r.triangles + 3 * static_cast<std::size_t>(f);
    const vec3 a = at(r.xyz, v[0]), b = at(r.xyz, v[1]), c = at(r.xyz, v[2]);
    if (!faces_like(a, b, c, in, p)) std::swap(s.back, s.front);
    const vec3 m = cross(minus(b, a), minus(c, a));
    // Twice the area; only shares of the same total are compared, so the factor does not matter.
    const double area = std::sqrt(dot(m, m));
    auto& list = votes[static_cast<std::size_t>(p)];
    const auto it = std::find_if(list.begin(), list.end(), [&](const vote& x) { return x.s == s; });
    if (it == list.end())
      list.push_back({s, area});
    else
      it->area += area;
  }
  std::vector<sides> parent_sides(static_cast<std::size_t>(in.triangle_count));
  // Input triangles without a piece in the result separate nothing and are left out of the
  // enclosed volumes.
  std::vector<char> seen(static_cast<std::size_t>(in.triangle_count), 0);
  tally split;
  for (int p = 0; p < in.triangle_count; ++p) {
    const auto& list = votes[static_cast<std::size_t>(p)];
    if (list.empty()) continue;
    double total = 0;
    for (const vote& x : list) total += x.area;
    // With areas 6 and 4, the sides of the 6 are taken, and the 4 is far above 1e-9 of the total
    // of 10, so the triangle is reported as split. A stray sliver of area 1e-12 would pass.
    const auto best = std::max_element(
        list.begin(), list.end(), [](const vote& x, const vote& y) { return x.area < y.area; });
    parent_sides[p] = best->s;
    seen[p] = 1;
    for (const vote& x : list)
      if (&x != &*best && x.area > plane_tolerance * total) {
        split.add([&] { return "the first: input triangle " + std::to_string(p + 1); });
        break;
      }
  }
  report(out, split, "input triangle has different subdomains along its pieces",
         "input triangles have different subdomains along their pieces");

  // Volumes are taken about the input's first vertex, so that a surface far
  // from the origin loses no digits.
  const vec3 origin = in.vertex_count > 0 ? at(in.xyz, 1) : vec3{0, 0, 0};
  std::map<long long, long double> enclosed;
  for (int p = 0; p < in.triangle_count; ++p) {
    if (seen[p] == 0) continue;
    const int* pv = in.triangles + 3 * static_cast<std::size_t>(p);
    // The signed volume of the cone from the origin over the triangle. Over a closed surface these
    // add up to the volume inside, wherever the origin lies.
    const long double w =
        volume6(origin, at(in.xyz, pv[0]), at(in.xyz, pv[1]), at(in.xyz, pv[2])) / 6.0;
    // The normal points out of the subdomain behind and into the one in front, hence the opposite
    // signs. A triangle with w = 0.5 between subdomains 1 and 2 adds 0.5 to the first and takes
    // 0.5 from the second; with the same subdomain on both sides it cancels.
    if (parent_sides[p].back != none) enclosed[parent_sides[p].back] += w;
    if (parent_sides[p].front != none) enclosed[parent_sides[p].front] -= w;
  }
  std::map<long long, long double> filled = filled_volumes(r, elements);
  for (const auto& [filled_tag, volume] : filled) {
    (void)volume;
    // Inserts only when the tag is absent, so a subdomain with elements but no boundary is
    // compared with an enclosed volume of 0 instead of being passed over.
    enclosed.emplace(filled_tag, 0.0L);
  }

  for (const auto& [tag, volume] : enclosed) {
    const long double fill = filled[tag];
    // Relative to the larger of the two, so the test does not depend on the unit of length. For
    // volumes near 2 a difference of 2e-9 passes, and two zeros agree.
    const long double scale = std::max(std::fabs(fill), std::fabs(volume));
    if (std::fabs(fill - volume) <= volume_tolerance * scale) continue;
    report(out, "subdomain " + std::to_string(tag) + ": its " + elements.many +
                    " fill a volume of " + number(static_cast<double>(fill)) +
                    " where its boundary encloses " + number(static_cast<double>(volume)));
  }
}

// A boundary made of faces of the mesher's own, placed on the input by
// their corners: each corner lies on the input triangle it was placed on,
// each face carries its parent's tag, the elements fill exactly what this
// boundary encloses, and that is the input's volume up to the chords.
void check_approximated_boundary(const volume_result& r, const element_set& elements,
                                 const input_surface& in, const options& opt,
                                 const std::vector<sides>& triangle_sides,
                                 const std::vector<sides>& quadrangle_sides, std::string& out) {
  // Vertex 1 starts the box and the others extend it, so that the default box adds no extent of
  // its own.
  geometry::box bounds{};
  for (int v = 1; v <= in.vertex_count; ++v)
    if (v == 1)
      bounds = geometry::box::around(at(in.xyz, v));
    else
      bounds.extend(at(in.xyz, v));
  // Grows with the model: a surface tolerance of 0.001 and a diagonal of 20 allow a distance of
  // 0.02.
  const double tolerance = opt.surface_tolerance * bounds.diagonal();
  // Only vertices used by a listed boundary face have to lie on the input; the others are skipped
  // below.
  std::vector<char> on_boundary(static_cast<std::size_t>(r.vertex_count) + 1, 0);
  for (std::size_t i = 0; i < 3 * static_cast<std::size_t>(r.triangle_count); ++i)
    on_boundary[r.triangles[i]] = 1;
  for (std::size_t i = 0; i < 4 * static_cast<std::size_t>(r.quadrangle_count); ++i)
    on_boundary[r.quadrangles[i]] = 1;
  // Takes a parent number counted from 1, so the 0 of an unplaced vertex must be caught before the
  // call.
  auto input_triangle = [&](int p) {
    const int* pv = in.triangles + 3 * static_cast<std::size_t>(p - 1);
    return geometry::triangle{at(in.xyz, pv[0]), at(in.xyz, pv[1]), at(in.xyz, pv[2])};
  };
  tally unplaced, off;
  for (int v = 1; v <= r.vertex_count; ++v) {
    if (on_boundary[v] == 0) continue;
    // Without a parent array, each boundary vertex counts as unplaced.
    const int p = r.vertex_parents != nullptr ? r.vertex_parents[v - 1] : 0;
    if (p == 0) {
      unplaced.add([&] { return "the first: vertex " + std::to_string(v); });
      continue;
    }
    const double d = geometry::point_triangle_distance(at(r.xyz, v), input_triangle(p));
    if (d > tolerance)
      off.add([&] {
        return "the first: vertex " + std::to_string(v) + " at " + position(at(r.xyz, v)) + ", " +
               number(d) + " from input triangle " + std::to_string(p);
      });
  }
  report(out, unplaced, "boundary vertex is placed on no input triangle",
         "boundary vertices are placed on no input triangle");
  report(out, off, "boundary vertex lies off the input surface",
         "boundary vertices lie off the input surface");

  tally retagged;
  // Shared by triangles and quadrangles, so that both end up in one tally and one sentence.
  // `parent` counts from 1 and was checked in check_indices.
  auto check_tag = [&](const char* shape, int f, int tag, int parent) {
    if (tag == in.tags[parent - 1]) return;
    retagged.add([&] {
      return std::string("the first: ") + shape + " " + std::to_string(f + 1) + ", tag " +
             std::to_string(tag) + " where its input triangle has " +
             std::to_string(in.tags[parent - 1]);
    });
  };
  for (int f = 0; f < r.triangle_count; ++f)
    check_tag("triangle", f, r.triangle_tags[f],
              r.triangle_parents != nullptr ? r.triangle_parents[f] : f + 1);
  for (int f = 0; f < r.quadrangle_count; ++f)
    check_tag("quadrangle", f, r.quadrangle_tags[f], r.quadrangle_parents[f]);
  report(out, retagged, "boundary face carries another tag than its input triangle",
         "boundary faces carry another tag than their input triangles");
  // This function is entered with `out` empty, so anything in it now comes from the placement or
  // tag checks above, and the volumes would say little more.
  if (!out.empty()) return;

  // Volumes about the input's first vertex, as the elements' are summed
  // with the same quadrangle split.
  const vec3 origin = in.vertex_count > 0 ? at(in.xyz, 1) : vec3{0, 0, 0};
  // Built from the result's coordinates, where check_volumes uses the input's: these faces are not
  // the input's triangles, and the elements are bounded by the faces as they are.
  std::map<long long, long double> enclosed;
  auto add = [&](const sides& s, long double w) {
    if (s.back != none) enclosed[s.back] += w;
    if (s.front != none) enclosed[s.front] -= w;
  };
  for (int f = 0; f < r.triangle_count; ++f) {
    const int* v = r.triangles + 3 * static_cast<std::size_t>(f);
    add(triangle_sides[f],
        volume6(origin, at(r.xyz, v[0]), at(r.xyz, v[1]), at(r.xyz, v[2])) / 6.0);
  }
  // Uses the same split at the mean of the corners as element_volume6, so a bent quadrangle
  // encloses what its elements fill, up to rounding.
  for (int f = 0; f < r.quadrangle_count; ++f)
    add(quadrangle_sides[f],
        quadrangle_volume6(origin.data(), r.quadrangles + 4 * static_cast<std::size_t>(f), r.xyz) /
            6.0);
  std::map<long long, long double> filled = filled_volumes(r, elements);
  long double total = 0;
  for (const auto& [tag, volume] : filled) {
    // The sum over the subdomains, kept for the comparison with the whole input below.
    total += volume;
    enclosed.emplace(tag, 0.0L);
  }
  for (const auto& [tag, volume] : enclosed) {
    const long double fill = filled[tag];
    const long double scale = std::max(std::fabs(fill), std::fabs(volume));
    if (std::fabs(fill - volume) <= volume_tolerance * scale) continue;
    report(out, "subdomain " + std::to_string(tag) + ": its " + elements.many +
                    " fill a volume of " + number(static_cast<double>(fill)) +
                    " where its boundary encloses " + number(static_cast<double>(volume)));
  }
  // When shells may be dropped, the input's total need not be filled, so the last comparison is
  // made only if all of the input was kept.
  if (!out.empty() || !opt.all_input_kept) return;
  long double input_volume = 0;
  for (int p = 0; p < in.triangle_count; ++p) {
    const int* pv = in.triangles + 3 * static_cast<std::size_t>(p);
    input_volume += volume6(origin, at(in.xyz, pv[0]), at(in.xyz, pv[1]), at(in.xyz, pv[2])) / 6.0;
  }
  // A surface whose triangles all face inwards sums to a negative volume; the comparison is about
  // size.
  input_volume = std::fabs(input_volume);
  const long double gap = std::fabs(total - input_volume);
  // A looser test than the one above, since flat faces cut the corners of a curved surface. With
  // an input volume of 4, a total of 3.96 and a tolerance of 0.02, the gap of 0.04 is within the
  // allowed 0.08.
  if (gap <= opt.input_volume_tolerance * input_volume) return;
  report(out, std::string("the ") + elements.many + " fill a volume of " +
                  number(static_cast<double>(total)) + " where the input surface encloses " +
                  number(static_cast<double>(input_volume)) + " (" +
                  number(static_cast<double>(100 * gap / input_volume)) +
                  "% apart, more than the " + number(100 * opt.input_volume_tolerance) +
                  "% allowed)");
}

}  // namespace

std::string check(const volume_result& result, const input_surface& input, const options& opt) {
  const element_set elements(result);
  std::string out = check_indices(result, elements, input);
  // Stops with this one finding, because the steps below index arrays by the numbers just tested.
  if (!out.empty()) return out;
  // Ends here too, so that an empty result gives one plain sentence instead of a report that its
  // boundary faces belong to no element.
  if (elements.total == 0) {
    // Tetrahedral meshers have always been told so in these words.
    return result.hexahedron_count + result.prism_count + result.pyramid_count == 0 &&
                   !opt.boundary_approximated
               ? "the result has no tetrahedron"
               : "the result has no element";
  }
  // From here on the findings add up: a failed check does not stop the next, so one run tells as
  // much as it can.
  check_corners(result, elements, out);
  check_duplicates(result, elements, out);
  std::vector<sides> triangle_sides, quadrangle_sides;
  check_faces(result, elements, opt, triangle_sides, quadrangle_sides, out);
  // Without a recovered boundary the result is judged by its elements and their faces alone.
  if (!opt.boundary_recovered) return out;
  // This check rests on volumes and on the recorded sides, so it is skipped when something has
  // already been found.
  if (opt.boundary_approximated) {
    if (out.empty())
      check_approximated_boundary(result, elements, input, opt, triangle_sides, quadrangle_sides,
                                  out);
    return out;
  }
  if (result.quadrangle_count > 0)
    report(out, std::to_string(result.quadrangle_count) +
                    " boundary quadrangles where the boundary must be the input's triangles");
  // Comes before the boundary checks, because comparing vertex numbers with the input's means
  // something only if the numbers stand for the same points.
  check_input_vertices(result, input, out);
  // Pieces can be traced to their input triangles only through the parent array. Without it the
  // stricter check applies, even if the boundary was allowed to change, and triangle f is compared
  // with input triangle f + 1.
  if (opt.boundary_may_change && result.triangle_parents != nullptr)
    check_refined_boundary(result, input, opt, out);
  else
    check_kept_boundary(result, input, opt, out);
  // Volumes mean something only once the elements are sound.
  if (out.empty()) check_volumes(result, elements, input, triangle_sides, out);
  return out;
}

// Wraps two meshes in the plain views the check above works on. The pointers are borrowed and
// nothing is copied, so both meshes must stay unchanged during the call. Quadrangles and parent
// arrays are not filled in here; those fields keep the values volume_result gives them.
std::string check(const meshgems_mesh_t_& result, const meshgems_mesh_t_& input,
                  const options& opt) {
  volume_result r;
  r.xyz = result.vertices.xyz.data();
  r.vertex_count = result.vertices.count;
  r.tetrahedra = result.tetrahedra.vertices.data();
  r.tetrahedron_tags = result.tetrahedra.tag.data();
  r.tetrahedron_count = result.tetrahedra.count;
  r.hexahedra = result.hexahedra.vertices.data();
  r.hexahedron_tags = result.hexahedra.tag.data();
  r.hexahedron_count = result.hexahedra.count;
  r.prisms = result.prisms.vertices.data();
  r.prism_tags = result.prisms.tag.data();
  r.prism_count = result.prisms.count;
  r.pyramids = result.pyramids.vertices.data();
  r.pyramid_tags = result.pyramids.tag.data();
  r.pyramid_count = result.pyramids.count;
  r.triangles = result.triangles.vertices.data();
  r.triangle_tags = result.triangles.tag.data();
  r.triangle_count = result.triangles.count;
  // Of the input mesh only the vertices and triangles are passed on, as the proof compares with a
  // surface.
  input_surface in;
  in.xyz = input.vertices.xyz.data();
  in.vertex_count = input.vertices.count;
  in.triangles = input.triangles.vertices.data();
  in.tags = input.triangles.tag.data();
  in.triangle_count = input.triangles.count;
  return check(r, in, opt);
}

}  // namespace proof
}  // namespace mgs
