// Builds the surface of a unit cube through the building calls, reads it
// back through the queries, and writes it in the three formats the engine
// writes (cube.mesh, cube.bdf, cube.msh) into the current directory.
#include "ostrel/mesh.h"
#include "ostrel/message_data.h"

#include <cstdio>
#include <exception>

namespace {

using mesh_handle = Ostrel::uptr<Ostrel::mesh, Ostrel::releaser>;

// Corners of the unit cube, 1-based in the engine: corner k is corners[k - 1].
const double corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                              {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

// Two triangles per face, oriented so that normals point out of the cube;
// the tag is the face's number (1 to 6).
struct face {
  int quad[4];
};
const face faces[6] = {{{1, 4, 3, 2}}, {{5, 6, 7, 8}}, {{1, 2, 6, 5}},
                       {{2, 3, 7, 6}}, {{3, 4, 8, 7}}, {{4, 1, 5, 8}}};

void build_cube_surface(Ostrel::mesh& cube) {
  cube.set_vertex_count(8);
  for (int i = 0; i < 8; ++i) cube.set_vertex_coordinates(i + 1, corners[i]);

  cube.set_triangle_count(12);
  // The twelve cube edges as feature edges, each tagged with its number.
  cube.set_edge_count(12);
  const int edges[12][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7},
                            {7, 8}, {8, 5}, {1, 5}, {2, 6}, {3, 7}, {4, 8}};
  for (int e = 0; e < 12; ++e) {
    const int tag = e + 1;
    cube.set_edge_vertices(e + 1, edges[e]);
    cube.set_edge_tag(e + 1, &tag);
  }
  for (int f = 0; f < 6; ++f) {
    const int* q = faces[f].quad;
    const int first[3] = {q[0], q[1], q[2]};
    const int second[3] = {q[0], q[2], q[3]};
    const int tag = f + 1;
    cube.set_triangle_vertices(2 * f + 1, first);
    cube.set_triangle_tag(2 * f + 1, &tag);
    cube.set_triangle_vertices(2 * f + 2, second);
    cube.set_triangle_tag(2 * f + 2, &tag);
  }
}

void report(const Ostrel::mesh& cube) {
  std::printf("vertices %d, edges %d, triangles %d\n", cube.get_vertex_count(),
              cube.get_edge_count(), cube.get_triangle_count());
  double worst = 0;
  for (int t = 1; t <= cube.get_triangle_count(); ++t) {
    int v[3] = {0, 0, 0};
    cube.get_triangle_vertices(t, v);
    const double q = cube.get_triangle_aspect_ratio(t);
    if (q > worst) worst = q;
    std::printf("triangle %2d: %d %d %d, tag %d, aspect ratio %.4f\n", t, v[0], v[1], v[2],
                cube.get_triangle_tag(t), q);
  }
  double xyz[3] = {0, 0, 0};
  cube.get_vertex_coordinates(7, xyz);
  std::printf("vertex 7 at (%g, %g, %g); worst aspect ratio %.4f\n", xyz[0], xyz[1], xyz[2], worst);
}

}  // namespace

// The engine's own account of a failure: its error messages on the mesh's context.
void print_engine_errors(Ostrel::mesh& cube) {
  for (const auto& message : cube.get_engine_data()->message_data->messages) {
    if (message->code < 0) std::fprintf(stderr, "  %s\n", message->description.c_str());
  }
}

int main(int, char**) {
  mesh_handle cube;
  try {
    cube = Ostrel::mesh::create_empty_mesh();
    build_cube_surface(*cube);
    report(*cube);
    cube->write_mesh("cube.mesh");
    cube->write_bdf("cube.bdf");
    cube->write_msh2("cube.msh");
    std::printf("wrote cube.mesh, cube.bdf, cube.msh\n");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "build_query_write: %s\n", e.what());
    if (cube) print_engine_errors(*cube);
    return 1;
  }
}
