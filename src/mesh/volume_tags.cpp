#include "ostrel/mesh.h"

#include <algorithm>

namespace Ostrel {

namespace {

using volume_entry = std::pair<int, void*>;

// Entries are ordered by tag alone: identifiers are opaque to the library.
bool tag_less(const volume_entry& a, const volume_entry& b) { return a.first < b.first; }

}  // namespace

void mesh::set_user_mapping_data(void* data) { user_mapping_data = data; }

void* mesh::get_user_mapping_data() { return user_mapping_data; }

void mesh::set_volume_id(int tag, void* id) { volume_tags.emplace_back(tag, id); }

// Stable, so that a lookup of a tag stored more than once finds the identifier
// stored first.
void mesh::sort_volume_tags() {
  std::stable_sort(volume_tags.begin(), volume_tags.end(), tag_less);
}

void* mesh::get_volume_tag_ptr(int tag) {
  const volume_entry key(tag, nullptr);
  const auto range = std::equal_range(volume_tags.begin(), volume_tags.end(), key, tag_less);
  if (range.first == range.second) return nullptr;
  return range.first->second;
}

}  // namespace Ostrel
