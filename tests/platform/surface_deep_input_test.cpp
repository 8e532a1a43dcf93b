// Inputs whose shape, not their size, used to drive the surface meshers'
// recursion or make the cleaner's pair search quadratic: they must run on a
// host thread with a small stack.
#include <gtest/gtest.h>

#include <meshgems/adapt.h>
#include <meshgems/cleaner.h>
#include <meshgems/context.h>
#include <meshgems/engine_control.h>
#include <meshgems/mesh.h>
#include <meshgems/surfopt.h>

#include <pthread.h>

#include <cmath>
#include <functional>
#include <string>

#include "support/surface_quality.h"

namespace {

// Instrumented frames are several times larger under AddressSanitizer.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t small_stack = 2048 * 1024;
#else
constexpr std::size_t small_stack = 512 * 1024;
#endif

// Runs body on a new thread with a stack of small_stack bytes.
void run_on_small_stack(const std::function<void()>& body) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, small_stack), 0);
  pthread_t thread;
  auto start = [](void* f) -> void* {
    (*static_cast<const std::function<void()>*>(f))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, start, const_cast<std::function<void()>*>(&body)),
            0);
  (void)pthread_attr_destroy(&attributes);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

int keep_error(meshgems_message_t* message, void* user) {
  int code = 0;
  const char* text = nullptr;
  (void)meshgems_message_get_code(message, &code);
  (void)meshgems_message_get_description(message, &text);
  if (code < 0 && text != nullptr) *static_cast<std::string*>(user) += std::string(text) + "\n";
  return 0;
}

// One planar polygon of n sides, as a fan of triangles around its first
// vertex: every triangle shares that vertex.
surface_test::plain_surface polygon_fan(int n) {
  surface_test::plain_surface s;
  for (int i = 0; i < n; ++i) {
    const double angle = 2 * M_PI * i / n;
    s.xyz.insert(s.xyz.end(), {std::cos(angle), std::sin(angle), 0.0});
  }
  for (int i = 1; i + 1 < n; ++i) {
    s.triangles.insert(s.triangles.end(), {0, i, i + 1});  // 0-based here
    s.triangle_tag.push_back(1);
  }
  return s;
}

struct fan_case {
  const char* mesher;
  int sides;
};

// surfopt only flips the fan (which keeps its triangles); adapt coarsens it
// to its default size, the mean edge length, which leaves a few dozen
// triangles at most. Both used to cost the square of the fan's size.
class surface_deep_input_fan : public ::testing::TestWithParam<fan_case> {};

INSTANTIATE_TEST_SUITE_P(meshers, surface_deep_input_fan,
                         ::testing::Values(fan_case{"surfopt", 20000}, fan_case{"adapt", 20000}),
                         [](const auto& info) { return std::string(info.param.mesher); });

// The cleaner's check and fix on a fan of needles: every pair of needles
// has boxes that meet at the shared corner, which made both cost the square
// of the fan's size. With one more triangle lying over two needles, the
// check must still find exactly those two overlaps.
#if defined(__SANITIZE_ADDRESS__)
constexpr int cleaner_fan_sides = 20000;
#else
constexpr int cleaner_fan_sides = 100000;
#endif

int list_count(meshgems_cleaner_session_t* session,
               int (*count)(meshgems_cleaner_session_t*, int*)) {
  int n = -1;
  return count(session, &n) == 0 ? n : -1;
}

TEST(surface_deep_input_cleaner, a_fan_of_needles_is_checked_and_fixed_on_a_small_stack) {
  surface_test::plain_surface fan = polygon_fan(cleaner_fan_sides);
  const long live_sessions = ostrel_engine_live_count("session");
  const long live_meshes = ostrel_engine_live_count("mesh");
  for (const bool over_two : {false, true}) {
    SCOPED_TRACE(over_two ? "with a triangle over two needles" : "the fan alone");
    surface_test::plain_surface input = fan;
    if (over_two) {
      input.triangles.insert(input.triangles.end(), {0, 500, 502});
      input.triangle_tag.push_back(1);
    }
    int checked = -1, fixed = -1, overlaps = -1, crossings = -1, result_triangles = -1;
    std::string errors;
    run_on_small_stack([&] {
      meshgems_context_t* context = meshgems_context_new();
      (void)meshgems_context_set_message_callback(context, &keep_error, &errors);
      meshgems_mesh_t* mesh = surface_test::make_mesh(context, input);
      meshgems_cleaner_session_t* session = meshgems_cleaner_session_new(context);
      (void)meshgems_cleaner_set_surface_mesh(session, mesh);
      checked = meshgems_cleaner_check(session);
      overlaps = list_count(session, meshgems_cleaner_mesh_get_Overlap_count);
      crossings = list_count(session, meshgems_cleaner_mesh_get_Inter_count);
      if (!over_two) {
        fixed = meshgems_cleaner_fix(session);
        meshgems_mesh_t* result = nullptr;
        if (fixed == 0 && meshgems_cleaner_get_mesh(session, &result) == 0) {
          result_triangles = surface_test::read_surface(result).triangle_count();
          (void)meshgems_cleaner_regain_mesh(session, result);
        }
      }
      meshgems_cleaner_session_delete(session);
      meshgems_mesh_delete(mesh);
      meshgems_context_delete(context);
    });
    ASSERT_EQ(checked, 0) << errors;
    EXPECT_EQ(crossings, 0);
    if (over_two) {
      EXPECT_EQ(overlaps, 4);  // two pairs, two entries each
    } else {
      EXPECT_EQ(overlaps, 0);
      ASSERT_EQ(fixed, 0) << errors;
      EXPECT_EQ(result_triangles, cleaner_fan_sides - 2);  // nothing to repair in a plain fan
    }
  }
  EXPECT_EQ(ostrel_engine_live_count("session"), live_sessions);
  EXPECT_EQ(ostrel_engine_live_count("mesh"), live_meshes);
}

TEST_P(surface_deep_input_fan, a_polygon_of_many_sides_runs_on_a_small_stack) {
  const fan_case c = GetParam();
  const bool adapt = std::string(c.mesher) == "adapt";
  const surface_test::plain_surface fan = polygon_fan(c.sides);
  const long live_sessions = ostrel_engine_live_count("session");
  const long live_meshes = ostrel_engine_live_count("mesh");
  int status = -1;
  surface_test::plain_surface out;
  std::string errors;
  run_on_small_stack([&] {
    meshgems_context_t* context = meshgems_context_new();
    (void)meshgems_context_set_message_callback(context, &keep_error, &errors);
    meshgems_mesh_t* input = surface_test::make_mesh(context, fan);
    meshgems_mesh_t* result = nullptr;
    if (adapt) {
      meshgems_adapt_session_t* session = meshgems_adapt_session_new(context);
      (void)meshgems_adapt_set_surface_mesh(session, input);
      status = meshgems_adapt_compute(session);
      if (status == 0 && meshgems_adapt_get_mesh(session, &result) == 0) {
        out = surface_test::read_surface(result);
        (void)meshgems_adapt_regain_mesh(session, result);
      }
      meshgems_adapt_session_delete(session);
    } else {
      meshgems_surfopt_session_t* session = meshgems_surfopt_session_new(context);
      (void)meshgems_surfopt_set_surface_mesh(session, input);
      (void)meshgems_surfopt_set_param(session, "mode", "flip");
      (void)meshgems_surfopt_set_param(session, "iterations", "1");
      status = meshgems_surfopt_compute(session);
      if (status == 0 && meshgems_surfopt_get_mesh(session, &result) == 0) {
        out = surface_test::read_surface(result);
        (void)meshgems_surfopt_regain_mesh(session, result);
      }
      meshgems_surfopt_session_delete(session);
    }
    meshgems_mesh_delete(input);
    meshgems_context_delete(context);
  });
  ASSERT_EQ(status, 0) << errors;
  if (adapt) {
    EXPECT_GT(out.triangle_count(), 0);
    EXPECT_LT(out.triangle_count(), 100);
    // Flat and inside the polygon, and better shaped than any needle of the
    // fan it came from.
    const auto report = surface_test::measure(out, fan);
    EXPECT_LT(report.hausdorff, 1e-9);
    EXPECT_GT(report.min_quality, 0.3) << surface_test::describe(report);
    EXPECT_EQ(report.inverted, 0);
  } else {
    EXPECT_EQ(out.triangle_count(), c.sides - 2);  // flips keep the count
  }
  EXPECT_EQ(ostrel_engine_live_count("session"), live_sessions);
  EXPECT_EQ(ostrel_engine_live_count("mesh"), live_meshes);
}

}  // namespace
