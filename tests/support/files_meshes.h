// Meshes and engine contexts for the mesh file tests: a context that keeps
// the messages sent on it, a sample mesh holding everything the medit
// format carries, and a comparison of two meshes through the C API.
#ifndef OSTREL_TESTS_SUPPORT_FILES_MESHES_H
#define OSTREL_TESTS_SUPPORT_FILES_MESHES_H

#include <meshgems/meshgems.h>

#include <string>
#include <vector>

namespace ostrel_test {

struct engine_message {
  int code;
  std::string description;
};

// An engine context that records every message sent on it and is deleted,
// with everything on it, when the holder goes.
class recording_context {
 public:
  recording_context();
  ~recording_context();
  recording_context(const recording_context&) = delete;
  recording_context& operator=(const recording_context&) = delete;
  meshgems_context_t* get() const { return context_; }
  const std::vector<engine_message>& messages() const { return messages_; }
  // Messages with a negative code.
  std::vector<engine_message> errors() const;
  void clear() { messages_.clear(); }

 private:
  static int record(meshgems_message_t* message, void* user_data);
  meshgems_context_t* context_;
  std::vector<engine_message> messages_;
};

// What the sample mesh holds beyond vertices, elements and tags.
struct sample_options {
  bool properties = true;  // required, corner and ridge properties
  bool normals = true;     // vertex, triangle and quadrangle vertex normals, edge tangents
  bool subdomains = true;
  bool high_order = false;  // one extra vertex per edge, 3 per triangle, 6 per tetrahedron
};

// Twelve vertices with awkward coordinates and one or two elements of every
// kind, all tagged. Built through the C API; never null.
meshgems_mesh_t* build_sample_mesh(meshgems_context_t* context, const sample_options& options);

// Which parts of a mesh a comparison looks at.
struct compare_options {
  bool properties = true;
  bool normals = true;
  bool subdomains = true;
  bool extra_vertices = true;
};

// The first difference between the two meshes as text, or empty when they
// agree exactly (coordinates bit for bit).
std::string mesh_difference(meshgems_mesh_t* expected, meshgems_mesh_t* actual,
                            const compare_options& options = {});

// One line per element, as an outside reader would list it: "<type> <tag>
// <x y z> | <x y z> ...", the type named as meshio names it (line, triangle,
// quad, tetra, hexahedron, pyramid, wedge, vertex), coordinates printed with
// `digits` significant digits. Sorted, so that readers that regroup or
// renumber still compare equal.
struct summary_options {
  int digits = 17;
  bool points = false;             // also "point <tag> <x y z>" for every vertex
  bool vertex_cells = false;       // also "vertex <tag> <x y z>" for every tagged vertex
  std::vector<std::string> types;  // element types to list; empty: all
};
std::vector<std::string> summary_lines(meshgems_mesh_t* mesh, const summary_options& options);

// Engine objects still alive, by kind ("mesh", "context").
long live(const char* kind);

}  // namespace ostrel_test

#endif
