// Installs the application hooks and an observer, builds a small mesh, and
// prints every engine call the library reports while it does so.
#include <ostrel/ostrel.h>

#include <cstdio>
#include <stdexcept>

namespace {

// Prints each notification. Function addresses are printed as numbers: a
// recorder would map them to names.
class printing_observer : public Ostrel::observer {
 public:
  void observe(void* result, const std::vector<void*>& call) override {
    std::printf("  call %p with %zu argument(s) returned pointer %p\n", call[0], call.size() - 1,
                result);
  }
  void observe(int result, const std::vector<void*>& call) override {
    std::printf("  call %p with %zu argument(s) returned status %d\n", call[0], call.size() - 1,
                result);
  }
  void observe_mgi(int value, void* function, void*) override {
    std::printf("  count query %p read %d\n", function, value);
  }
  void observe_set_count(void* function, meshgems_mesh_t_*, int count) override {
    std::printf("  count setter %p set %d\n", function, count);
  }
  void observe_set_tag(void* function, meshgems_mesh_t_*, int index, int tag) override {
    std::printf("  tag setter %p set element %d to %d\n", function, index, tag);
  }
  void observe_set_data(void* function, meshgems_mesh_t_*, int index, void*) override {
    std::printf("  data setter %p filled element %d\n", function, index);
  }
};

void on_throw(int reason, char*) { std::printf("  throw hook: reason %d\n", reason); }

}  // namespace

int main() {
  // An observer on the stack must be uninstalled before it goes out of
  // scope: the library deletes the observer still installed at unload.
  // (Installing one made with `new` and leaving it installed is the other
  // safe way.)
  printing_observer observer;
  Ostrel::observer::set(&observer);
  Ostrel::callbacks::set_throw_function(&on_throw);

  std::printf("building a triangle:\n");
  {
    auto mesh = Ostrel::mesh::create_empty_mesh();
    const double xyz[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->set_vertex_count(3);
    for (int i = 0; i < 3; ++i) mesh->set_vertex_coordinates(i + 1, xyz[i]);
    const int v[3] = {1, 2, 3};
    const int tag = 7;
    mesh->set_triangle_count(1);
    mesh->set_triangle_vertices(1, v);
    mesh->set_triangle_tag(1, &tag);
    std::printf("  the mesh has %d vertices and %d triangle(s)\n", mesh->get_vertex_count(),
                mesh->get_triangle_count());

    std::printf("asking for a triangle that does not exist:\n");
    try {
      (void)mesh->get_triangle_tag(2);
    } catch (const std::logic_error& e) {
      std::printf("  caught std::logic_error \"%s\"\n", e.what());
    }
    std::printf("releasing the mesh:\n");
  }

  Ostrel::callbacks::set_throw_function(nullptr);
  Ostrel::observer::set(nullptr);  // before `observer` is destroyed
  return 0;
}
