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

// Sorting keeps equal tags in insertion order, so the lookup finds the
// identifier stored first. A table this long is sorted by partitioning, not
// by the insertion sort short ranges get, which would hide an unstable sort.
TEST_F(volume_tags, equal_tags_give_the_first_stored_identifier) {
  constexpr int entries = 200;
  constexpr int tags = 7;
  int ids[entries] = {};
  // Tags descend and repeat: 6, 5, ..., 0, 6, 5, ...
  for (int i = 0; i < entries; ++i) mesh_->set_volume_id(tags - 1 - i % tags, &ids[i]);
  mesh_->sort_volume_tags();
  for (int tag = 0; tag < tags; ++tag) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(mesh_->get_volume_tag_ptr(tag), &ids[tags - 1 - tag]);
  }
  // And the whole table keeps insertion order within each tag.
  ASSERT_EQ(mesh_->volume_tags.size(), static_cast<std::size_t>(entries));
  for (std::size_t i = 1; i < mesh_->volume_tags.size(); ++i) {
    const auto& before = mesh_->volume_tags[i - 1];
    const auto& after = mesh_->volume_tags[i];
    if (before.first == after.first) {
      EXPECT_LT(static_cast<int*>(before.second), static_cast<int*>(after.second)) << i;
    }
  }
}

}  // namespace
