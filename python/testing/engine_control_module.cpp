// ostrel_testing: the substitute engine's object counters and fault
// injection, for the Python package's tests. Built beside the package in the
// build tree, never installed.
#include <meshgems/engine_control.h>

#include <pybind11/pybind11.h>

#include <string>

namespace py = pybind11;

PYBIND11_MODULE(_ostrel_testing, m) {
  m.doc() = "Test control of the substitute engine, for the ostrel package's tests.";
  m.def(
      "live_count", [](const std::string& kind) { return ostrel_engine_live_count(kind.c_str()); },
      py::arg("kind"),
      "Live engine objects of one kind (context, mesh, cad, session, sizemap, message).");
  m.def(
      "fail_next",
      [](const std::string& function, int count) {
        if (ostrel_engine_fail_next(function.c_str(), count) < 0)
          throw py::value_error("the engine has no function '" + function + "'");
      },
      py::arg("function"), py::arg("count") = 1,
      "Makes the next `count` calls of the engine function (full C name) fail.");
  m.def("reset", &ostrel_engine_reset, "Cancels injected failures and zeroes call counters.");
}
