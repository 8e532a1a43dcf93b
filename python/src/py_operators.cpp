// The meshers as functions: an operator on the input, the parameters given
// to it one by one, the run followed from Python, the result handed out.
#include <ostrel/adapt.h>
#include <ostrel/cleaner.h>
#include <ostrel/codegen.h>
#include <ostrel/hexa.h>
#include <ostrel/hybrid.h>
#include <ostrel/message_data.h>
#include <ostrel/surfopt.h>
#include <ostrel/tetra.h>
#include <ostrel/tetra_hpc.h>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#ifdef OSTREL_PYTHON_PARAMETER_TABLES
#include <meshgems/parameters.h>
#endif

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "py_mesh.h"
#include "py_run.h"

namespace ostrel_python {

namespace {

using operator_handle = std::unique_ptr<Ostrel::Operator>;

// Deleting through Operator runs the same virtual destructor as default_dtor.
template <class T>
operator_handle as_operator(Ostrel::uptr<T, Ostrel::default_dtor<T>> op) {
  // release gives up ownership without deleting, so that the unique_ptr is the only owner left.
  return operator_handle(op.release());
}

// Ties a mesher's name to the function that creates its operator, so run_mesher can treat all of
// them through the Operator base.
struct mesher_entry {
  const char* name;  // the engine's, as in its parameter table
  operator_handle (*make)(Ostrel::mesh& input);
};

// Each instance has the same signature whatever T is, which is what lets the table hold them as
// plain function pointers.
template <class T>
operator_handle make(Ostrel::mesh& input) {
  return as_operator(T::New(input));
}

const mesher_entry meshers[] = {
    {"tetra", &make<Ostrel::tetra>},     {"tetra_hpc", &make<Ostrel::tetra_hpc>},
    {"hexa", &make<Ostrel::hexa>},       {"hybrid", &make<Ostrel::hybrid>},
    {"surfopt", &make<Ostrel::surfopt>}, {"adapt", &make<Ostrel::adapt>},
};

// The steps are create, set parameters, run, fetch the result. A refused parameter raises
// ValueError before the engine starts.
py_mesh run_mesher(const std::string& mesher, const py_mesh& input, const parameter_list& params,
                   py::object progress) {
  for (const mesher_entry& e : meshers) {
    if (mesher != e.name) continue;
    operator_handle op = e.make(input.get());
    set_params(*op, params);
    // Returns only if the run succeeded, as run_followed raises otherwise. The lambda may capture
    // by reference because it is called before run_followed returns.
    run_followed(mesher + " failed", op->get_message_data(), std::move(progress),
                 [&] { op->compute_mesh(); });
    // The result is taken while the operator still exists; `op` is destroyed on leaving this
    // scope.
    return py_mesh(op->get_mesh());
  }
  throw py::value_error("unknown mesher '" + mesher + "'");
}

// The cleaner's lists as it holds them now, 1-based entries as it gives them.
py::dict defect_lists(Ostrel::cleaner& c) {
  // A list read through a count and a getter for one entry. The two lists with another access
  // pattern are handled after the loop.
  struct single {
    const char* name;
    int (Ostrel::cleaner::*count)();
    int (Ostrel::cleaner::*entry)(int);
  };
  const single singles[] = {
      {"SmallTri", &Ostrel::cleaner::get_SmallTri_count, &Ostrel::cleaner::get_SmallTri},
      {"BadShape", &Ostrel::cleaner::get_BadShape_count, &Ostrel::cleaner::get_BadShape},
      {"Overlap", &Ostrel::cleaner::get_Overlap_count, &Ostrel::cleaner::get_Overlap},
      {"FreeEdge", &Ostrel::cleaner::get_FreeEdge_count, &Ostrel::cleaner::get_FreeEdge},
      {"Inter", &Ostrel::cleaner::get_Inter_count, &Ostrel::cleaner::get_Inter},
      {"NearTri", &Ostrel::cleaner::get_NearTri_count, &Ostrel::cleaner::get_NearTri},
  };
  py::dict lists;
  for (const single& s : singles) {
    const int n = (c.*s.count)();
    py::array_t<int> entries(static_cast<py::ssize_t>(n));
    // The cleaner numbers entries from 1 and the array from 0. The values themselves are not
    // shifted, unlike the indices from py_mesh::cells.
    for (int i = 0; i < n; ++i) entries.mutable_data()[i] = (c.*s.entry)(i + 1);
    lists[s.name] = entries;
  }
  const int points = c.get_PointFixable_count();
  py::array_t<int> fixable(static_cast<py::ssize_t>(points));
  // This list is filled by one call that is given the array's length; it is skipped when there is
  // nothing to fetch.
  if (points > 0) c.get_PointFixable_array(points, fixable.mutable_data());
  lists["PointFixable"] = fixable;
  const int pairs = c.get_Inter_1d_count();
  py::array_t<int> edges({static_cast<py::ssize_t>(pairs), static_cast<py::ssize_t>(2)});
  // Each call writes two ints, so pair i fills row i: i = 2 writes at offset 4.
  for (int i = 0; i < pairs; ++i) c.get_Inter_1d(i + 1, edges.mutable_data() + 2 * i);
  lists["Inter_1d"] = edges;
  return lists;
}

// Shared by check and clean, so both take parameters the same way. If one is refused, the
// exception destroys the cleaner during unwinding.
Ostrel::uptr<Ostrel::cleaner, Ostrel::default_dtor<Ostrel::cleaner>> new_cleaner(
    const py_mesh& input, const parameter_list& params) {
  auto op = Ostrel::cleaner::New(input.get());
  set_params(*op, params);
  return op;
}

// Runs check instead of compute_mesh and returns the lists alone, with no mesh.
py::dict run_check(const py_mesh& input, const parameter_list& params, py::object progress) {
  auto op = new_cleaner(input, params);
  run_followed("check failed", op->get_message_data(), std::move(progress), [&] { op->check(); });
  return defect_lists(*op);
}

std::pair<py_mesh, py::dict> run_clean(const py_mesh& input, const parameter_list& params,
                                       py::object progress) {
  auto op = new_cleaner(input, params);
  run_followed("clean failed", op->get_message_data(), std::move(progress),
               [&] { op->compute_mesh(); });
  // Copied into numpy arrays here, so the lists outlive the cleaner.
  py::dict lists = defect_lists(*op);
  return {py_mesh(op->get_mesh()), std::move(lists)};
}

// The engine's table of one mesher: (name, type, default, range, help) per
// parameter; empty where the engine offers no table.
py::list parameter_table(const std::string& mesher) {
  py::list out;
#ifdef OSTREL_PYTHON_PARAMETER_TABLES
  const int count = meshgems_parameters_count(mesher.c_str());
  // A negative count means the engine does not know the name; zero is valid and gives an empty
  // list.
  if (count < 0) throw py::value_error("unknown mesher '" + mesher + "'");
  // std::string must not be built from a null pointer, so a field left null becomes an empty
  // string.
  const auto text = [](const char* s) { return std::string(s != nullptr ? s : ""); };
  for (int i = 1; i <= count; ++i) {
    // Reset for each parameter, so a field left unset cannot show the previous parameter's text.
    const char* name = nullptr;
    const char* type = nullptr;
    const char* default_value = nullptr;
    const char* range = nullptr;
    const char* help = nullptr;
    if (meshgems_parameters_describe(mesher.c_str(), i, &name, &type, &default_value, &range,
                                     &help) < 0) {
      // No operator and no sink are involved here, so the failure carries an empty message list.
      throw meshing_failure(
          "the engine cannot describe parameter " + std::to_string(i) + " of " + mesher,
          py::list());
    }
    out.append(
        py::make_tuple(text(name), text(type), text(default_value), text(range), text(help)));
  }
#else
  (void)mesher;
#endif
  // Without the parameter tables the name is not checked, so an unknown mesher also yields an
  // empty list.
  return out;
}

// Failure to start or stop recording becomes OSError, with the library's own text if the throw
// hook kept one.
void set_recording(bool on, const std::string& path) {
  try {
    ActivateCodeGeneration(on, path.c_str());
  } catch (const std::logic_error&) {
    const std::string text = take_library_text();
    // Sets the Python error first, because error_already_set takes over whatever error is pending
    // at that moment.
    PyErr_SetString(PyExc_OSError,
                    text.empty() ? ("cannot record to '" + path + "'").c_str() : text.c_str());
    throw py::error_already_set();
  }
}

}  // namespace

void bind_operators(py::module_& m) {
  // No argument has a default, so Python must pass progress explicitly, None for no reports. The
  // parameters arrive as a sequence of (name, value) string pairs, converted by pybind11/stl.h.
  m.def("run_mesher", &run_mesher, py::arg("mesher"), py::arg("input"), py::arg("params"),
        py::arg("progress"));
  m.def("run_check", &run_check, py::arg("input"), py::arg("params"), py::arg("progress"));
  // The pair reaches Python as a tuple of the cleaned mesh and the dict of lists.
  m.def("run_clean", &run_clean, py::arg("input"), py::arg("params"), py::arg("progress"));
  m.def("parameter_table", &parameter_table, py::arg("mesher"));
  m.def("set_recording", &set_recording, py::arg("on"), py::arg("path"));
}

}  // namespace ostrel_python
