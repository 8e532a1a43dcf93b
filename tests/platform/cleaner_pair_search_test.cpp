// The cleaner's pair lists on surfaces made of stars (many triangles with a
// corner at one point, pointing every way, some in one plane, some folded
// onto each other), loose triangles among them, and a finely divided
// cylinder with fanned caps pierced by needles, against the same check
// run on every pair of triangles alone: the search for candidate pairs
// must lose no pair that meets or comes near, whatever it skips.
#include <meshgems/cleaner.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/cleaner_surfaces.h"

namespace {

using cleaner_test::lists;
using cleaner_test::surface;
using point = std::array<double, 3>;

constexpr int overlap_list = 2, inter_list = 4, near_list = 5;

int add_point(surface& s, const point& p) {
  s.xyz.insert(s.xyz.end(), p.begin(), p.end());
  return static_cast<int>(s.xyz.size() / 3);
}

// Coordinates on a coarse grid half the time, so that exact contacts
// (corners on sides, coplanar sides, folds) are common, not only crossings.
class soup_maker {
 public:
  explicit soup_maker(unsigned seed) : random_(seed) {}

  point near(const point& centre, double reach) {
    point p{};
    const bool grid = coin_(random_) < 0.5;
    for (int a = 0; a < 3; ++a) {
      p[a] = centre[a] + reach * spread_(random_);
      if (grid) p[a] = std::round(p[a] * 4) / 4;
    }
    return p;
  }
  // A point in the plane z = centre z, so that star triangles lie on each
  // other there.
  point flat(const point& centre, double reach) {
    point p = near(centre, reach);
    p[2] = centre[2];
    return p;
  }
  bool coin() { return coin_(random_) < 0.5; }

  surface make() {
    surface s;
    const point centres[3] = {{0, 0, 0}, {0.5, 0.25, 0}, {-0.25, 0.5, 0.25}};
    for (const point& c : centres) {
      const int centre = add_point(s, c);
      int previous = 0;
      for (int k = 0; k < 14; ++k) {
        const bool in_plane = coin();
        const int a =
            previous != 0 && coin() ? previous : add_point(s, in_plane ? flat(c, 1) : near(c, 1));
        const int b = add_point(s, in_plane ? flat(c, 1) : near(c, 1));
        s.triangles.insert(s.triangles.end(), {centre, a, b});
        previous = b;
      }
    }
    for (int k = 0; k < 16; ++k) {
      const point c = near({0, 0, 0}, 1);
      const int a = add_point(s, c), b = add_point(s, near(c, 0.3)), d = add_point(s, near(c, 0.3));
      s.triangles.insert(s.triangles.end(), {a, b, d});
    }
    // Apart from the rest, a finely divided cylinder whose caps are fanned
    // from one rim corner each, and needles standing through its bottom cap:
    // long thin triangles whose axis-aligned boxes overlap far beyond them.
    const int sides = 40;
    const point axis{3, 0, 0};
    int first[2] = {0, 0};
    for (int level = 0; level < 2; ++level)
      for (int k = 0; k < sides; ++k) {
        const double angle = 2 * M_PI * k / sides;
        const int v =
            add_point(s, {axis[0] + std::cos(angle), axis[1] + std::sin(angle), 0.5 * level});
        if (k == 0) first[level] = v;
      }
    for (int k = 0; k < sides; ++k) {
      const int a = first[0] + k, b = first[0] + (k + 1) % sides;
      s.triangles.insert(s.triangles.end(), {a, b, b + sides, a, b + sides, a + sides});
    }
    for (int k = 1; k + 1 < sides; ++k)
      s.triangles.insert(s.triangles.end(), {first[0], first[0] + k + 1, first[0] + k, first[1],
                                             first[1] + k, first[1] + k + 1});
    for (int k = 0; k < 6; ++k) {
      const double angle = 2 * M_PI * (spread_(random_) + 1) / 2;
      const double radius = 0.99 * (spread_(random_) + 1) / 2;
      const point foot{axis[0] + radius * std::cos(angle), axis[1] + radius * std::sin(angle),
                       -0.25};
      const int a = add_point(s, foot);
      const int b = add_point(s, {foot[0], foot[1], 0.25});
      const int c = add_point(s, {foot[0] + 0.01, foot[1], 0.25});
      s.triangles.insert(s.triangles.end(), {a, b, c});
    }
    return s;
  }

 private:
  std::mt19937 random_;
  std::uniform_real_distribution<double> spread_{-1, 1};
  std::uniform_real_distribution<double> coin_{0, 1};
};

lists check(const surface& s) {
  cleaner_test::session session;
  EXPECT_EQ(session.load(s), 0);
  EXPECT_EQ(meshgems_cleaner_check(session.handle), 0);
  return session.read_lists();
}

// Triangles t and u (0-based) of s as a surface of their own.
surface pair_of(const surface& s, int t, int u) {
  surface two;
  for (int x : {t, u}) {
    int corners[3];
    for (int k = 0; k < 3; ++k) {
      const int v = s.triangles[3 * static_cast<std::size_t>(x) + k] - 1;
      corners[k] = add_point(two, {s.xyz[3 * v], s.xyz[3 * v + 1], s.xyz[3 * v + 2]});
    }
    two.triangles.insert(two.triangles.end(), {corners[0], corners[1], corners[2]});
  }
  return two;
}

TEST(cleaner_pair_search, stars_and_loose_triangles_lose_no_pair) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const surface s = soup_maker(seed).make();
    const int n = static_cast<int>(s.triangles.size() / 3);
    lists expected;
    for (int t = 0; t < n; ++t)
      for (int u = t + 1; u < n; ++u) {
        const lists alone = check(pair_of(s, t, u));
        for (int list : {overlap_list, inter_list, near_list})
          if (!alone[list].empty()) expected[list].insert(expected[list].end(), {t + 1, u + 1});
      }
    const lists found = check(s);
    EXPECT_EQ(found[overlap_list], expected[overlap_list]);
    EXPECT_EQ(found[inter_list], expected[inter_list]);
    EXPECT_EQ(found[near_list], expected[near_list]);
    // The surfaces must ask something of the search: pairs of each kind.
    EXPECT_FALSE(expected[overlap_list].empty());
    EXPECT_FALSE(expected[inter_list].empty());
  }
}

}  // namespace
