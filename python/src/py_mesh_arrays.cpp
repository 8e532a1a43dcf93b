// Arrays in and out of a mesh: one library query (or building call) per
// element, straight into or out of the numpy buffer.
#include <ostrel/message_data.h>
#include <ostrel/observer.h>

#include <meshgems/mesh.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "py_mesh.h"

namespace ostrel_python {

// One row per cell type, pairing the getters that read it with the setters that build it, so that
// the methods below need no branch per type. The getters and setters take 1-based element numbers.
struct element_kind {
  const char* name;  // as meshio names it
  int (Ostrel::mesh::*count)() const;
  void (Ostrel::mesh::*get_vertices)(int, int*) const;
  // A plain function pointer, filled by a captureless lambda in the macro that forwards to the
  // mesh's own tag getter.
  int (*get_tag)(Ostrel::mesh&, int);
  int vertices;  // per element
  // The library builds edges and triangles itself; the other kinds go to the
  // engine mesh directly, the observer told under these names.
  bool library_builds;
  // The three setters report a refusal by a negative status, which set_with_engine checks after
  // each call.
  int (*set_count)(meshgems_mesh_t*, int);
  int (*set_vertices)(meshgems_mesh_t*, int, const int*);
  int (*set_tag)(meshgems_mesh_t*, int, const int*);
  const char* set_count_name;
  const char* set_vertices_name;
  const char* set_tag_name;
};

namespace {

// clang-format off
#define OSTREL_PYTHON_KIND(python_name, n, engine, library)                                 \
  element_kind {                                                                            \
    python_name, &Ostrel::mesh::get_##engine##_count,                                       \
        &Ostrel::mesh::get_##engine##_vertices,                                             \
        [](Ostrel::mesh& m, int i) { return m.get_##engine##_tag(i); }, n, library,         \
        &meshgems_mesh_set_##engine##_count, &meshgems_mesh_set_##engine##_vertices,        \
        &meshgems_mesh_set_##engine##_tag, "mesh_set_" #engine "_count",                    \
        "mesh_set_" #engine "_vertices", "mesh_set_" #engine "_tag"                         \
  }
// clang-format on
const element_kind kinds[] = {
    OSTREL_PYTHON_KIND("line", 2, edge, true),
    OSTREL_PYTHON_KIND("triangle", 3, triangle, true),
    OSTREL_PYTHON_KIND("quad", 4, quadrangle, false),
    OSTREL_PYTHON_KIND("tetra", 4, tetrahedron, false),
    OSTREL_PYTHON_KIND("pyramid", 5, pyramid, false),
    OSTREL_PYTHON_KIND("wedge", 6, prism, false),
    OSTREL_PYTHON_KIND("hexahedron", 8, hexahedron, false),
};
#undef OSTREL_PYTHON_KIND

// One supported pair of measure and cell type. The kind must be spelled as in `kinds`, because
// quality passes it on to count.
struct quality_measure {
  const char* measure;
  const char* kind;
  double (Ostrel::mesh::*value)(int) const;
};
// A pair without a row is refused by quality: aspect_ratio has none for pyramid or wedge, for
// example. A new row also needs the error text in quality extended, since that list is written by
// hand.
const quality_measure measures[] = {
    {"aspect_ratio", "triangle", &Ostrel::mesh::get_triangle_aspect_ratio},
    {"aspect_ratio", "quad", &Ostrel::mesh::get_quadrangle_aspect_ratio},
    {"aspect_ratio", "tetra", &Ostrel::mesh::get_tetrahedron_aspect_ratio},
    {"aspect_ratio", "hexahedron", &Ostrel::mesh::get_hexahedron_aspect_ratio},
    {"inverse_aspect_ratio", "triangle", &Ostrel::mesh::get_triangle_inverse_aspect_ratio},
    {"inverse_aspect_ratio", "quad", &Ostrel::mesh::get_quadrangle_inverse_aspect_ratio},
    {"inverse_aspect_ratio", "tetra", &Ostrel::mesh::get_tetrahedron_inverse_aspect_ratio},
    {"inverse_aspect_ratio", "hexahedron", &Ostrel::mesh::get_hexahedron_inverse_aspect_ratio},
    {"shape_factor", "tetra", &Ostrel::mesh::get_tetrahedron_shape_factor},
    {"shape_factor", "hexahedron", &Ostrel::mesh::get_hexahedron_shape_factor},
    {"shape_factor", "pyramid", &Ostrel::mesh::get_pyramid_shape_factor},
    {"shape_factor", "wedge", &Ostrel::mesh::get_prism_shape_factor},
};

// The observer identifies an engine function by its address as void*, so naming and reporting both
// go through this one conversion and yield the same value for the same setter.
template <class F>
void* address_of(F* function) {
  return reinterpret_cast<void*>(function);
}

// Gives a recorder the names of the engine building calls made here.
void name_engine_setters(Ostrel::observer& recorder) {
  std::vector<std::pair<void*, std::string>> names;
  for (const element_kind& k : kinds) {
    // The library reports its own edge and triangle calls, so only setters called directly from
    // here need names.
    if (k.library_builds) continue;
    names.emplace_back(address_of(k.set_count), k.set_count_name);
    names.emplace_back(address_of(k.set_vertices), k.set_vertices_name);
    names.emplace_back(address_of(k.set_tag), k.set_tag_name);
  }
  recorder.observe_modeler_specific("", names);
}

// Sets the elements of one kind with the library's building calls (edges,
// triangles: they tell the observer and throw on a refusal).
void set_with_library(Ostrel::mesh& mesh, const element_kind& kind, int count, const int* vertices,
                      const int* tags) {
  // Anything but "line" is treated as triangles, so another kind marked library_builds would need
  // its own branch here.
  const bool edges = std::string(kind.name) == "line";
  if (edges) {
    mesh.set_edge_count(count);
  } else {
    mesh.set_triangle_count(count);
  }
  for (int e = 0; e < count; ++e) {
    // Vertices lie flat, kind.vertices per element: triangle e = 2 starts at offset 6 and is
    // element 3 for the engine. The cast makes the product ptrdiff_t, so a large block does not
    // overflow int.
    const int* const v = vertices + static_cast<std::ptrdiff_t>(e) * kind.vertices;
    if (edges) {
      mesh.set_edge_vertices(e + 1, v);
      if (tags != nullptr) mesh.set_edge_tag(e + 1, tags + e);
    } else {
      mesh.set_triangle_vertices(e + 1, v);
      if (tags != nullptr) mesh.set_triangle_tag(e + 1, tags + e);
    }
  }
}

// Sets the elements of one kind on the engine mesh directly, telling an
// installed observer of each call as the library's building calls do.
// Returns false at the first call the engine refuses.
bool set_with_engine(Ostrel::mesh& mesh, const element_kind& kind, int count, const int* vertices,
                     const int* tags) {
  meshgems_mesh_t* const engine_mesh = mesh.get_mg_ptr();
  Ostrel::observer* const recorder = Ostrel::observer::get();
  // Names are given before the first call is reported, and again for each block, since every block
  // fetches the observer anew.
  if (recorder != nullptr) name_engine_setters(*recorder);
  const int count_status = kind.set_count(engine_mesh, count);
  // The call is reported before its status is tested, so the observer also learns of the call that
  // was refused.
  if (recorder != nullptr)
    recorder->observe_set_count(address_of(kind.set_count), engine_mesh, count);
  if (count_status < 0) return false;
  for (int e = 0; e < count; ++e) {
    int* const v = const_cast<int*>(vertices + static_cast<std::ptrdiff_t>(e) * kind.vertices);
    const int status = kind.set_vertices(engine_mesh, e + 1, v);
    if (recorder != nullptr)
      recorder->observe_set_data(address_of(kind.set_vertices), engine_mesh, e + 1, v);
    if (status < 0) return false;
    // Null tags mean the block came with None; the elements then get vertices only.
    if (tags == nullptr) continue;
    const int tag_status = kind.set_tag(engine_mesh, e + 1, tags + e);
    if (recorder != nullptr)
      recorder->observe_set_tag(address_of(kind.set_tag), engine_mesh, e + 1, tags[e]);
    if (tag_status < 0) return false;
  }
  // Also reached for a block of zero elements, where only the count is set.
  return true;
}

}  // namespace

// The reference points into the constant table, so it stays valid for the life of the module. An
// unknown name raises ValueError, so callers need no check of their own.
const element_kind& find_kind(const std::string& name) {
  for (const element_kind& k : kinds) {
    if (name == k.name) return k;
  }
  throw py::value_error("unknown cell type '" + name +
                        "' (known: line, triangle, quad, tetra, pyramid, wedge, hexahedron)");
}

int py_mesh::count(const std::string& kind) const {
  // "vertex" has no row in `kinds`, so it must be answered before the lookup. The other methods
  // taking a kind do not accept it.
  if (kind == "vertex") return handle_->get_vertex_count();
  return (get().*find_kind(kind).count)();
}

py::array_t<double> py_mesh::points() const {
  const int n = handle_->get_vertex_count();
  // The new array is not zeroed; the loop below fills all 3 * n values. A mesh without vertices
  // gives shape (0, 3).
  py::array_t<double> out({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(3)});
  double* const xyz = out.mutable_data();
  for (int i = 0; i < n; ++i) handle_->get_vertex_coordinates(i + 1, xyz + 3 * std::ptrdiff_t{i});
  return out;
}

py::array_t<int> py_mesh::cells(const std::string& kind_name) const {
  const element_kind& kind = find_kind(kind_name);
  const int m = (get().*kind.count)();
  py::array_t<int> out({static_cast<py::ssize_t>(m), static_cast<py::ssize_t>(kind.vertices)});
  int* v = out.mutable_data();
  // `v` moves on by one row per element, so the engine writes each element straight into its row.
  // The row is then shifted in place: 1, 2, 3 becomes 0, 1, 2.
  for (int e = 0; e < m; ++e, v += kind.vertices) {
    (get().*kind.get_vertices)(e + 1, v);
    // Python numbers from 0, the engine from 1.
    for (int j = 0; j < kind.vertices; ++j) --v[j];
  }
  return out;
}

py::array_t<int> py_mesh::tags(const std::string& kind_name) const {
  const element_kind& kind = find_kind(kind_name);
  const int m = (get().*kind.count)();
  py::array_t<int> out(static_cast<py::ssize_t>(m));
  int* const t = out.mutable_data();
  // Engine element e + 1 lands at index e, the same order as the rows of cells, so the two arrays
  // match entry by entry.
  for (int e = 0; e < m; ++e) t[e] = kind.get_tag(get(), e + 1);
  return out;
}

py::array_t<double> py_mesh::quality(const std::string& measure, const std::string& kind) const {
  for (const quality_measure& q : measures) {
    // Both names must match, as a measure appears once for each cell type it supports.
    if (measure != q.measure || kind != q.kind) continue;
    const int m = count(kind);
    py::array_t<double> out(static_cast<py::ssize_t>(m));
    double* const values = out.mutable_data();
    for (int e = 0; e < m; ++e) values[e] = (get().*q.value)(e + 1);
    return out;
  }
  throw py::value_error("no quality measure '" + measure + "' for " + kind +
                        " cells (measures: aspect_ratio, inverse_aspect_ratio for triangle, "
                        "quad, tetra, hexahedron; shape_factor for tetra, hexahedron, pyramid, "
                        "wedge)");
}

// Counts are set before the entries they cover, and vertices before the blocks that refer to them.
// The GIL stays held throughout, since the loop reads Python objects between engine calls. On any
// exception the handle releases the half-built mesh.
py_mesh py_mesh::build(const py::array_t<double, py::array::c_style>& points,
                       const py::list& blocks) {
  mesh_handle handle = Ostrel::mesh::create_empty_mesh();
  const OstrelMessageData* const sink = handle->get_engine_data()->message_data;
  if (handle->get_mg_ptr() == nullptr) raise_failure("cannot make a mesh", sink, 0);
  Ostrel::mesh& mesh = *handle;
  try {
    const int n = static_cast<int>(points.shape(0));
    mesh.set_vertex_count(n);
    const double* const xyz = points.data();
    // The c_style argument type guarantees contiguous rows, so point i starts at offset 3 * i.
    for (int i = 0; i < n; ++i) mesh.set_vertex_coordinates(i + 1, xyz + 3 * std::ptrdiff_t{i});
    for (const py::handle block : blocks) {
      const auto entry = block.cast<py::tuple>();
      const element_kind& kind = find_kind(entry[0].cast<std::string>());
      // 1-based copies, as the engine numbers vertices.
      auto cells = entry[1].cast<py::array_t<int, py::array::c_style>>();
      // The cast may hand back the caller's own array when its type already fits, so the shift to
      // 1-based must work on a copy or it would change the caller's data.
      std::vector<int> vertices(cells.data(), cells.data() + cells.size());
      for (int& v : vertices) ++v;
      const int count = static_cast<int>(cells.shape(0));
      const int* tags = nullptr;
      // Declared outside the `if` because `tags` points into its buffer and is used until the
      // block has been set.
      py::array_t<int, py::array::c_style> tag_array;
      if (!entry[2].is_none()) {
        tag_array = entry[2].cast<py::array_t<int, py::array::c_style>>();
        tags = tag_array.data();
      }
      if (kind.library_builds) {
        set_with_library(mesh, kind, count, vertices.data(), tags);
      } else if (!set_with_engine(mesh, kind, count, vertices.data(), tags)) {
        // meshing_failure derives from std::runtime_error, so it passes the logic_error handler
        // below and keeps this more precise text.
        raise_failure(std::string("cannot build the ") + kind.name + " cells", sink, 0);
      }
    }
  } catch (const std::logic_error&) {
    // Reached when a library building call throws, for vertices, edges or triangles.
    raise_failure("cannot build the mesh", sink, 0);
  }
  return py_mesh(std::move(handle));
}

}  // namespace ostrel_python
