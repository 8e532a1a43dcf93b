// The hybrid mesher through its C functions: prism layers and tetrahedra on
// smooth, sharp, thin and several-shell surfaces, checked from the lent mesh
// alone (every element positive, every inner face shared by two elements,
// the boundary exactly the input, the volumes adding up, the layers and tags
// as asked), and the input and parameters it refuses.
#include <meshgems/hybrid.h>
#include <meshgems/meshgems.h>
#include <meshgems/tetra.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "support/core_engine_fixture.h"
#include "support/mesher_test_fixture.h"
#include "support/tetra_shapes.h"
#include "support/volume_fixtures.h"

namespace {

using ostrel_test::surface;

constexpr int bad_input = -1007;
constexpr int bad_parameter = -1006;
constexpr int interrupted = -1008;

using vec = std::array<double, 3>;

double volume6(const vec& a, const vec& b, const vec& c, const vec& d) {
  const vec u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]},
      w{d[0] - a[0], d[1] - a[1], d[2] - a[2]};
  return u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
         u[2] * (v[0] * w[1] - v[1] * w[0]);
}

// What the lent mesh holds, read through the mesh functions.
struct hybrid_mesh {
  std::vector<vec> xyz;  // 0-based here
  std::vector<std::array<int, 6>> prisms;
  std::vector<int> prism_tags;
  std::vector<std::array<int, 4>> tetrahedra;
  std::vector<std::array<int, 5>> pyramids;
  std::vector<int> pyramid_tags;
  std::vector<std::array<int, 3>> triangles;
  std::vector<int> triangle_tags;
};

hybrid_mesh read(meshgems_mesh_t* m) {
  hybrid_mesh r;
  int nv = 0, np = 0, nt = 0, nf = 0, ny = 0;
  EXPECT_EQ(meshgems_mesh_get_pyramid_count(m, &ny), 0);
  r.pyramids.resize(ny);
  r.pyramid_tags.resize(ny);
  for (int i = 1; i <= ny; ++i) {
    (void)meshgems_mesh_get_pyramid_vertices(m, i, r.pyramids[i - 1].data());
    (void)meshgems_mesh_get_pyramid_tag(m, i, &r.pyramid_tags[i - 1]);
  }
  EXPECT_EQ(meshgems_mesh_get_vertex_count(m, &nv), 0);
  EXPECT_EQ(meshgems_mesh_get_prism_count(m, &np), 0);
  EXPECT_EQ(meshgems_mesh_get_tetrahedron_count(m, &nt), 0);
  EXPECT_EQ(meshgems_mesh_get_triangle_count(m, &nf), 0);
  r.xyz.resize(nv);
  for (int i = 1; i <= nv; ++i)
    (void)meshgems_mesh_get_vertex_coordinates(m, i, r.xyz[i - 1].data());
  r.prisms.resize(np);
  r.prism_tags.resize(np);
  for (int i = 1; i <= np; ++i) {
    (void)meshgems_mesh_get_prism_vertices(m, i, r.prisms[i - 1].data());
    (void)meshgems_mesh_get_prism_tag(m, i, &r.prism_tags[i - 1]);
  }
  r.tetrahedra.resize(nt);
  for (int i = 1; i <= nt; ++i)
    (void)meshgems_mesh_get_tetrahedron_vertices(m, i, r.tetrahedra[i - 1].data());
  r.triangles.resize(nf);
  r.triangle_tags.resize(nf);
  for (int i = 1; i <= nf; ++i) {
    (void)meshgems_mesh_get_triangle_vertices(m, i, r.triangles[i - 1].data());
    (void)meshgems_mesh_get_triangle_tag(m, i, &r.triangle_tags[i - 1]);
  }
  return r;
}

// Every triangle of the surface (0-based) but those with the given tags.
std::vector<int> triangles_without(const surface& s, std::vector<int> tags) {
  std::vector<int> kept;
  for (int t = 0; t < s.triangle_count(); ++t)
    if (std::find(tags.begin(), tags.end(), s.tags[t]) == tags.end()) kept.push_back(t);
  return kept;
}

// Checks the invariants every hybrid result must hold against its input,
// whose triangles `grown` (0-based, in order) carry the layers; returns the
// elements' total volume.
double check_result(const hybrid_mesh& h, const surface& input, int layers,
                    const std::vector<int>& grown) {
  const auto p = [&](int v) { return h.xyz[static_cast<std::size_t>(v - 1)]; };
  const int nt = input.triangle_count();
  const std::size_t ng = grown.size();
  EXPECT_EQ(h.prisms.size(), layers * ng);
  for (std::size_t e = 0; e < h.prisms.size(); ++e)
    EXPECT_EQ(h.prism_tags[e], input.tags[grown[e % ng]]) << "prism " << e + 1;
  // Boundary: the input's triangles, in order, with their tags.
  EXPECT_EQ(static_cast<int>(h.triangles.size()), nt);
  if (static_cast<int>(h.triangles.size()) != nt) return 0;
  for (int t = 0; t < nt; ++t) {
    EXPECT_EQ(h.triangles[t][0], input.triangles[3 * t]);
    EXPECT_EQ(h.triangles[t][1], input.triangles[3 * t + 1]);
    EXPECT_EQ(h.triangles[t][2], input.triangles[3 * t + 2]);
    EXPECT_EQ(h.triangle_tags[t], input.tags[t]);
  }
  for (int v = 0; v < input.vertex_count(); ++v)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(h.xyz[v][c], input.xyz[3 * v + c]);
  // Faces by their vertex sets: inner ones used twice, the rest once and
  // then one of the input's triangles.
  std::map<std::vector<int>, int> faces;
  const auto add = [&](std::vector<int> f) {
    std::sort(f.begin(), f.end());
    ++faces[f];
  };
  double volume = 0;
  int non_positive = 0;
  constexpr int corners[6][4] = {{0, 1, 2, 3}, {1, 2, 0, 4}, {2, 0, 1, 5},
                                 {3, 5, 4, 0}, {4, 3, 5, 1}, {5, 4, 3, 2}};
  for (const auto& e : h.prisms) {
    for (const auto& c : corners)
      if (volume6(p(e[c[0]]), p(e[c[1]]), p(e[c[2]]), p(e[c[3]])) <= 0) ++non_positive;
    add({e[0], e[1], e[2]});
    add({e[3], e[4], e[5]});
    add({e[0], e[1], e[4], e[3]});
    add({e[1], e[2], e[5], e[4]});
    add({e[2], e[0], e[3], e[5]});
    // By the divergence theorem over its faces, seen from its first corner;
    // a side that is not planar counts as the mean of its two splits, so
    // that the two prisms sharing it agree on it.
    const auto tri = [&](int a, int b, int c) {
      return volume6(p(e[0]), p(e[a]), p(e[b]), p(e[c]));
    };
    const auto quad = [&](int a, int b, int c, int d) {
      return 0.5 * (tri(a, b, c) + tri(a, c, d) + tri(a, b, d) + tri(b, c, d));
    };
    volume +=
        (tri(0, 2, 1) + tri(3, 4, 5) + quad(0, 1, 4, 3) + quad(1, 2, 5, 4) + quad(2, 0, 3, 5)) / 6;
  }
  // Pyramids: the base turns counter-clockwise seen from the apex; the
  // base counts as the mean of its two splits, as the prisms' sides do.
  constexpr int pyramid_corners[4][4] = {{0, 1, 3, 4}, {1, 2, 0, 4}, {2, 3, 1, 4}, {3, 0, 2, 4}};
  for (const auto& e : h.pyramids) {
    for (const auto& c : pyramid_corners)
      if (volume6(p(e[c[0]]), p(e[c[1]]), p(e[c[2]]), p(e[c[3]])) <= 0) ++non_positive;
    add({e[0], e[1], e[2], e[3]});
    for (int i = 0; i < 4; ++i) add({e[i], e[(i + 1) % 4], e[4]});
    const auto tri = [&](int a, int b, int c) {
      return volume6(p(e[0]), p(e[a]), p(e[b]), p(e[c]));
    };
    volume += (0.5 * (tri(0, 3, 2) + tri(0, 2, 1) + tri(0, 3, 1) + tri(3, 2, 1)) + tri(0, 1, 4) +
               tri(1, 2, 4) + tri(2, 3, 4) + tri(3, 0, 4)) /
              6;
  }
  for (const auto& e : h.tetrahedra) {
    const double v6 = volume6(p(e[0]), p(e[1]), p(e[2]), p(e[3]));
    if (v6 <= 0) ++non_positive;
    volume += v6 / 6;
    add({e[1], e[2], e[3]});
    add({e[0], e[2], e[3]});
    add({e[0], e[1], e[3]});
    add({e[0], e[1], e[2]});
  }
  EXPECT_EQ(non_positive, 0);
  int once = 0, wrong = 0;
  std::vector<std::vector<int>> input_faces;
  for (int t = 0; t < nt; ++t) {
    std::vector<int> f{input.triangles[3 * t], input.triangles[3 * t + 1],
                       input.triangles[3 * t + 2]};
    std::sort(f.begin(), f.end());
    input_faces.push_back(f);
  }
  std::sort(input_faces.begin(), input_faces.end());
  for (const auto& [f, n] : faces) {
    if (n == 2) continue;
    if (n == 1 && std::binary_search(input_faces.begin(), input_faces.end(), f)) {
      ++once;
      continue;
    }
    ++wrong;
  }
  EXPECT_EQ(once, nt);
  EXPECT_EQ(wrong, 0);
  return volume;
}

class hybrid_session : public ostrel_test::mesher_session_test<meshgems_hybrid_session_t,
                                                               &meshgems_hybrid_session_new> {
 protected:
  hybrid_session() : mesher_session_test({}) {}
  int mesh(const surface& s) {
    meshgems_mesh_t* m = ostrel_test::make_engine_mesh(context_->get(), s);
    const int set = meshgems_hybrid_set_surface_mesh(session_, m);
    meshgems_mesh_delete(m);
    if (set != 0) return set;
    return meshgems_hybrid_compute_mesh(session_);
  }
  int param(const char* name, const char* value) {
    return meshgems_hybrid_set_param(session_, name, value);
  }
  hybrid_mesh result() {
    meshgems_mesh_t* m = nullptr;
    EXPECT_EQ(meshgems_hybrid_get_mesh(session_, &m), 0);
    hybrid_mesh h = read(m);
    EXPECT_EQ(meshgems_hybrid_regain_mesh(session_, m), 0);
    return h;
  }
  std::string summary() const {
    for (const auto& m : context_->messages())
      if (m.description.find(" prisms in ") != std::string::npos) return m.description;
    return "(none)";
  }
};

struct shape_case {
  const char* name;
  surface (*make)();
  double enclosed;  // of the triangles themselves; 0: computed here
  const char* first_height;
  int layers;
  bool full_thickness;  // there is room everywhere for the layers asked
};

surface sphere() { return ostrel_test::sphere_surface(1.0, 3, 1); }
surface torus() { return ostrel_test::torus_surface(1.0, 0.35, 32, 16, 1); }
surface box() {
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 2, 1};
  return ostrel_test::box_surface(lo, hi, 4, 1);
}
surface slab() { return ostrel_test::thin_slab().shape; }
surface two_cubes() { return ostrel_test::two_disjoint_cubes().shape; }

double enclosed_volume(const surface& s) {
  double v = 0;
  const vec o{0, 0, 0};
  const auto p = [&](int i) {
    return vec{s.xyz[3 * (i - 1)], s.xyz[3 * (i - 1) + 1], s.xyz[3 * (i - 1) + 2]};
  };
  for (int t = 0; t < s.triangle_count(); ++t)
    v += volume6(o, p(s.triangles[3 * t]), p(s.triangles[3 * t + 1]), p(s.triangles[3 * t + 2]));
  return v / 6;
}

class hybrid_shapes : public hybrid_session, public ::testing::WithParamInterface<shape_case> {};

TEST_P(hybrid_shapes, fill_the_volume_with_sound_layers_and_core) {
  const shape_case& c = GetParam();
  const surface s = c.make();
  ASSERT_EQ(param("layers", std::to_string(c.layers).c_str()), 0);
  ASSERT_EQ(param("first_height", c.first_height), 0);
  ASSERT_EQ(mesh(s), 0) << context_->last_description();
  const hybrid_mesh h = result();
  EXPECT_GT(h.tetrahedra.size(), 0u);
  const double volume = check_result(h, s, c.layers, triangles_without(s, {}));
  EXPECT_NEAR(volume, enclosed_volume(s), 1e-9 * enclosed_volume(s));
  const std::string text = summary();
  EXPECT_NE(text.find(" layers, "), std::string::npos) << text;
  if (c.full_thickness) {
    EXPECT_NE(text.find("in full at 100% "), std::string::npos) << text;
  }
  std::printf("%s: %s\n", c.name, text.c_str());
}

INSTANTIATE_TEST_SUITE_P(shapes, hybrid_shapes,
                         ::testing::Values(shape_case{"sphere", &sphere, 0, "0.02", 5, true},
                                           shape_case{"torus", &torus, 0, "0.01", 3, true},
                                           shape_case{"box", &box, 0, "0.02", 4, true},
                                           shape_case{"thin_slab", &slab, 0, "0.002", 3, false},
                                           shape_case{"two_cubes", &two_cubes, 0, "0.02", 2, true}),
                         [](const ::testing::TestParamInfo<shape_case>& info) {
                           return info.param.name;
                         });

// Layers grow inside each shell whichever way its triangles turn: a sphere
// given inside out gets the same mesh, with its triangles as given.
TEST_F(hybrid_session, layers_grow_inside_a_surface_given_inside_out) {
  surface s = sphere();
  for (int t = 0; t < s.triangle_count(); ++t)
    std::swap(s.triangles[3 * t + 1], s.triangles[3 * t + 2]);
  ASSERT_EQ(param("first_height", "0.02"), 0);
  ASSERT_EQ(mesh(s), 0) << context_->last_description();
  const double volume = check_result(result(), s, 3, triangles_without(s, {}));
  EXPECT_NEAR(volume, -enclosed_volume(s), 1e-9 * volume);
}

// A surface exported with some triangles the wrong way round still gets its
// layers inside, its triangles kept as given.
TEST_F(hybrid_session, layers_grow_inside_a_surface_whose_triangles_turn_both_ways) {
  const surface consistent = sphere();
  surface s = consistent;
  for (int t = 0; t < s.triangle_count(); t += 3)
    std::swap(s.triangles[3 * t + 1], s.triangles[3 * t + 2]);
  ASSERT_EQ(param("first_height", "0.02"), 0);
  ASSERT_EQ(mesh(s), 0) << context_->last_description();
  const double volume = check_result(result(), s, 3, triangles_without(s, {}));
  EXPECT_NEAR(volume, enclosed_volume(consistent), 1e-9 * volume);
}

// Where the volume is narrower than the layers asked, they shrink there and
// say so; every element stays positive and the volumes still add up.
TEST_F(hybrid_session, layers_shrink_where_the_volume_is_narrow) {
  const surface s = slab();
  ASSERT_EQ(param("first_height", "0.004"), 0);
  ASSERT_EQ(param("min_layer_fraction", "0.5"), 0);
  ASSERT_EQ(mesh(s), 0) << context_->last_description();
  const double volume = check_result(result(), s, 3, triangles_without(s, {}));
  EXPECT_NEAR(volume, enclosed_volume(s), 1e-9);
  bool warned = false;
  for (const auto& m : context_->messages())
    warned |= m.description.find("thinner than min_layer_fraction") != std::string::npos;
  EXPECT_TRUE(warned);
  EXPECT_EQ(summary().find("in full at 100% "), std::string::npos) << summary();
}

// The inner surface of the layers on a structured surface of revolution is
// a grid of nearly flat, nearly cocircular quadrangles, each split by a
// diagonal the core must keep: the core is still made of sound tetrahedra
// (no flat one between a quadrangle's two triangles).
TEST_F(hybrid_session, the_core_of_a_structured_torus_has_no_flat_tetrahedra) {
  const surface s = ostrel_test::torus_surface(1.0, 0.35, 64, 32, 1);
  ASSERT_EQ(mesh(s), 0) << context_->last_description();
  const hybrid_mesh h = result();
  check_result(h, s, 3, triangles_without(s, {}));
  // 6 sqrt(2) volume over the cube of the longest edge: 1 for a regular
  // tetrahedron, near 0 for a flat one.
  double worst = 1;
  for (const auto& e : h.tetrahedra) {
    const auto p = [&](int i) { return h.xyz[static_cast<std::size_t>(e[i] - 1)]; };
    double longest = 0;
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j) {
        double l = 0;
        for (int c = 0; c < 3; ++c) l += (p(i)[c] - p(j)[c]) * (p(i)[c] - p(j)[c]);
        longest = std::max(longest, std::sqrt(l));
      }
    worst = std::min(
        worst, volume6(p(0), p(1), p(2), p(3)) * std::sqrt(2.0) / (longest * longest * longest));
  }
  EXPECT_GT(worst, 0.02);
}

// The worst corner of any prism: det of its three edges over the product of
// their lengths, over sin 60 degrees (1 for a right prism on an equilateral
// triangle).
double worst_prism_corner(const hybrid_mesh& h) {
  constexpr int corners[6][4] = {{0, 1, 2, 3}, {1, 2, 0, 4}, {2, 0, 1, 5},
                                 {3, 5, 4, 0}, {4, 3, 5, 1}, {5, 4, 3, 2}};
  double worst = 1e300;
  for (const auto& e : h.prisms)
    for (const auto& c : corners) {
      const vec& o = h.xyz[static_cast<std::size_t>(e[c[0]] - 1)];
      double lengths = 1;
      for (int k = 1; k < 4; ++k) {
        const vec& q = h.xyz[static_cast<std::size_t>(e[c[k]] - 1)];
        lengths *= std::sqrt((q[0] - o[0]) * (q[0] - o[0]) + (q[1] - o[1]) * (q[1] - o[1]) +
                             (q[2] - o[2]) * (q[2] - o[2]));
      }
      const double v6 = volume6(o, h.xyz[static_cast<std::size_t>(e[c[1]] - 1)],
                                h.xyz[static_cast<std::size_t>(e[c[2]] - 1)],
                                h.xyz[static_cast<std::size_t>(e[c[3]] - 1)]);
      worst = std::min(worst, v6 / lengths / (std::sqrt(3.0) / 2));
    }
  return worst;
}

// Layers thicker than the triangles are wide converge at a sharp edge and
// would flatten the prisms there: they thin out at the edges instead, and
// keep their full thickness away from them.
TEST_F(hybrid_session, layers_thin_out_where_they_converge_at_sharp_edges) {
  const surface s = box();
  ASSERT_EQ(param("first_height", "0.05"), 0);
  ASSERT_EQ(param("layers", "4"), 0);
  ASSERT_EQ(mesh(s), 0) << context_->last_description();
  const hybrid_mesh h = result();
  check_result(h, s, 4, triangles_without(s, {}));
  EXPECT_GT(worst_prism_corner(h), 0.15) << summary();
  EXPECT_EQ(summary().find("in full at 0% "), std::string::npos) << summary();
}

surface nested() { return ostrel_test::shell_inside_shell().shape; }

struct shells_case {
  const char* name;
  surface (*make)();
  const char* param;  // with its value, chooses which shells get layers
  const char* value;
  std::vector<int> without_layers;  // the tags of the triangles that get none
};

class hybrid_shells : public hybrid_session, public ::testing::WithParamInterface<shells_case> {};

// A shell inside another bounds a body (or a cavity) that is not meshed: the
// layers grow around it, from it (outward) or on the outer shell only, and
// whole shells may be left without layers.
TEST_P(hybrid_shells, get_layers_as_chosen_and_the_space_between_is_filled) {
  const shells_case& c = GetParam();
  const surface s = c.make();
  ASSERT_EQ(param("first_height", "0.02"), 0);
  if (c.param != nullptr) {
    ASSERT_EQ(param(c.param, c.value), 0);
  }
  ASSERT_EQ(mesh(s), 0) << context_->last_description();
  const double volume = check_result(result(), s, 3, triangles_without(s, c.without_layers));
  EXPECT_NEAR(volume, enclosed_volume(s), 1e-9 * volume);
}

INSTANTIATE_TEST_SUITE_P(
    cases, hybrid_shells,
    ::testing::Values(shells_case{"cavity_inward", &nested, nullptr, nullptr, {}},
                      shells_case{
                          "body_outward", &nested, "direction", "outward", {1, 2, 3, 4, 5, 6}},
                      shells_case{"outer_shell_only", &nested, "excluded_tags", "7", {7}},
                      shells_case{"one_cube_excluded",
                                  &two_cubes,
                                  "excluded_tags",
                                  "11,12,13,14,15,16",
                                  {11, 12, 13, 14, 15, 16}}),
    [](const ::testing::TestParamInfo<shells_case>& info) { return info.param.name; });

// The pre-check that tetra runs, with its messages, before any work.
TEST_F(hybrid_session, refuses_bad_surfaces_as_tetra_does) {
  surface open = sphere();
  open.triangles.resize(open.triangles.size() - 3);
  open.tags.pop_back();
  for (const surface& bad : {open, ostrel_test::overlapping_cubes()}) {
    ostrel_test::capturing_context tetra_context;
    meshgems_tetra_session_t* tetra = meshgems_tetra_session_new(tetra_context.get());
    meshgems_mesh_t* m = ostrel_test::make_engine_mesh(tetra_context.get(), bad);
    ASSERT_EQ(meshgems_tetra_set_surface_mesh(tetra, m), 0);
    EXPECT_EQ(meshgems_tetra_compute_mesh(tetra), bad_input);
    const std::string said = tetra_context.last_description();
    EXPECT_EQ(mesh(bad), bad_input);
    const std::string prefix = "meshgems_tetra_compute_mesh: ";
    ASSERT_EQ(said.rfind(prefix, 0), 0u) << said;
    EXPECT_EQ(context_->last_description(),
              "meshgems_hybrid_compute_mesh: " + said.substr(prefix.size()));
  }
}

struct refusal_case {
  const char* name;
  surface (*make)();
  const char* param;
  const char* value;
  int status;
  const char* text;  // what the message contains
};

surface walled() { return ostrel_test::box_with_internal_wall().shape; }

class hybrid_refusals : public hybrid_session,
                        public ::testing::WithParamInterface<refusal_case> {};

TEST_P(hybrid_refusals, say_why_and_lend_nothing) {
  const refusal_case& c = GetParam();
  if (c.param != nullptr) {
    ASSERT_EQ(param(c.param, c.value), 0);
  }
  EXPECT_EQ(mesh(c.make()), c.status);
  EXPECT_NE(context_->last_description().find(c.text), std::string::npos)
      << context_->last_description();
  meshgems_mesh_t* m = nullptr;
  EXPECT_LT(meshgems_hybrid_get_mesh(session_, &m), 0);
  EXPECT_EQ(m, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    cases, hybrid_refusals,
    ::testing::Values(refusal_case{"internal_wall", &walled, nullptr, nullptr, bad_input,
                                   "is shared by more than two triangles"},
                      refusal_case{"outward_without_inner_shell", &sphere, "direction", "outward",
                                   bad_input, "this surface has no shell inside another"},
                      refusal_case{"bad_tag_list", &box, "excluded_tags", "3;4", bad_parameter,
                                   "excluded_tags takes comma-separated integers"}),
    [](const ::testing::TestParamInfo<refusal_case>& info) { return info.param.name; });

struct partial_case {
  const char* name;
  surface (*make)();
  const char* excluded;
  std::vector<int> without_layers;
  const char* first_height;
  int layers;
};

class hybrid_partial : public hybrid_session, public ::testing::WithParamInterface<partial_case> {};

// Where faces without layers meet faces with layers, each layer ends in a
// pyramid on its side quadrangle, whose triangles the core shares; the
// pyramids carry the tag of the prisms they close.
TEST_P(hybrid_partial, layers_end_in_pyramids_at_faces_without_layers) {
  const partial_case& c = GetParam();
  const surface s = c.make();
  ASSERT_EQ(param("first_height", c.first_height), 0);
  ASSERT_EQ(param("layers", std::to_string(c.layers).c_str()), 0);
  ASSERT_EQ(param("excluded_tags", c.excluded), 0);
  ASSERT_EQ(mesh(s), 0) << context_->last_description();
  const hybrid_mesh h = result();
  const std::vector<int> grown = triangles_without(s, c.without_layers);
  const double volume = check_result(h, s, c.layers, grown);
  EXPECT_NEAR(volume, enclosed_volume(s), 1e-9 * std::fabs(volume));
  // One pyramid per layer on each edge between a face with layers and one
  // without.
  std::map<std::pair<int, int>, bool> edge_grows;
  std::size_t transitions = 0;
  for (int t = 0; t < s.triangle_count(); ++t) {
    const bool g = std::find(c.without_layers.begin(), c.without_layers.end(), s.tags[t]) ==
                   c.without_layers.end();
    for (int k = 0; k < 3; ++k) {
      int a = s.triangles[3 * t + k], b = s.triangles[3 * t + (k + 1) % 3];
      if (a > b) std::swap(a, b);
      const auto [it, fresh] = edge_grows.emplace(std::make_pair(a, b), g);
      if (!fresh && it->second != g) ++transitions;
    }
  }
  EXPECT_GT(transitions, 0u);
  EXPECT_EQ(h.pyramids.size(), transitions * c.layers);
  for (const int tag : h.pyramid_tags)
    EXPECT_EQ(std::count(c.without_layers.begin(), c.without_layers.end(), tag), 0);
  EXPECT_NE(summary().find(" pyramids closing them"), std::string::npos) << summary();
  std::printf("%s: %s\n", c.name, summary().c_str());
}

surface cylinder_box() {
  const double lo[3] = {0, 0, 0}, hi[3] = {2, 1, 1};
  const int n[3] = {8, 4, 4};
  return ostrel_test::box_surface(lo, hi, n, 1);
}

// A sphere whose cap above z = 0.6 has tag 2: the wall stands on a curved,
// jagged line between triangles of one smooth surface.
surface capped_sphere() {
  surface s = sphere();
  for (int t = 0; t < s.triangle_count(); ++t) {
    double z = 0;
    for (int k = 0; k < 3; ++k) z += s.xyz[3 * (s.triangles[3 * t + k] - 1) + 2] / 3;
    if (z > 0.6) s.tags[t] = 2;
  }
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    cases, hybrid_partial,
    ::testing::Values(partial_case{"one_face_of_a_box", &box, "3", {3}, "0.02", 3},
                      partial_case{
                          "both_ends_of_a_channel", &cylinder_box, "1,2", {1, 2}, "0.01", 4},
                      partial_case{"two_faces_at_a_corner", &box, "1,3", {1, 3}, "0.02", 2},
                      partial_case{"outer_shell_of_a_cavity", &nested, "1", {1}, "0.02", 3},
                      partial_case{"cap_of_a_sphere", &capped_sphere, "2", {2}, "0.02", 5}),
    [](const ::testing::TestParamInfo<partial_case>& info) { return info.param.name; });

TEST_F(hybrid_session, stops_when_asked_and_lends_nothing) {
  context_->interrupt_answer = 1;
  EXPECT_EQ(mesh(sphere()), interrupted);
  EXPECT_EQ(context_->last_description(),
            "meshgems_hybrid_compute_mesh: interrupted by the application");
  meshgems_mesh_t* m = nullptr;
  EXPECT_LT(meshgems_hybrid_get_mesh(session_, &m), 0);
}

}  // namespace
