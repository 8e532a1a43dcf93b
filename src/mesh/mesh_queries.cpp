// The mesh queries: each is one engine call on mg_ptr, with the failure of a
// negative status raised and, for the counts, the observer told.
#include "ostrel/mesh.h"

#include "core/observer_slot.h"
#include "mesh/engine_status.h"
#include "ostrel/observer.h"

#include <meshgems/mesh.h>

namespace Ostrel {

namespace {

using count_query = int (*)(meshgems_mesh_t*, int*);
using int_query = int (*)(meshgems_mesh_t*, int, int*);
using real_query = int (*)(meshgems_mesh_t*, int, double*);

// A count is never raised as a failure: a failing engine leaves 0 (or what
// it wrote). The observer hears the value returned.
inline int count_of(count_query query, meshgems_mesh_t_* engine_mesh) {
  // Starts at 0 because the status is dropped below: if the engine fails without writing, this 0
  // is what the caller and the observer get, the same as for an empty mesh.
  int count = 0;
  (void)query(engine_mesh, &count);
  // The slot is read once into a local, so the null test and the call use the same pointer even if
  // the observer is replaced in between. It is told after the query, since the count is part of
  // what it is told.
  if (observer* const installed = installed_observer) {
    // The value goes first here, then the function, then the mesh; the building calls pass the
    // function first and the value last.
    installed->observe_mgi(count, engine_function_address(query), engine_mesh);
  }
  return count;
}

// Shared by the queries that yield one int per element. Status and value are separate: status 0
// with value -1 returns -1, while status -1 raises whatever was written. Unlike count_of, it tells
// the observer nothing.
inline int int_value(int_query query, meshgems_mesh_t_* engine_mesh, int i) {
  int value = 0;
  // Raises on a negative status and does not come back, so the return below is reached only with a
  // status of 0 or more. The status number itself is not passed on: -1 and -7 end in the same
  // generic failure.
  check_mesh_status(query(engine_mesh, i, &value));
  return value;
}

// The counterpart of int_value for queries that yield a double, with the same rule: a negative
// status raises, and any value is returned as the engine wrote it.
inline double real_value(real_query query, meshgems_mesh_t_* engine_mesh, int i) {
  double value = 0.0;
  check_mesh_status(query(engine_mesh, i, &value));
  return value;
}

}  // namespace
// Vertices.
int mesh::get_vertex_count() const { return count_of(meshgems_mesh_get_vertex_count, mg_ptr); }
// The engine writes straight into the caller's array, with no copy in between and no null or size
// check here. When the call raises, the array holds whatever the engine had left in it.
void mesh::get_vertex_coordinates(int i, double* xyz) const {
  check_mesh_status(meshgems_mesh_get_vertex_coordinates(mg_ptr, i, xyz));
}
void mesh::get_vertex_normal_coordinates(int i, double* xyz) const {
  check_mesh_status(meshgems_mesh_get_vertex_normal_coordinates(mg_ptr, i, xyz));
}
int mesh::get_vertex_tag(int i) const { return int_value(meshgems_mesh_get_vertex_tag, mg_ptr, i); }
int mesh::get_vertex_periodic_id(int i) const {
  return int_value(meshgems_mesh_get_vertex_periodic_id, mg_ptr, i);
}
// The required property and the required status are two different engine functions, for vertices
// as for other elements; one cannot stand in for the other.
int mesh::get_vertex_required_property(int i) const {
  return int_value(meshgems_mesh_get_vertex_required_property, mg_ptr, i);
}
int mesh::get_vertex_corner_property(int i) const {
  return int_value(meshgems_mesh_get_vertex_corner_property, mg_ptr, i);
}
int mesh::get_vertex_required_status(int i) const {
  return int_value(meshgems_mesh_get_vertex_required_status, mg_ptr, i);
}

// Edges.
int mesh::get_edge_count() const { return count_of(meshgems_mesh_get_edge_count, mg_ptr); }
void mesh::get_edge_vertices(int i, int* v) const {
  check_mesh_status(meshgems_mesh_get_edge_vertices(mg_ptr, i, v));
}
int mesh::get_edge_tag(int i) const { return int_value(meshgems_mesh_get_edge_tag, mg_ptr, i); }
// Both i and j are plain ints handed on in this order, so swapping them would compile without a
// warning and ask the engine for something else.
void mesh::get_edge_vertex_tangent_coordinates(int i, int j, double* xyz) const {
  check_mesh_status(meshgems_mesh_get_edge_vertex_tangent_coordinates(mg_ptr, i, j, xyz));
}
int mesh::get_edge_periodic_id(int i) const {
  return int_value(meshgems_mesh_get_edge_periodic_id, mg_ptr, i);
}
int mesh::get_edge_required_property(int i) const {
  return int_value(meshgems_mesh_get_edge_required_property, mg_ptr, i);
}
int mesh::get_edge_ridge_property(int i) const {
  return int_value(meshgems_mesh_get_edge_ridge_property, mg_ptr, i);
}
int mesh::get_edge_required_status(int i) const {
  return int_value(meshgems_mesh_get_edge_required_status, mg_ptr, i);
}
// The engine gets the address of the caller's n, so it can see the value n had before the call as
// well as overwrite it. No capacity for v is passed separately, so the caller must provide an
// array large enough for what the engine writes.
void mesh::get_edge_extra_vertices(int i, int& n, int* v) const {
  check_mesh_status(meshgems_mesh_get_edge_extra_vertices(mg_ptr, i, &n, v));
}

// Triangles.
int mesh::get_triangle_count() const { return count_of(meshgems_mesh_get_triangle_count, mg_ptr); }
void mesh::get_triangle_vertices(int i, int* v) const {
  check_mesh_status(meshgems_mesh_get_triangle_vertices(mg_ptr, i, v));
}
int mesh::get_triangle_tag(int i) const {
  return int_value(meshgems_mesh_get_triangle_tag, mg_ptr, i);
}
void mesh::get_triangle_vertex_normal_coordinates(int i, int j, double* xyz) const {
  check_mesh_status(meshgems_mesh_get_triangle_vertex_normal_coordinates(mg_ptr, i, j, xyz));
}
int mesh::get_triangle_periodic_id(int i) const {
  return int_value(meshgems_mesh_get_triangle_periodic_id, mg_ptr, i);
}
int mesh::get_triangle_required_property(int i) const {
  return int_value(meshgems_mesh_get_triangle_required_property, mg_ptr, i);
}
int mesh::get_triangle_required_status(int i) const {
  return int_value(meshgems_mesh_get_triangle_required_status, mg_ptr, i);
}
// Here n is a pointer, where the other extra-vertices queries take a reference. It is handed on as
// it is, so a null would reach the engine.
void mesh::get_triangle_extra_vertices(int i, int* n, int* v) const {
  check_mesh_status(meshgems_mesh_get_triangle_extra_vertices(mg_ptr, i, n, v));
}
double mesh::get_triangle_aspect_ratio(int i) const {
  return real_value(meshgems_mesh_get_triangle_aspect_ratio, mg_ptr, i);
}
// Asked of the engine as its own quantity, not computed here as 1 divided by the aspect ratio, so
// no division by zero can arise in this code.
double mesh::get_triangle_inverse_aspect_ratio(int i) const {
  return real_value(meshgems_mesh_get_triangle_inverse_aspect_ratio, mg_ptr, i);
}

// Quadrangles.
int mesh::get_quadrangle_count() const {
  return count_of(meshgems_mesh_get_quadrangle_count, mg_ptr);
}
// The index goes to the engine unchecked and unshifted; whether it is in range is decided there
// and comes back only as the status.
void mesh::get_quadrangle_vertices(int i, int* v) const {
  check_mesh_status(meshgems_mesh_get_quadrangle_vertices(mg_ptr, i, v));
}
int mesh::get_quadrangle_tag(int i) const {
  return int_value(meshgems_mesh_get_quadrangle_tag, mg_ptr, i);
}
void mesh::get_quadrangle_vertex_normal_coordinates(int i, int j, double* xyz) const {
  check_mesh_status(meshgems_mesh_get_quadrangle_vertex_normal_coordinates(mg_ptr, i, j, xyz));
}
int mesh::get_quadrangle_periodic_id(int i) const {
  return int_value(meshgems_mesh_get_quadrangle_periodic_id, mg_ptr, i);
}
int mesh::get_quadrangle_required_property(int i) const {
  return int_value(meshgems_mesh_get_quadrangle_required_property, mg_ptr, i);
}
int mesh::get_quadrangle_required_status(int i) const {
  return int_value(meshgems_mesh_get_quadrangle_required_status, mg_ptr, i);
}
// As for edges, n is passed by address and v without a capacity. If the status is negative the
// call raises, and neither should be relied on after that.
void mesh::get_quadrangle_extra_vertices(int i, int& n, int* v) const {
  check_mesh_status(meshgems_mesh_get_quadrangle_extra_vertices(mg_ptr, i, &n, v));
}
double mesh::get_quadrangle_aspect_ratio(int i) const {
  return real_value(meshgems_mesh_get_quadrangle_aspect_ratio, mg_ptr, i);
}
double mesh::get_quadrangle_inverse_aspect_ratio(int i) const {
  return real_value(meshgems_mesh_get_quadrangle_inverse_aspect_ratio, mg_ptr, i);
}

// Tetrahedra.
int mesh::get_tetrahedron_count() const {
  return count_of(meshgems_mesh_get_tetrahedron_count, mg_ptr);
}
void mesh::get_tetrahedron_vertices(int i, int* v) const {
  check_mesh_status(meshgems_mesh_get_tetrahedron_vertices(mg_ptr, i, v));
}
int mesh::get_tetrahedron_tag(int i) const {
  return int_value(meshgems_mesh_get_tetrahedron_tag, mg_ptr, i);
}
int mesh::get_tetrahedron_required_property(int i) const {
  return int_value(meshgems_mesh_get_tetrahedron_required_property, mg_ptr, i);
}
void mesh::get_tetrahedron_extra_vertices(int i, int& n, int* v) const {
  check_mesh_status(meshgems_mesh_get_tetrahedron_extra_vertices(mg_ptr, i, &n, v));
}
// A ratio query is an engine call each time: nothing is cached in the mesh object, so a caller
// that needs the value repeatedly should keep it.
double mesh::get_tetrahedron_aspect_ratio(int i) const {
  return real_value(meshgems_mesh_get_tetrahedron_aspect_ratio, mg_ptr, i);
}
double mesh::get_tetrahedron_inverse_aspect_ratio(int i) const {
  return real_value(meshgems_mesh_get_tetrahedron_inverse_aspect_ratio, mg_ptr, i);
}
double mesh::get_tetrahedron_shape_factor(int i) const {
  return real_value(meshgems_mesh_get_tetrahedron_shape_factor, mg_ptr, i);
}

// Hexahedra.
int mesh::get_hexahedron_count() const {
  return count_of(meshgems_mesh_get_hexahedron_count, mg_ptr);
}
void mesh::get_hexahedron_vertices(int i, int* v) const {
  check_mesh_status(meshgems_mesh_get_hexahedron_vertices(mg_ptr, i, v));
}
// Not const, unlike the tag queries of the other elements, so it cannot be called through a const
// mesh. The body changes no member, but the definition must match the class declaration.
int mesh::get_hexahedron_tag(int i) {
  return int_value(meshgems_mesh_get_hexahedron_tag, mg_ptr, i);
}
int mesh::get_hexahedron_required_property(int i) const {
  return int_value(meshgems_mesh_get_hexahedron_required_property, mg_ptr, i);
}
// Not const either, as with pyramids and prisms; the vertex, edge, triangle and quadrangle
// versions are const.
int mesh::get_hexahedron_required_status(int i) {
  return int_value(meshgems_mesh_get_hexahedron_required_status, mg_ptr, i);
}
void mesh::get_hexahedron_extra_vertices(int i, int& n, int* v) const {
  check_mesh_status(meshgems_mesh_get_hexahedron_extra_vertices(mg_ptr, i, &n, v));
}
double mesh::get_hexahedron_aspect_ratio(int i) const {
  return real_value(meshgems_mesh_get_hexahedron_aspect_ratio, mg_ptr, i);
}
double mesh::get_hexahedron_inverse_aspect_ratio(int i) const {
  return real_value(meshgems_mesh_get_hexahedron_inverse_aspect_ratio, mg_ptr, i);
}
double mesh::get_hexahedron_shape_factor(int i) const {
  return real_value(meshgems_mesh_get_hexahedron_shape_factor, mg_ptr, i);
}

// Pyramids.
int mesh::get_pyramid_count() const { return count_of(meshgems_mesh_get_pyramid_count, mg_ptr); }
void mesh::get_pyramid_vertices(int i, int* v) const {
  check_mesh_status(meshgems_mesh_get_pyramid_vertices(mg_ptr, i, v));
}
int mesh::get_pyramid_tag(int i) const {
  return int_value(meshgems_mesh_get_pyramid_tag, mg_ptr, i);
}
int mesh::get_pyramid_required_property(int i) const {
  return int_value(meshgems_mesh_get_pyramid_required_property, mg_ptr, i);
}
int mesh::get_pyramid_required_status(int i) {
  return int_value(meshgems_mesh_get_pyramid_required_status, mg_ptr, i);
}
void mesh::get_pyramid_extra_vertices(int i, int& n, int* v) const {
  check_mesh_status(meshgems_mesh_get_pyramid_extra_vertices(mg_ptr, i, &n, v));
}
// Goes through real_value, so a failure is raised and cannot be mistaken for a shape factor of
// 0.0.
double mesh::get_pyramid_shape_factor(int i) const {
  return real_value(meshgems_mesh_get_pyramid_shape_factor, mg_ptr, i);
}

// Prisms.
int mesh::get_prism_count() const { return count_of(meshgems_mesh_get_prism_count, mg_ptr); }
void mesh::get_prism_vertices(int i, int* v) const {
  check_mesh_status(meshgems_mesh_get_prism_vertices(mg_ptr, i, v));
}
int mesh::get_prism_tag(int i) const { return int_value(meshgems_mesh_get_prism_tag, mg_ptr, i); }
int mesh::get_prism_required_property(int i) const {
  return int_value(meshgems_mesh_get_prism_required_property, mg_ptr, i);
}
int mesh::get_prism_required_status(int i) {
  return int_value(meshgems_mesh_get_prism_required_status, mg_ptr, i);
}
// Passing &n turns the reference into the pointer the engine function takes; the caller's own
// variable is written, not a copy.
void mesh::get_prism_extra_vertices(int i, int& n, int* v) const {
  check_mesh_status(meshgems_mesh_get_prism_extra_vertices(mg_ptr, i, &n, v));
}
double mesh::get_prism_shape_factor(int i) const {
  return real_value(meshgems_mesh_get_prism_shape_factor, mg_ptr, i);
}

// Subdomains.
int mesh::get_subdomain_count() const {
  return count_of(meshgems_mesh_get_subdomain_count, mg_ptr);
}
// Neither raises nor tells the observer, so the caller gets no sign of a rejected index. Setting a
// to d to known values beforehand, or checking i against get_subdomain_count, is up to the caller.
void mesh::get_subdomain_description(int i, int& a, int& b, int& c, int& d) const {
  // Unchecked by design: a rejected index leaves a to d as the engine left them.
  (void)meshgems_mesh_get_subdomain_description(mg_ptr, i, &a, &b, &c, &d);
}

// Looked up by tag value, not by element index. The engine writes to the caller's n and tags
// directly, and unlike the subdomain query above, a negative status raises.
void mesh::get_composite_tag_definition(int tag, int& n, int* tags) {
  check_mesh_status(meshgems_mesh_get_composite_tag_definition(mg_ptr, tag, &n, tags));
}

}  // namespace Ostrel
