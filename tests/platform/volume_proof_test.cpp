// Includes the proof's private header: it is the engine's own check, with
// no C function of its own, and broken results cannot be had from a sound
// mesher on purpose.
#include "../../platform/engine/src/core/volume_proof.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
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
    mgs::proof::input_surface in;
    in.xyz = input.xyz.data();
    in.vertex_count = input.vertex_count();
    in.triangles = input.triangles.data();
    in.tags = input.tags.data();
    in.triangle_count = input.triangle_count();
    return mgs::proof::check(r, in, mgs::proof::options{});
  }
};

TEST(volume_proof, sound_cube_passes) { EXPECT_EQ(cube_result().check(), ""); }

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
