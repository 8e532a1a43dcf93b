// The mesh as the extension hands it to Python: the library's handle, read
// into numpy arrays (copies: the engine lends no memory) and built from them.
#ifndef OSTREL_PYTHON_PY_MESH_H
#define OSTREL_PYTHON_PY_MESH_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>

#include "py_common.h"

namespace ostrel_python {

// One kind of element, by its meshio name ("line", "triangle", "quad",
// "tetra", "pyramid", "wedge", "hexahedron").
struct element_kind;
const element_kind& find_kind(const std::string& name);

class py_mesh {
 public:
  explicit py_mesh(mesh_handle handle) : handle_(std::move(handle)) {}

  // A mesh read by the engine from a .mesh or .meshb file. Raises
  // meshing_failure with the engine's reason when the file cannot be read.
  static py_mesh read(const std::string& path);
  // A mesh built from points ((n, 3) doubles) and blocks of
  // (kind name, (m, k) 0-based int32 vertex indices, m int32 tags or None).
  // Indices are checked by the caller.
  static py_mesh build(const py::array_t<double, py::array::c_style>& points,
                       const py::list& blocks);

  Ostrel::mesh& get() const { return *handle_; }

  // Number of vertices, or of elements of one kind.
  int count(const std::string& kind) const;
  // The vertex coordinates, (n, 3) doubles.
  py::array_t<double> points() const;
  // The elements of one kind, (m, k) int32, 0-based.
  py::array_t<int> cells(const std::string& kind) const;
  // The tags of the elements of one kind, m int32.
  py::array_t<int> tags(const std::string& kind) const;
  // One quality measure of every element of one kind.
  py::array_t<double> quality(const std::string& measure, const std::string& kind) const;
  // Writes the file with the engine's writer "mesh" (.mesh/.meshb), "bdf" or "msh2".
  void write(const std::string& path, const std::string& writer) const;
  // The messages of the engine data the mesh lives in.
  py::list messages() const;

 private:
  mesh_handle handle_;
};

}  // namespace ostrel_python

#endif
