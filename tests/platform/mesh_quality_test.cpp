// Quality measures of the substitute engine on ideal, known and degenerate elements.
#include <meshgems/meshgems.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "support/core_engine_fixture.h"

namespace {

using ostrel_test::capturing_context;
using ostrel_test::mesh_with_vertices;

using measure = int (*)(meshgems_mesh_t*, int, double*);
using count_setter = int (*)(meshgems_mesh_t*, int);
using vertices_setter = int (*)(meshgems_mesh_t*, int, const int*);

// What is needed to build one element of a kind: a function to declare how many there are, one to
// store the vertex list, and the length of that list.
struct element_kind {
  count_setter set_count;
  vertices_setter set_vertices;
  int nodes;
};

// Cases refer to these descriptors by address. The node count must match the vertex list that the
// setter reads, since it decides the size of the array passed to it.
const element_kind triangle{&meshgems_mesh_set_triangle_count, &meshgems_mesh_set_triangle_vertices,
                            3};
const element_kind quadrangle{&meshgems_mesh_set_quadrangle_count,
                              &meshgems_mesh_set_quadrangle_vertices, 4};
const element_kind tetrahedron{&meshgems_mesh_set_tetrahedron_count,
                               &meshgems_mesh_set_tetrahedron_vertices, 4};
const element_kind hexahedron{&meshgems_mesh_set_hexahedron_count,
                              &meshgems_mesh_set_hexahedron_vertices, 8};
const element_kind pyramid{&meshgems_mesh_set_pyramid_count, &meshgems_mesh_set_pyramid_vertices,
                           5};
const element_kind prism{&meshgems_mesh_set_prism_count, &meshgems_mesh_set_prism_vertices, 6};

// Half of this is the height of an equilateral triangle of side 1, which puts the third corner at
// (0.5, s3 / 2).
const double s3 = std::sqrt(3.0);

// One parameter of the suite. The positions hold three numbers per vertex, so a triangle needs 9
// and a hexahedron 24, and they must cover the node count of the kind.
struct quality_case {
  const char* what;
  const element_kind* kind;
  std::vector<double> positions;  // the element's vertices in order
  measure query;
  double expected;
};

// One element on vertices 1..n; returns the measure's status and value.
double measured(const quality_case& c, int& status) {
  // The context lives only for this call; the status and the value are copied out before it goes.
  capturing_context context;
  meshgems_mesh_t* mesh = mesh_with_vertices(context.get(), c.positions);
  std::vector<int> v(static_cast<std::size_t>(c.kind->nodes));
  // Node k uses vertex k + 1, so a tetrahedron gets 1, 2, 3, 4. The order of the positions alone
  // therefore decides how the element is numbered and oriented.
  for (int k = 0; k < c.kind->nodes; ++k) v[static_cast<std::size_t>(k)] = k + 1;
  (void)c.kind->set_count(mesh, 1);
  (void)c.kind->set_vertices(mesh, 1, v.data());
  // No case expects a negative value, so a query that leaves this untouched cannot match by
  // chance.
  double q = -1;
  status = c.query(mesh, 1, &q);
  return q;
}

// Vertices 1 to 4 go round the bottom face and 5 to 8 round the top one, with vertex 5 above
// vertex 1. The box below keeps this order and doubles the length along x.
const std::vector<double> unit_cube = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                                       0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
const std::vector<double> box_2x1x1 = {0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0,
                                       0, 0, 1, 2, 0, 1, 2, 1, 1, 0, 1, 1};
// Four alternate corners of a cube of side 2. Each pair differs by 2 in exactly two coordinates,
// so all six edges have length sqrt(8).
const std::vector<double> regular_tet = {1, 1, 1, 1, -1, -1, -1, 1, -1, -1, -1, 1};
// The four corners of a unit square: the volume is zero although no two vertices coincide, so a
// check for repeated points would not catch it.
const std::vector<double> flat_tet = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
// The cube with its top face pressed onto the bottom one.
const std::vector<double> flat_hex = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                                      0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
// The cube with its top face numbered the other way round: it folds.
const std::vector<double> twisted_hex = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                                         1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1};
// The apex height that gives a pyramid on a unit square eight equal edges. From (0.5, 0.5, h) to a
// corner the squared distance is 0.25 + 0.25 + 0.5 = 1.
const double h = 1 / std::sqrt(2.0);

// Holds no state of its own; it only hands each test its case.
class quality_measures : public ::testing::TestWithParam<quality_case> {};

// The finiteness check matters for degenerate elements, whose expected values are 0 or 1e30, not
// infinity or NaN. The tolerance is absolute up to 1 and relative above it: 1e-12 for an expected
// 0, but 1e18 for 1e30, where an absolute 1e-12 would be far below the spacing of doubles.
TEST_P(quality_measures, match_their_definitions) {
  const quality_case& c = GetParam();
  int status = -1;
  const double q = measured(c, status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(std::isfinite(q));
  EXPECT_NEAR(q, c.expected, 1e-12 * std::max(1.0, c.expected));
}

// Ideal elements score 1 and degenerate ones 0 or 1e30, depending on the measure. The right
// isosceles triangle comes to 1.4142 / (3.4641 * 0.2929), about 1.394. For the cube corner, 3V =
// 1/2 gives the factor cbrt(0.25), about 0.630, and the squared edges sum to 3 + 6 = 9, so the
// result is about 0.840. The 2 x 1 x 1 box expects about 1.225 for its aspect ratio and 0.794 for
// its shape.
INSTANTIATE_TEST_SUITE_P(
    elements, quality_measures,
    ::testing::Values(
        quality_case{"equilateral triangle",
                     &triangle,
                     {0, 0, 0, 1, 0, 0, 0.5, s3 / 2, 0},
                     &meshgems_mesh_get_triangle_aspect_ratio,
                     1},
        quality_case{"equilateral triangle, scaled and tilted",
                     &triangle,
                     {0, 0, 0, 0, 3, 0, 0, 1.5, 1.5 * s3},
                     &meshgems_mesh_get_triangle_inverse_aspect_ratio,
                     1},
        // Right isosceles, legs 1: h_max = sqrt 2, r = 1 - 1/sqrt 2.
        quality_case{"right isosceles triangle",
                     &triangle,
                     {0, 0, 0, 1, 0, 0, 0, 1, 0},
                     &meshgems_mesh_get_triangle_aspect_ratio,
                     std::sqrt(2.0) / (2 * s3 * (1 - 1 / std::sqrt(2.0)))},
        quality_case{"collinear triangle",
                     &triangle,
                     {0, 0, 0, 1, 0, 0, 2, 0, 0},
                     &meshgems_mesh_get_triangle_aspect_ratio,
                     1e30},
        quality_case{"collinear triangle, inverse",
                     &triangle,
                     {0, 0, 0, 1, 0, 0, 2, 0, 0},
                     &meshgems_mesh_get_triangle_inverse_aspect_ratio,
                     0},
        quality_case{"square",
                     &quadrangle,
                     {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0},
                     &meshgems_mesh_get_quadrangle_aspect_ratio,
                     1},
        quality_case{"2 x 1 rectangle",
                     &quadrangle,
                     {0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0},
                     &meshgems_mesh_get_quadrangle_inverse_aspect_ratio,
                     1 / 1.5},
        quality_case{"crossed quadrangle",
                     &quadrangle,
                     {0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 1, 0},
                     &meshgems_mesh_get_quadrangle_aspect_ratio,
                     1e30},
        quality_case{"regular tetrahedron", &tetrahedron, regular_tet,
                     &meshgems_mesh_get_tetrahedron_aspect_ratio, 1},
        quality_case{"regular tetrahedron, shape", &tetrahedron, regular_tet,
                     &meshgems_mesh_get_tetrahedron_shape_factor, 1},
        // Trirectangular corner of the unit cube: V = 1/6, edges 1, 1, 1, sqrt2 x 3.
        quality_case{"cube corner tetrahedron, shape",
                     &tetrahedron,
                     {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1},
                     &meshgems_mesh_get_tetrahedron_shape_factor,
                     12 * std::cbrt(0.25) / 9},
        quality_case{"flat tetrahedron, shape", &tetrahedron, flat_tet,
                     &meshgems_mesh_get_tetrahedron_shape_factor, 0},
        quality_case{"flat tetrahedron, aspect ratio", &tetrahedron, flat_tet,
                     &meshgems_mesh_get_tetrahedron_aspect_ratio, 1e30},
        quality_case{"flat tetrahedron, inverse", &tetrahedron, flat_tet,
                     &meshgems_mesh_get_tetrahedron_inverse_aspect_ratio, 0},
        quality_case{"unit cube", &hexahedron, unit_cube,
                     &meshgems_mesh_get_hexahedron_aspect_ratio, 1},
        quality_case{"unit cube, shape", &hexahedron, unit_cube,
                     &meshgems_mesh_get_hexahedron_shape_factor, 1},
        quality_case{"2 x 1 x 1 box", &hexahedron, box_2x1x1,
                     &meshgems_mesh_get_hexahedron_aspect_ratio, std::sqrt(1.5)},
        quality_case{"2 x 1 x 1 box, shape", &hexahedron, box_2x1x1,
                     &meshgems_mesh_get_hexahedron_shape_factor, std::cbrt(0.5)},
        quality_case{"flat hexahedron, shape", &hexahedron, flat_hex,
                     &meshgems_mesh_get_hexahedron_shape_factor, 0},
        quality_case{"flat hexahedron, inverse", &hexahedron, flat_hex,
                     &meshgems_mesh_get_hexahedron_inverse_aspect_ratio, 0},
        quality_case{"twisted hexahedron", &hexahedron, twisted_hex,
                     &meshgems_mesh_get_hexahedron_aspect_ratio, 1e30},
        quality_case{"equilateral pyramid",
                     &pyramid,
                     {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.5, 0.5, h},
                     &meshgems_mesh_get_pyramid_shape_factor,
                     1},
        quality_case{"pyramid with its apex in the base",
                     &pyramid,
                     {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.5, 0.5, 0},
                     &meshgems_mesh_get_pyramid_shape_factor,
                     0},
        quality_case{"right equilateral prism",
                     &prism,
                     {0, 0, 0, 1, 0, 0, 0.5, s3 / 2, 0, 0, 0, 1, 1, 0, 1, 0.5, s3 / 2, 1},
                     &meshgems_mesh_get_prism_shape_factor,
                     1},
        quality_case{"right equilateral prism, numbered the other way",
                     &prism,
                     {0, 0, 0, 0.5, s3 / 2, 0, 1, 0, 0, 0, 0, 1, 0.5, s3 / 2, 1, 1, 0, 1},
                     &meshgems_mesh_get_prism_shape_factor,
                     1},
        quality_case{"flat prism",
                     &prism,
                     {0, 0, 0, 1, 0, 0, 0.5, s3 / 2, 0, 0, 0, 0, 1, 0, 0, 0.5, s3 / 2, 0},
                     &meshgems_mesh_get_prism_shape_factor,
                     0}),
    [](const ::testing::TestParamInfo<quality_case>& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name and needs each
      // name to be unique. "2 x 1 x 1 box, shape" becomes "2_x_1_x_1_box_shape". Descriptions that
      // differ only in punctuation would collide.
      std::string name;
      for (const char* p = info.param.what; *p != '\0'; ++p) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold.
        const bool word = std::isalnum(static_cast<unsigned char>(*p)) != 0;
        if (word) {
          // A run of other characters adds a single underscore, and none at the start of the name;
          // for the comma and space in "unit cube, shape" only the comma adds one.
          name += *p;
        } else if (!name.empty() && name.back() != '_') {
          name += '_';
        }
      }
      // The name becomes the suffix of the test, so changing a description also changes any filter
      // that selects it.
      return name;
    });

// Storing a vertex list does not check it against the vertex count; the check comes when a measure
// reads the positions.
TEST(quality_measures_checks, an_element_using_a_missing_vertex_is_refused) {
  capturing_context context;
  meshgems_mesh_t* mesh = mesh_with_vertices(context.get(), {0, 0, 0, 1, 0, 0, 0, 1, 0});
  // Only vertices 1 to 3 exist. The setter below must still accept the 9, or the test would never
  // reach the measure.
  const int v[3] = {1, 2, 9};
  ASSERT_EQ(meshgems_mesh_set_triangle_count(mesh, 1), 0);
  ASSERT_EQ(meshgems_mesh_set_triangle_vertices(mesh, 1, v), 0);
  double q = -1;
  // Only the sign of the status is fixed here; the message carries the detail, naming both the
  // element and the vertex.
  EXPECT_LT(meshgems_mesh_get_triangle_aspect_ratio(mesh, 1, &q), 0);
  EXPECT_EQ(context.last_description(),
            "meshgems_mesh_get_triangle_aspect_ratio: triangle 1 uses vertex 9, which is not in "
            "1..3");
  // A refused measure leaves the output as it was.
  EXPECT_EQ(q, -1);
  // An element whose vertices were never set uses vertex 0.
  ASSERT_EQ(meshgems_mesh_set_tetrahedron_count(mesh, 1), 0);
  // Tetrahedron 1 is declared but has no vertices, while tetrahedron 2 is past the count of 1.
  // Both must fail, though for different reasons.
  EXPECT_LT(meshgems_mesh_get_tetrahedron_shape_factor(mesh, 1, &q), 0);
  EXPECT_LT(meshgems_mesh_get_tetrahedron_shape_factor(mesh, 2, &q), 0);
}

}  // namespace
