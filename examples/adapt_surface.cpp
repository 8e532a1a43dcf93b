// Adapts a closed surface mesh, then optimises the adapted surface, and
// writes both results.
//
//   example_adapt_surface [input] [name=value ...]
//
// input is a mesh file, or a directory holding part_with_hole.mesh (the
// bundled examples/data does); without one
// (or when the directory has none) a small cube surface is built in memory.
// Each name=value is passed to the adaptation unchanged; without any, the
// target size is a tenth of the model's size. The results are
// written to adapted_surface.mesh and optimised_surface.mesh in the current
// directory.
#include <ostrel/adapt.h>
#include <ostrel/mesh.h>
#include <ostrel/message_data.h>
#include <ostrel/surfopt.h>

#include "example_surfaces.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

using example::input_file;
using example::mesh_handle;
using example::print_messages;

mesh_handle load_surface(const std::string& file) { return example::load_surface(file, 2); }

void print_counts(const char* what, Ostrel::mesh& m) {
  std::printf("%s: %d vertices, %d edges, %d triangles\n", what, m.get_vertex_count(),
              m.get_edge_count(), m.get_triangle_count());
}

template <class Op>
mesh_handle run(Op& op) {
  try {
    op.compute_mesh();
  } catch (...) {
    print_messages(op.get_message_data());
    throw;
  }
  return op.get_mesh();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    mesh_handle surface = load_surface(input_file(argc > 1 ? argv[1] : nullptr));
    print_counts("input", *surface);

    auto adaptation = Ostrel::adapt::New(*surface);
    try {
      if (argc <= 2) adaptation->set_param("relative_target_size", "0.1");
      for (int i = 2; i < argc; ++i) {
        const std::string pair = argv[i];
        const auto equals = pair.find('=');
        if (equals == std::string::npos) throw std::runtime_error("expected name=value: " + pair);
        const std::string name = pair.substr(0, equals);
        const std::string value = pair.substr(equals + 1);
        adaptation->set_param(name.c_str(), value.c_str());
      }
    } catch (...) {
      print_messages(adaptation->get_message_data());
      throw;
    }
    mesh_handle adapted = run(*adaptation);
    // The result outlives its operator: it holds the operator's engine data.
    adaptation.reset();
    print_counts("adapted", *adapted);
    adapted->write_mesh("adapted_surface.mesh");

    auto optimisation = Ostrel::surfopt::New(*adapted);
    mesh_handle optimised = run(*optimisation);
    print_counts("optimised", *optimised);
    optimised->write_mesh("optimised_surface.mesh");
    std::printf("wrote adapted_surface.mesh and optimised_surface.mesh\n");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "adapt_surface: %s\n", e.what());
    return 1;
  }
}
