/*
 * Builds a CAD description in the engine from Python calls, then checks or meshes it. Each
 * geometry callable is stored by keep, and its address goes to the engine as user data; the engine
 * later calls surface_point, curve_point or pcurve_point, which all pass through evaluate. A
 * Python error raised there is kept for the surrounding run, while the engine's own error messages
 * gather in errors_ until check_status turns them into a meshing_failure. The callables are shared
 * with each mesher run, so they can outlive the Python object.
 */
#include "py_cad.h"

#include <ostrel/message_data.h>

#include <meshgems/cad.h>
#include <meshgems/context.h>

#include <pybind11/stl.h>

#include <Python.h>

#include <utility>

#include "py_run.h"

namespace ostrel_python {

namespace {

// Copies n numbers of a Python sequence into out; false when it is not one.
bool read_numbers(const py::handle value, double* out, std::size_t n) {
  // Borrows without a type check, so the caller must have tested value with PySequence_Check.
  const auto numbers = py::reinterpret_borrow<py::sequence>(value);
  if (numbers.size() != n) return false;
  // A non-number makes cast throw, which evaluate catches; out may then be partly written.
  for (std::size_t i = 0; i < n; ++i) out[i] = numbers[i].cast<double>();
  return true;
}

// Calls the callable and reads its answer, a sequence of `parts` sequences
// of `sizes[i]` numbers, into outs[i]. 0, or -1 after a Python error (kept
// for the run, which then raises it).
template <std::size_t arity, std::size_t parts>
int evaluate(void* user_data, const double (&args)[arity], const std::size_t (&sizes)[parts],
             double* const (&outs)[parts]) noexcept {
  // This is the pointer keep returned, passed through the engine unchanged.
  const auto* const callable = static_cast<const geometry_callable*>(user_data);
  // Taken before any Python object is made: the engine calls without the GIL.
  const py::gil_scoped_acquire gil;
  // The function is noexcept and is called by the engine, so errors must end here as a status. The
  // index arity - 1 below stays within args even for arity 1, where the two-argument branch is
  // still compiled.
  try {
    const py::object answer =
        arity == 1 ? callable->function(args[0]) : callable->function(args[0], args[arity - 1]);
    const auto seq = py::reinterpret_borrow<py::sequence>(answer);
    // The type test comes before size() so that a non-sequence is never measured. A surface that
    // answers only a point and one derivative has 2 parts instead of 3 and is refused.
    bool sound = PySequence_Check(answer.ptr()) && seq.size() == parts;
    for (std::size_t i = 0; sound && i < parts; ++i)
      sound = PySequence_Check(seq[i].ptr()) && read_numbers(seq[i], outs[i], sizes[i]);
    if (sound) return 0;
    PyErr_SetString(PyExc_TypeError,
                    (callable->what + ": returned " + py::repr(answer).cast<std::string>() +
                     ", not the sequences of numbers it must give")
                        .c_str());
    // Thrown to reach the handler just below, so a wrong answer is kept the same way as an
    // exception from the callable itself.
    throw py::error_already_set();
  } catch (py::error_already_set& e) {
    (void)run_feedback::keep_error(std::move(e));
  } catch (const std::exception& e) {
    // Failed number casts arrive here; the text gains the callable's name so that the user can
    // tell which one was at fault.
    PyErr_SetString(PyExc_TypeError, (callable->what + ": " + e.what()).c_str());
    (void)run_feedback::keep_error(py::error_already_set());
  }
  return -1;
}

// The brace lists fix evaluate's template sizes: {u, v} gives arity 2 and {3, 3, 3} gives three
// parts. The callable must therefore answer (xyz, du, dv) with three numbers each.
int surface_point(double u, double v, double xyz[3], double du[3], double dv[3], void* user_data) {
  return evaluate(user_data, {u, v}, {3, 3, 3}, {xyz, du, dv});
}

int curve_point(double t, double xyz[3], double dxyz[3], void* user_data) {
  return evaluate(user_data, {t}, {3, 3}, {xyz, dxyz});
}

// Works in the face's parameter plane, so both parts have two numbers, not three.
int pcurve_point(double t, double uv[2], double duv[2], void* user_data) {
  return evaluate(user_data, {t}, {2, 2}, {uv, duv});
}

// Keeps the error messages the engine sends on the CAD's own context, which
// no sink of the library hears.
int keep_cad_message(meshgems_message_t* message, void* user_data) {
  int code = 0;
  const char* description = nullptr;
  const char* sender = nullptr;
  (void)meshgems_message_get_code(message, &code);
  (void)meshgems_message_get_description(message, &description);
  (void)meshgems_message_get_sender(message, &sender);
  // Only negative codes are errors. The initial values above make a message whose code or
  // description could not be read drop out here too.
  if (code >= 0 || description == nullptr) return 0;
  try {
    static_cast<std::vector<cad_message>*>(user_data)->push_back(
        {code, sender != nullptr ? sender : "", description});
  } catch (...) {
    return -1;  // out of memory: the message is lost, the call still fails
  }
  return 0;
}

// What the mesher's engine data deletes last: one share of the callables,
// so that they live while a session may call them.
struct callables_share : Ostrel::Deletable {
  explicit callables_share(std::shared_ptr<geometry_callables> c) : callables(std::move(c)) {}
  std::shared_ptr<geometry_callables> callables;
};

}  // namespace

geometry_callables::~geometry_callables() {
  // The last share may go on any thread, with or without the GIL.
  if (list.empty() || !Py_IsInitialized()) return;
  // Destroying the py::object members lowers Python reference counts, which needs the GIL.
  const py::gil_scoped_acquire gil;
  // Members are destroyed after this body, when gil has already been released, so the list has to
  // be emptied here.
  list.clear();
}

// The engine's context receives the address of errors_, so the object must stay where it was
// built; copying is deleted for that reason too.
py_cad::py_cad() : callables_(std::make_shared<geometry_callables>()) {
  if (cad_.get_impl() == nullptr)
    throw meshing_failure("the engine cannot make a CAD description", py::list());
  (void)meshgems_context_set_message_callback(cad_.get_context(), &keep_cad_message, &errors_);
}

// Unhooks the callback because its user data, errors_, dies with this object.
py_cad::~py_cad() {
  // The context may outlive this object inside a mesher's engine data.
  if (cad_.get_context() != nullptr)
    (void)meshgems_context_set_message_callback(cad_.get_context(), nullptr, nullptr);
}

// Each call on the description ends here, and errors_ is emptied on success and failure alike, so
// messages of one call are not blamed on the next.
void py_cad::check_status(int status, const std::string& what) {
  if (status >= 0) {
    errors_.clear();
    return;
  }
  std::string reason;
  py::list messages;
  for (const cad_message& e : errors_) {
    // True when no prefix is needed: with sender "cad", the description "cad: bad edge" stays as
    // it is, while "bad edge" becomes "cad: bad edge".
    const bool named = e.sender.empty() || e.description.rfind(e.sender + ":", 0) == 0;
    reason +=
        (reason.empty() ? "" : "; ") + (named ? e.description : e.sender + ": " + e.description);
    messages.append(py::make_tuple(e.code, e.sender, e.description));
  }
  errors_.clear();
  throw meshing_failure(what + ": " + (reason.empty() ? "the engine gave no reason" : reason),
                        messages);
}

// Stores the callable before the engine sees it and returns its address, which holds because
// push_back on a deque does not move existing elements. An entry stays in the list even if the
// engine then refuses the entity.
const geometry_callable* py_cad::keep(py::object function, std::string what) {
  if (!PyCallable_Check(function.ptr())) throw py::type_error(what + " must be callable");
  callables_->list.push_back({std::move(function), std::move(what)});
  return &callables_->list.back();
}

void py_cad::set_unit(double metres) {
  check_status(meshgems_cad_set_unit(cad_.get_impl(), metres), "cannot set the unit");
}

void py_cad::set_tolerance(double tolerance) {
  check_status(meshgems_cad_set_tolerance(cad_.get_impl(), tolerance), "cannot set the tolerance");
}

// The engine gets a bare pointer without a length, so the size is checked first.
void py_cad::add_vertex(int id, const std::vector<double>& xyz, double tolerance) {
  if (xyz.size() != 3) throw py::value_error("a vertex has three coordinates");
  check_status(meshgems_cad_add_vertex(cad_.get_impl(), id, xyz.data(), tolerance),
               "cannot add vertex " + std::to_string(id));
}

void py_cad::add_edge(int id, double t0, double t1, int start, int end, py::object curve) {
  const std::string what = "curve of edge " + std::to_string(id);
  // None is allowed for an edge: the engine then gets a null function and null user data. Faces
  // and edge uses have no such case, as keep raises a TypeError for None.
  const geometry_callable* const c = curve.is_none() ? nullptr : keep(std::move(curve), what);
  check_status(meshgems_cad_add_edge(cad_.get_impl(), id, t0, t1, start, end,
                                     c != nullptr ? &curve_point : nullptr,
                                     const_cast<geometry_callable*>(c)),
               "cannot add edge " + std::to_string(id));
}

void py_cad::set_edge_degenerate(int id, bool degenerate) {
  check_status(meshgems_cad_set_edge_degenerate(cad_.get_impl(), id, degenerate ? 1 : 0),
               "cannot mark edge " + std::to_string(id) + " degenerate");
}

void py_cad::set_edge_tag(int id, int tag) {
  check_status(meshgems_cad_set_edge_tag(cad_.get_impl(), id, tag),
               "cannot tag edge " + std::to_string(id));
}

void py_cad::add_face(int id, const std::vector<double>& uv_box, int orientation,
                      py::object surface) {
  if (uv_box.size() != 4) throw py::value_error("a face's uv box is (umin, umax, vmin, vmax)");
  const geometry_callable* const c =
      keep(std::move(surface), "surface of face " + std::to_string(id));
  check_status(meshgems_cad_add_face(cad_.get_impl(), id, uv_box.data(), orientation,
                                     &surface_point, const_cast<geometry_callable*>(c)),
               "cannot add face " + std::to_string(id));
}

void py_cad::set_face_tag(int id, int tag) {
  check_status(meshgems_cad_set_face_tag(cad_.get_impl(), id, tag),
               "cannot tag face " + std::to_string(id));
}

void py_cad::add_loop(int face, int loop, bool outer) {
  check_status(meshgems_cad_add_loop(cad_.get_impl(), face, loop, outer ? 1 : 0),
               "cannot add loop " + std::to_string(loop) + " to face " + std::to_string(face));
}

void py_cad::add_edge_use(int face, int loop, int edge, int sense, py::object pcurve) {
  const geometry_callable* const c =
      keep(std::move(pcurve),
           "pcurve of edge " + std::to_string(edge) + " on face " + std::to_string(face));
  check_status(meshgems_cad_add_edge_use(cad_.get_impl(), face, loop, edge, sense, &pcurve_point,
                                         const_cast<geometry_callable*>(c)),
               "cannot use edge " + std::to_string(edge) + " in face " + std::to_string(face));
}

void py_cad::check() {
  run_feedback feedback{py::none()};
  int status = 0;
  const bool done = feedback.run([&] { status = meshgems_cad_check(cad_.get_impl()); });
  // Comes before check_status so that an exception raised in a callable reaches Python itself,
  // rather than the engine's messages about the failure it caused.
  feedback.raise_pending(!done || status < 0);
  check_status(status, "CAD check failed");
}

py::tuple py_cad::counts() {
  int faces = 0;
  int edges = 0;
  int vertices = 0;
  check_status(meshgems_cad_get_counts(cad_.get_impl(), &faces, &edges, &vertices),
               "cannot count the CAD entities");
  return py::make_tuple(faces, edges, vertices);
}

// Hands the operator its own share of the callables. The unique_ptr frees that share if New
// throws, and is released only once New has returned.
py_mesh py_cad::mesh(const parameter_list& params, py::object progress) {
  auto share = std::make_unique<callables_share>(callables_);
  auto op = Ostrel::cadsurf::New(cad_, share.get());
  (void)share.release();  // the operator's engine data owns it now
  set_params(*op, params);
  run_followed("cadsurf failed", op->get_message_data(), std::move(progress),
               [&] { op->compute_mesh(); });
  // Drops what the CAD's context reported during a successful run, so that a later call does not
  // show it as its own reason.
  errors_.clear();
  return py_mesh(op->get_mesh());
}

// The result of mesh is a py_mesh, so that type must be registered as well before Python can
// receive it.
void bind_cad(py::module_& m) {
  py::class_<py_cad>(m, "_Cad", "A CAD description held through the library (internal).")
      .def(py::init<>())
      .def("set_unit", &py_cad::set_unit)
      .def("set_tolerance", &py_cad::set_tolerance)
      .def("add_vertex", &py_cad::add_vertex)
      .def("add_edge", &py_cad::add_edge)
      .def("set_edge_degenerate", &py_cad::set_edge_degenerate)
      .def("set_edge_tag", &py_cad::set_edge_tag)
      .def("add_face", &py_cad::add_face)
      .def("set_face_tag", &py_cad::set_face_tag)
      .def("add_loop", &py_cad::add_loop)
      .def("add_edge_use", &py_cad::add_edge_use)
      .def("check", &py_cad::check)
      .def("counts", &py_cad::counts)
      .def("mesh", &py_cad::mesh);
}

}  // namespace ostrel_python
