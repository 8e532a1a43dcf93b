// A host application in miniature, built against an installed package: it
// installs a hook, makes a mesh, and reaches the engine through its headers.
#include <cstdio>
#include <stdexcept>

#include <ostrel/ostrel.h>

#include <meshgems/mesh.h>

namespace {
int hook_calls = 0;
void count_throw(int, char*) { ++hook_calls; }
}  // namespace

int main() {
  Ostrel::callbacks::set_throw_function(&count_throw);
  auto mesh = Ostrel::mesh::create_empty_mesh();
  mesh->set_vertex_count(3);
  if (mesh->get_vertex_count() != 3) {
    std::fprintf(stderr, "consumer: vertex count is not 3\n");
    return 1;
  }
  try {
    const double xyz[3] = {0, 0, 0};
    mesh->set_vertex_coordinates(4, xyz);  // past the count: the engine refuses
    std::fprintf(stderr, "consumer: no failure raised\n");
    return 1;
  } catch (const std::logic_error& e) {
    if (hook_calls != 1) {
      std::fprintf(stderr, "consumer: throw hook not called\n");
      return 1;
    }
  }
  int count = 0;
  if (meshgems_mesh_get_vertex_count(mesh->get_mg_ptr(), &count) < 0 || count != 3) return 1;
  std::printf("consumer: ok\n");
  return 0;
}
