// The README's first program: mesh a surface into tetrahedra and, when
// anything fails, print the engine's reason from the message sinks.
// Given the examples' data folder it meshes part_with_hole.mesh from there,
// otherwise part.mesh from the current directory.
#include <ostrel/ostrel.h>

#include <cstdio>
#include <stdexcept>
#include <string>

// The engine's messages in one sink: the reason behind an "Error 0".
void print_messages(const OstrelMessageData* sink) {
  for (const auto& m : sink->messages)
    std::fprintf(stderr, "%s: %s\n", m->sender.c_str(), m->description.c_str());
}

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? std::string(argv[1]) + "/part_with_hole.mesh" : "part.mesh";
  auto surface = Ostrel::mesh::read_mesh(path.c_str());
  auto mesher = Ostrel::tetra::New(*surface);
  try {
    mesher->set_param("max_size", "2.5");
    mesher->compute_mesh();            // throws std::logic_error on failure
    auto volume = mesher->get_mesh();  // stays valid after the mesher is gone
    std::printf("%d tetrahedra\n", volume->get_tetrahedron_count());
    volume->write_mesh("part.meshb");
  } catch (const std::logic_error& e) {
    std::fprintf(stderr, "meshing %s failed (%s):\n", path.c_str(), e.what());
    print_messages(surface->get_engine_data()->message_data);  // why the file was not read
    print_messages(mesher->get_message_data());                // why the mesher stopped
    return 1;
  }
}
