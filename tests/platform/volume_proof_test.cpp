// Includes the proof's private header: it is the engine's own check, with
// no C function of its own, and broken results cannot be had from a sound
// mesher on purpose.
#include "../../platform/engine/src/core/volume_proof.h"

#include "../../platform/engine/src/core/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/tetra_shapes.h"

namespace {

// A unit cube cut into six tetrahedra around its diagonal from (0,0,0) to
// (1,1,1), over the 12-triangle box surface whose diagonals it shares.
struct cube_result {
  // Declared first because xyz, triangles and triangle_tags below start as copies of it, and
  // members are initialised in the order they are declared. The broken cases change the copies
  // only, so check() compares a damaged result with an intact input.
  ostrel_test::surface input = [] {
    const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    return ostrel_test::box_surface(lo, hi, 1, 1);
  }();
  std::vector<double> xyz = input.xyz;
  std::vector<int> tetrahedra;
  std::vector<int> tetrahedron_tags;
  std::vector<int> triangles = input.triangles;
  std::vector<int> triangle_tags = input.tags;
  std::vector<int> triangle_parents;  // empty: triangle i is input triangle i

  // Each order of the three axes is a walk along cube edges from (0,0,0) to (1,1,1), and its four
  // stops make one tetrahedron: 3! = 6 orders, 6 tetrahedra. The order 0, 1, 2 stops at (0,0,0),
  // (1,0,0), (1,1,0) and (1,1,1), whose centre is the (0.75, 0.5, 0.25) that the flipped case
  // below expects.
  cube_result() {
    auto vertex = [&](int x, int y, int z) {
      // Exact comparison is enough because the corners are exactly 0 or 1. The number returned is
      // 1-based, as in the triangle lists, so 0 can stand for a corner that was not found.
      for (int v = 0; v < input.vertex_count(); ++v)
        if (xyz[3 * v] == x && xyz[3 * v + 1] == y && xyz[3 * v + 2] == z) return v + 1;
      return 0;
    };
    // The axes must start in ascending order: next_permutation returns false after the last order,
    // so a later start would skip tetrahedra.
    std::array<int, 3> axes{0, 1, 2};
    do {
      std::array<int, 3> p{0, 0, 0};
      std::vector<int> tet{vertex(0, 0, 0)};
      for (int k = 0; k < 3; ++k) {
        p[axes[k]] = 1;
        tet.push_back(vertex(p[0], p[1], p[2]));
      }
      // Even permutations of the axes give one orientation, odd the other.
      const bool odd = (axes[0] > axes[1]) ^ (axes[1] > axes[2]) ^ (axes[0] > axes[2]);
      // Swapping two vertices turns the orientation round. The odd order 0, 2, 1 stops at (0,0,0),
      // (1,0,0), (1,0,1), (1,1,1), with determinant -1; after the swap it is +1, six times the
      // volume of 1/6.
      if (odd) std::swap(tet[2], tet[3]);
      tetrahedra.insert(tetrahedra.end(), tet.begin(), tet.end());
      tetrahedron_tags.push_back(1);
    } while (std::next_permutation(axes.begin(), axes.end()));
  }

  // Takes the counts from the vectors' present sizes, so a list that a test has grown or cut is
  // checked at its new length. A tag list may be longer than its count, as when the missing
  // tetrahedron leaves six tags for five elements, but must not be shorter. An empty string means
  // that no fault was found.
  std::string check() const {
    mgs::proof::volume_result r;
    r.xyz = xyz.data();
    r.vertex_count = static_cast<int>(xyz.size() / 3);
    r.tetrahedra = tetrahedra.data();
    r.tetrahedron_tags = tetrahedron_tags.data();
    r.tetrahedron_count = static_cast<int>(tetrahedra.size() / 4);
    r.triangles = triangles.data();
    r.triangle_tags = triangle_tags.data();
    r.triangle_count = static_cast<int>(triangles.size() / 3);
    // An empty parents list selects the kept boundary, both here and in boundary_may_change below.
    // The null is written out because data() of an empty vector need not be null.
    r.triangle_parents = triangle_parents.empty() ? nullptr : triangle_parents.data();
    mgs::proof::input_surface in;
    in.xyz = input.xyz.data();
    in.vertex_count = input.vertex_count();
    in.triangles = input.triangles.data();
    in.tags = input.tags.data();
    in.triangle_count = input.triangle_count();
    mgs::proof::options opt;
    opt.boundary_may_change = !triangle_parents.empty();
    return mgs::proof::check(r, in, opt);
  }

  // Splits input triangle 1 at its centroid, as a mesher allowed to change
  // the boundary would: a new vertex, three pieces and three tetrahedra in
  // place of the one on the triangle.
  void split_first_triangle() {
    const int a = triangles[0], b = triangles[1], c = triangles[2];
    for (int k = 0; k < 3; ++k)
      xyz.push_back((xyz[3 * (a - 1) + k] + xyz[3 * (b - 1) + k] + xyz[3 * (c - 1) + k]) / 3);
    // The centroid was appended last, so its 1-based number is the new vertex count: 9 after the
    // cube's 8 corners.
    const int n = static_cast<int>(xyz.size() / 3);
    for (std::size_t t = 0; t < tetrahedra.size(); t += 4) {
      int* v = &tetrahedra[t];
      const int* d = std::find_if(v, v + 4, [&](int x) { return x != a && x != b && x != c; });
      // The tetrahedron on the triangle is the one with exactly three of its vertices, and d then
      // points at the fourth. In the others d is found but not used.
      if (std::count_if(v, v + 4, [&](int x) { return x == a || x == b || x == c; }) != 3) continue;
      // Copied before the erase below, which shifts the elements that d points into.
      const int apex = *d;
      // The triangle faces out of the tetrahedron, so (y, x, n, apex) is
      // positive for each of its edges (x, y).
      tetrahedra.erase(tetrahedra.begin() + static_cast<std::ptrdiff_t>(t),
                       tetrahedra.begin() + static_cast<std::ptrdiff_t>(t) + 4);
      // Dropping the last tag rather than the one of the erased tetrahedron works only while the
      // tags are all equal, as the constructor leaves them.
      tetrahedron_tags.pop_back();
      for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
        tetrahedra.insert(tetrahedra.end(), {y, x, n, apex});
        tetrahedron_tags.push_back(1);
      }
      // A boundary triangle has a single tetrahedron behind it, so the search is over; the erase
      // and inserts have also made v unusable.
      break;
    }
    // The pieces keep the winding of the input triangle, so they still face outwards. They go to
    // the front and become triangles 1 to 3, which moves input triangle 2 to place 4.
    std::vector<int> pieces{a, b, n, b, c, n, c, a, n};
    triangles.erase(triangles.begin(), triangles.begin() + 3);
    triangles.insert(triangles.begin(), pieces.begin(), pieces.end());
    triangle_tags.erase(triangle_tags.begin());
    triangle_tags.insert(triangle_tags.begin(), 3, input.tags[0]);
    // Parents follow the order of the triangles: 1, 1, 1, 2, 3, ..., 12, that is 14 entries.
    // Filling the list also makes check() allow a changed boundary.
    triangle_parents = {1, 1, 1};
    for (int t = 2; t <= input.triangle_count(); ++t) triangle_parents.push_back(t);
  }
};

TEST(volume_proof, sound_cube_passes_with_its_boundary_kept_or_split) {
  EXPECT_EQ(cube_result().check(), "");
  cube_result split;
  split.split_first_triangle();
  EXPECT_EQ(split.check(), "");
}

struct broken_case {
  const char* name;
  // A plain function pointer is enough because the lambdas in the tables capture nothing; the cube
  // to damage comes in as the argument.
  void (*damage)(cube_result&);
  const char* expected;  // a part of the message
};

// The numbers expected follow from the cube. A tetrahedron has two faces on the surface and two
// inside along the diagonal, so losing one opens 2 interior faces. Cutting the triangles to 33
// entries keeps 11 of them and loses the 12th, and tag index 4 belongs to triangle 5 because
// messages count from 1.
const broken_case broken_cases[] = {
    {"flipped tetrahedron", [](cube_result& c) { std::swap(c.tetrahedra[0], c.tetrahedra[1]); },
     "1 tetrahedron has no positive volume (the first: tetrahedron 1, near (0.75, 0.5, 0.25))"},
    {"missing tetrahedron", [](cube_result& c) { c.tetrahedra.resize(c.tetrahedra.size() - 4); },
     "2 interior faces are used by one tetrahedron only"},
    {"tetrahedron twice",
     [](cube_result& c) {
       c.tetrahedra.insert(c.tetrahedra.end(), c.tetrahedra.begin(), c.tetrahedra.begin() + 4);
       c.tetrahedron_tags.push_back(1);
     },
     "faces have their two tetrahedra on the same side: they overlap"},
    {"duplicate vertex",
     [](cube_result& c) {
       // A copy of the first tetrahedron's last vertex, used by it alone.
       const int v = c.tetrahedra[3];
       c.xyz.insert(c.xyz.end(), c.xyz.begin() + 3 * (v - 1), c.xyz.begin() + 3 * v);
       c.tetrahedra[3] = static_cast<int>(c.xyz.size() / 3);
     },
     "1 vertex duplicates another (the first: vertex 9 at"},
    {"changed boundary tag", [](cube_result& c) { c.triangle_tags[4] = 99; },
     "1 boundary triangle carries another tag than the input (the first: triangle 5, tag 99 "
     "where the input has 3)"},
    {"missing boundary triangle", [](cube_result& c) { c.triangles.resize(33); },
     "1 input triangle is missing from the boundary (the first: input triangle 12)"},
    {"moved boundary vertex", [](cube_result& c) { c.xyz[0] += 0.125; },
     "1 input vertex moved (the first: vertex 1, at (0.125, 0, 0) instead of (0, 0, 0))"},
    {"vertex out of range", [](cube_result& c) { c.tetrahedra[5] = 40; },
     "tetrahedron 2 refers to vertex 40, outside 1..8"},
};

TEST(volume_proof, broken_results_fail_with_a_message_naming_the_fault) {
  for (const broken_case& b : broken_cases) {
    SCOPED_TRACE(b.name);
    cube_result c;
    b.damage(c);
    const std::string fault = c.check();
    // Only a part is searched for, so an entry may leave out a count or the end of a message. An
    // empty verdict fails here too, as no expected text is empty.
    EXPECT_NE(fault.find(b.expected), std::string::npos) << fault;
  }
}

TEST(volume_proof, split_boundary_must_lie_on_and_cover_its_input) {
  // The centroid is the last vertex, so size - 3 is its x coordinate; the three pieces share it,
  // and moving it puts all 3 off their input triangle. Tag index 1 is the second piece.
  const broken_case cases[] = {
      {"piece off its input triangle", [](cube_result& c) { c.xyz[c.xyz.size() - 3] += 0.01; },
       "3 boundary triangles do not lie on their input triangles (the first: triangle 1 on "
       "input triangle 1)"},
      {"piece retagged", [](cube_result& c) { c.triangle_tags[1] = 5; },
       "1 boundary triangle carries another tag than its input triangle (the first: triangle 2, "
       "tag 5 where the input has 1)"},
      {"piece missing",
       [](cube_result& c) {
         // Triangles, tags and parents are matched by position, so the three lists lose their
         // first entry together. The pieces have equal areas, and two of three left give the
         // 66.6666667% expected.
         c.triangles.erase(c.triangles.begin(), c.triangles.begin() + 3);
         c.triangle_tags.erase(c.triangle_tags.begin());
         c.triangle_parents.erase(c.triangle_parents.begin());
       },
       "1 input triangle is not exactly covered by the boundary (the first: input triangle 1, "
       "66.6666667% covered)"},
  };
  for (const broken_case& b : cases) {
    SCOPED_TRACE(b.name);
    cube_result c;
    // The split comes before the damage, which counts on the pieces being the first triangles and
    // the centroid the last vertex.
    c.split_first_triangle();
    b.damage(c);
    const std::string fault = c.check();
    EXPECT_NE(fault.find(b.expected), std::string::npos) << fault;
  }
}

// Two subdomains must meet through boundary triangles: here one tetrahedron
// is tagged apart from its neighbours with no triangle between them.
TEST(volume_proof, subdomains_meet_through_boundary_triangles) {
  cube_result c;
  // One tag per tetrahedron in the order the constructor made them. The last one has two interior
  // faces, and both now separate subdomain 1 from subdomain 2.
  c.tetrahedron_tags = {1, 1, 1, 1, 1, 2};
  const std::string fault = c.check();
  EXPECT_NE(fault.find("faces between two subdomains are not boundary triangles"),
            std::string::npos)
      << fault;
}

// A 3 x 1 x 1 box of every element kind: a hexahedron on [0,1], two prisms
// on [1,2] (split by a vertical diagonal plane) and three pyramids on [2,3]
// with their apex at (3,1,1), over boundary quadrangles and triangles placed
// on a triangulated box surface, as a mesher that approximates its boundary
// hands them over.
struct mixed_box {
  // The surface has vertex numbers of its own, unrelated to the grid numbers of id(). The parent
  // lists below tie the two together.
  ostrel_test::surface input = [] {
    const double lo[3] = {0, 0, 0}, hi[3] = {3, 1, 1};
    const int n[3] = {3, 1, 1};
    return ostrel_test::box_surface(lo, hi, n, 1);
  }();
  std::vector<double> xyz;  // the 4 x 2 x 2 grid points
  std::vector<int> hexahedra, prisms, pyramids;
  std::vector<int> hexahedron_tags, prism_tags, pyramid_tags;
  std::vector<int> triangles, triangle_tags, triangle_parents;
  std::vector<int> quadrangles, quadrangle_tags, quadrangle_parents;
  std::vector<int> vertex_parents;
  // Kept as a member, unlike in cube_result, so that a test can change the tolerances between two
  // calls of check().
  mgs::proof::options opt;

  // The 1-based number of a grid point, with i in 0..3 and j, k in 0..1: id(1,1,1) is 14 and
  // id(3,1,1) is 16. The constructor must fill xyz with i running fastest, then j, then k, to
  // agree with it.
  static int id(int i, int j, int k) { return 1 + i + 4 * j + 8 * k; }

  mgs::geometry::vec3 point(int v) const {
    return {xyz[3 * (v - 1)], xyz[3 * (v - 1) + 1], xyz[3 * (v - 1) + 2]};
  }
  // Takes a 0-based triangle index, whereas input_triangle_at() returns a 1-based one.
  mgs::geometry::triangle input_triangle(int t) const {
    mgs::geometry::triangle out;
    for (int k = 0; k < 3; ++k) {
      const int v = input.triangles[3 * t + k] - 1;
      out[k] = {input.xyz[3 * v], input.xyz[3 * v + 1], input.xyz[3 * v + 2]};
    }
    return out;
  }
  // The first input triangle that holds p (1-based), or 0: p in its plane
  // and on the inner side of its three edges.
  int input_triangle_at(const mgs::geometry::vec3& p) const {
    using namespace mgs::geometry;
    // A point on a shared edge or corner is held by several triangles; the lowest-numbered one
    // wins, so the answer is unique.
    for (int t = 0; t < input.triangle_count(); ++t) {
      const triangle tri = input_triangle(t);
      const vec3 n = cross(sub(tri[1], tri[0]), sub(tri[2], tri[0]));
      bool inside = std::fabs(dot(n, sub(p, tri[0]))) < 1e-12;
      // The cross product of an edge with the vector to p points along n when p is on the inner
      // side. The small negative bound lets points on the edge itself count as inside.
      for (int k = 0; k < 3 && inside; ++k)
        inside = dot(n, cross(sub(tri[(k + 1) % 3], tri[k]), sub(p, tri[k]))) >= -1e-12;
      if (inside) return t + 1;
    }
    return 0;
  }

  // Adds a boundary face given by grid corners in order around it, turned
  // to face out of the (convex) box and tagged from the input under its
  // centre.
  void boundary_face(std::vector<std::array<int, 3>> corners) {
    // Reads point(), so xyz must be filled before the first call.
    std::vector<int> v;
    for (const auto& c : corners) v.push_back(id(c[0], c[1], c[2]));
    const auto a = point(v[0]), b = point(v[1]), c = point(v[2]);
    const auto normal = mgs::geometry::cross(mgs::geometry::sub(b, a), mgs::geometry::sub(c, a));
    mgs::geometry::vec3 centre{0, 0, 0};
    for (const int x : v)
      centre = mgs::geometry::add(centre, mgs::geometry::scaled(point(x), 1.0 / v.size()));
    // Keeps the first corner and reverses the rest, which turns the normal round. The floor of the
    // hexahedron comes as 1, 2, 6, 5 with normal (0,0,1); its centre minus the box centre is (-1,
    // 0, -0.5), the product is -0.5, and the face becomes 1, 5, 6, 2.
    if (mgs::geometry::dot(normal, mgs::geometry::sub(centre, {1.5, 0.5, 0.5})) < 0)
      std::reverse(v.begin() + 1, v.end());
    // Nudged towards the first corner, so that a face centre on an input
    // diagonal is still claimed by one triangle.
    const int parent = input_triangle_at(mgs::geometry::add(
        mgs::geometry::scaled(centre, 0.9), mgs::geometry::scaled(point(v[0]), 0.1)));
    // The corner count picks the list, and the tag and parent go to the lists of the same kind, so
    // the three stay in step.
    auto& list = v.size() == 3 ? triangles : quadrangles;
    list.insert(list.end(), v.begin(), v.end());
    (v.size() == 3 ? triangle_tags : quadrangle_tags).push_back(input.tags[parent - 1]);
    (v.size() == 3 ? triangle_parents : quadrangle_parents).push_back(parent);
  }

  mixed_box() {
    for (int k = 0; k < 2; ++k)
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 4; ++i) xyz.insert(xyz.end(), {double(i), double(j), double(k)});
    // Four corners round the floor, then the four above them in the same order. The floor's normal
    // points at the roof, which makes the corners positive.
    hexahedra = {id(0, 0, 0), id(1, 0, 0), id(1, 1, 0), id(0, 1, 0),
                 id(0, 0, 1), id(1, 0, 1), id(1, 1, 1), id(0, 1, 1)};
    // Three floor corners, then the three above them. Both prisms use the edge from (1,0) to
    // (2,1), so they share the upright quadrangle over it.
    prisms = {id(1, 0, 0), id(2, 0, 0), id(2, 1, 0), id(1, 0, 1), id(2, 0, 1), id(2, 1, 1),
              id(1, 0, 0), id(2, 1, 0), id(1, 1, 0), id(1, 0, 1), id(2, 1, 1), id(1, 1, 1)};
    const int apex = id(3, 1, 1);
    // Four base corners and then the apex, each base wound so that its normal points at the apex.
    // The bases are the three sides of the last cell that do not touch (3,1,1), and each pyramid
    // fills a third of the cell.
    pyramids = {id(2, 0, 0), id(2, 1, 0), id(2, 1, 1), id(2, 0, 1), apex,
                id(2, 0, 0), id(2, 0, 1), id(3, 0, 1), id(3, 0, 0), apex,
                id(2, 0, 0), id(3, 0, 0), id(3, 1, 0), id(2, 1, 0), apex};
    hexahedron_tags = {1};
    prism_tags = {1, 1};
    pyramid_tags = {1, 1, 1};
    // From here on the whole outside of the box is listed once: 9 quadrangles and 10 triangles of
    // area 1/2 give 14, the surface of a 3 x 1 x 1 box. The quadrangles at x = 1 and x = 2 lie
    // between elements and are left out.
    boundary_face({{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}});
    for (int i = 0; i < 2; ++i) {
      boundary_face({{i, 0, 0}, {i + 1, 0, 0}, {i + 1, 0, 1}, {i, 0, 1}});
      boundary_face({{i, 1, 0}, {i + 1, 1, 0}, {i + 1, 1, 1}, {i, 1, 1}});
    }
    boundary_face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    boundary_face({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}});
    for (int k = 0; k < 2; ++k) {
      // The floor and roof of the second cell are cut along the same diagonal as the prisms, so
      // that these triangles are the prisms' own end faces.
      boundary_face({{1, 0, k}, {2, 0, k}, {2, 1, k}});
      boundary_face({{1, 0, k}, {2, 1, k}, {1, 1, k}});
    }
    boundary_face({{2, 0, 0}, {3, 0, 0}, {3, 0, 1}, {2, 0, 1}});
    boundary_face({{2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}});
    // Each pair is a base edge that only one pyramid has; with the apex it makes a side face on
    // the outside. Edges shared by two pyramids give interior faces instead.
    for (const auto& t : std::vector<std::array<std::array<int, 3>, 2>>{{{{3, 0, 0}, {3, 0, 1}}},
                                                                        {{{3, 0, 0}, {3, 1, 0}}},
                                                                        {{{3, 1, 0}, {2, 1, 0}}},
                                                                        {{{2, 1, 0}, {2, 1, 1}}},
                                                                        {{{2, 0, 1}, {3, 0, 1}}},
                                                                        {{{2, 1, 1}, {2, 0, 1}}}})
      boundary_face({t[0], t[1], {3, 1, 1}});
    // With j and k only 0 or 1, all 16 grid points lie on the box surface, so each one finds a
    // parent.
    for (int v = 1; v <= 16; ++v) vertex_parents.push_back(input_triangle_at(point(v)));
    opt.boundary_approximated = true;
    // A share of the input's volume: 1e-9 is the 1e-07% quoted in the message for the left-out
    // shell.
    opt.input_volume_tolerance = 1e-9;
  }

  std::string check() const {
    mgs::proof::volume_result r;
    r.xyz = xyz.data();
    r.vertex_count = static_cast<int>(xyz.size() / 3);
    r.hexahedra = hexahedra.data();
    r.hexahedron_tags = hexahedron_tags.data();
    r.hexahedron_count = static_cast<int>(hexahedra.size() / 8);
    r.prisms = prisms.data();
    r.prism_tags = prism_tags.data();
    r.prism_count = static_cast<int>(prisms.size() / 6);
    r.pyramids = pyramids.data();
    r.pyramid_tags = pyramid_tags.data();
    r.pyramid_count = static_cast<int>(pyramids.size() / 5);
    r.triangles = triangles.data();
    r.triangle_tags = triangle_tags.data();
    r.triangle_parents = triangle_parents.data();
    r.triangle_count = static_cast<int>(triangles.size() / 3);
    r.quadrangles = quadrangles.data();
    r.quadrangle_tags = quadrangle_tags.data();
    r.quadrangle_parents = quadrangle_parents.data();
    r.quadrangle_count = static_cast<int>(quadrangles.size() / 4);
    r.vertex_parents = vertex_parents.data();
    mgs::proof::input_surface in;
    in.xyz = input.xyz.data();
    in.vertex_count = input.vertex_count();
    in.triangles = input.triangles.data();
    in.tags = input.tags.data();
    in.triangle_count = input.triangle_count();
    return mgs::proof::check(r, in, opt);
  }
};

TEST(volume_proof, sound_mix_of_every_element_kind_passes) {
  EXPECT_EQ(mixed_box().check(), "");
  // The same box with the corner (1,1,1) pulled down by 0.1: the faces
  // around it bend off the input's planes, yet the elements still fill
  // exactly what their boundary encloses, and the input's volume up to the
  // chords.
  mixed_box bent;
  bent.opt.surface_tolerance = 0.05;
  // Lowering the corner takes about 0.04 off a volume of 3, some 1.4%, which the 1e-9 set by the
  // constructor would refuse.
  bent.opt.input_volume_tolerance = 0.05;
  bent.xyz[3 * (mixed_box::id(1, 1, 1) - 1) + 2] = 0.9;
  EXPECT_EQ(bent.check(), "");
  // The mesh is the same as the one just accepted; only the tighter surface tolerance makes the
  // moved vertex a fault.
  bent.opt.surface_tolerance = 0.01;
  EXPECT_NE(bent.check().find("1 boundary vertex lies off the input surface"), std::string::npos);
}

struct broken_mix {
  const char* name;
  void (*damage)(mixed_box&);
  const char* expected;  // a part of the message
};

const broken_mix broken_mixes[] = {
    {"hexahedron turned inside out",
     [](mixed_box& m) {
       // Exchanging floor and roof mirrors the hexahedron without moving a point. Its first corner
       // is now id(0,0,1) = 9, the vertex named in the message, and its centre stays at (0.5, 0.5,
       // 0.5).
       std::swap_ranges(m.hexahedra.begin(), m.hexahedra.begin() + 4, m.hexahedra.begin() + 4);
     },
     "1 hexahedron has a corner that is not positive (scaled Jacobian at or below 0) (the first: "
     "hexahedron 1, at its vertex 9, near (0.5, 0.5, 0.5))"},
    {"prism corner folded", [](mixed_box& m) { m.xyz[3 * (mixed_box::id(2, 1, 1) - 1)] = 0.5; },
     "prism has a corner that is not positive"},
    {"pyramid apex through its base", [](mixed_box& m) { m.pyramids[4] = mixed_box::id(1, 0, 0); },
     "pyramid has a corner that is not positive"},
    {"pyramid missing",
     [](mixed_box& m) {
       // Ten entries are the first two pyramids. The third shared one side face with each of them,
       // hence 2 open triangular faces.
       m.pyramids.resize(10);
       m.pyramid_tags.resize(2);
     },
     "2 interior triangular faces are used by one element only"},
    {"prism missing",
     [](mixed_box& m) {
       // Drops the second prism, which touched the hexahedron at x = 1 and the first prism along
       // the diagonal: 2 open quadrangular faces.
       m.prisms.resize(6);
       m.prism_tags.resize(1);
     },
     "2 interior quadrangular faces are used by one element only"},
    {"boundary corner off the surface", [](mixed_box& m) { m.xyz[2] = -0.01; },
     "1 boundary vertex lies off the input surface (the first: vertex 1 at (0, 0, -0.01), 0.01 "
     "from input triangle"},
    {"boundary quadrangle retagged", [](mixed_box& m) { m.quadrangle_tags[0] = 9; },
     "1 boundary face carries another tag than its input triangle (the first: quadrangle 1, tag 9 "
     "where its input triangle has 1)"},
    {"hexahedron with a crossed face",
     [](mixed_box& m) { std::swap(m.hexahedra[2], m.hexahedra[3]); },
     "hexahedron has a corner that is not positive"},
    {"a shell of the input left out",
     [](mixed_box& m) {
       // A unit cube apart from the box, added to the input only. The input then encloses 3 + 1 =
       // 4 while the elements still fill 3, and 1/4 is the 25% expected.
       const double lo[3] = {5, 5, 5}, hi[3] = {6, 6, 6};
       ostrel_test::append_surface(m.input, ostrel_test::box_surface(lo, hi, 1, 7));
     },
     "the elements fill a volume of 3 where the input surface encloses 4 (25% apart, more than "
     "the 1e-07% allowed)"},
    {"subdomain cut by no boundary", [](mixed_box& m) { m.hexahedron_tags = {2}; },
     "1 quadrangular face between two subdomains is not a boundary quadrangle"},
};

TEST(volume_proof, broken_mixes_fail_with_a_message_naming_the_fault) {
  for (const broken_mix& b : broken_mixes) {
    SCOPED_TRACE(b.name);
    // A new box for each case, so that one damage cannot hide or cause the fault of the next.
    mixed_box m;
    b.damage(m);
    const std::string fault = m.check();
    EXPECT_NE(fault.find(b.expected), std::string::npos) << fault;
  }
}

}  // namespace
