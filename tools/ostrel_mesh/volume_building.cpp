/*
 * Copies quadrangles and volume elements from mesh_data into the engine mesh, one kind at a time:
 * first the count, then the vertices and tag of each element. A table of function pointers lets
 * one loop serve every kind. Each engine call is reported to the recorder, if one is installed,
 * and its status is checked after that. The vertices must already be in the mesh, as the elements
 * refer to them by number.
 */
#include "volume_building.h"

#include <ostrel/message_data.h>
#include <ostrel/observer.h>

#include <meshgems/mesh.h>

#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

#include "run_feedback.h"
#include "tool_failure.h"

namespace ostrel_mesh {

namespace {

// The engine's building calls of one element kind, with their names in a
// replay program.
struct element_setters {
  element_kind kind;
  int (*set_count)(meshgems_mesh_t*, int);
  int (*set_vertices)(meshgems_mesh_t*, int, const int*);
  int (*set_tag)(meshgems_mesh_t*, int, const int*);
  const char* count_name;
  const char* vertices_name;
  const char* tag_name;
};

// Builds one table row from a kind's name: quadrangle gives &meshgems_mesh_set_quadrangle_count
// and the text "mesh_set_quadrangle_count". The argument must therefore be spelled both as in
// element_kind and as in the engine's function names.
#define OSTREL_MESH_SETTERS(kind)                                                                \
  element_setters {                                                                              \
    element_kind::kind, &meshgems_mesh_set_##kind##_count, &meshgems_mesh_set_##kind##_vertices, \
        &meshgems_mesh_set_##kind##_tag, "mesh_set_" #kind "_count",                             \
        "mesh_set_" #kind "_vertices", "mesh_set_" #kind "_tag"                                  \
  }
// The order here is the order in which kinds are built and recorded.
const element_setters setters[] = {OSTREL_MESH_SETTERS(quadrangle),
                                   OSTREL_MESH_SETTERS(tetrahedron), OSTREL_MESH_SETTERS(pyramid),
                                   OSTREL_MESH_SETTERS(prism), OSTREL_MESH_SETTERS(hexahedron)};
#undef OSTREL_MESH_SETTERS

template <class F>
void* address_of(F* function) {
  return reinterpret_cast<void*>(function);
}

// Gives the recorder the names of the calls made here; a name it already
// holds stays as it is.
void name_setters(Ostrel::observer& recorder) {
  std::vector<std::pair<void*, std::string>> names;
  for (const element_setters& s : setters) {
    names.emplace_back(address_of(s.set_count), s.count_name);
    names.emplace_back(address_of(s.set_vertices), s.vertices_name);
    names.emplace_back(address_of(s.set_tag), s.tag_name);
  }
  recorder.observe_modeler_specific("", names);
}

}  // namespace

void add_volume_elements(Ostrel::mesh& mesh, const mesh_data& data, const std::string& path) {
  meshgems_mesh_t* const engine_mesh = mesh.get_mg_ptr();
  const auto engine_data = mesh.get_engine_data();
  // A negative status means refusal. The explanation covers all errors the sink holds, as no
  // starting index is given.
  const auto check = [&](int status) {
    if (status >= 0) return;
    throw tool_failure(exit_unreadable_input,
                       fmt::format("cannot build the mesh read from '{}': {}", path,
                                   explain_failure(engine_data->message_data)));
  };
  // Read once: the recorder is installed before the run and stays for it.
  Ostrel::observer* const recorder = Ostrel::observer::get();
  // The names come before the first recorded call, so that the recorder can already name the
  // functions it is told about.
  if (recorder != nullptr) name_setters(*recorder);
  for (const element_setters& s : setters) {
    const element_list& list = data.of(s.kind);
    // A kind without elements makes no engine call and leaves no trace in the replay program.
    if (list.size() == 0) continue;
    const auto n = static_cast<std::size_t>(vertices_per_element[static_cast<std::size_t>(s.kind)]);
    const int count = static_cast<int>(list.size());
    const int status = s.set_count(engine_mesh, count);
    if (recorder != nullptr)
      recorder->observe_set_count(address_of(s.set_count), engine_mesh, count);
    // Checked only after the recorder has been told, so a refused call is still in the replay
    // program when the exception leaves.
    check(status);
    for (std::size_t e = 0; e < list.size(); ++e) {
      const int index = static_cast<int>(e + 1);
      // Vertices lie end to end, n per element: for tetrahedra, e = 2 is engine element 3 and
      // starts at vertices[8].
      const int* const vertices = &list.vertices[n * e];
      const int vertices_status = s.set_vertices(engine_mesh, index, vertices);
      if (recorder != nullptr) {
        recorder->observe_set_data(address_of(s.set_vertices), engine_mesh, index,
                                   const_cast<int*>(vertices));
      }
      check(vertices_status);
      // The engine takes the tag by pointer, the recorder by value.
      const int tag_status = s.set_tag(engine_mesh, index, &list.tags[e]);
      if (recorder != nullptr) {
        recorder->observe_set_tag(address_of(s.set_tag), engine_mesh, index, list.tags[e]);
      }
      check(tag_status);
    }
  }
}

}  // namespace ostrel_mesh
