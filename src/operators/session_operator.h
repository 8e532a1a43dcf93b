// The session pattern every operator is built on: engine data that owns a
// context, the operator's input and one mesher session, and an
// implementation of the operator interface over it. Each operator supplies a
// traits struct naming its engine functions and its hand-over and give-back
// rules; the rest is shared, and a traits struct that does not fit is
// refused at compile time with a message naming the member.
//
// A traits struct provides:
//   interface        the exported operator class
//   session_type     the engine's session type
//   data             the engine data type, normally session_data<traits>
//   session_new, set_input, run, get_mesh, set_param, regain_mesh
//                    the engine functions of the stages
//   input            when the input copy is handed to the session
//   give_back        when the result mesh is given back at teardown
// and, when its data keeps more than the session:
//   fields           a struct of the data's own fields (session_data
//                    derives from it)
//   before_teardown  a noexcept function taking the data, run after the
//                    result went back and before the Operator_data part goes
//
// The CAD surface mesher, whose implementation class is public and whose
// data is its own, uses only the run, fetch and parameter calls and the
// give-back; its traits need only what those use.
#ifndef OSTREL_SRC_OPERATORS_SESSION_OPERATOR_H
#define OSTREL_SRC_OPERATORS_SESSION_OPERATOR_H

#include <memory>
#include <type_traits>
#include <utility>

#include "context/library_records.h"
#include "core/observed_call.h"
#include "mesh/self_cleaning_mesh.h"
#include "ostrel/callbacks.h"
#include "ostrel/message_data.h"
#include "ostrel/operator.h"
#include "ostrel/uptr.h"

namespace Ostrel {

// When the engine copy of the input mesh is handed to a new session.
enum class input_rule {
  when_copied,  // skipped when the engine could not copy the input
  always,       // made with a null mesh too; the engine reports it
};

// When teardown gives the fetched result mesh back to the session.
enum class give_back_rule {
  when_result,   // only when a result was fetched
  when_session,  // whenever a session exists, with a null mesh too
  always,        // in every case, with a null session or mesh too
};

// The session a data holds, whether it holds it plainly or through an owner
// that deletes it.
template <class Session>
Session* raw_session(Session* session) noexcept {
  return session;
}
template <class Session, class Deleter>
Session* raw_session(const std::unique_ptr<Session, Deleter>& session) noexcept {
  return session.get();
}

namespace traits_check {

// What a detector yields for a member the traits struct lacks.
struct missing {};

// The data's own fields when the traits declare none.
struct no_fields {};

// The type of a static member of T (without its const), or `missing`.
#define OSTREL_TRAITS_VALUE(member)                         \
  template <class T, class = void>                          \
  struct member##_of {                                      \
    using type = missing;                                   \
  };                                                        \
  template <class T>                                        \
  struct member##_of<T, std::void_t<decltype(T::member)>> { \
    using type = std::remove_cv_t<decltype(T::member)>;     \
  };
// A member type of T, or `otherwise`.
#define OSTREL_TRAITS_TYPE(member)                                    \
  template <class T, class otherwise, class = void>                   \
  struct member##_of {                                                \
    using type = otherwise;                                           \
  };                                                                  \
  template <class T, class otherwise>                                 \
  struct member##_of<T, otherwise, std::void_t<typename T::member>> { \
    using type = typename T::member;                                  \
  };

OSTREL_TRAITS_VALUE(session_new)
OSTREL_TRAITS_VALUE(set_input)
OSTREL_TRAITS_VALUE(run)
OSTREL_TRAITS_VALUE(get_mesh)
OSTREL_TRAITS_VALUE(set_param)
OSTREL_TRAITS_VALUE(regain_mesh)
OSTREL_TRAITS_VALUE(input)
OSTREL_TRAITS_VALUE(give_back)
OSTREL_TRAITS_VALUE(before_teardown)
OSTREL_TRAITS_TYPE(interface)
OSTREL_TRAITS_TYPE(session_type)
OSTREL_TRAITS_TYPE(fields)

#undef OSTREL_TRAITS_VALUE
#undef OSTREL_TRAITS_TYPE

// True when Found is missing or is Wanted: a lacking member is reported by
// its own assertion, so the signature assertion stays quiet about it.
template <class Found, class Wanted>
constexpr bool missing_or = std::is_same_v<Found, missing> || std::is_same_v<Found, Wanted>;

template <class Found>
constexpr bool present = !std::is_same_v<Found, missing>;

template <class Traits>
using session_of = typename session_type_of<Traits, missing>::type;

// What running, fetching and parameters need: the calls every session makes
// the same way.
template <class Traits>
constexpr bool run_contract() {
  using session = session_of<Traits>;
  static_assert(present<session>, "session traits lack `session_type`, the engine's session type");
  static_assert(present<typename run_of<Traits>::type>,
                "session traits lack `run`, the engine function that runs the mesher");
  static_assert(missing_or<typename run_of<Traits>::type, int (*)(session*)>,
                "session traits: `run` must be an engine function int(session_type*)");
  static_assert(present<typename get_mesh_of<Traits>::type>,
                "session traits lack `get_mesh`, the engine function that lends the result");
  static_assert(
      missing_or<typename get_mesh_of<Traits>::type, int (*)(session*, meshgems_mesh_t_**)>,
      "session traits: `get_mesh` must be an engine function int(session_type*, mesh**)");
  static_assert(present<typename set_param_of<Traits>::type>,
                "session traits lack `set_param`, the engine function that takes a parameter");
  static_assert(
      missing_or<typename set_param_of<Traits>::type, int (*)(session*, const char*, const char*)>,
      "session traits: `set_param` must be an engine function "
      "int(session_type*, const char* name, const char* value)");
  return true;
}

// What giving the result back at teardown needs.
template <class Traits>
constexpr bool give_back_contract() {
  using session = session_of<Traits>;
  static_assert(present<session>, "session traits lack `session_type`, the engine's session type");
  static_assert(present<typename regain_mesh_of<Traits>::type>,
                "session traits lack `regain_mesh`, the engine function that takes a result back");
  static_assert(
      missing_or<typename regain_mesh_of<Traits>::type, int (*)(session*, meshgems_mesh_t_*)>,
      "session traits: `regain_mesh` must be an engine function int(session_type*, mesh*)");
  static_assert(present<typename give_back_of<Traits>::type>,
                "session traits lack `give_back`, the give_back_rule of teardown");
  static_assert(missing_or<typename give_back_of<Traits>::type, give_back_rule>,
                "session traits: `give_back` must be a give_back_rule");
  return true;
}

// Everything session_data and session_operator use, the above included.
template <class Traits>
constexpr bool session_contract() {
  using session = session_of<Traits>;
  (void)run_contract<Traits>();
  (void)give_back_contract<Traits>();
  using interface = typename interface_of<Traits, missing>::type;
  static_assert(present<interface>, "session traits lack `interface`, the exported operator class");
  static_assert(!present<interface> || std::is_base_of_v<Operator, interface>,
                "session traits: `interface` must derive from Ostrel::Operator");
  static_assert(present<typename session_new_of<Traits>::type>,
                "session traits lack `session_new`, the engine function that makes the session");
  static_assert(
      missing_or<typename session_new_of<Traits>::type, session* (*)(meshgems_context_t_*)>,
      "session traits: `session_new` must be an engine function session_type*(context*)");
  static_assert(present<typename set_input_of<Traits>::type>,
                "session traits lack `set_input`, the engine function that takes the input mesh");
  static_assert(
      missing_or<typename set_input_of<Traits>::type, int (*)(session*, meshgems_mesh_t_*)>,
      "session traits: `set_input` must be an engine function int(session_type*, mesh*)");
  static_assert(present<typename input_of<Traits>::type>,
                "session traits lack `input`, the input_rule of the hand-over");
  static_assert(missing_or<typename input_of<Traits>::type, input_rule>,
                "session traits: `input` must be an input_rule");
  return true;
}

}  // namespace traits_check

// Creates the session on the data's context and hands it the input copy.
// Nothing is thrown: a null context, session or rejected input shows up as
// a failing status at the first engine call that depends on it. A missing
// session is recorded in the sink, since the engine cannot report on a
// session it never made.
template <class Traits, class Data>
void open_session(Data& data) {
  static_assert(traits_check::session_contract<Traits>());
  data.session = observed_call(Traits::session_new, data.context);
  if (data.session == nullptr && data.message_data != nullptr) {
    add_library_record(*data.message_data, -1,
                       "the engine could not create this operator's session (its session_new "
                       "returned NULL); every call that needs the session fails");
  }
  if (data.input_copy != nullptr || Traits::input == input_rule::always) {
    (void)observed_call(Traits::set_input, data.session, data.input_copy);
  }
}

// Gives the lent result mesh back to the session, which must happen while
// the session's context still exists. The status is ignored: nothing can be
// done about it during teardown.
template <class Traits, class Data>
void give_back_result(Data& data) noexcept {
  static_assert(traits_check::give_back_contract<Traits>());
  auto* const session = raw_session(data.session);
  switch (Traits::give_back) {
    case give_back_rule::when_result:
      if (data.result_mesh == nullptr) return;
      break;
    case give_back_rule::when_session:
      if (session == nullptr) return;
      break;
    case give_back_rule::always:
      break;
  }
  (void)observed_call(Traits::regain_mesh, session, data.result_mesh);
}

// Runs the mesher and fetches its result into result_mesh. When the run
// fails, nothing is fetched and the earlier result stays.
template <class Traits, class Data>
void run_session(Data& data) {
  static_assert(traits_check::run_contract<Traits>());
  auto* const session = raw_session(data.session);
  throw_on_error(observed_call(Traits::run, session));
  // The engine lends its result through result_mesh; the earlier result,
  // if any, is not given back (the engine keeps it until regain or context
  // deletion).
  throw_on_error(observed_call(Traits::get_mesh, session, &data.result_mesh));
}

// Passes one parameter to the session.
template <class Traits, class Data>
void set_session_param(Data& data, const char* name, const char* value) {
  static_assert(traits_check::run_contract<Traits>());
  const int status = observed_call(Traits::set_param, raw_session(data.session), name, value);
  // Checked only now, so the observer has seen the failing call first.
  throw_on_error(status);
}

// A new mesh handle on the data's current result, holding one more owner of
// the data. No engine call.
template <class Data>
uptr<mesh, releaser> result_handle(const std::shared_ptr<Data>& data_ptr) {
  std::shared_ptr<Data> owner = data_ptr;
  if (!owner) throw_for_null();
  // cppcheck-suppress nullPointerRedundantCheck ; throw_for_null never returns
  meshgems_mesh_t_* const result = owner->result_mesh;
  return make_mesh_handle(result, std::move(owner));
}

// The engine data of a mesh-based operator. Made with make_shared; the
// operator and each of its result meshes hold a shared owner, and whichever
// goes last tears it down on its own thread.
template <class Traits>
struct session_data : Operator_data,
                      traits_check::fields_of<Traits, traits_check::no_fields>::type {
  static_assert(traits_check::session_contract<Traits>());

  // Made on `context`, which owns it: the library never deletes a session of
  // these meshers, deleting the context ends it.
  typename Traits::session_type* session = nullptr;

  // If open_session throws (an observer's exception, or allocation while
  // recording), the Operator_data part is torn down on the way out.
  explicit session_data(mesh& input) : Operator_data(input) { open_session<Traits>(*this); }

  ~session_data() {
    // The result goes back while the session and its context exist; then
    // the operator's own step, which may let go of what the session used;
    // the Operator_data part then deletes the input copy and the context.
    give_back_result<Traits>(*this);
    using hook = typename traits_check::before_teardown_of<Traits>::type;
    if constexpr (traits_check::present<hook>) {
      static_assert(std::is_same_v<hook, void(session_data&) noexcept>,
                    "session traits: `before_teardown` must be a function "
                    "void(data&) noexcept");
      Traits::before_teardown(*this);
    }
  }

  session_data(const session_data&) = delete;
  session_data& operator=(const session_data&) = delete;
};

// The implementation of an operator interface over Traits::data. The
// interface's own virtual slots fix the order; this only overrides them.
template <class Traits>
struct session_operator : Traits::interface {
  static_assert(traits_check::session_contract<Traits>());

  using interface_type = typename Traits::interface;
  using data = typename Traits::data;
  static_assert(std::is_base_of_v<Operator_data, data>,
                "session traits: `data` must derive from Ostrel::Operator_data");
  static_assert(std::is_same_v<decltype(raw_session(std::declval<data&>().session)),
                               typename Traits::session_type*>,
                "session traits: `data` must hold its session as `session`, a session_type*");

  // Set by the constructor and never changed.
  std::shared_ptr<data> data_ptr;

  // Builds the engine data on the operator's input. If that throws, nothing
  // is left behind: the data's own parts undo themselves. Implementations
  // inherit this constructor.
  explicit session_operator(mesh& input) : data_ptr(std::make_shared<data>(input)) {}

  // Gives up this operator's owner of the data (which tears it down unless a
  // result mesh still holds it) before the Operator part's parameter log goes.
  ~session_operator() override { data_ptr.reset(); }

  meshgems_context_t_* get_context() override { return checked_data().context; }

  void compute_mesh() override { run_session<Traits>(checked_data()); }

  uptr<mesh, releaser> get_mesh() override { return result_handle(data_ptr); }

  OstrelMessageData* get_message_data() override { return checked_data().message_data; }

  void set_param_impl(const char* name, const char* value) override {
    set_session_param<Traits>(checked_data(), name, value);
  }

  typename Traits::session_type* get_mg_ptr() override { return checked_data().session; }

 protected:
  data& checked_data() const {
    if (!data_ptr) throw_for_null();
    // cppcheck-suppress nullPointerRedundantCheck ; throw_for_null never returns
    return *data_ptr;
  }
};

// The body of every `New`: the implementation object, built on whatever its
// constructor takes (an input mesh; a CAD handle and an application
// object). If building its engine data throws, what was built is undone
// and the object freed before the exception leaves.
template <class Impl, class Interface = typename Impl::interface_type, class... Input>
uptr<Interface, default_dtor<Interface>> make_operator(Input&&... input) {
  auto impl = std::make_unique<Impl>(std::forward<Input>(input)...);
  return uptr<Interface, default_dtor<Interface>>(impl.release());
}

}  // namespace Ostrel

#endif
