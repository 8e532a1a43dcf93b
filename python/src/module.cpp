// The extension module ostrel._ostrel: the library's meshes and meshers for
// the pure-Python package around it.
#include <pybind11/pybind11.h>

#include "py_common.h"

namespace py = pybind11;

PYBIND11_MODULE(_ostrel, m) {
  m.doc() = "Ostrel's library bindings; use the ostrel package, not this module.";
  ostrel_python::install_library_hooks();
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const ostrel_python::meshing_failure& e) {
      // Defined in Python, so that it carries .messages as Message tuples.
      const py::object meshing_error = py::module_::import("ostrel._errors").attr("MeshingError");
      const py::object error = meshing_error(e.what(), e.messages());
      PyErr_SetObject(meshing_error.ptr(), error.ptr());
    }
  });
  ostrel_python::bind_mesh(m);
  ostrel_python::bind_operators(m);
  ostrel_python::bind_cad(m);
}
