// The tetrahedral mesher through its C functions: one-call and staged
// meshing, volume meshes handed in, subdomains, refused input, parameters,
// interrupts, and agreement with the tetgen command.
#include <meshgems/meshgems.h>
#include <meshgems/tetra.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/core_engine_fixture.h"
#include "support/mesher_test_fixture.h"
#include "support/test_paths.h"
#include "support/tetra_shapes.h"

namespace {

using ostrel_test::surface;

constexpr int bad_input = -1007;
constexpr int bad_parameter = -1006;
constexpr int interrupted = -1008;

surface unit_box(int n, int first_tag = 1) {
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  return ostrel_test::box_surface(lo, hi, n, first_tag);
}

surface nested_boxes() {
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  const double ilo[3] = {0.3, 0.3, 0.3}, ihi[3] = {0.7, 0.7, 0.7};
  surface s = ostrel_test::box_surface(lo, hi, 6, 1);
  ostrel_test::append_surface(s, ostrel_test::box_surface(ilo, ihi, 4, 11));
  return s;
}

// A context with a tetra session on it, and the live object counts checked
// when the test ends.
class tetra_session : public ostrel_test::mesher_session_test<meshgems_tetra_session_t,
                                                              &meshgems_tetra_session_new> {
 protected:
  void give_surface(const surface& s) {
    ostrel_test::give_surface(context(), session_, &meshgems_tetra_set_surface_mesh, s);
  }

  void set(const char* name, const char* value) {
    ASSERT_EQ(meshgems_tetra_set_param(session_, name, value), 0) << name << "=" << value;
  }

  meshgems_mesh_t* result() {
    meshgems_mesh_t* m = nullptr;
    EXPECT_EQ(meshgems_tetra_get_mesh(session_, &m), 0) << context_->last_description();
    return m;
  }
};

// The result's triangles are exactly the input's: same vertices, order and tags.
void expect_boundary_is(meshgems_mesh_t* m, const surface& s) {
  int count = 0;
  ASSERT_EQ(meshgems_mesh_get_triangle_count(m, &count), 0);
  ASSERT_EQ(count, s.triangle_count());
  for (int t = 1; t <= count; ++t) {
    int v[3] = {0, 0, 0};
    int tag = 0;
    ASSERT_EQ(meshgems_mesh_get_triangle_vertices(m, t, v), 0);
    ASSERT_EQ(meshgems_mesh_get_triangle_tag(m, t, &tag), 0);
    for (int k = 0; k < 3; ++k) ASSERT_EQ(v[k], s.triangles[3 * (t - 1) + k]) << "triangle " << t;
    ASSERT_EQ(tag, s.tags[t - 1]) << "triangle " << t;
  }
  for (int v = 1; v <= s.vertex_count(); ++v) {
    double xyz[3] = {0, 0, 0};
    ASSERT_EQ(meshgems_mesh_get_vertex_coordinates(m, v, xyz), 0);
    for (int c = 0; c < 3; ++c) ASSERT_EQ(xyz[c], s.xyz[3 * (v - 1) + c]);
  }
}

TEST_F(tetra_session, one_call_mesh_has_positive_tetrahedra_and_keeps_the_boundary) {
  const surface s = unit_box(5);
  give_surface(s);
  set("max_size", "0.15");
  ASSERT_EQ(meshgems_tetra_compute_mesh(session_), 0) << errors();
  meshgems_mesh_t* m = result();
  const auto st = ostrel_test::measure_volume(m);
  EXPECT_GT(st.tetrahedra, 500);
  EXPECT_EQ(st.non_positive, 0);
  EXPECT_GT(st.vertices, s.vertex_count());
  expect_boundary_is(m, s);
  int tag = 0;
  for (int t = 1; t <= st.tetrahedra; ++t) {
    ASSERT_EQ(meshgems_mesh_get_tetrahedron_tag(m, t, &tag), 0);
    ASSERT_EQ(tag, 1);
  }
  EXPECT_EQ(meshgems_tetra_regain_mesh(session_, m), 0);
}

TEST_F(tetra_session, nested_shells_give_two_subdomains_with_seeds_tags_and_descriptions) {
  const surface s = nested_boxes();
  give_surface(s);
  ASSERT_EQ(meshgems_tetra_compute_mesh(session_), 0) << errors();
  int count = 0;
  ASSERT_EQ(meshgems_tetra_get_subdomain_count(session_, &count), 0);
  ASSERT_EQ(count, 2);
  // Subdomain 1 is the shell between the boxes, 2 the inner box.
  double seed[2][3];
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(meshgems_tetra_get_subdomain_seed(session_, i + 1, seed[i]), 0);
  auto inside_inner = [](const double* p) {
    for (int c = 0; c < 3; ++c)
      if (p[c] <= 0.3 || p[c] >= 0.7) return false;
    return true;
  };
  auto inside_outer = [](const double* p) {
    for (int c = 0; c < 3; ++c)
      if (p[c] <= 0 || p[c] >= 1) return false;
    return true;
  };
  EXPECT_TRUE(inside_outer(seed[0]) && !inside_inner(seed[0]));
  EXPECT_TRUE(inside_inner(seed[1]));
  double out[3];
  EXPECT_LT(meshgems_tetra_get_subdomain_seed(session_, 3, out), 0);

  meshgems_mesh_t* m = result();
  expect_boundary_is(m, s);
  int tets = 0;
  ASSERT_EQ(meshgems_mesh_get_tetrahedron_count(m, &tets), 0);
  for (int t = 1; t <= tets; ++t) {
    int v[4], tag = 0;
    ASSERT_EQ(meshgems_mesh_get_tetrahedron_vertices(m, t, v), 0);
    ASSERT_EQ(meshgems_mesh_get_tetrahedron_tag(m, t, &tag), 0);
    double c[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      double p[3];
      ASSERT_EQ(meshgems_mesh_get_vertex_coordinates(m, v[k], p), 0);
      for (int d = 0; d < 3; ++d) c[d] += p[d] / 4;
    }
    ASSERT_EQ(tag, inside_inner(c) ? 2 : 1) << "tetrahedron " << t;
  }
  int described = 0;
  ASSERT_EQ(meshgems_mesh_get_subdomain_count(m, &described), 0);
  ASSERT_EQ(described, 2);
  for (int i = 1; i <= 2; ++i) {
    int a = 0, b = 0, c = 0, d = 0;
    ASSERT_EQ(meshgems_mesh_get_subdomain_description(m, i, &a, &b, &c, &d), 0);
    EXPECT_EQ(d, i);
    int tag = 0;
    ASSERT_EQ(meshgems_mesh_get_triangle_tag(m, c, &tag), 0);
    EXPECT_EQ(a, tag);
    // The outer box's first triangle sees the shell behind it; the inner
    // box's first triangle sees the inner box behind it.
    EXPECT_EQ(b, -1);
    EXPECT_EQ(c, i == 1 ? 1 : unit_box(6).triangle_count() + 1);
  }
  EXPECT_EQ(meshgems_tetra_regain_mesh(session_, m), 0);
}

// Two boxes sharing one side: the shared side is an internal surface whose
// rim edges have three triangles each, and it separates two subdomains.
TEST_F(tetra_session, internal_surface_separates_two_subdomains) {
  surface s = unit_box(4);
  const double lo[3] = {1, 0, 0}, hi[3] = {2, 1, 1};
  surface right = ostrel_test::box_surface(lo, hi, 4, 11);
  const int n = s.vertex_count();
  ostrel_test::append_surface(s, right);
  // Weld the right box's vertices on x = 1 onto the left box's, and drop its
  // x- side (tag 11), which the left box's x+ side already covers.
  std::vector<int> weld(s.vertex_count() + 1);
  for (int v = 1; v <= s.vertex_count(); ++v) {
    weld[v] = v;
    if (v <= n) continue;
    for (int w = 1; w <= n; ++w)
      if (s.xyz[3 * (v - 1)] == s.xyz[3 * (w - 1)] &&
          s.xyz[3 * (v - 1) + 1] == s.xyz[3 * (w - 1) + 1] &&
          s.xyz[3 * (v - 1) + 2] == s.xyz[3 * (w - 1) + 2])
        weld[v] = w;
  }
  surface joined;
  joined.xyz = s.xyz;
  for (int t = 0; t < s.triangle_count(); ++t) {
    if (s.tags[t] == 11) continue;
    for (int k = 0; k < 3; ++k) joined.triangles.push_back(weld[s.triangles[3 * t + k]]);
    joined.tags.push_back(s.tags[t]);
  }
  give_surface(joined);
  ASSERT_EQ(meshgems_tetra_compute_mesh(session_), 0) << errors();
  int count = 0;
  ASSERT_EQ(meshgems_tetra_get_subdomain_count(session_, &count), 0);
  EXPECT_EQ(count, 2);
  double seed[3];
  ASSERT_EQ(meshgems_tetra_get_subdomain_seed(session_, 1, seed), 0);
  EXPECT_LT(seed[0], 1.0);
  ASSERT_EQ(meshgems_tetra_get_subdomain_seed(session_, 2, seed), 0);
  EXPECT_GT(seed[0], 1.0);
}

TEST_F(tetra_session, main_component_drops_a_separate_shell) {
  surface s = unit_box(6);
  const double lo[3] = {3, 0, 0}, hi[3] = {3.5, 0.5, 0.5};
  ostrel_test::append_surface(s, ostrel_test::box_surface(lo, hi, 3, 21));
  give_surface(s);
  ASSERT_EQ(meshgems_tetra_compute_mesh(session_), 0) << errors();
  int count = 0;
  ASSERT_EQ(meshgems_tetra_get_subdomain_count(session_, &count), 0);
  EXPECT_EQ(count, 2);
  set("components", "main");
  ASSERT_EQ(meshgems_tetra_compute_mesh(session_), 0) << errors();
  ASSERT_EQ(meshgems_tetra_get_subdomain_count(session_, &count), 0);
  EXPECT_EQ(count, 1);
  meshgems_mesh_t* m = result();
  int triangles = 0;
  ASSERT_EQ(meshgems_mesh_get_triangle_count(m, &triangles), 0);
  EXPECT_EQ(triangles, unit_box(6).triangle_count());
}

TEST_F(tetra_session, staged_sequence_ends_at_a_mesh_comparable_to_one_call) {
  const surface s = unit_box(6);
  give_surface(s);
  set("max_size", "0.12");
  meshgems_mesh_t* m = nullptr;
  EXPECT_EQ(meshgems_tetra_get_mesh(session_, &m), -1013);
  EXPECT_LT(meshgems_tetra_mesh_after_boundary_integrity(session_), 0);
  EXPECT_LT(meshgems_tetra_insert_volume_vertices(session_), 0);

  ASSERT_EQ(meshgems_tetra_mesh_before_boundary_integrity(session_), 0) << errors();
  m = result();
  auto st = ostrel_test::measure_volume(m);
  EXPECT_GT(st.tetrahedra, 0);
  EXPECT_EQ(st.triangles, 0);  // the boundary is not recovered yet
  EXPECT_EQ(st.non_positive, 0);

  ASSERT_EQ(meshgems_tetra_mesh_after_boundary_integrity(session_), 0) << errors();
  m = result();
  expect_boundary_is(m, s);
  const int boundary_vertices = ostrel_test::measure_volume(m).vertices;

  ASSERT_EQ(meshgems_tetra_insert_volume_vertices(session_), 0) << errors();
  ASSERT_EQ(meshgems_tetra_optimise_volume_overconstrained(session_), 0) << errors();
  ASSERT_EQ(meshgems_tetra_optimise_volume_sliver(session_), 0) << errors();
  ASSERT_EQ(meshgems_tetra_optimise_volume_regular(session_), 0) << errors();
  m = result();
  expect_boundary_is(m, s);
  const auto staged = ostrel_test::measure_volume(m);
  EXPECT_EQ(staged.non_positive, 0);
  EXPECT_GT(staged.vertices, boundary_vertices);

  ASSERT_EQ(meshgems_tetra_compute_mesh(session_), 0) << errors();
  const auto one_call = ostrel_test::measure_volume(result());
  EXPECT_GT(staged.tetrahedra, one_call.tetrahedra / 2);
  EXPECT_LT(staged.tetrahedra, one_call.tetrahedra * 2);
}

TEST_F(tetra_session, volume_mesh_handed_in_is_refined_and_keeps_its_boundary) {
  const surface s = unit_box(6);
  give_surface(s);
  ASSERT_EQ(meshgems_tetra_mesh_boundary(session_), 0) << errors();
  meshgems_mesh_t* coarse = result();
  const auto before = ostrel_test::measure_volume(coarse);

  meshgems_tetra_session_t* other = meshgems_tetra_session_new(context());
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(meshgems_tetra_set_volume_mesh(other, coarse), 0) << errors();
  ASSERT_EQ(meshgems_tetra_set_param(other, "max_size", "0.1"), 0);
  ASSERT_EQ(meshgems_tetra_insert_volume_vertices(other), 0) << errors();
  meshgems_mesh_t* refined = nullptr;
  ASSERT_EQ(meshgems_tetra_get_mesh(other, &refined), 0);
  const auto after = ostrel_test::measure_volume(refined);
  EXPECT_GT(after.tetrahedra, 2 * before.tetrahedra);
  EXPECT_EQ(after.non_positive, 0);
  expect_boundary_is(refined, s);
  meshgems_tetra_session_delete(other);  // frees the mesh it lent
}

struct bad_surface_case {
  const char* name;
  surface (*make)();
  const char* expected;  // regular expression the error message must match
};

surface empty_surface() { return surface{}; }
surface open_box() {
  surface s = unit_box(2);
  s.triangles.resize(s.triangles.size() - 3);
  s.tags.pop_back();
  return s;
}
surface overlapping_boxes() {
  surface s = unit_box(2);
  const double lo[3] = {0.3, 0.4, 0.45}, hi[3] = {1.3, 1.2, 1.35};
  ostrel_test::append_surface(s, ostrel_test::box_surface(lo, hi, 2, 11));
  return s;
}
surface boxes_touching_along_an_edge() {
  // Two boxes sharing the vertices of one edge: the space outside them
  // meets itself across that edge.
  surface s = unit_box(1);
  const double lo[3] = {1, 1, 0}, hi[3] = {2, 2, 1};
  surface t = ostrel_test::box_surface(lo, hi, 1, 11);
  ostrel_test::append_surface(s, t);
  // Weld t's copies of the shared edge (x=1, y=1, z=0..1) onto s's.
  auto find = [&](double x, double y, double z, int from, int to) {
    for (int v = from; v <= to; ++v)
      if (s.xyz[3 * (v - 1)] == x && s.xyz[3 * (v - 1) + 1] == y && s.xyz[3 * (v - 1) + 2] == z)
        return v;
    return 0;
  };
  const int n = unit_box(1).vertex_count();
  for (const double z : {0.0, 1.0}) {
    const int keep = find(1, 1, z, 1, n), drop = find(1, 1, z, n + 1, s.vertex_count());
    for (int& v : s.triangles)
      if (v == drop) v = keep;
  }
  return s;
}
surface duplicated_triangle() {
  surface s = unit_box(2);
  s.triangles.insert(s.triangles.end(), {s.triangles[0], s.triangles[1], s.triangles[2]});
  s.tags.push_back(1);
  return s;
}
surface degenerate_triangle() {
  surface s = unit_box(2);
  s.triangles[2] = s.triangles[1];
  return s;
}

TEST_F(tetra_session, bad_surfaces_are_refused_with_a_message_naming_the_fault) {
  const bad_surface_case cases[] = {
      {"empty", &empty_surface, "empty"},
      {"open", &open_box,
       "not closed: edge \\([0-9]+, [0-9]+\\) of triangle [0-9]+ is a free edge"},
      {"self-intersecting", &overlapping_boxes,
       "intersects itself: [0-9]+ pairs of triangles cross or overlap \\([0-9]+ and [0-9]+ near "
       "\\([^)]*\\);.*\\); run the cleaner"},
      {"non-manifold", &boxes_touching_along_an_edge, "non-manifold edge \\([0-9]+, [0-9]+\\)"},
      {"duplicated", &duplicated_triangle, "triangles 1 and [0-9]+ are duplicates"},
      {"degenerate", &degenerate_triangle, "triangle 1 .* is degenerate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    context_->clear();
    give_surface(c.make());
    EXPECT_EQ(meshgems_tetra_compute_mesh(session_), bad_input);
    EXPECT_TRUE(std::regex_search(errors(), std::regex(c.expected))) << errors();
    EXPECT_EQ(meshgems_tetra_mesh_boundary(session_), bad_input);
  }
}

TEST_F(tetra_session, bad_parameters_are_refused) {
  const std::array<std::array<const char*, 2>, 5> cases{{{"no_such_parameter", "1"},
                                                         {"max_size", "-1"},
                                                         {"radius_edge_ratio", "0.5"},
                                                         {"components", "some"},
                                                         {"optimisation_level", "x"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    context_->clear();
    EXPECT_EQ(meshgems_tetra_set_param(session_, c[0], c[1]), bad_parameter);
    EXPECT_NE(errors().find(c[0]), std::string::npos) << errors();
  }
  EXPECT_LT(meshgems_tetra_set_param(session_, nullptr, "1"), 0);
}

// Answers "stop" from the n-th poll on.
struct stop_after {
  int polls = 0;
  int stop_at = 0;
  static int answer(int* status, void* user) {
    auto* self = static_cast<stop_after*>(user);
    *status = ++self->polls >= self->stop_at ? 1 : 0;
    return 0;
  }
};

TEST_F(tetra_session, interrupt_stops_the_run_and_leaves_no_result) {
  give_surface(unit_box(8));
  set("max_size", "0.06");  // long enough for TetGen's own polls
  for (const int stop_at : {1, 3, 6}) {
    SCOPED_TRACE(stop_at);
    stop_after stopper{0, stop_at};
    ASSERT_EQ(meshgems_context_set_interrupt_callback(context(), &stop_after::answer, &stopper), 0);
    context_->clear();
    EXPECT_EQ(meshgems_tetra_compute_mesh(session_), interrupted);
    EXPECT_NE(errors().find("interrupted"), std::string::npos) << errors();
    EXPECT_EQ(stopper.polls, stop_at);
    meshgems_mesh_t* m = nullptr;
    EXPECT_LT(meshgems_tetra_get_mesh(session_, &m), 0);
  }
}

TEST_F(tetra_session, progress_is_reported) {
  give_surface(unit_box(4));
  ASSERT_EQ(meshgems_tetra_compute_mesh(session_), 0);
  std::vector<double> reports;
  for (const auto& m : context_->messages())
    if (m.code == 9001 && !m.reals.empty()) reports.push_back(m.reals[0]);
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front(), 0);
  EXPECT_EQ(reports.back(), 100);
}

// The mesh the engine makes and the one the tetgen command makes from the
// same surface with the same switches have the same size. (No size is set:
// sizes reach TetGen as a per-vertex array, which the command would read
// from a file of its own.)
TEST_F(tetra_session, agrees_with_the_tetgen_command) {
  const surface s = nested_boxes();
  give_surface(s);
  set("radius_edge_ratio", "1.2");
  ASSERT_EQ(meshgems_tetra_compute_mesh(session_), 0) << errors();
  std::string switches;
  const std::regex pattern("TetGen switches: ([A-Za-z0-9./]+)");
  for (const auto& m : context_->messages()) {
    std::smatch match;
    if (std::regex_search(m.description, match, pattern)) switches = match[1];
  }
  ASSERT_FALSE(switches.empty());
  const auto ours = ostrel_test::measure_volume(result());

  ostrel_test::temp_dir dir;
  ASSERT_TRUE(ostrel_test::write_smesh(s, dir.file("in.smesh")));
  std::string output;
  ASSERT_EQ(ostrel_test::run_command(
                std::string(OSTREL_TETGEN_PROGRAM) + " -" + switches + " " + dir.file("in.smesh"),
                &output),
            0)
      << output;
  std::ifstream ele(dir.file("in.1.ele"));
  int tets = 0;
  ASSERT_TRUE(ele >> tets);
  EXPECT_EQ(ours.tetrahedra, tets);
}

TEST(tetra_handles, wrong_handles_are_refused) {
  EXPECT_EQ(meshgems_tetra_session_new(nullptr), nullptr);
  EXPECT_LT(meshgems_tetra_compute_mesh(nullptr), 0);
  int count = 0;
  EXPECT_LT(meshgems_tetra_get_subdomain_count(nullptr, &count), 0);
  meshgems_tetra_session_delete(nullptr);
  ostrel_test::capturing_context context;
  meshgems_mesh_t* m = meshgems_mesh_new_in_memory(context.get());
  // A mesh is not a session.
  EXPECT_LT(meshgems_tetra_compute_mesh(reinterpret_cast<meshgems_tetra_session_t*>(m)), 0);
}

}  // namespace

// The unit box at max_size 0.1 asks for about 1 / (0.1^3 / (6 sqrt 2)) =
// 8485 tetrahedra: refused under a lower max_elements, before any work.
TEST_F(tetra_session, sizes_that_imply_too_many_tetrahedra_are_refused_before_meshing) {
  const struct {
    const char* max_size;
    const char* max_elements;  // null: the default
    const char* refusal;       // null: the run goes ahead
  } cases[] = {
      {"1e-300", nullptr,
       "these sizes would make about 8e900 tetrahedra; raise max_size or "
       "max_elements"},
      {"0.1", "8000", "these sizes would make about 8485 tetrahedra"},
      {"0.1", "9000", nullptr},
  };
  give_surface(unit_box(2));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.max_size) + " " + (c.max_elements ? c.max_elements : "default"));
    context_->clear();
    set("max_size", c.max_size);
    set("max_elements", c.max_elements ? c.max_elements : "200000000");
    const int status = meshgems_tetra_compute_mesh(session_);
    if (c.refusal == nullptr) {
      EXPECT_EQ(status, 0) << errors();
      continue;
    }
    EXPECT_EQ(status, bad_parameter);
    EXPECT_NE(errors().find(c.refusal), std::string::npos) << errors();
    // The staged path is held to the same bound.
    EXPECT_EQ(meshgems_tetra_mesh_boundary(session_), bad_parameter);
  }
}
