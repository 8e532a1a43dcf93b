// Subdomain descriptions and composite tags.
#include "mesh/mesh_access.h"

#include <meshgems/mesh.h>

// Reads and writes two kinds of data kept in the mesh: four integers for each subdomain, and lists
// of tags that a composite tag stands for. Subdomains are addressed by a 1-based index that must
// already exist, whereas composite tags are looked up by value and may be absent. Each function
// checks the mesh first and its other arguments next, and returns 0 on success.
extern "C" int meshgems_mesh_get_subdomain_description(meshgems_mesh_t* mesh, int i, int* a, int* b,
                                                       int* c, int* d) {
  constexpr const char* function = "meshgems_mesh_get_subdomain_description";
  if (const int status = mgs::mesh_entry(mesh, function)) return status;
  const int count = static_cast<int>(mesh->subdomains.size());
  if (!mgs::in_range(i, count))
    return mgs::index_error(mesh, function, mgs::names::subdomain, i, count);
  // All four pointers are checked before the first write, so the outputs are filled together or
  // not at all.
  if (a == nullptr || b == nullptr || c == nullptr || d == nullptr) {
    return mgs::null_argument(mesh, function, "an output pointer");
  }
  const auto& description = mesh->subdomains[static_cast<std::size_t>(i - 1)];
  *a = description[0];
  *b = description[1];
  *c = description[2];
  *d = description[3];
  return 0;
}

extern "C" int meshgems_mesh_set_subdomain_description(meshgems_mesh_t* mesh, int i, int a, int b,
                                                       int c, int d) {
  constexpr const char* function = "meshgems_mesh_set_subdomain_description";
  if (const int status = mgs::mesh_entry(mesh, function)) return status;
  const int count = static_cast<int>(mesh->subdomains.size());
  if (!mgs::in_range(i, count))
    return mgs::index_error(mesh, function, mgs::names::subdomain, i, count);
  // Replaces all four values at once; the number of subdomains does not change here.
  mesh->subdomains[static_cast<std::size_t>(i - 1)] = {a, b, c, d};
  return 0;
}

// A tag that was never defined as composite stands for no other tags: *n = 0
// and the call succeeds. With tags NULL the number is still written to *n,
// and the call fails only when it is not 0.
extern "C" int meshgems_mesh_get_composite_tag_definition(meshgems_mesh_t* mesh, int tag, int* n,
                                                          int* tags) {
  constexpr const char* function = "meshgems_mesh_get_composite_tag_definition";
  if (const int status = mgs::mesh_entry(mesh, function)) return status;
  if (n == nullptr) return mgs::null_argument(mesh, function, "the count pointer");
  // Uses find rather than operator[], which would add an empty definition for each unknown tag
  // asked about.
  const auto found = mesh->composite_tags.find(tag);
  if (found == mesh->composite_tags.end()) {
    *n = 0;
    return 0;
  }
  const std::vector<int>& members = found->second;
  *n = static_cast<int>(members.size());
  if (members.empty()) return 0;
  if (tags == nullptr) return mgs::null_argument(mesh, function, "the tag array");
  // The caller's array must have room for *n values, since its size is not passed in. A first call
  // with tags NULL gives the number needed.
  for (std::size_t k = 0; k < members.size(); ++k) tags[k] = members[k];
  return 0;
}

// n = 0 removes the definition.
extern "C" int meshgems_mesh_set_composite_tag_definition(meshgems_mesh_t* mesh, int tag, int n,
                                                          const int* tags) {
  constexpr const char* function = "meshgems_mesh_set_composite_tag_definition";
  if (const int status = mgs::mesh_entry(mesh, function)) return status;
  // Checked ahead of the copy, where tags + n would otherwise form an invalid range.
  if (n < 0) return mgs::bad_argument(mesh, function, "the number of tags must not be negative");
  if (n > 0 && tags == nullptr) return mgs::null_argument(mesh, function, "the tag array");
  return mgs::guarded(mesh->context, function, [&] {
    if (n == 0) {
      // Removing a tag that has no definition does nothing and still succeeds.
      mesh->composite_tags.erase(tag);
    } else {
      // Replaces any earlier list and keeps order and duplicates: setting {7, 7, 2} over {1}
      // leaves {7, 7, 2}.
      mesh->composite_tags[tag].assign(tags, tags + n);
    }
    return 0;
  });
}
