// What the parts of the Python extension share: the mesh handle, the engine's
// messages as Python values, and the failure that becomes ostrel.MeshingError.
#ifndef OSTREL_PYTHON_PY_COMMON_H
#define OSTREL_PYTHON_PY_COMMON_H

#include <ostrel/mesh.h>
#include <ostrel/uptr.h>

#include <pybind11/pybind11.h>

#include <cstddef>
#include <stdexcept>
#include <string>

struct OstrelMessageData;

namespace ostrel_python {

namespace py = pybind11;

using mesh_handle = Ostrel::uptr<Ostrel::mesh, Ostrel::releaser>;

// An engine failure as Python sees it: what failed, the engine's reason, and
// the messages of the run. Translated into ostrel.MeshingError.
class meshing_failure : public std::runtime_error {
 public:
  meshing_failure(const std::string& text, py::list messages)
      : std::runtime_error(text), messages_(std::move(messages)) {}
  const py::list& messages() const { return messages_; }

 private:
  py::list messages_;
};

// The messages the sink stored from `first` on, as (code, sender, description)
// tuples. Read with the GIL held, never while the engine runs on the sink.
py::list messages_since(const OstrelMessageData* sink, std::size_t first = 0);

// "<what>: <reason>", the reason being the errors the sink stored from `first`
// on ("sender: text", joined by "; "), else its last message, else the text the
// library gave its throw hook.
std::string failure_text(const std::string& what, const OstrelMessageData* sink, std::size_t first);

// Raises meshing_failure for a failure of `what`, explained by the sink.
[[noreturn]] void raise_failure(const std::string& what, const OstrelMessageData* sink,
                                std::size_t first);

// Number of messages the sink holds (0 for none).
std::size_t message_count(const OstrelMessageData* sink);

// The text the library last gave its throw hook on this thread, then cleared.
std::string take_library_text();

// Installs the library's hooks that the package relies on: the throw hook that
// keeps the library's own text, and the progress and interrupt hooks of runs.
void install_library_hooks();

void bind_mesh(py::module_& m);
void bind_operators(py::module_& m);
void bind_cad(py::module_& m);

}  // namespace ostrel_python

#endif
