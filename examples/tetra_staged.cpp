// Meshes the volume inside a closed surface with tetrahedra twice: stage by
// stage through the library, reading the staged result with the engine's own
// calls, and then in one call.
//
//   example_tetra_staged [input]
//
// input is a mesh file, or a directory holding part_with_hole.mesh (the
// bundled examples/data does); without one
// (or when the directory has none) a small cube surface is built in memory.
#include <meshgems/mesh.h>
#include <meshgems/tetra.h>
#include <ostrel/mesh.h>
#include <ostrel/message_data.h>
#include <ostrel/tetra.h>

#include "example_surfaces.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

using example::input_file;
using example::mesh_handle;
using example::print_messages;

mesh_handle load_surface(const std::string& file) { return example::load_surface(file, 4); }

void print_counts(const char* what, Ostrel::mesh& m) {
  std::printf("%s: %d vertices, %d triangles, %d tetrahedra\n", what, m.get_vertex_count(),
              m.get_triangle_count(), m.get_tetrahedron_count());
}

void print_subdomains(Ostrel::tetra& op) {
  const int count = op.get_subdomain_count();
  std::printf("subdomains: %d\n", count);
  for (int i = 1; i <= count; ++i) {
    double seed[3] = {0, 0, 0};
    op.get_subdomain_seed(i, seed);
    std::printf("  subdomain %d seed (%g, %g, %g)\n", i, seed[0], seed[1], seed[2]);
  }
}

void staged(Ostrel::mesh& surface) {
  auto op = Ostrel::tetra::New(surface);
  try {
    op->mesh_boundary();
    op->insert_volume_vertices();
    op->optimise_volume_overconstrained();
    op->optimise_volume_sliver();
    op->optimise_volume_regular();
    print_subdomains(*op);
  } catch (...) {
    print_messages(op->get_message_data());
    throw;
  }
  // The stages fetch nothing: the library's result handle is still empty,
  // and the staged mesh is read from the session directly.
  std::printf("staged, library result handle wraps %s\n",
              op->get_mesh()->get_mg_ptr() == nullptr ? "no mesh" : "a mesh");
  meshgems_mesh_t* staged_mesh = nullptr;
  if (meshgems_tetra_get_mesh(op->get_mg_ptr(), &staged_mesh) < 0) {
    print_messages(op->get_message_data());
    throw std::runtime_error("the engine has no staged mesh");
  }
  int vertices = 0;
  int tetrahedra = 0;
  (void)meshgems_mesh_get_vertex_count(staged_mesh, &vertices);
  (void)meshgems_mesh_get_tetrahedron_count(staged_mesh, &tetrahedra);
  std::printf("staged (read from the engine): %d vertices, %d tetrahedra\n", vertices, tetrahedra);
  // A mesh the session lent goes back to it.
  (void)meshgems_tetra_regain_mesh(op->get_mg_ptr(), staged_mesh);
}

void one_call(Ostrel::mesh& surface) {
  auto op = Ostrel::tetra::New(surface);
  try {
    op->compute_mesh();
  } catch (...) {
    print_messages(op->get_message_data());
    throw;
  }
  mesh_handle volume = op->get_mesh();
  print_subdomains(*op);
  op.reset();
  print_counts("one call", *volume);
  volume->write_mesh("tetra_volume.mesh");
  std::printf("wrote tetra_volume.mesh\n");
}

}  // namespace

int main(int argc, char** argv) {
  try {
    mesh_handle surface = load_surface(input_file(argc > 1 ? argv[1] : nullptr));
    print_counts("input", *surface);
    staged(*surface);
    one_call(*surface);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tetra_staged: %s\n", e.what());
    return 1;
  }
}
