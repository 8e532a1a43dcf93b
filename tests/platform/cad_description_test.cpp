// CAD descriptions: every call checks its arguments and names the entity it
// refuses, and the whole-description check names the first faults found.
#include <meshgems/cad.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "cad_fixtures.h"
#include "support/core_engine_fixture.h"

namespace {

using ostrel_test::analytic_cad;
using ostrel_test::capturing_context;
using ostrel_test::point3;

// Refused calls are expected to return one of these. A null handle or one of another kind gives
// bad_handle, an unacceptable argument gives bad_argument, and a description whose parts do not
// fit together gives bad_input from meshgems_cad_check.
constexpr int bad_handle = -1001;
constexpr int bad_argument = -1002;
constexpr int bad_input = -1007;

// The plane z = 0 with (u, v) read as (x, y), so a shift of a pcurve in (u, v) shows up as the
// same distance in space. The user pointer is ignored, which lets callers pass nullptr.
int flat(double u, double v, double xyz[3], double du[3], double dv[3], void*) {
  const double p[3] = {u, v, 0}, a[3] = {1, 0, 0}, b[3] = {0, 1, 0};
  for (int k = 0; k < 3; ++k) {
    xyz[k] = p[k];
    du[k] = a[k];
    dv[k] = b[k];
  }
  return 0;
}

// Where the description goes wrong, for the unit square below.
struct square_change {
  // 0 leaves the square alone. With 9, edge 4 runs from vertex 4 to vertex 9 instead of back to
  // vertex 1.
  int missing_vertex = 0;      // an edge refers to this vertex id, never added
  // The shift goes in +x: 1e-3 ends the curve at (1.001, 1, 0) while the edge still names vertex 3
  // at (1, 1, 0).
  double curve_end_shift = 0;  // edge 2's curve ends this far from vertex 3
  double pcurve_shift = 0;     // edge 3's pcurve on the face is moved by this in -v
  bool inner_only = false;     // the loop is added as a hole: no outer loop
  bool swap_uses = false;      // the loop visits edges 1, 3, 2, 4
};

// The unit square in z = 0: vertices 1..4 counter-clockwise from the
// origin, edge k from vertex k to k + 1, one face with one loop.
void build_square(analytic_cad& cad, const square_change& change) {
  const point3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (int v = 0; v < 4; ++v) cad.vertex(v + 1, corners[v]);
  for (int e = 0; e < 4; ++e) {
    point3 end = corners[(e + 1) % 4];
    if (e == 1) end[0] += change.curve_end_shift;
    // Ids wrap round the square: e = 3 gives (3 + 1) % 4 + 1 = 1, so edge 4 closes it at vertex 1.
    const int to = e == 3 && change.missing_vertex != 0 ? change.missing_vertex : (e + 1) % 4 + 1;
    cad.line(e + 1, e + 1, to, corners[e], end);
  }
  const double box[4] = {0, 1, 0, 1};
  meshgems_cad_add_face(cad.get(), 1, box, 1, &flat, nullptr);
  meshgems_cad_add_loop(cad.get(), 1, 1, change.inner_only ? 0 : 1);
  // Swapped, the loop goes 1, 3, 2, 4. Edge 1 ends at vertex 2 but edge 3 starts at vertex 3,
  // which is the first break the check meets.
  const int order[4] = {1, change.swap_uses ? 3 : 2, change.swap_uses ? 2 : 3, 4};
  for (const int e : order) {
    const point3& a = corners[e - 1];
    const point3& b = corners[e % 4];
    const double shift = e == 3 ? change.pcurve_shift : 0;
    // Only the start takes the shift and the direction stays, so the whole pcurve moves. With
    // 1e-3, edge 3 starts at (1, 0.999) instead of (1, 1), hence the 0.001 at t = 0 in the
    // expected message.
    cad.straight_use(1, 1, e, 1, {a[0], a[1] - shift}, {b[0] - a[0], b[1] - a[1]});
  }
}

// One row of the table: what is changed in the square and what the check must say about it. The
// name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct check_case {
  const char* name;
  square_change change;
  const char* fault;  // expected in the message, or nullptr when sound
};

class cad_check_test : public ::testing::TestWithParam<check_case> {};

// A sound square must give status 0. Otherwise the fault is searched for as a part of the message,
// so text around it does not matter.
TEST_P(cad_check_test, names_the_fault) {
  const check_case& c = GetParam();
  capturing_context context;
  analytic_cad cad(meshgems_cad_new(context.get()));
  build_square(cad, c.change);
  const int status = meshgems_cad_check(cad.get());
  if (c.fault == nullptr) {
    EXPECT_EQ(status, 0) << context.last_description();
    return;
  }
  EXPECT_EQ(status, bad_input);
  EXPECT_NE(context.last_description().find(c.fault), std::string::npos)
      << context.last_description();
}

// The braces fill square_change in the order of its fields, and each faulty case changes one field
// only. The gap of 0.5e-7 is under the tolerance of 1e-07 quoted in the messages and must pass,
// while 1e-3 is over it and must not.
INSTANTIATE_TEST_SUITE_P(
    square, cad_check_test,
    ::testing::Values(
        check_case{"sound", {}, nullptr},
        check_case{"gap_under_tolerance", {0, 0, 0.5e-7, false, false}, nullptr},
        check_case{"missing_vertex", {9, 0, 0, false, false}, "edge 4: vertex 9 does not exist"},
        check_case{"curve_off_its_vertex",
                   {0, 1e-3, 0, false, false},
                   "edge 2: its curve at t = 1 lies 0.001 from vertex 3 (tolerance 1e-07)"},
        check_case{"pcurve_off_its_vertex",
                   {0, 0, 1e-3, false, false},
                   "face 1: loop 1: the pcurve of edge 3 at t = 0 maps 0.001 from vertex 3"},
        check_case{
            "no_outer_loop", {0, 0, 0, true, false}, "face 1: has 0 outer loops (one is needed)"},
        check_case{"loop_out_of_order",
                   {0, 0, 0, false, true},
                   "face 1: loop 1 is not closed: edge 1 ends at vertex 2, edge 3 starts at "
                   "vertex 3"}),
    [](const ::testing::TestParamInfo<check_case>& info) { return std::string(info.param.name); });

// No vertex is added, so both ends of all eight edges are missing. The missing face is fault one,
// vertices 101 and 1 of edge 1 are two and three, vertices 102 and 1 of edge 2 are four and five,
// and edge 3 must no longer appear.
TEST(cad_check, names_at_most_five_faults_in_one_message) {
  capturing_context context;
  analytic_cad cad(meshgems_cad_new(context.get()));
  for (int e = 1; e <= 8; ++e) cad.line(e, 100 + e, 1, {0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(meshgems_cad_check(cad.get()), bad_input);
  const std::string text = context.last_description();
  EXPECT_NE(text.find("the description has no face; edge 1: vertex 101 does not exist"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("edge 2: vertex 1 does not exist"), std::string::npos) << text;
  EXPECT_EQ(text.find("edge 3:"), std::string::npos) << "only five faults are named";
}

TEST(cad_description, refusals_name_the_entity) {
  capturing_context context;
  meshgems_cad_t* cad = meshgems_cad_new(context.get());
  const double p[3] = {0, 0, 0}, nan_p[3] = {0, std::nan(""), 0}, box[4] = {0, 1, 0, 1};
  const auto curve = [](double, double*, double*, void*) { return 0; };
  const auto pcurve = [](double, double*, double*, void*) { return 0; };
  // Vertex 1 has to exist first: the second refusal below adds it again and expects to be told so.
  ASSERT_EQ(meshgems_cad_add_vertex(cad, 1, p, 0), 0);
  struct refusal {
    std::function<int()> call;
    int status;
    const char* text;
  };
  // Each expected text reads as the function, then the entity, then the reason. The edge use is
  // refused for its sense of 0 although face 4 was never added, so that is the reason the message
  // must give.
  const refusal refusals[] = {
      {[&] { return meshgems_cad_add_vertex(cad, 0, p, 0); }, bad_argument,
       "meshgems_cad_add_vertex: vertex 0: ids are positive"},
      {[&] { return meshgems_cad_add_vertex(cad, 1, p, 0); }, bad_argument,
       "meshgems_cad_add_vertex: vertex 1: was already added"},
      {[&] { return meshgems_cad_add_vertex(cad, 2, nan_p, 0); }, bad_argument,
       "meshgems_cad_add_vertex: vertex 2: the position is NULL or not finite"},
      {[&] { return meshgems_cad_add_edge(cad, 3, 1, 1, 1, 1, curve, nullptr); }, bad_argument,
       "meshgems_cad_add_edge: edge 3: the parameter range must be finite with t0 < t1"},
      {[&] { return meshgems_cad_add_face(cad, 4, box, 2, &flat, nullptr); }, bad_argument,
       "meshgems_cad_add_face: face 4: the orientation is +1 or -1"},
      {[&] { return meshgems_cad_add_face(cad, 4, box, 1, nullptr, nullptr); }, bad_argument,
       "meshgems_cad_add_face: face 4: the surface callback is NULL"},
      {[&] { return meshgems_cad_add_edge_use(cad, 4, 1, 3, 0, pcurve, nullptr); }, bad_argument,
       "meshgems_cad_add_edge_use: face 4: loop 1: edge 3: the sense is +1 or -1"},
      {[&] { return meshgems_cad_set_tolerance(cad, -1); }, bad_argument,
       "meshgems_cad_set_tolerance: the tolerance must be positive"},
      {[&] { return meshgems_cad_add_loop(nullptr, 1, 1, 1); }, bad_handle, nullptr},
      {[&] {
         // A live handle of the wrong kind: the call has to tell a context from a description, and
         // its message is expected in that same context.
         return meshgems_cad_add_loop(reinterpret_cast<meshgems_cad_t*>(context.get()), 1, 1, 1);
       },
       bad_handle, "meshgems_cad_add_loop: the handle is not a CAD description"},
  };
  for (const refusal& r : refusals) {
    SCOPED_TRACE(r.text != nullptr ? r.text : "null handle");
    // Without this, the text left by the previous refusal could still be there when the next one
    // is compared.
    context.clear();
    EXPECT_EQ(r.call(), r.status);
    if (r.text != nullptr) {
      EXPECT_EQ(context.last_description(), r.text);
    }
  }
  // Starting at -1 shows up a count that was not written. Only the vertex added before the table
  // may be counted.
  int faces = -1, edges = -1, vertices = -1;
  ASSERT_EQ(meshgems_cad_get_counts(cad, &faces, &edges, &vertices), 0);
  EXPECT_EQ(vertices, 1) << "refused calls add nothing";
  EXPECT_EQ(faces + edges, 0);
}

}  // namespace
