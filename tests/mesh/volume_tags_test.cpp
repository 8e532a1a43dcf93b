#include "ostrel/mesh.h"
#include "support/library_fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace ostrel_test::library;

class volume_tags : public engine_test {
 protected:
  void TearDown() override {
    mesh_.reset();
    engine_test::TearDown();
  }
  mesh_handle mesh_ = Ostrel::mesh::create_empty_mesh();
  int a_ = 0, b_ = 0, c_ = 0;
};

TEST_F(volume_tags, a_new_mesh_has_no_user_pointer_and_no_tags) {
  EXPECT_EQ(mesh_->get_user_mapping_data(), nullptr);
  for (const int tag : {-1, 0, 1, 1000}) EXPECT_EQ(mesh_->get_volume_tag_ptr(tag), nullptr);
  mesh_->sort_volume_tags();  // sorting an empty table is fine
  EXPECT_EQ(mesh_->get_volume_tag_ptr(0), nullptr);
}

TEST_F(volume_tags, user_pointer_is_replaced_never_interpreted) {
  mesh_->set_user_mapping_data(&a_);
  mesh_->set_user_mapping_data(&b_);
  EXPECT_EQ(mesh_->get_user_mapping_data(), &b_);
  mesh_->set_user_mapping_data(nullptr);
  EXPECT_EQ(mesh_->get_user_mapping_data(), nullptr);
}

TEST_F(volume_tags, lookup_after_sorting_finds_each_tag) {
  mesh_->set_volume_id(3, &a_);
  mesh_->set_volume_id(1, &b_);
  mesh_->set_volume_id(-7, &c_);
  mesh_->set_volume_id(0, nullptr);
  // Appended as given: neither sorted nor deduplicated.
  ASSERT_EQ(mesh_->volume_tags.size(), 4u);
  EXPECT_EQ(mesh_->volume_tags[0].first, 3);
  mesh_->sort_volume_tags();

  struct lookup {
    int tag;
    void* expected;
  };
  const lookup cases[] = {{1, &b_},     {3, &a_},      {-7, &c_},   {0, nullptr},
                          {2, nullptr}, {-8, nullptr}, {4, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(mesh_->get_volume_tag_ptr(c.tag), c.expected);
  }
}

TEST_F(volume_tags, equal_tags_give_one_of_their_identifiers) {
  mesh_->set_volume_id(5, &a_);
  mesh_->set_volume_id(2, &c_);
  mesh_->set_volume_id(5, &b_);
  mesh_->sort_volume_tags();
  void* const found = mesh_->get_volume_tag_ptr(5);
  EXPECT_TRUE(found == &a_ || found == &b_);
  EXPECT_EQ(mesh_->get_volume_tag_ptr(2), &c_);
  EXPECT_EQ(mesh_->volume_tags.size(), 3u);
}

}  // namespace
