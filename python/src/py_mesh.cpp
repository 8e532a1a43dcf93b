/*
 * Reads and writes mesh files through the engine and turns what the engine reports into Python
 * values and exceptions. A failing call ends in raise_failure, which combines the sink's messages
 * with the text the throw hook kept for this thread. Callers note message_count before a step and
 * pass it on as `first`, so that older messages are not blamed for a new failure. Message tuples
 * are Python objects, so they are built only once the GIL is held again.
 */
#include "py_mesh.h"

#include <ostrel/callbacks.h>
#include <ostrel/message_data.h>

#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <utility>

#include "py_run.h"

namespace ostrel_python {

namespace {

// The library gives its throw hook a text of its own only where no engine
// message explains the failure (a replay program that cannot be opened).
thread_local std::string library_text;

// Null and empty texts are skipped, so they do not overwrite a text kept earlier.
void keep_library_text(int, char* text) {
  if (text != nullptr && *text != '\0') library_text = text;
}

std::string with_sender(const OstrelMessage& m) {
  // rfind with position 0 is a starts-with test: sender "tetra" with "tetra: no volume" stays as
  // it is, while "no volume" becomes "tetra: no volume".
  if (m.sender.empty() || m.description.rfind(m.sender + ":", 0) == 0) return m.description;
  return m.sender + ": " + m.description;
}

}  // namespace

std::size_t message_count(const OstrelMessageData* sink) {
  return sink == nullptr ? 0 : sink->messages.size();
}

py::list messages_since(const OstrelMessageData* sink, std::size_t first) {
  py::list out;
  for (std::size_t i = first; i < message_count(sink); ++i) {
    const OstrelMessage& m = *sink->messages[i];
    out.append(py::make_tuple(m.code, m.sender, m.description));
  }
  return out;
}

std::string take_library_text() {
  std::string text = std::move(library_text);
  // A moved-from string has an unspecified value, so the clear is what guarantees that no text is
  // reported twice.
  library_text.clear();
  return text;
}

std::string failure_text(const std::string& what, const OstrelMessageData* sink,
                         std::size_t first) {
  std::string reason;
  for (std::size_t i = first; i < message_count(sink); ++i) {
    const OstrelMessage& m = *sink->messages[i];
    // Only negative codes count as errors here; the others can serve only as the fallback below.
    if (m.code >= 0) continue;
    reason += (reason.empty() ? "" : "; ") + with_sender(m);
  }
  if (reason.empty() && message_count(sink) > first) reason = with_sender(*sink->messages.back());
  // Taken even when the messages already gave a reason, so that this text cannot surface in a
  // later, unrelated failure.
  const std::string library = take_library_text();
  if (reason.empty()) reason = library.empty() ? "the engine gave no reason" : library;
  return what.empty() ? reason : what + ": " + reason;
}

void raise_failure(const std::string& what, const OstrelMessageData* sink, std::size_t first) {
  throw meshing_failure(failure_text(what, sink, first), messages_since(sink, first));
}

void install_library_hooks() {
  Ostrel::callbacks::set_throw_function(&keep_library_text);
  Ostrel::callbacks::set_progress(&run_feedback::on_progress);
  Ostrel::callbacks::set_interupt(&run_feedback::on_interrupt_poll);
}

py_mesh py_mesh::read(const std::string& path) {
  mesh_handle handle;
  {
    const py::gil_scoped_release release;
    // Failure shows as a null engine mesh, which is tested after the block, once the GIL is back.
    handle = Ostrel::mesh::read_mesh(path.c_str());
  }
  if (handle->get_mg_ptr() == nullptr) {
    raise_failure("cannot read '" + path + "'", handle->get_engine_data()->message_data, 0);
  }
  return py_mesh(std::move(handle));
}

void py_mesh::write(const std::string& path, const std::string& writer) const {
  const OstrelMessageData* const sink = handle_->get_engine_data()->message_data;
  const std::size_t first = message_count(sink);
  if (writer != "mesh" && writer != "bdf" && writer != "msh2")
    throw py::value_error("unknown engine writer '" + writer + "' (mesh, bdf, msh2)");
  try {
    const py::gil_scoped_release release;
    if (writer == "mesh") {
      handle_->write_mesh(path.c_str());
    } else if (writer == "bdf") {
      handle_->write_bdf(path.c_str());
    } else {
      handle_->write_msh2(path.c_str());
    }
  } catch (const std::logic_error&) {
    // Unwinding has already destroyed `release`, so the GIL is held here while the message list is
    // built.
    raise_failure("cannot write '" + path + "'", sink, first);
  }
}

py::list py_mesh::messages() const {
  return messages_since(handle_->get_engine_data()->message_data);
}

void bind_mesh(py::module_& m) {
  // No constructor is bound: Python obtains a mesh from read, build or a mesher's result.
  py::class_<py_mesh>(m, "_Mesh", "One engine mesh held through the library (internal).")
      .def_static("read", &py_mesh::read, py::arg("path"))
      .def_static("build", &py_mesh::build, py::arg("points"), py::arg("blocks"))
      .def("count", &py_mesh::count, py::arg("kind"))
      .def("points", &py_mesh::points)
      .def("cells", &py_mesh::cells, py::arg("kind"))
      .def("tags", &py_mesh::tags, py::arg("kind"))
      .def("quality", &py_mesh::quality, py::arg("measure"), py::arg("kind"))
      .def("write", &py_mesh::write, py::arg("path"), py::arg("writer"))
      .def("messages", &py_mesh::messages);
}

}  // namespace ostrel_python
