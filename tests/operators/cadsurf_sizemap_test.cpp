// The size-map bases: abstract, polymorphic, and destroyed through the base
// as an application that derives from them expects.
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "ostrel/sizemap.h"

namespace {

// Empty fixture: the checks need only the type, and the test is instantiated once for each entry
// in kinds.
template <class T>
class sizemap_kind : public ::testing::Test {};

using kinds = ::testing::Types<
    Ostrel::sizemap_iso_cad_face, Ostrel::sizemap_iso_cad_edge, Ostrel::sizemap_iso_cad_point,
    Ostrel::sizemap_geometric_cad_face, Ostrel::sizemap_geometric_cad_edge,
    Ostrel::sizemap_geometric_cad_point, Ostrel::sizemap_iso_mesh_vertex,
    Ostrel::sizemap_iso_mesh_face_tag, Ostrel::sizemap_geometric_mesh_face_tag,
    Ostrel::sizemap_aniso_mesh_vertex, Ostrel::sizemap_iso_3d, Ostrel::sizemap_aniso_3d,
    Ostrel::sizemap_number_of_vertices_cad_edge, Ostrel::sizemap_axisymmetric_along_cad_edge,
    Ostrel::sizemap_boundary_layer_around_cad_edge>;
TYPED_TEST_SUITE(sizemap_kind, kinds);

// The conditions are settled while compiling, so a type that breaks one stops the build instead of
// failing at run time.
TYPED_TEST(sizemap_kind, is_an_abstract_sizemap_without_state) {
  static_assert(std::is_abstract_v<TypeParam>);
  static_assert(std::is_base_of_v<Ostrel::sizemap, TypeParam>);
  static_assert(std::has_virtual_destructor_v<TypeParam>);
  // With equal sizes, a base costs no more than the sizemap it derives from.
  static_assert(sizeof(TypeParam) == sizeof(Ostrel::sizemap));
  SUCCEED();
}

// A uniform size everywhere, as an application would write one.
struct uniform_size : Ostrel::sizemap_iso_3d {
  explicit uniform_size(bool& destroyed) : destroyed_(destroyed) {}
  ~uniform_size() override { destroyed_ = true; }
  double size_at(const double*) const override { return 0.5; }
  // Written by the destructor, so the flag must outlive the object; the test declares it before
  // the map.
  bool& destroyed_;
};

TEST(sizemap, deleting_through_the_base_runs_the_derived_destructor) {
  bool destroyed = false;
  std::unique_ptr<Ostrel::sizemap> map = std::make_unique<uniform_size>(destroyed);
  const double xyz[3] = {0, 0, 0};
  // The reference form of the cast throws std::bad_cast on a wrong type; 0.5 is exact in binary,
  // so plain equality holds.
  EXPECT_EQ(dynamic_cast<Ostrel::sizemap_iso_3d&>(*map).size_at(xyz), 0.5);
  // Deletes through a sizemap pointer, which reaches ~uniform_size only because the base
  // destructor is virtual.
  map.reset();
  EXPECT_TRUE(destroyed);
}

}  // namespace
