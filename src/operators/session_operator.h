// The session pattern every mesh-based operator is built on: engine data that
// owns a context, an engine copy of the input and one mesher session, and an
// implementation of the operator interface over it. Each operator supplies a
// traits struct naming its engine functions and its hand-over and give-back
// rules; the rest is shared.
//
// A traits struct provides:
//   interface       the exported operator class
//   session_type    the engine's session type
//   data            the engine data type (session_data<traits> or an own
//                   type with a `session` field built with open_session)
//   session_new, set_input, run, get_mesh, set_param, regain_mesh
//                   the engine functions of the stages
//   input           when the input copy is handed to the session
//   give_back       when the result mesh is given back at teardown
#ifndef OSTREL_SRC_OPERATORS_SESSION_OPERATOR_H
#define OSTREL_SRC_OPERATORS_SESSION_OPERATOR_H

#include <memory>
#include <utility>

#include "context/library_records.h"
#include "core/observed_call.h"
#include "mesh/self_cleaning_mesh.h"
#include "ostrel/callbacks.h"
#include "ostrel/message_data.h"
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

// Creates the session on the data's context and hands it the input copy.
// Nothing is thrown: a null context, session or rejected input shows up as
// a failing status at the first engine call that depends on it. A missing
// session is recorded in the sink, since the engine cannot report on a
// session it never made.
template <class Traits, class Data>
void open_session(Data& data) {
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
void give_back_result(Data& data) {
  switch (Traits::give_back) {
    case give_back_rule::when_result:
      if (data.result_mesh == nullptr) return;
      break;
    case give_back_rule::when_session:
      if (data.session == nullptr) return;
      break;
    case give_back_rule::always:
      break;
  }
  (void)observed_call(Traits::regain_mesh, data.session, data.result_mesh);
}

// The engine data of an operator that adds nothing to the session pattern.
// Made with make_shared; the operator and each of its result meshes hold a
// shared owner, and whichever goes last tears it down on its own thread.
template <class Traits>
struct session_data : Operator_data {
  // Made on `context`, which owns it: the library never deletes a session of
  // these meshers, deleting the context ends it.
  typename Traits::session_type* session = nullptr;

  // If open_session throws (an observer's exception, or allocation while
  // recording), the Operator_data part is torn down on the way out.
  explicit session_data(mesh& input) : Operator_data(input) { open_session<Traits>(*this); }

  // The result goes back to the session before the Operator_data part
  // deletes the input copy and the context the session lives in.
  ~session_data() { give_back_result<Traits>(*this); }

  session_data(const session_data&) = delete;
  session_data& operator=(const session_data&) = delete;
};

// The implementation of an operator interface over Traits::data. The
// interface's own virtual slots fix the order; this only overrides them.
template <class Traits>
class session_operator : public Traits::interface {
 public:
  using interface_type = typename Traits::interface;
  using data = typename Traits::data;

  // Set by make_operator and never changed.
  std::shared_ptr<data> data_ptr;

  session_operator() = default;
  // Gives up this operator's owner of the data (which tears it down unless a
  // result mesh still holds it) before the Operator part's parameter log goes.
  ~session_operator() override { data_ptr.reset(); }

  meshgems_context_t_* get_context() override { return checked_data().context; }

  void compute_mesh() override {
    data& d = checked_data();
    throw_on_error(observed_call(Traits::run, d.session));
    // The engine lends its result through result_mesh; the earlier result,
    // if any, is not given back (the engine keeps it until regain or
    // context deletion).
    throw_on_error(observed_call(Traits::get_mesh, d.session, &d.result_mesh));
  }

  uptr<mesh, releaser> get_mesh() override {
    std::shared_ptr<data> owner = data_ptr;
    if (!owner) throw_for_null();
    meshgems_mesh_t_* const result = owner->result_mesh;
    return make_mesh_handle(result, std::move(owner));
  }

  OstrelMessageData* get_message_data() override { return checked_data().message_data; }

  void set_param_impl(const char* name, const char* value) override {
    data& d = checked_data();
    const int status = observed_call(Traits::set_param, d.session, name, value);
    // Checked only now, so the observer has seen the failing call first.
    throw_on_error(status);
  }

  typename Traits::session_type* get_mg_ptr() override { return checked_data().session; }

 protected:
  data& checked_data() const {
    if (!data_ptr) throw_for_null();
    return *data_ptr;
  }
};

// The body of every `New`: the implementation object, then its engine data
// built on input. If building the data throws, what was built is undone and
// the implementation freed before the exception leaves.
template <class Impl>
uptr<typename Impl::interface_type, default_dtor<typename Impl::interface_type>> make_operator(
    mesh& input) {
  auto impl = std::make_unique<Impl>();
  impl->data_ptr = std::make_shared<typename Impl::data>(input);
  using interface_type = typename Impl::interface_type;
  return uptr<interface_type, default_dtor<interface_type>>(impl.release());
}

}  // namespace Ostrel

#endif
