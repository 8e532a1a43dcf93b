// The observer: told about every engine call the library makes on the
// application's behalf, so that it can record it.
#ifndef OSTREL_OBSERVER_H
#define OSTREL_OBSERVER_H

#include <string>
#include <utility>
#include <vector>

#include "ostrel/export.h"

struct meshgems_mesh_t_;

namespace Ostrel {

/// Base of every observer; each operation does nothing. Derive and override
/// what you need. The call record holds the engine function's address
/// followed by the call's arguments; it lives only during the notification.
class OSTREL_API observer {
 public:
  observer() = default;
  observer(const observer&) {}
  observer& operator=(const observer&) { return *this; }
  virtual ~observer();

  /// An observed engine function that returns a pointer has run.
  virtual void observe(void* result, const std::vector<void*>& call);
  /// An observed engine function that returns a status has run.
  virtual void observe(int result, const std::vector<void*>& call);
  /// A count query has run: the count read, the engine function, the engine mesh.
  virtual void observe_mgi(int value, void* function, void* mesh);
  /// Never called by the library: for the application to switch recording.
  virtual void observation_on(bool on);
  /// Never called by the library: a statement text of the host's own and the
  /// objects it names.
  virtual void observe_modeler_specific(const char* text,
                                        const std::vector<std::pair<void*, std::string>>& names);
  /// A set_*_count building call has run.
  virtual void observe_set_count(void* function, meshgems_mesh_t_* mesh, int count);
  /// A set_*_tag building call has run; tag is the value that was set.
  virtual void observe_set_tag(void* function, meshgems_mesh_t_* mesh, int index, int tag);
  /// A set_*_vertices or set_vertex_coordinates call has run; data is the array passed.
  virtual void observe_set_data(void* function, meshgems_mesh_t_* mesh, int index, void* data);

  /// The installed observer, or null.
  static observer* get();
  /// Installs replacement (null uninstalls). The replaced observer is not deleted: its
  /// disposal is the caller's. The observer still installed when the library is unloaded is
  /// deleted by the library, so install one made with `new`, or call `set(nullptr)` before an
  /// observer on the stack or in static storage goes away.
  static void set(observer* replacement);
};

}  // namespace Ostrel

#endif
