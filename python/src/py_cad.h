// A CAD description written in Python, for the CAD surface mesher: entities
// added one by one, their geometry evaluated by Python callables while the
// mesher runs.
#ifndef OSTREL_PYTHON_PY_CAD_H
#define OSTREL_PYTHON_PY_CAD_H

#include <ostrel/cadsurf.h>

#include <pybind11/pybind11.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "py_common.h"
#include "py_mesh.h"

namespace ostrel_python {

// One Python callable the engine calls back, with what it evaluates for the
// messages about it.
struct geometry_callable {
  py::object function;
  std::string what;  // "surface of face 3"
};

// The callables of one description. Shared by the description and by every
// mesher run on it, which may outlive the description's Python object.
struct geometry_callables {
  std::deque<geometry_callable> list;  // stable addresses: the engine holds them
  ~geometry_callables();
};

struct cad_message {
  int code;
  std::string sender;
  std::string description;
};

class py_cad {
 public:
  py_cad();
  py_cad(const py_cad&) = delete;
  py_cad& operator=(const py_cad&) = delete;
  ~py_cad();

  void set_unit(double metres);
  void set_tolerance(double tolerance);
  void add_vertex(int id, const std::vector<double>& xyz, double tolerance);
  void add_edge(int id, double t0, double t1, int start, int end, py::object curve);
  void set_edge_degenerate(int id, bool degenerate);
  void set_edge_tag(int id, int tag);
  void add_face(int id, const std::vector<double>& uv_box, int orientation, py::object surface);
  void set_face_tag(int id, int tag);
  void add_loop(int face, int loop, bool outer);
  void add_edge_use(int face, int loop, int edge, int sense, py::object pcurve);
  // Runs the engine's check of the whole description (calling the callables).
  void check();
  // (faces, edges, vertices).
  py::tuple counts();

  // The CAD surface mesher on this description.
  py_mesh mesh(const std::vector<std::pair<std::string, std::string>>& params, py::object progress);

 private:
  // Raises meshing_failure "<what>: <the engine's messages>" for a negative status.
  void check_status(int status, const std::string& what);
  const geometry_callable* keep(py::object function, std::string what);

  Ostrel::cad cad_;
  std::shared_ptr<geometry_callables> callables_;
  // The error messages the engine sent on the CAD's context since the last call.
  std::vector<cad_message> errors_;
};

}  // namespace ostrel_python

#endif
