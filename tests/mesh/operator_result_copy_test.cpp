/*
 * Checks that a deep copy of an operator's result mesh shares the engine data, and so keeps the
 * session and the input mesh referenced after the operator and the result are gone.
 */
#include "ostrel/mesh.h"
#include "ostrel/surfopt.h"
#include "support/library_fixtures.h"

#include <meshgems/engine_control.h>

#include <gtest/gtest.h>

namespace {

using namespace ostrel_test::library;

class operator_result_copy : public engine_test {};

TEST_F(operator_result_copy, keeps_the_operator_data_until_the_copy_goes) {
  mesh_handle input = make_tetrahedron_surface();
  auto op = Ostrel::surfopt::New(*input);
  op->compute_mesh();
  mesh_handle result = op->get_mesh();
  ASSERT_NE(result->get_mg_ptr(), nullptr);
  // Saved now because result is released before the comparison.
  const int triangles = result->get_triangle_count();
  mesh_handle copy = result->deep_copy();
  EXPECT_EQ(copy->get_engine_data(), result->get_engine_data());

  ostrel_engine_reset();  // count the give-back from here on
  op.reset();
  result.reset();
  EXPECT_EQ(ostrel_engine_live_count("session"), 1);  // the copy holds the data
  EXPECT_EQ(ostrel_engine_call_count("meshgems_surfopt_regain_mesh"), 0);
  EXPECT_EQ(copy->get_triangle_count(), triangles);
  // One reference is the handle input, the other is held through the shared data; hence 1 at the
  // end.
  EXPECT_EQ(input->ref_count, 2);  // and with it the reference on the input

  copy.reset();
  EXPECT_EQ(ostrel_engine_call_count("meshgems_surfopt_regain_mesh"), 1);
  EXPECT_EQ(ostrel_engine_live_count("session"), 0);
  EXPECT_EQ(input->ref_count, 1);
}

}  // namespace
