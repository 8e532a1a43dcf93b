// The mesh store's lifetime and resizing.
#include "core/mesh_store.h"

#include <memory>

namespace mgs {
namespace {

// Keeps the arrays of a mesh in step with its entity counts, and manages the life of the mesh
// object itself. Each block resizes its per-entity arrays together and records the new count last.
// A new mesh is registered with its context along with a callback that destroys it, and deletion
// undoes that registration before freeing the memory.
template <class T>
void resize_per_item(std::vector<T>& values, int items, int per_item) {
  values.resize(static_cast<std::size_t>(items) * static_cast<std::size_t>(per_item));
}

// Optional arrays stay empty until something is stored in them: empty means
// "never set", which queries report differently from zeros.
template <class T>
void resize_optional(std::vector<T>& values, int items, int per_item) {
  if (!values.empty()) resize_per_item(values, items, per_item);
}

void destroy_mesh(void* object) noexcept { delete_mesh(static_cast<meshgems_mesh_t_*>(object)); }

}  // namespace

void vertex_block::resize(int n) {
  // A negative count would turn into a huge size in the casts below.
  if (n < 0) n = 0;
  resize_per_item(xyz, n, 3);
  resize_per_item(tag, n, 1);
  periodic_id.resize(static_cast<std::size_t>(n));
  required.resize(static_cast<std::size_t>(n));
  required_status.resize(static_cast<std::size_t>(n));
  corner.resize(static_cast<std::size_t>(n));
  resize_optional(normal, n, 3);
  // Set last, so that an allocation that throws above leaves the old count in place.
  count = n;
}

void element_block::resize(int n) {
  if (n < 0) n = 0;
  resize_per_item(vertices, n, nodes);
  resize_per_item(tag, n, 1);
  periodic_id.resize(static_cast<std::size_t>(n));
  required.resize(static_cast<std::size_t>(n));
  required_status.resize(static_cast<std::size_t>(n));
  if (nodes == 2) ridge.resize(static_cast<std::size_t>(n));
  // One 3-vector per node of each element: 9 values for an element of 3 nodes.
  resize_optional(vertex_normals, n, 3 * nodes);
  resize_optional(vertex_tangents, n, 3 * nodes);
  // Drops the entries of elements that no longer exist. Shrinking to 4 keeps key 4 and removes 5
  // and up.
  extra_vertices.erase(extra_vertices.upper_bound(n), extra_vertices.end());
  count = n;
}

meshgems_mesh_t_* new_mesh(meshgems_context_t_* context) {
  auto mesh = std::make_unique<meshgems_mesh_t_>();
  mesh->header.kind = object_kind::mesh;
  mesh->context = context;
  // The unique_ptr still owns the mesh here, so it is freed if registration throws.
  adopt(context, mesh.get(), owner_rank::mesh, &destroy_mesh);
  count_created(object_kind::mesh);
  return mesh.release();
}

void delete_mesh(meshgems_mesh_t_* mesh) noexcept {
  if (mesh == nullptr) return;
  // Must precede the delete, or the context would keep a pointer to freed memory.
  disown(mesh->context, mesh);
  mesh->header.kind = object_kind::none;
  count_destroyed(object_kind::mesh);
  delete mesh;
}

void copy_mesh_content(meshgems_mesh_t_& dst, const meshgems_mesh_t_& src) {
  if (&dst == &src) return;
  // Copied into temporaries first, so that a failed allocation leaves dst as it was.
  vertex_block vertices = src.vertices;
  // The order must match the indices used in the moves below. The header, context and lender of
  // dst are not touched.
  std::array<element_block, 7> blocks = {src.edges,      src.triangles, src.quadrangles,
                                         src.tetrahedra, src.hexahedra, src.pyramids,
                                         src.prisms};
  auto subdomains = src.subdomains;
  auto composite_tags = src.composite_tags;
  dst.vertices = std::move(vertices);
  dst.edges = std::move(blocks[0]);
  dst.triangles = std::move(blocks[1]);
  dst.quadrangles = std::move(blocks[2]);
  dst.tetrahedra = std::move(blocks[3]);
  dst.hexahedra = std::move(blocks[4]);
  dst.pyramids = std::move(blocks[5]);
  dst.prisms = std::move(blocks[6]);
  dst.subdomains = std::move(subdomains);
  dst.composite_tags = std::move(composite_tags);
}

std::array<element_block*, 7> element_blocks(meshgems_mesh_t_& mesh) noexcept {
  return {&mesh.edges,     &mesh.triangles, &mesh.quadrangles, &mesh.tetrahedra,
          &mesh.hexahedra, &mesh.pyramids,  &mesh.prisms};
}

}  // namespace mgs
