// Quality queries: the measures of quality.h applied to one element.
#include "mesh/mesh_access.h"
#include "mesh/quality.h"

#include <meshgems/mesh.h>

#include <string>

namespace {

using measure = double (*)(const mgs::quality::point*) noexcept;

// Checks the element and the vertices it uses, then measures it. Vertex
// indices were only checked to be positive when they were set, so here they
// are checked against the vertex count.
int measure_element(meshgems_mesh_t* mesh, const char* function,
                    mgs::element_block meshgems_mesh_t_::*block, const mgs::entity_name& what,
                    measure f, int i, double* q) noexcept {
  if (const int status = mgs::mesh_entry(mesh, function)) return status;
  const mgs::element_block& b = mesh->*block;
  // Has to pass before the address computation below, which assumes an index of at least 1.
  if (!mgs::in_range(i, b.count)) return mgs::index_error(mesh, function, what, i, b.count);
  if (q == nullptr) return mgs::null_argument(mesh, function, "the result pointer");
  if (!mgs::holds(b.vertices, i, b.nodes)) return mgs::inconsistent(mesh, function);
  // Vertex indices lie one element after another, b.nodes at a time. With 4 nodes, element 3
  // starts at offset 4 * 2 = 8.
  const int* v = b.vertices.data() + static_cast<std::size_t>(b.nodes) * (i - 1);
  // Eight slots are enough for the largest element, the hexahedron. Slots beyond b.nodes stay
  // null, so a measure must read no more points than its element has.
  mgs::quality::point points[8] = {};
  for (int k = 0; k < b.nodes; ++k) {
    // The second test covers a coordinate array shorter than the vertex count claims.
    if (!mgs::in_range(v[k], mesh->vertices.count) || !mgs::holds(mesh->vertices.xyz, v[k], 3)) {
      try {
        return mgs::fail(mesh->context, mgs::code::bad_input, function,
                         std::string(what.one) + " " + std::to_string(i) + " uses vertex " +
                             std::to_string(v[k]) + ", which is not in 1.." +
                             std::to_string(mesh->vertices.count));
      } catch (...) {
        // Building the message can itself run out of memory. The function is noexcept, so the
        // exception is swallowed here and the caller still gets the same kind of error, without
        // the text.
        return mgs::code::bad_input;
      }
    }
    // Points straight into the mesh's coordinates without copying them: vertex 5 begins at offset
    // 3 * 4 = 12.
    points[k] = mesh->vertices.xyz.data() + 3 * static_cast<std::size_t>(v[k] - 1);
  }
  *q = f(points);
  return 0;
}

// The inverse wrappers have the signature of measure, so measure_element can call them like the
// plain measures.
double triangle_inverse(const mgs::quality::point* p) noexcept {
  return mgs::quality::inverse(mgs::quality::triangle_aspect_ratio(p));
}
double quadrangle_inverse(const mgs::quality::point* p) noexcept {
  return mgs::quality::inverse(mgs::quality::quadrangle_aspect_ratio(p));
}
double tetrahedron_inverse(const mgs::quality::point* p) noexcept {
  return mgs::quality::inverse(mgs::quality::tetrahedron_aspect_ratio(p));
}
double hexahedron_inverse(const mgs::quality::point* p) noexcept {
  return mgs::quality::inverse(mgs::quality::hexahedron_aspect_ratio(p));
}

}  // namespace

// f must match the element kind, because measure_element passes only the points and not how many
// there are.
#define MGS_QUALITY_FUNCTION(kind, member, query, f)                                               \
  extern "C" int meshgems_mesh_get_##kind##_##query(meshgems_mesh_t* mesh, int i, double* q) {     \
    return measure_element(mesh, "meshgems_mesh_get_" #kind "_" #query, &meshgems_mesh_t_::member, \
                           mgs::names::kind, f, i, q);                                             \
  }

// The two families run in opposite directions. An aspect ratio is 1 for the ideal element and
// grows to degenerate_aspect_ratio, while a shape factor is 1 for the ideal and falls to 0. A
// degenerate element is therefore a successful call with an extreme value, not an error.
MGS_QUALITY_FUNCTION(triangle, triangles, aspect_ratio, mgs::quality::triangle_aspect_ratio)
MGS_QUALITY_FUNCTION(triangle, triangles, inverse_aspect_ratio, triangle_inverse)
MGS_QUALITY_FUNCTION(quadrangle, quadrangles, aspect_ratio, mgs::quality::quadrangle_aspect_ratio)
MGS_QUALITY_FUNCTION(quadrangle, quadrangles, inverse_aspect_ratio, quadrangle_inverse)
MGS_QUALITY_FUNCTION(tetrahedron, tetrahedra, aspect_ratio, mgs::quality::tetrahedron_aspect_ratio)
MGS_QUALITY_FUNCTION(tetrahedron, tetrahedra, inverse_aspect_ratio, tetrahedron_inverse)
MGS_QUALITY_FUNCTION(hexahedron, hexahedra, aspect_ratio, mgs::quality::hexahedron_aspect_ratio)
MGS_QUALITY_FUNCTION(hexahedron, hexahedra, inverse_aspect_ratio, hexahedron_inverse)
MGS_QUALITY_FUNCTION(tetrahedron, tetrahedra, shape_factor, mgs::quality::tetrahedron_shape_factor)
MGS_QUALITY_FUNCTION(hexahedron, hexahedra, shape_factor, mgs::quality::hexahedron_shape_factor)
MGS_QUALITY_FUNCTION(pyramid, pyramids, shape_factor, mgs::quality::pyramid_shape_factor)
MGS_QUALITY_FUNCTION(prism, prisms, shape_factor, mgs::quality::prism_shape_factor)
