// Building calls and writers: one engine call each. Building calls tell the
// observer before the status is checked, so a replay sees failing calls too.
#include "ostrel/mesh.h"

#include "core/observer_slot.h"
#include "mesh/engine_status.h"
#include "ostrel/observer.h"

#include <meshgems/mesh.h>

namespace Ostrel {

namespace {

using set_count_call = int (*)(meshgems_mesh_t*, int);
using set_tag_call = int (*)(meshgems_mesh_t*, int, const int*);

template <class T>
using set_data_call = int (*)(meshgems_mesh_t*, int, const T*);

void set_count(set_count_call call, meshgems_mesh_t_* engine_mesh, int count) {
  const int status = call(engine_mesh, count);
  if (observer* const installed = installed_observer) {
    installed->observe_set_count(engine_function_address(call), engine_mesh, count);
  }
  check_mesh_status(status);
}

void set_tag(set_tag_call call, meshgems_mesh_t_* engine_mesh, int i, const int* tag) {
  const int status = call(engine_mesh, i, tag);
  // The observer is given the value set; a null tag pointer has none to give
  // (the engine refuses it), so it is not read.
  observer* const installed = installed_observer;
  if (installed != nullptr && tag != nullptr) {
    installed->observe_set_tag(engine_function_address(call), engine_mesh, i, *tag);
  }
  check_mesh_status(status);
}

template <class T>
void set_data(set_data_call<T> call, meshgems_mesh_t_* engine_mesh, int i, const T* data) {
  const int status = call(engine_mesh, i, data);
  if (observer* const installed = installed_observer) {
    // The observer's interface takes the array untyped; it only reads it.
    installed->observe_set_data(engine_function_address(call), engine_mesh, i,
                                const_cast<void*>(static_cast<const void*>(data)));
  }
  check_mesh_status(status);
}

}  // namespace

void mesh::set_vertex_count(int count) { set_count(meshgems_mesh_set_vertex_count, mg_ptr, count); }

void mesh::set_vertex_coordinates(int i, const double* xyz) {
  set_data(meshgems_mesh_set_vertex_coordinates, mg_ptr, i, xyz);
}

void mesh::set_edge_count(int count) { set_count(meshgems_mesh_set_edge_count, mg_ptr, count); }

void mesh::set_edge_vertices(int i, const int* v) {
  set_data(meshgems_mesh_set_edge_vertices, mg_ptr, i, v);
}

void mesh::set_edge_tag(int i, const int* tag) {
  set_tag(meshgems_mesh_set_edge_tag, mg_ptr, i, tag);
}

void mesh::set_triangle_count(int count) {
  set_count(meshgems_mesh_set_triangle_count, mg_ptr, count);
}

void mesh::set_triangle_vertices(int i, const int* v) {
  set_data(meshgems_mesh_set_triangle_vertices, mg_ptr, i, v);
}

void mesh::set_triangle_tag(int i, const int* tag) {
  set_tag(meshgems_mesh_set_triangle_tag, mg_ptr, i, tag);
}

void mesh::write_mesh(const char* path) const {
  check_mesh_status(meshgems_mesh_write_mesh(mg_ptr, path));
}

void mesh::write_bdf(const char* path) const {
  check_mesh_status(meshgems_mesh_write_bdf(mg_ptr, path));
}

void mesh::write_msh2(const char* path) const {
  check_mesh_status(meshgems_mesh_write_msh2(mg_ptr, path));
}

}  // namespace Ostrel
