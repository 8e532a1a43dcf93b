// The surface meshers adapt and surfopt through the engine's C functions:
// what they keep (tags, constraints, required entities, closedness,
// orientation), what they refuse, and how a run is stopped.
#include <gtest/gtest.h>

#include <meshgems/adapt.h>
#include <meshgems/context.h>
#include <meshgems/engine_control.h>
#include <meshgems/mesh.h>
#include <meshgems/parameters.h>
#include <meshgems/surfopt.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/surface_quality.h"

namespace {

using surface_test::plain_surface;

// The C functions of one mesher, so that both run through the same tests.
struct mesher_api {
  const char* name;
  void* (*session_new)(meshgems_context_t*);
  void (*session_delete)(void*);
  int (*set_surface_mesh)(void*, meshgems_mesh_t*);
  int (*set_param)(void*, const char*, const char*);
  int (*compute)(void*);
  int (*get_mesh)(void*, meshgems_mesh_t**);
  int (*regain_mesh)(void*, meshgems_mesh_t*);
};

template <class S, S* (*New)(meshgems_context_t*), void (*Delete)(S*),
          int (*Set)(S*, meshgems_mesh_t*), int (*Param)(S*, const char*, const char*),
          int (*Compute)(S*), int (*Get)(S*, meshgems_mesh_t**),
          int (*Regain)(S*, meshgems_mesh_t*)>
mesher_api make_api(const char* name) {
  return {name,
          [](meshgems_context_t* c) -> void* { return New(c); },
          [](void* s) { Delete(static_cast<S*>(s)); },
          [](void* s, meshgems_mesh_t* m) { return Set(static_cast<S*>(s), m); },
          [](void* s, const char* n, const char* v) { return Param(static_cast<S*>(s), n, v); },
          [](void* s) { return Compute(static_cast<S*>(s)); },
          [](void* s, meshgems_mesh_t** m) { return Get(static_cast<S*>(s), m); },
          [](void* s, meshgems_mesh_t* m) { return Regain(static_cast<S*>(s), m); }};
}

const mesher_api adapt_api =
    make_api<meshgems_adapt_session_t, meshgems_adapt_session_new, meshgems_adapt_session_delete,
             meshgems_adapt_set_surface_mesh, meshgems_adapt_set_param, meshgems_adapt_compute,
             meshgems_adapt_get_mesh, meshgems_adapt_regain_mesh>("adapt");
const mesher_api surfopt_api =
    make_api<meshgems_surfopt_session_t, meshgems_surfopt_session_new,
             meshgems_surfopt_session_delete, meshgems_surfopt_set_surface_mesh,
             meshgems_surfopt_set_param, meshgems_surfopt_compute, meshgems_surfopt_get_mesh,
             meshgems_surfopt_regain_mesh>("surfopt");

// The engine's message code for what a run did.
constexpr int info_code = 1001;

struct message {
  int code;
  std::string text;
};

// A context whose messages are kept, with an interrupt callback that asks
// for a stop at a chosen poll (0: never). Checks on destruction that every
// engine object it made is gone.
class engine_run {
 public:
  explicit engine_run(const mesher_api& api) : api_(api) {
    live_sessions_ = ostrel_engine_live_count("session");
    live_meshes_ = ostrel_engine_live_count("mesh");
    context_ = meshgems_context_new();
    (void)meshgems_context_set_message_callback(context_, &keep_message, this);
    (void)meshgems_context_set_interrupt_callback(context_, &answer_poll, this);
    session_ = api_.session_new(context_);
  }
  ~engine_run() {
    api_.session_delete(session_);
    meshgems_context_delete(context_);
    EXPECT_EQ(ostrel_engine_live_count("session"), live_sessions_);
    EXPECT_EQ(ostrel_engine_live_count("mesh"), live_meshes_);
  }
  engine_run(const engine_run&) = delete;
  engine_run& operator=(const engine_run&) = delete;

  // Hands the surface over; the mesh it was built in is deleted at once, so
  // the session must have kept its own copy.
  int give(const plain_surface& s) {
    meshgems_mesh_t* input = surface_test::make_mesh(context_, s);
    const int status = api_.set_surface_mesh(session_, input);
    meshgems_mesh_delete(input);
    return status;
  }
  int param(const char* name, const char* value) { return api_.set_param(session_, name, value); }
  int compute() { return api_.compute(session_); }
  // The lent result, read and given back; empty when there is none.
  plain_surface result() {
    meshgems_mesh_t* mesh = nullptr;
    if (api_.get_mesh(session_, &mesh) < 0) return {};
    plain_surface s = surface_test::read_surface(mesh);
    EXPECT_EQ(api_.regain_mesh(session_, mesh), 0);
    return s;
  }
  // Texts of the error messages received so far.
  std::string errors() const {
    std::string all;
    for (const message& m : messages_) {
      if (m.code < 0) all += m.text + "\n";
    }
    return all;
  }
  // Texts of the messages with this code received so far.
  std::string texts(int code) const {
    std::string all;
    for (const message& m : messages_) {
      if (m.code == code) all += m.text + "\n";
    }
    return all;
  }
  int count(int code) const {
    int n = 0;
    for (const message& m : messages_) n += m.code == code ? 1 : 0;
    return n;
  }
  void stop_at_poll(int poll) { stop_at_ = poll; }
  void* session() const { return session_; }
  meshgems_context_t* context() const { return context_; }

 private:
  static int keep_message(meshgems_message_t* m, void* user) {
    int code = 0;
    const char* text = nullptr;
    (void)meshgems_message_get_code(m, &code);
    (void)meshgems_message_get_description(m, &text);
    static_cast<engine_run*>(user)->messages_.push_back({code, text != nullptr ? text : ""});
    return 0;
  }
  static int answer_poll(int* stop, void* user) {
    auto* self = static_cast<engine_run*>(user);
    ++self->polls_;
    *stop = self->stop_at_ > 0 && self->polls_ >= self->stop_at_ ? 1 : 0;
    return 0;
  }

  const mesher_api& api_;
  long live_sessions_ = 0;
  long live_meshes_ = 0;
  meshgems_context_t* context_ = nullptr;
  void* session_ = nullptr;
  std::vector<message> messages_;
  int polls_ = 0;
  int stop_at_ = 0;
};

bool same_point(const plain_surface& a, int i, const plain_surface& b, int j) {
  for (int k = 0; k < 3; ++k) {
    if (a.xyz[3 * i + k] != b.xyz[3 * j + k]) return false;
  }
  return true;
}

// Index of the vertex of s at exactly the coordinates of vertex i of o, or -1.
int find_vertex(const plain_surface& s, const plain_surface& o, int i) {
  for (int j = 0; j < s.vertex_count(); ++j) {
    if (same_point(s, j, o, i)) return j;
  }
  return -1;
}

class surface_mesher_test : public ::testing::TestWithParam<const mesher_api*> {};

INSTANTIATE_TEST_SUITE_P(meshers, surface_mesher_test, ::testing::Values(&adapt_api, &surfopt_api),
                         [](const auto& info) { return std::string(info.param->name); });

TEST_P(surface_mesher_test, keeps_patches_corners_and_closedness_of_a_tagged_cube) {
  engine_run run(*GetParam());
  const plain_surface cube = surface_test::tagged_cube(4);
  ASSERT_EQ(run.give(cube), 0);
  if (std::string(GetParam()->name) == "adapt") {
    ASSERT_EQ(run.param("target_size", "0.15"), 0);
  }
  ASSERT_EQ(run.compute(), 0) << run.errors();
  const plain_surface out = run.result();
  const auto report = surface_test::measure(out, cube);
  SCOPED_TRACE(surface_test::describe(report));
  EXPECT_TRUE(report.closed);
  EXPECT_EQ(report.inverted, 0);
  EXPECT_EQ(report.tag_changes, 0);
  EXPECT_LT(report.hausdorff, 1e-9);  // the cube is flat between its edges
  // Every cube corner is still a vertex, marked as a corner.
  for (int i = 0; i < cube.vertex_count(); ++i) {
    int on_faces = 0;
    for (int k = 0; k < 3; ++k) {
      const double x = cube.xyz[3 * i + k];
      on_faces += x == 0.0 || x == 1.0 ? 1 : 0;
    }
    if (on_faces != 3) continue;
    const int j = find_vertex(out, cube, i);
    ASSERT_GE(j, 0) << "cube corner " << i + 1 << " is gone";
    EXPECT_EQ(out.vertex_corner[j], 1);
  }
  // The patch boundaries come out as edges, each on the cube's edges.
  EXPECT_GE(out.edge_count(), 12);
  for (int e = 0; e < out.edge_count(); ++e) {
    for (int end = 0; end < 2; ++end) {
      const int v = out.edges[2 * e + end];
      int on_faces = 0;
      for (int k = 0; k < 3; ++k) {
        const double x = out.xyz[3 * v + k];
        on_faces += std::fabs(x) < 1e-12 || std::fabs(x - 1.0) < 1e-12 ? 1 : 0;
      }
      EXPECT_GE(on_faces, 2) << "edge " << e + 1 << " leaves the cube's edges";
    }
  }
}

TEST_P(surface_mesher_test, keeps_the_ridges_it_detects_on_one_patch) {
  // One tag all over: the cube's edges are kept only because the surface
  // turns by 90 degrees there, more than the ridge angle.
  engine_run run(*GetParam());
  plain_surface cube = surface_test::tagged_cube(4);
  cube.triangle_tag.assign(cube.triangle_tag.size(), 1);
  ASSERT_EQ(run.give(cube), 0);
  if (std::string(GetParam()->name) == "adapt") {
    ASSERT_EQ(run.param("target_size", "0.15"), 0);
  }
  ASSERT_EQ(run.compute(), 0) << run.errors();
  const plain_surface out = run.result();
  const auto report = surface_test::measure(out, cube);
  SCOPED_TRACE(surface_test::describe(report));
  EXPECT_LT(report.hausdorff, 1e-9);
  EXPECT_EQ(report.inverted, 0);
  double ridge_length = 0.0;
  for (int e = 0; e < out.edge_count(); ++e) {
    EXPECT_EQ(out.edge_ridge[e], 1);
    const int a = out.edges[2 * e], b = out.edges[2 * e + 1];
    double d2 = 0.0;
    for (int k = 0; k < 3; ++k) d2 += std::pow(out.xyz[3 * a + k] - out.xyz[3 * b + k], 2);
    ridge_length += std::sqrt(d2);
  }
  EXPECT_NEAR(ridge_length, 12.0, 1e-9);  // the twelve unit edges, whole
}

TEST_P(surface_mesher_test, keeps_required_vertices_edges_and_triangles) {
  engine_run run(*GetParam());
  plain_surface cube = surface_test::tagged_cube(8);
  // A required vertex inside a face, a required edge and a required triangle
  // elsewhere, and an edge given as a ridge across a flat face.
  int centre = -1;
  for (int i = 0; i < cube.vertex_count(); ++i) {
    if (cube.xyz[3 * i] == 0.5 && cube.xyz[3 * i + 1] == 0.5 && cube.xyz[3 * i + 2] == 0.0)
      centre = i;
  }
  ASSERT_GE(centre, 0);
  cube.vertex_required[centre] = 1;
  const int kept_triangle = 3 * 64 + 10;  // a triangle of the fourth face
  cube.triangle_required[kept_triangle] = 1;
  const int t = 5 * 64 + 20;  // a side of a triangle of the sixth face
  cube.edges = {cube.triangles[3 * t], cube.triangles[3 * t + 1]};
  cube.edge_tag = {7};
  cube.edge_required = {1};
  cube.edge_ridge = {0};
  ASSERT_EQ(run.give(cube), 0);
  if (std::string(GetParam()->name) == "adapt") {
    ASSERT_EQ(run.param("target_size", "0.3"), 0);
  }
  ASSERT_EQ(run.compute(), 0) << run.errors();
  const plain_surface out = run.result();
  const auto report = surface_test::measure(out, cube);
  SCOPED_TRACE(surface_test::describe(report));
  EXPECT_EQ(report.tag_changes, 0);
  EXPECT_EQ(report.inverted, 0);

  const int c = find_vertex(out, cube, centre);
  ASSERT_GE(c, 0) << "the required vertex moved or went";
  EXPECT_EQ(out.vertex_required[c], 1);

  const int a = find_vertex(out, cube, cube.edges[0]);
  const int b = find_vertex(out, cube, cube.edges[1]);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  bool edge_found = false;
  for (int e = 0; e < out.edge_count(); ++e) {
    const int p = out.edges[2 * e], q = out.edges[2 * e + 1];
    if ((p == a && q == b) || (p == b && q == a)) {
      edge_found = true;
      EXPECT_EQ(out.edge_tag[e], 7);
      EXPECT_EQ(out.edge_required[e], 1);
    }
  }
  EXPECT_TRUE(edge_found) << "the required edge was changed";

  int required_triangles = 0;
  for (int i = 0; i < out.triangle_count(); ++i) {
    if (out.triangle_required[i] == 0) continue;
    ++required_triangles;
    for (int k = 0; k < 3; ++k) {
      const int v = out.triangles[3 * i + k];
      EXPECT_TRUE(same_point(out, v, cube, cube.triangles[3 * kept_triangle + k]) ||
                  same_point(out, v, cube, cube.triangles[3 * kept_triangle + (k + 1) % 3]) ||
                  same_point(out, v, cube, cube.triangles[3 * kept_triangle + (k + 2) % 3]));
    }
    EXPECT_EQ(out.triangle_tag[i], cube.triangle_tag[kept_triangle]);
  }
  EXPECT_EQ(required_triangles, 1);
}

TEST_P(surface_mesher_test, stays_on_a_curved_closed_surface_and_reports_progress) {
  engine_run run(*GetParam());
  const plain_surface torus = surface_test::noisy_torus(24, 12, 0.4, 0.01, 7);
  ASSERT_EQ(run.give(torus), 0);
  ASSERT_EQ(run.param("ridge_angle", "180"), 0);
  ASSERT_EQ(run.param("iterations", "3"), 0);
  if (std::string(GetParam()->name) == "adapt") {
    ASSERT_EQ(run.param("target_size", "0.2"), 0);
  }
  ASSERT_EQ(run.compute(), 0) << run.errors();
  const plain_surface out = run.result();
  const auto before = surface_test::measure(torus, torus);
  const auto after = surface_test::measure(out, torus);
  SCOPED_TRACE(surface_test::describe(after));
  EXPECT_TRUE(after.closed);
  EXPECT_EQ(after.inverted, 0);
  // Coarse for its curvature (edges of half the tube's radius): smoothing
  // flattens the input's crests a little.
  EXPECT_LT(after.hausdorff, 0.015);
  EXPECT_LT(after.volume_change, 0.05);
  EXPECT_GT(after.min_quality, before.min_quality);
  if (std::string(GetParam()->name) == "adapt") {
    EXPECT_NEAR(after.mean_edge_length, 0.2, 0.02);
  } else {
    EXPECT_EQ(out.vertex_count(), torus.vertex_count());  // default mode moves, never adds
  }
  EXPECT_GE(run.count(9001), 3);
}

struct bad_input_case {
  const char* what;
  plain_surface surface;
  const char* message;  // part of the error text
};

std::vector<bad_input_case> bad_inputs() {
  std::vector<bad_input_case> cases;
  cases.push_back({"empty", plain_surface{}, "the surface mesh is empty"});
  plain_surface points;
  points.xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  cases.push_back({"no triangles", points, "the surface mesh has no triangles"});
  // Three triangles on the edge between vertices 1 and 2.
  plain_surface fin;
  fin.xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1};
  fin.triangles = {0, 1, 2, 1, 0, 3, 0, 1, 4};
  fin.triangle_tag = {1, 1, 1};
  cases.push_back({"non-manifold edge", fin, "edge (1, 2)"});
  plain_surface outside = surface_test::tagged_cube(1);
  outside.triangles[5] = 99;
  cases.push_back({"index out of range", outside, "triangle 2 refers to vertex 100"});
  // Two tetrahedra sharing one vertex: every edge has two triangles, but
  // vertex 1 joins two separate fans.
  plain_surface bowtie;
  bowtie.xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, -1, 0, 0, 0, -1, 0, 0, 0, -1};
  bowtie.triangles = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3, 0, 4, 5, 0, 6, 4, 0, 5, 6, 4, 6, 5};
  bowtie.triangle_tag.assign(8, 1);
  cases.push_back({"non-manifold vertex", bowtie, "vertex 1"});
  return cases;
}

TEST_P(surface_mesher_test, refuses_input_it_cannot_work_on_and_says_why) {
  for (const bad_input_case& c : bad_inputs()) {
    SCOPED_TRACE(c.what);
    engine_run run(*GetParam());
    ASSERT_EQ(run.give(c.surface), 0);
    EXPECT_EQ(run.compute(), -1007);
    EXPECT_NE(run.errors().find(c.message), std::string::npos) << run.errors();
    meshgems_mesh_t* mesh = nullptr;
    EXPECT_LT(GetParam()->get_mesh(run.session(), &mesh), 0);
    EXPECT_EQ(mesh, nullptr);
  }
}

TEST_P(surface_mesher_test, refuses_unknown_parameters_and_bad_values) {
  engine_run run(*GetParam());
  const char* const bad[][2] = {
      {"no_such_parameter", "1"}, {"ridge_angle", "200"}, {"ridge_angle", "sharp"},
      {"iterations", "0"},        {"iterations", "2.5"},
  };
  for (const auto& p : bad) {
    SCOPED_TRACE(std::string(p[0]) + "=" + p[1]);
    EXPECT_LT(run.param(p[0], p[1]), 0);
    EXPECT_NE(run.errors().find(p[0]), std::string::npos) << run.errors();
  }
  EXPECT_LT(run.param(nullptr, "1"), 0);
  EXPECT_EQ(run.param("ridge_angle", "30"), 0);
  EXPECT_EQ(meshgems_parameters_count(GetParam()->name) > 0, true);
}

TEST(surface_adapt, refuses_a_minimum_size_above_the_maximum) {
  engine_run run(adapt_api);
  ASSERT_EQ(run.give(surface_test::tagged_cube(2)), 0);
  ASSERT_EQ(run.param("min_size", "0.5"), 0);
  ASSERT_EQ(run.param("max_size", "0.1"), 0);
  EXPECT_EQ(run.compute(), -1006);
  EXPECT_NE(run.errors().find("min_size (0.5) is larger than max_size (0.1)"), std::string::npos)
      << run.errors();
}

// The unit cube's area 6 at target 1e-4 asks for 6 / (1e-8 sqrt(3) / 4),
// about 1.4e9 triangles: refused before any work, under the default bound.
TEST(surface_adapt, refuses_a_target_size_that_implies_too_many_triangles) {
  engine_run run(adapt_api);
  ASSERT_EQ(run.give(surface_test::tagged_cube(2)), 0);
  ASSERT_EQ(run.param("target_size", "1e-4"), 0);
  EXPECT_EQ(run.compute(), -1006);
  EXPECT_NE(run.errors().find("these sizes would make about 1e9 triangles; raise target_size or "
                              "max_elements"),
            std::string::npos)
      << run.errors();
  EXPECT_EQ(run.count(9001), 0) << "no progress before the refusal";
}

TEST(surface_adapt, sizes_follow_curvature_within_the_size_bounds) {
  // The tube's curvature is 1/0.4: a chordal error of 0.01 asks for edges of
  // about sqrt(8 * 0.01 * 0.4) = 0.18, well below the target; a minimum size
  // above that wins.
  const plain_surface torus = surface_test::noisy_torus(20, 10, 0.2, 0.0, 5);
  struct sizing_case {
    const char* min_size;
    double low, high;  // expected mean edge length
  };
  for (const sizing_case& c : {sizing_case{"0", 0.12, 0.24}, sizing_case{"0.3", 0.27, 0.45}}) {
    SCOPED_TRACE(c.min_size);
    engine_run run(adapt_api);
    ASSERT_EQ(run.give(torus), 0);
    ASSERT_EQ(run.param("target_size", "0.6"), 0);
    ASSERT_EQ(run.param("chordal_error", "0.01"), 0);
    ASSERT_EQ(run.param("min_size", c.min_size), 0);
    ASSERT_EQ(run.param("iterations", "3"), 0);
    ASSERT_EQ(run.compute(), 0) << run.errors();
    const auto report = surface_test::measure(run.result(), torus);
    SCOPED_TRACE(surface_test::describe(report));
    EXPECT_GT(report.mean_edge_length, c.low);
    EXPECT_LT(report.mean_edge_length, c.high);
    EXPECT_EQ(report.inverted, 0);
    EXPECT_TRUE(report.closed);
  }
}

TEST(surface_surfopt, each_mode_changes_only_what_it_should) {
  // flip moves no vertex, smooth changes no triangle, full also removes
  // the short edges that the jitter made (here: below half the local mean).
  const plain_surface torus = surface_test::noisy_torus(24, 12, 0.45, 0.005, 9);
  const double worst_before = surface_test::measure(torus, torus).min_quality;
  for (const char* mode : {"flip", "smooth", "full"}) {
    SCOPED_TRACE(mode);
    engine_run run(surfopt_api);
    ASSERT_EQ(run.give(torus), 0);
    ASSERT_EQ(run.param("mode", mode), 0);
    ASSERT_EQ(run.param("ridge_angle", "180"), 0);
    ASSERT_EQ(run.param("iterations", "3"), 0);
    ASSERT_EQ(run.param("tiny_edge_ratio", "0.5"), 0);
    ASSERT_EQ(run.compute(), 0) << run.errors();
    const plain_surface out = run.result();
    const auto report = surface_test::measure(out, torus);
    SCOPED_TRACE(surface_test::describe(report));
    EXPECT_TRUE(report.closed);
    EXPECT_GT(report.min_quality, worst_before);
    const std::string m = mode;
    if (m == "flip") {
      EXPECT_EQ(out.xyz, torus.xyz);
      EXPECT_NE(out.triangles, torus.triangles);
    } else if (m == "smooth") {
      EXPECT_EQ(out.triangles, torus.triangles);
      EXPECT_NE(out.xyz, torus.xyz);
    } else {
      EXPECT_LT(out.vertex_count(), torus.vertex_count());
    }
  }
}

// A closed cylinder as a CAD export tessellates it: one ring of tall side
// quads split in two, each cap a fan around its centre; its rims are sharp.
plain_surface exported_cylinder(int segments, double height) {
  plain_surface s;
  for (const double z : {0.0, height}) {
    for (int i = 0; i < segments; ++i) {
      const double angle = 2 * M_PI * i / segments;
      s.xyz.insert(s.xyz.end(), {std::cos(angle), std::sin(angle), z});
    }
  }
  const int bottom = 2 * segments;
  s.xyz.insert(s.xyz.end(), {0, 0, 0, 0, 0, height});
  for (int i = 0; i < segments; ++i) {
    const int j = (i + 1) % segments;
    s.triangles.insert(s.triangles.end(), {i, j, segments + j, i, segments + j, segments + i,
                                           bottom, j, i, bottom + 1, segments + i, segments + j});
  }
  s.triangle_tag.assign(static_cast<std::size_t>(s.triangle_count()), 1);
  return s;
}

TEST(surface_surfopt, says_when_a_kept_ridge_holds_the_worst_triangle) {
  // The tall side triangles are the worst, and every corner of theirs lies
  // on a rim: no flip or move along the rims can better them.
  const plain_surface cylinder = exported_cylinder(24, 3.0);
  engine_run run(surfopt_api);
  ASSERT_EQ(run.give(cylinder), 0);
  ASSERT_EQ(run.compute(), 0) << run.errors();
  const std::string info = run.texts(info_code);
  EXPECT_NE(info.find("the worst triangle is held by a ridge, which is kept"), std::string::npos)
      << info;
  EXPECT_NE(info.find("ridge_angle (45 degrees)"), std::string::npos) << info;
  // The figure the summary gives is the result's own.
  const std::size_t arrow = info.find("-> ");
  ASSERT_NE(arrow, std::string::npos) << info;
  const double claimed = std::stod(info.substr(arrow + 3));
  const auto report = surface_test::measure(run.result(), cylinder);
  EXPECT_NEAR(report.min_quality, claimed, 1e-5 * claimed);
}

TEST(surface_surfopt, says_nothing_of_ridges_when_none_holds_the_worst_triangle) {
  engine_run run(surfopt_api);
  ASSERT_EQ(run.give(surface_test::noisy_torus(24, 12, 0.45, 0.005, 9)), 0);
  ASSERT_EQ(run.param("ridge_angle", "180"), 0);
  ASSERT_EQ(run.compute(), 0) << run.errors();
  const std::string info = run.texts(info_code);
  EXPECT_NE(info.find("worst shape quality"), std::string::npos) << info;
  EXPECT_EQ(info.find("worst triangle"), std::string::npos) << info;
}

TEST(surface_surfopt, refuses_an_unknown_mode) {
  engine_run run(surfopt_api);
  EXPECT_LT(run.param("mode", "fastest"), 0);
  EXPECT_NE(run.errors().find("mode"), std::string::npos) << run.errors();
}

TEST_P(surface_mesher_test, stops_when_the_application_asks) {
  // A stop at the first poll, and later ones that land inside the mesh
  // operations: each ends the run with the interrupt status and no result.
  for (const int poll : {1, 3, 12}) {
    SCOPED_TRACE(poll);
    engine_run run(*GetParam());
    ASSERT_EQ(run.give(surface_test::noisy_torus(24, 12, 0.4, 0.01, 3)), 0);
    if (std::string(GetParam()->name) == "adapt") {
      ASSERT_EQ(run.param("target_size", "0.05"), 0);
    }
    run.stop_at_poll(poll);
    EXPECT_EQ(run.compute(), -1008);
    EXPECT_NE(run.errors().find("interrupted by the application"), std::string::npos)
        << run.errors();
    meshgems_mesh_t* mesh = nullptr;
    EXPECT_LT(GetParam()->get_mesh(run.session(), &mesh), 0);
  }
}

TEST_P(surface_mesher_test, lends_results_until_given_back) {
  engine_run run(*GetParam());
  meshgems_mesh_t* mesh = nullptr;
  EXPECT_EQ(GetParam()->get_mesh(run.session(), &mesh), -1013);  // nothing computed yet
  EXPECT_EQ(run.compute(), -1007);                               // nothing given yet
  EXPECT_NE(run.errors().find("no surface mesh was given"), std::string::npos) << run.errors();
  ASSERT_EQ(run.give(surface_test::tagged_cube(2)), 0);
  ASSERT_EQ(run.compute(), 0) << run.errors();
  meshgems_mesh_t* first = nullptr;
  ASSERT_EQ(GetParam()->get_mesh(run.session(), &first), 0);
  ASSERT_NE(first, nullptr);
  // A second run while the first result is still lent: both stay valid.
  ASSERT_EQ(run.compute(), 0) << run.errors();
  meshgems_mesh_t* second = nullptr;
  ASSERT_EQ(GetParam()->get_mesh(run.session(), &second), 0);
  EXPECT_NE(first, second);
  int count = 0;
  EXPECT_EQ(meshgems_mesh_get_triangle_count(first, &count), 0);
  EXPECT_GT(count, 0);
  EXPECT_EQ(GetParam()->regain_mesh(run.session(), first), 0);
  // A mesh the session never lent is refused.
  meshgems_mesh_t* stranger = meshgems_mesh_new_in_memory(run.context());
  EXPECT_LT(GetParam()->regain_mesh(run.session(), stranger), 0);
  meshgems_mesh_delete(stranger);
  // `second` stays lent: deleting the session frees it.
}

TEST(surface_sessions, refuse_a_session_of_the_other_mesher) {
  engine_run run(surfopt_api);
  auto* wrong = static_cast<meshgems_adapt_session_t*>(run.session());
  EXPECT_EQ(meshgems_adapt_compute(wrong), -1001);
  EXPECT_NE(run.errors().find("not an adapt session"), std::string::npos) << run.errors();
  EXPECT_EQ(meshgems_adapt_compute(nullptr), -1001);
}

TEST(surface_sessions, deleting_the_context_frees_sessions_and_lent_results) {
  const long sessions = ostrel_engine_live_count("session");
  const long meshes = ostrel_engine_live_count("mesh");
  meshgems_context_t* context = meshgems_context_new();
  meshgems_adapt_session_t* session = meshgems_adapt_session_new(context);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(ostrel_engine_live_count("session"), sessions + 1);
  // The input lives in another context, deleted before the run.
  meshgems_context_t* other = meshgems_context_new();
  meshgems_mesh_t* input = surface_test::make_mesh(other, surface_test::tagged_cube(2));
  ASSERT_EQ(meshgems_adapt_set_surface_mesh(session, input), 0);
  meshgems_context_delete(other);
  ASSERT_EQ(meshgems_adapt_compute(session), 0);
  meshgems_mesh_t* result = nullptr;
  ASSERT_EQ(meshgems_adapt_get_mesh(session, &result), 0);
  meshgems_context_delete(context);
  EXPECT_EQ(ostrel_engine_live_count("session"), sessions);
  EXPECT_EQ(ostrel_engine_live_count("mesh"), meshes);
}

TEST(surface_sessions, injected_failures_reach_every_entry_point) {
  engine_run run(adapt_api);
  ASSERT_EQ(ostrel_engine_fail_next("meshgems_adapt_compute", 1), 0);
  EXPECT_EQ(run.compute(), -1012);
  ASSERT_EQ(ostrel_engine_fail_next("meshgems_adapt_session_new", 1), 0);
  EXPECT_EQ(meshgems_adapt_session_new(run.context()), nullptr);
  ostrel_engine_reset();
}

}  // namespace
