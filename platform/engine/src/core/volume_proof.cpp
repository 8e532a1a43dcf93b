#include "core/volume_proof.h"

#include "core/exact_orient.h"
#include "core/geometry.h"
#include "core/mesh_store.h"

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
  return dot(cross(minus(b, a), minus(c, a)), minus(d, a));
}

std::string number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", x);
  return text;
}

std::string position(const vec3& p) {
  return "(" + number(p[0]) + ", " + number(p[1]) + ", " + number(p[2]) + ")";
}

std::string vertices_of(const std::array<int, 3>& f) {
  return "vertices " + std::to_string(f[0]) + ", " + std::to_string(f[1]) + ", " +
         std::to_string(f[2]);
}

// How many elements failed one check, and a description of the first.
struct tally {
  long count = 0;
  std::string first;
  template <class Describe>
  void add(Describe&& describe) {
    if (count++ == 0) first = describe();
  }
};

void report(std::string& out, const tally& t, const char* one, const char* many) {
  if (t.count == 0) return;
  if (!out.empty()) out += "; ";
  out += std::to_string(t.count) + " " + (t.count == 1 ? one : many) + " (" + t.first + ")";
}

void report(std::string& out, const std::string& sentence) {
  if (!out.empty()) out += "; ";
  out += sentence;
}

// One use of a face: its sorted vertices, and who uses it with which
// orientation. `owner` is 2 * element + parity, where parity says whether
// the face's outward order (for a tetrahedron) or its listed order (for a
// triangle) is an odd permutation of the sorted vertices.
struct face_use {
  std::array<int, 3> v;
  int owner;
};

face_use make_use(int a, int b, int c, int element) {
  // Sorting three values by swaps; each swap flips the parity.
  int parity = 0;
  if (a > b) std::swap(a, b), parity ^= 1;
  if (b > c) std::swap(b, c), parity ^= 1;
  if (a > b) std::swap(a, b), parity ^= 1;
  return {{a, b, c}, 2 * element + parity};
}

bool key_less(const face_use& x, const face_use& y) { return x.v < y.v; }

// Face k of a positively oriented tetrahedron is the one opposite its
// vertex k, ordered so that its normal points out of the tetrahedron.
constexpr int tet_faces[4][3] = {{1, 2, 3}, {0, 3, 2}, {0, 1, 3}, {0, 2, 1}};

// The faces of all tetrahedra, sorted by their vertices: bucketed by the
// smallest vertex first (two passes over the tetrahedra, no copy), so that
// only the few faces around one vertex are compared with each other.
std::vector<face_use> tetrahedron_faces(const volume_result& r) {
  std::vector<std::size_t> start(static_cast<std::size_t>(r.vertex_count) + 2, 0);
  for (int t = 0; t < r.tetrahedron_count; ++t) {
    const int* v = r.tetrahedra + 4 * static_cast<std::size_t>(t);
    for (const auto& f : tet_faces)
      ++start[static_cast<std::size_t>(std::min({v[f[0]], v[f[1]], v[f[2]]})) + 1];
  }
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  std::vector<face_use> faces(4 * static_cast<std::size_t>(r.tetrahedron_count));
  std::vector<std::size_t> next(start.begin(), start.end() - 1);
  for (int t = 0; t < r.tetrahedron_count; ++t) {
    const int* v = r.tetrahedra + 4 * static_cast<std::size_t>(t);
    for (const auto& f : tet_faces) {
      const face_use u = make_use(v[f[0]], v[f[1]], v[f[2]], t);
      faces[next[static_cast<std::size_t>(u.v[0])]++] = u;
    }
  }
  for (std::size_t b = 0; b + 1 < start.size(); ++b)
    std::sort(faces.begin() + static_cast<std::ptrdiff_t>(start[b]),
              faces.begin() + static_cast<std::ptrdiff_t>(start[b + 1]), key_less);
  return faces;
}

// The subdomains on the two sides of a boundary triangle: behind it (its
// normal points out of that subdomain) and in front. `none` marks a side
// with no tetrahedron.
constexpr long long none = INT64_MIN;
struct sides {
  long long back = none;
  long long front = none;
  bool operator==(const sides& o) const { return back == o.back && front == o.front; }
};

// A point off the plane of the input triangle p (0-based), on the side its
// normal points to, at about the triangle's size from it.
vec3 apex_of(const input_surface& in, int p) {
  const int* pv = in.triangles + 3 * static_cast<std::size_t>(p);
  const vec3 pa = at(in.xyz, pv[0]), pb = at(in.xyz, pv[1]), pc = at(in.xyz, pv[2]);
  const vec3 n = cross(minus(pb, pa), minus(pc, pa));
  const double scale = 1.0 / std::sqrt(std::sqrt(dot(n, n)));
  return {pa[0] + n[0] * scale, pa[1] + n[1] * scale, pa[2] + n[2] * scale};
}

// Whether a piece (a, b, c) of input triangle p faces the way p does,
// decided exactly: a sliver piece's own normal is too rounded to tell.
bool faces_like(const vec3& a, const vec3& b, const vec3& c, const input_surface& in, int p) {
  const vec3 apex = apex_of(in, p);
  return orient3d(a.data(), b.data(), c.data(), apex.data()) > 0;
}

bool is_rotation(const int* a, const int* b) {
  for (int r = 0; r < 3; ++r)
    if (a[0] == b[r] && a[1] == b[(r + 1) % 3] && a[2] == b[(r + 2) % 3]) return true;
  return false;
}

std::string check_indices(const volume_result& r, const input_surface& in) {
  for (int t = 0; t < r.tetrahedron_count; ++t)
    for (int k = 0; k < 4; ++k) {
      const int v = r.tetrahedra[4 * static_cast<std::size_t>(t) + k];
      if (v < 1 || v > r.vertex_count)
        return "tetrahedron " + std::to_string(t + 1) + " refers to vertex " + std::to_string(v) +
               ", outside 1.." + std::to_string(r.vertex_count);
    }
  for (int f = 0; f < r.triangle_count; ++f) {
    for (int k = 0; k < 3; ++k) {
      const int v = r.triangles[3 * static_cast<std::size_t>(f) + k];
      if (v < 1 || v > r.vertex_count)
        return "boundary triangle " + std::to_string(f + 1) + " refers to vertex " +
               std::to_string(v) + ", outside 1.." + std::to_string(r.vertex_count);
    }
    const int parent = r.triangle_parents != nullptr ? r.triangle_parents[f] : f + 1;
    if (parent < 1 || parent > in.triangle_count)
      return "boundary triangle " + std::to_string(f + 1) + " lies on no input triangle";
  }
  for (int f = 0; f < in.triangle_count; ++f)
    for (int k = 0; k < 3; ++k) {
      const int v = in.triangles[3 * static_cast<std::size_t>(f) + k];
      if (v < 1 || v > in.vertex_count)
        return "input triangle " + std::to_string(f + 1) + " refers to vertex " +
               std::to_string(v) + ", outside 1.." + std::to_string(in.vertex_count);
    }
  return "";
}

void check_tetrahedra(const volume_result& r, std::string& out) {
  tally flat;
  for (int t = 0; t < r.tetrahedron_count; ++t) {
    const int* v = r.tetrahedra + 4 * static_cast<std::size_t>(t);
    const vec3 a = at(r.xyz, v[0]), b = at(r.xyz, v[1]), c = at(r.xyz, v[2]), d = at(r.xyz, v[3]);
    if (orient3d(&a[0], &b[0], &c[0], &d[0]) > 0) continue;
    flat.add([&] {
      vec3 m{};
      for (int k = 0; k < 3; ++k) m[k] = (a[k] + b[k] + c[k] + d[k]) / 4;
      return "the first: tetrahedron " + std::to_string(t + 1) + ", near " + position(m);
    });
  }
  report(out, flat, "tetrahedron has no positive volume", "tetrahedra have no positive volume");
}

void check_duplicates(const volume_result& r, std::string& out) {
  std::vector<char> used(static_cast<std::size_t>(r.vertex_count) + 1, 0);
  for (std::size_t i = 0; i < 4 * static_cast<std::size_t>(r.tetrahedron_count); ++i)
    used[r.tetrahedra[i]] = 1;
  for (std::size_t i = 0; i < 3 * static_cast<std::size_t>(r.triangle_count); ++i)
    used[r.triangles[i]] = 1;
  std::vector<int> order;
  for (int v = 1; v <= r.vertex_count; ++v)
    if (used[v] != 0) order.push_back(v);
  std::sort(order.begin(), order.end(), [&](int x, int y) {
    const vec3 px = at(r.xyz, x), py = at(r.xyz, y);
    return px != py ? px < py : x < y;
  });
  tally twins;
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (at(r.xyz, order[i]) != at(r.xyz, order[i - 1])) continue;
    twins.add([&] {
      return "the first: vertex " + std::to_string(order[i]) + " at " +
             position(at(r.xyz, order[i])) + ", also vertex " + std::to_string(order[i - 1]);
    });
  }
  report(out, twins, "vertex duplicates another", "vertices duplicate others");
}

// Pairs every face of the tetrahedra with its neighbour and with the result
// triangle on it; fills in the subdomains on each side of every triangle.
void check_faces(const volume_result& r, const options& opt, std::vector<sides>& triangle_sides,
                 std::string& out) {
  const std::vector<face_use> faces = tetrahedron_faces(r);
  std::vector<face_use> listed;
  listed.reserve(static_cast<std::size_t>(r.triangle_count));
  for (int f = 0; f < r.triangle_count; ++f) {
    const int* v = r.triangles + 3 * static_cast<std::size_t>(f);
    listed.push_back(make_use(v[0], v[1], v[2], f));
  }
  std::sort(listed.begin(), listed.end(), [](const face_use& x, const face_use& y) {
    return x.v != y.v ? x.v < y.v : x.owner < y.owner;
  });
  tally twice;
  for (std::size_t i = 1; i < listed.size(); ++i)
    if (listed[i].v == listed[i - 1].v)
      twice.add([&] { return "the first: triangle " + std::to_string(listed[i].owner / 2 + 1); });

  auto tag_of = [&](int owner) -> long long {
    return r.tetrahedron_tags != nullptr ? r.tetrahedron_tags[owner / 2] : 0;
  };
  triangle_sides.assign(static_cast<std::size_t>(r.triangle_count), sides{});
  tally crowded, folded, cracked, unmarked, orphan;
  std::size_t l = 0;
  for (std::size_t i = 0; i < faces.size();) {
    std::size_t j = i;
    while (j < faces.size() && faces[j].v == faces[i].v) ++j;
    const std::array<int, 3>& key = faces[i].v;
    while (l < listed.size() && listed[l].v < key) {
      orphan.add([&] { return "the first: triangle " + std::to_string(listed[l].owner / 2 + 1); });
      ++l;
    }
    const face_use* triangle = l < listed.size() && listed[l].v == key ? &listed[l] : nullptr;
    const std::size_t uses = j - i;
    if (uses >= 3) {
      crowded.add([&] { return "the first has " + vertices_of(key); });
    } else if (uses == 2 && (faces[i].owner & 1) == (faces[i + 1].owner & 1)) {
      folded.add([&] { return "the first has " + vertices_of(key); });
    } else if (triangle == nullptr) {
      if (uses == 1 && opt.boundary_recovered)
        cracked.add([&] { return "the first has " + vertices_of(key); });
      if (uses == 2 && tag_of(faces[i].owner) != tag_of(faces[i + 1].owner))
        unmarked.add([&] { return "the first has " + vertices_of(key); });
    } else {
      // A tetrahedron whose outward face has the triangle's orientation lies
      // behind the triangle.
      sides& s = triangle_sides[static_cast<std::size_t>(triangle->owner / 2)];
      for (std::size_t k = i; k < j; ++k) {
        const bool behind = (faces[k].owner & 1) == (triangle->owner & 1);
        (behind ? s.back : s.front) = tag_of(faces[k].owner);
      }
    }
    while (l < listed.size() && listed[l].v == key) ++l;
    i = j;
  }
  for (; l < listed.size(); ++l)
    orphan.add([&] { return "the first: triangle " + std::to_string(listed[l].owner / 2 + 1); });

  report(out, crowded, "face is used by three tetrahedra or more",
         "faces are used by three tetrahedra or more");
  report(out, folded, "face has its two tetrahedra on the same side: they overlap",
         "faces have their two tetrahedra on the same side: they overlap");
  report(out, cracked, "interior face is used by one tetrahedron only",
         "interior faces are used by one tetrahedron only");
  report(out, unmarked, "face between two subdomains is not a boundary triangle",
         "faces between two subdomains are not boundary triangles");
  if (opt.boundary_recovered)
    report(out, orphan, "boundary triangle is a face of no tetrahedron",
           "boundary triangles are faces of no tetrahedron");
  report(out, twice, "boundary triangle is listed twice", "boundary triangles are listed twice");
}

// The result's first vertices are the input's, unmoved.
void check_input_vertices(const volume_result& r, const input_surface& in, std::string& out) {
  if (r.vertex_count < in.vertex_count) {
    report(out, "the result has " + std::to_string(r.vertex_count) + " vertices, fewer than the " +
                    std::to_string(in.vertex_count) + " of the input");
    return;
  }
  tally moved;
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
  std::vector<char> kept(static_cast<std::size_t>(in.triangle_count), 0);
  tally changed, retagged;
  for (int f = 0; f < r.triangle_count; ++f) {
    const int p = (r.triangle_parents != nullptr ? r.triangle_parents[f] : f + 1) - 1;
    const int* a = r.triangles + 3 * static_cast<std::size_t>(f);
    const int* b = in.triangles + 3 * static_cast<std::size_t>(p);
    if (kept[p] != 0 || !is_rotation(a, b)) {
      changed.add([&] { return "the first: triangle " + std::to_string(f + 1); });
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
  std::vector<double> covered(static_cast<std::size_t>(in.triangle_count), 0.0);
  tally off_plane, retagged;
  for (int f = 0; f < r.triangle_count; ++f) {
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
    bool on_plane = n_length > 0;
    for (const vec3* q : {&a, &b, &c})
      on_plane =
          on_plane && std::fabs(dot(n, minus(*q, pa))) / n_length <= plane_tolerance * longest;
    if (!on_plane || !faces_like(a, b, c, in, p - 1)) {
      off_plane.add([&] {
        return "the first: triangle " + std::to_string(f + 1) + " on input triangle " +
               std::to_string(p);
      });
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
    if (std::fabs(covered[p] - area) <= plane_tolerance * area) continue;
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

// Each subdomain's tetrahedra fill the volume that its boundary encloses:
// the divergence theorem over the input triangles, with the subdomains on
// each side read off the result, and with the input's own coordinates.
void check_volumes(const volume_result& r, const input_surface& in,
                   const std::vector<sides>& triangle_sides, std::string& out) {
  // Sides of each input triangle: those of most of its area. A piece of
  // measurable area that disagrees is a boundary crossing a subdomain; a
  // piece of no area (a sliver face along an edge, which a split boundary
  // may have) has no side to speak of.
  struct vote {
    sides s;
    double area;
  };
  std::vector<std::vector<vote>> votes(static_cast<std::size_t>(in.triangle_count));
  for (int f = 0; f < r.triangle_count; ++f) {
    const int p = (r.triangle_parents != nullptr ? r.triangle_parents[f] : f + 1) - 1;
    sides s = triangle_sides[f];
    // A piece listed against its input triangle's orientation sees the
    // subdomains the other way round.
    const int* v = r.triangles + 3 * static_cast<std::size_t>(f);
    const vec3 a = at(r.xyz, v[0]), b = at(r.xyz, v[1]), c = at(r.xyz, v[2]);
    if (!faces_like(a, b, c, in, p)) std::swap(s.back, s.front);
    const vec3 m = cross(minus(b, a), minus(c, a));
    const double area = std::sqrt(dot(m, m));
    auto& list = votes[static_cast<std::size_t>(p)];
    const auto it = std::find_if(list.begin(), list.end(), [&](const vote& x) { return x.s == s; });
    if (it == list.end())
      list.push_back({s, area});
    else
      it->area += area;
  }
  std::vector<sides> parent_sides(static_cast<std::size_t>(in.triangle_count));
  std::vector<char> seen(static_cast<std::size_t>(in.triangle_count), 0);
  tally split;
  for (int p = 0; p < in.triangle_count; ++p) {
    const auto& list = votes[static_cast<std::size_t>(p)];
    if (list.empty()) continue;
    double total = 0;
    for (const vote& x : list) total += x.area;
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
  std::map<long long, long double> enclosed, filled;
  for (int p = 0; p < in.triangle_count; ++p) {
    if (seen[p] == 0) continue;
    const int* pv = in.triangles + 3 * static_cast<std::size_t>(p);
    const long double w =
        volume6(origin, at(in.xyz, pv[0]), at(in.xyz, pv[1]), at(in.xyz, pv[2])) / 6.0;
    if (parent_sides[p].back != none) enclosed[parent_sides[p].back] += w;
    if (parent_sides[p].front != none) enclosed[parent_sides[p].front] -= w;
  }
  // Tetrahedra of one subdomain mostly come together: the running sum is
  // moved into the map only when the tag changes.
  long long tag =
      r.tetrahedron_tags != nullptr && r.tetrahedron_count > 0 ? r.tetrahedron_tags[0] : 0;
  long double sum = 0;
  for (int t = 0; t < r.tetrahedron_count; ++t) {
    const int* v = r.tetrahedra + 4 * static_cast<std::size_t>(t);
    const long long tag_t = r.tetrahedron_tags != nullptr ? r.tetrahedron_tags[t] : 0;
    if (tag_t != tag) {
      filled[tag] += sum;
      tag = tag_t;
      sum = 0;
    }
    sum += volume6(at(r.xyz, v[0]), at(r.xyz, v[1]), at(r.xyz, v[2]), at(r.xyz, v[3])) / 6.0;
  }
  filled[tag] += sum;
  for (const auto& [filled_tag, volume] : filled) {
    (void)volume;
    enclosed.emplace(filled_tag, 0.0L);
  }

  for (const auto& [tag, volume] : enclosed) {
    const long double fill = filled[tag];
    const long double scale = std::max(std::fabs(fill), std::fabs(volume));
    if (std::fabs(fill - volume) <= volume_tolerance * scale) continue;
    report(out, "subdomain " + std::to_string(tag) + ": its tetrahedra fill a volume of " +
                    number(static_cast<double>(fill)) + " where its boundary encloses " +
                    number(static_cast<double>(volume)));
  }
}

}  // namespace

std::string check(const volume_result& result, const input_surface& input, const options& opt) {
  std::string out = check_indices(result, input);
  if (!out.empty()) return out;
  if (result.tetrahedron_count == 0) return "the result has no tetrahedron";
  check_tetrahedra(result, out);
  check_duplicates(result, out);
  std::vector<sides> triangle_sides;
  check_faces(result, opt, triangle_sides, out);
  if (!opt.boundary_recovered) return out;
  check_input_vertices(result, input, out);
  if (opt.boundary_may_change && result.triangle_parents != nullptr)
    check_refined_boundary(result, input, opt, out);
  else
    check_kept_boundary(result, input, opt, out);
  // Volumes mean something only once the tetrahedra are sound.
  if (out.empty()) check_volumes(result, input, triangle_sides, out);
  return out;
}

std::string check(const meshgems_mesh_t_& result, const meshgems_mesh_t_& input,
                  const options& opt) {
  volume_result r;
  r.xyz = result.vertices.xyz.data();
  r.vertex_count = result.vertices.count;
  r.tetrahedra = result.tetrahedra.vertices.data();
  r.tetrahedron_tags = result.tetrahedra.tag.data();
  r.tetrahedron_count = result.tetrahedra.count;
  r.triangles = result.triangles.vertices.data();
  r.triangle_tags = result.triangles.tag.data();
  r.triangle_count = result.triangles.count;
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
