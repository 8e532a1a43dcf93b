// The engine's mesh store: flat arrays per element kind (structure of
// arrays), so a query is an index check and a load. Shared by the core (mesh
// functions, files) and the meshers, which read their input and build their
// results directly in these arrays.
#ifndef MGS_CORE_MESH_STORE_H
#define MGS_CORE_MESH_STORE_H

#include <meshgems/mesh.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <vector>

#include "engine.h"

namespace mgs {

// One int per item that is 0 for every item until one is given another
// value. Most meshes never set periodicity ids, required statuses or corner,
// required and ridge properties: the array is only allocated, at the
// block's full size, by the first non-zero value, so that making, growing
// and copying a mesh costs nothing for them until then. All inline: the
// mesher libraries use it as well as the core.
class zero_default_ints {
 public:
  int operator[](std::size_t i) const noexcept { return i < values_.size() ? values_[i] : 0; }
  // Stores value at item i; the first non-zero value allocates the array.
  // Throws std::bad_alloc.
  void set(std::size_t i, int value) {
    if (i >= values_.size()) {
      if (value == 0) return;
      if (i >= size_) size_ = i + 1;
      values_.resize(size_);
    }
    values_[i] = value;
  }
  std::size_t size() const noexcept { return size_; }
  // The values, or empty while every item is 0.
  const std::vector<int>& stored() const noexcept { return values_; }
  void resize(std::size_t n);  // keeps the first min(old, n) values; new ones are 0
  // Stores values[0..n) at items 0..n-1 (n at most size()); an array still
  // unallocated stays so when they are all 0. Throws std::bad_alloc.
  void assign(const int* values, std::size_t n);
  // Keeps the items flagged in keep (one flag per item), in order.
  void keep_only(const std::vector<char>& keep);

 private:
  std::size_t size_ = 0;     // items of the block
  std::vector<int> values_;  // empty, or size_ values
};

inline void zero_default_ints::resize(std::size_t n) {
  if (!values_.empty()) values_.resize(n);
  size_ = n;
}

inline void zero_default_ints::assign(const int* values, std::size_t n) {
  if (values_.empty()) {
    if (std::all_of(values, values + n, [](int value) { return value == 0; })) return;
    values_.resize(std::max(size_, n));
    size_ = values_.size();
  }
  std::copy_n(values, n, values_.begin());
}

inline void zero_default_ints::keep_only(const std::vector<char>& keep) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < keep.size() && i < size_; ++i) {
    if (!keep[i]) continue;
    if (!values_.empty()) values_[out] = values_[i];
    ++out;
  }
  resize(out);
}

// Vertices: 1-based; vertex i lives at index i-1 of every array.
struct vertex_block {
  int count = 0;
  std::vector<double> xyz;  // 3 per vertex
  std::vector<int> tag;     // 0 when never set
  zero_default_ints periodic_id;
  zero_default_ints required;  // required property (0/1)
  zero_default_ints required_status;
  zero_default_ints corner;    // corner property (0/1)
  std::vector<double> normal;  // 3 per vertex, or empty: the mesh has no vertex normals
  void resize(int n);          // keeps the first min(old, n) vertices; new ones are zero
};

// One element kind with `nodes` vertices per element: 2 edge, 3 triangle,
// 4 quadrangle and tetrahedron, 8 hexahedron, 5 pyramid, 6 prism.
struct element_block {
  explicit element_block(int nodes_per_element) : nodes(nodes_per_element) {}
  int nodes;
  int count = 0;
  std::vector<int> vertices;  // `nodes` 1-based vertex indices per element; 0 = unset
  std::vector<int> tag;
  zero_default_ints periodic_id;
  zero_default_ints required;
  zero_default_ints required_status;
  zero_default_ints ridge;                         // edges only (0/1); size 0 for other kinds
  std::vector<double> vertex_normals;              // 3*nodes per element, or empty: none set
  std::vector<double> vertex_tangents;             // edges only: 3*nodes per edge, or empty
  std::map<int, std::vector<int>> extra_vertices;  // element index (1-based) -> extra vertices
  void resize(int n);
};

}  // namespace mgs

struct meshgems_mesh_t_ {
  mgs::object_header header;               // kind mesh
  meshgems_context_t_* context = nullptr;  // owner; the mesh is freed with it
  mgs::vertex_block vertices;
  mgs::element_block edges{2};
  mgs::element_block triangles{3};
  mgs::element_block quadrangles{4};
  mgs::element_block tetrahedra{4};
  mgs::element_block hexahedra{8};
  mgs::element_block pyramids{5};
  mgs::element_block prisms{6};
  // a, b, c, d of meshgems_mesh_get_subdomain_description, per subdomain.
  std::vector<std::array<int, 4>> subdomains;
  std::map<int, std::vector<int>> composite_tags;
  // The lent_meshes list that lent this mesh out, or null. A lent mesh is
  // refused by meshgems_mesh_delete: it goes back through its regain function.
  const void* lender = nullptr;
};

namespace mgs {

// Makes an empty mesh on the context (registered there, counted live).
// Throws std::bad_alloc; never returns null.
meshgems_mesh_t_* new_mesh(meshgems_context_t_* context);
// Deletes a mesh and removes it from its context. Null is ignored.
void delete_mesh(meshgems_mesh_t_* mesh) noexcept;
// Copies every array of src into dst (dst keeps its header and context).
void copy_mesh_content(meshgems_mesh_t_& dst, const meshgems_mesh_t_& src);
// The element block of each kind, in the order edge, triangle, quadrangle,
// tetrahedron, hexahedron, pyramid, prism.
std::array<element_block*, 7> element_blocks(meshgems_mesh_t_& mesh) noexcept;

}  // namespace mgs

#endif
