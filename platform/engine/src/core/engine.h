// Internal interface of the substitute engine core, shared by the core and
// every mesher. Not installed; the library never sees it.
#ifndef MGS_CORE_ENGINE_H
#define MGS_CORE_ENGINE_H

#include <meshgems/meshgems.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "core/internal_api.h"
#include "message_codes.h"

namespace mgs {

// Every engine object starts with this header, at offset 0, so that a handle
// of any kind can be checked before it is used. The tag is cleared when the
// object is destroyed.
enum class object_kind : std::uint32_t {
  none = 0,
  context = 0x4d474301,
  mesh = 0x4d474302,
  cad = 0x4d474303,
  session = 0x4d474304,
  sizemap = 0x4d474305,
  message = 0x4d474306,
};

// Mesher identities, stored in the header's detail field of a session so that
// a session of one mesher handed to another mesher's function is refused.
enum class mesher_id : std::uint32_t {
  none = 0,
  adapt,
  surfopt,
  tetra,
  tetra_hpc,
  hexa,
  hybrid,
  cleaner,
  cadsurf,
};

struct object_header {
  object_kind kind = object_kind::none;
  std::uint32_t detail = 0;
};

// True when p is a live engine object of that kind (and, for sessions, of
// that mesher). Null gives false.
MGS_INTERNAL bool has_kind(const void* p, object_kind kind, std::uint32_t detail = 0) noexcept;

// Live object counters behind ostrel_engine_live_count.
MGS_INTERNAL void count_created(object_kind kind) noexcept;
MGS_INTERNAL void count_destroyed(object_kind kind) noexcept;

// Call accounting and fault injection. Every extern "C" entry point calls
// enter() first with its own full C name: it counts the call and answers true
// when an injected failure is due for this call.
MGS_INTERNAL bool enter(const char* function) noexcept;
// Counts a call of a function that cannot fail (the deleters): an armed
// failure for it is neither consumed nor applied.
MGS_INTERNAL void count_call(const char* function) noexcept;
// Sends "<function>: injected failure" on the context (when there is one) and
// returns code::injected: what a status function answers when enter() says so.
MGS_INTERNAL int injected_failure(meshgems_context_t_* context, const char* function) noexcept;

// The context a handle of any kind belongs to (a context is its own), or null
// for null, unknown or dead handles. Lets a function that was handed the wrong
// kind of object still report the mistake on the caller's context.
MGS_INTERNAL meshgems_context_t_* context_of(const void* handle) noexcept;

// ---- Ownership by contexts --------------------------------------------
// A context owns every object created on it. Objects are destroyed with the
// context in ascending order of `rank` (sessions before CAD objects before
// meshes: sessions may point at meshes of their context).
enum class owner_rank : int { session = 0, cad = 1, mesh = 2 };
using destroy_fn = void (*)(void* object) noexcept;
MGS_INTERNAL void adopt(meshgems_context_t_* context, void* object, owner_rank rank,
                        destroy_fn destroy);
// Forgets an object that is being destroyed on its own. Unknown objects are ignored.
MGS_INTERNAL void disown(meshgems_context_t_* context, void* object) noexcept;

// ---- Messages ------------------------------------------------------------
// Delivers one message through the context's message callback, if any, and
// returns the callback's result (0 when none is registered). Never throws.
MGS_INTERNAL int send_message(meshgems_context_t_* context, int code, const char* sender,
                              const std::string& description, const std::vector<double>& reals = {},
                              const std::vector<int>& integers = {}) noexcept;

// Sends an error message (code < 0) naming `sender` and returns `code` as the
// status to give back. Use as: return mgs::fail(ctx, code::bad_argument, fn, text);
// The message's sender is `sender` and its description "<sender>: <text>"
// (a text that already starts with "<sender>: " is sent as it is). A null
// context sends nothing and only returns the code.
MGS_INTERNAL int fail(meshgems_context_t_* context, int code, const char* sender,
                      const std::string& description) noexcept;

// Runs the body of an extern "C" status function: whatever it throws becomes
// a negative status and an error message on the context.
template <class Body>
int guarded(meshgems_context_t_* context, const char* function, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return fail(context, code::out_of_memory, function, "out of memory");
  } catch (const std::exception& e) {
    return fail(context, code::internal, function, e.what());
  } catch (...) {
    return fail(context, code::internal, function, "internal failure");
  }
}

// The same for creators: whatever is thrown gives NULL and a message.
template <class T, class Body>
T* guarded_create(meshgems_context_t_* context, const char* function, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    (void)fail(context, code::out_of_memory, function, "out of memory");
  } catch (const std::exception& e) {
    (void)fail(context, code::internal, function, e.what());
  } catch (...) {
    (void)fail(context, code::internal, function, "internal failure");
  }
  return nullptr;
}

// ---- Progress and interrupts ----------------------------------------------
// One per compute run. progress() sends a 9001 message with the percentage
// as its one real datum and polls the interrupt callback; poll() only polls.
// Both answer false once a stop was requested (the answer is latched).
// poll() is cheap enough to call every few thousand elements.
class MGS_INTERNAL run_monitor {
 public:
  run_monitor(meshgems_context_t_* context, const char* sender) noexcept;
  bool progress(double percent) noexcept;
  bool poll() noexcept;
  bool stopped() const noexcept { return stopped_; }
  // Sends "<sender>: interrupted by the application" and returns code::interrupted.
  int interrupted() noexcept;
  meshgems_context_t_* context() const noexcept { return context_; }
  const char* sender() const noexcept { return sender_; }

 private:
  meshgems_context_t_* context_;
  const char* sender_;
  bool stopped_ = false;
};

// Thrown inside a run to unwind when the monitor reports a stop; caught by
// the mesher, which then returns monitor.interrupted().
struct run_interrupted {};

// ---- Parameters ---------------------------------------------------------
enum class param_type { integer, real, boolean, choice, text };

// One declared parameter. Numbers are checked against [min, max]; a boolean
// accepts yes/no/true/false/1/0/on/off; a choice accepts one of `choices`
// ("a|b|c").
struct param_spec {
  const char* name;
  param_type type;
  const char* default_value;
  double min;
  double max;
  const char* choices;
  const char* help;
};

// The parameter values of one session, validated against its mesher's table.
class MGS_INTERNAL param_table {
 public:
  param_table(const param_spec* specs, std::size_t count);
  // Validates and stores; an unknown name or a bad value sends an error
  // message naming the parameter and what is accepted, and returns
  // code::bad_parameter.
  int set(meshgems_context_t_* context, const char* sender, const char* name,
          const char* value);
  long long get_int(const char* name) const;
  double get_real(const char* name) const;
  bool get_bool(const char* name) const;
  const std::string& get_text(const char* name) const;  // also the choice's text

 private:
  const param_spec* specs_;
  std::size_t count_;
  std::vector<std::string> values_;
  std::size_t index_of(const char* name) const;  // throws std::logic_error if undeclared
};

// Makes a mesher's table known to meshgems_parameters_*. Each mesher library
// registers its table once, at load, through a static registrar object.
MGS_INTERNAL void register_parameters(const char* mesher, const param_spec* specs,
                                      std::size_t count) noexcept;
struct parameter_registrar {
  parameter_registrar(const char* mesher, const param_spec* specs, std::size_t count) noexcept {
    register_parameters(mesher, specs, count);
  }
};

// ---- Sessions -----------------------------------------------------------
// Common head of every meshgems_X_session_t_: the header, then the context.
// Mesher session structs put this first (as their first member named `base`)
// and add their own fields after it.
struct session_head {
  object_header header;
  meshgems_context_t_* context = nullptr;
};

// The result meshes a session has lent and not yet been given back. A lent
// mesh stays valid until it is regained or its context is deleted.
class MGS_INTERNAL lent_meshes {
 public:
  // Records m (made on the session's context) as lent; returns it. Until it
  // is regained, meshgems_mesh_delete refuses it with a message.
  meshgems_mesh_t_* lend(meshgems_mesh_t_* m);
  // Deletes a lent mesh; NULL is a no-op with status 0; a mesh this session
  // never lent gives code::bad_argument with a message.
  int regain(meshgems_context_t_* context, const char* function, meshgems_mesh_t_* m);
  // Deletes every mesh still lent (the session is being deleted).
  void clear() noexcept;

 private:
  std::vector<meshgems_mesh_t_*> meshes_;
};

}  // namespace mgs

#endif
