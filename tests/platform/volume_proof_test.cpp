// Includes the proof's private header: it is the engine's own check, with
// no C function of its own, and broken results cannot be had from a sound
// mesher on purpose.
#include "../../platform/engine/src/core/volume_proof.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "support/tetra_shapes.h"

namespace {

// A unit cube cut into six tetrahedra around its diagonal from (0,0,0) to
// (1,1,1), over the 12-triangle box surface whose diagonals it shares.
struct cube_result {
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

  cube_result() {
    auto vertex = [&](int x, int y, int z) {
      for (int v = 0; v < input.vertex_count(); ++v)
        if (xyz[3 * v] == x && xyz[3 * v + 1] == y && xyz[3 * v + 2] == z) return v + 1;
      return 0;
    };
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
      if (odd) std::swap(tet[2], tet[3]);
      tetrahedra.insert(tetrahedra.end(), tet.begin(), tet.end());
      tetrahedron_tags.push_back(1);
    } while (std::next_permutation(axes.begin(), axes.end()));
  }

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
    const int n = static_cast<int>(xyz.size() / 3);
    for (std::size_t t = 0; t < tetrahedra.size(); t += 4) {
      int* v = &tetrahedra[t];
      const int* d = std::find_if(v, v + 4, [&](int x) { return x != a && x != b && x != c; });
      if (std::count_if(v, v + 4, [&](int x) { return x == a || x == b || x == c; }) != 3) continue;
      const int apex = *d;
      // The triangle faces out of the tetrahedron, so (y, x, n, apex) is
      // positive for each of its edges (x, y).
      tetrahedra.erase(tetrahedra.begin() + static_cast<std::ptrdiff_t>(t),
                       tetrahedra.begin() + static_cast<std::ptrdiff_t>(t) + 4);
      tetrahedron_tags.pop_back();
      for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
        tetrahedra.insert(tetrahedra.end(), {y, x, n, apex});
        tetrahedron_tags.push_back(1);
      }
      break;
    }
    std::vector<int> pieces{a, b, n, b, c, n, c, a, n};
    triangles.erase(triangles.begin(), triangles.begin() + 3);
    triangles.insert(triangles.begin(), pieces.begin(), pieces.end());
    triangle_tags.erase(triangle_tags.begin());
    triangle_tags.insert(triangle_tags.begin(), 3, input.tags[0]);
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
  void (*damage)(cube_result&);
  const char* expected;  // a part of the message
};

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
    EXPECT_NE(fault.find(b.expected), std::string::npos) << fault;
  }
}

TEST(volume_proof, split_boundary_must_lie_on_and_cover_its_input) {
  const broken_case cases[] = {
      {"piece off its input triangle", [](cube_result& c) { c.xyz[c.xyz.size() - 3] += 0.01; },
       "3 boundary triangles do not lie on their input triangles (the first: triangle 1 on "
       "input triangle 1)"},
      {"piece retagged", [](cube_result& c) { c.triangle_tags[1] = 5; },
       "1 boundary triangle carries another tag than its input triangle (the first: triangle 2, "
       "tag 5 where the input has 1)"},
      {"piece missing",
       [](cube_result& c) {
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
  c.tetrahedron_tags = {1, 1, 1, 1, 1, 2};
  const std::string fault = c.check();
  EXPECT_NE(fault.find("faces between two subdomains are not boundary triangles"),
            std::string::npos)
      << fault;
}

}  // namespace
