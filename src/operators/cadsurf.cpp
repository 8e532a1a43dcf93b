#include "ostrel/cadsurf.h"

#include "core/observed_call.h"
#include "operators/session_operator.h"
#include "ostrel/callbacks.h"
#include "ostrel/message_data.h"

#include <meshgems/cadsurf.h>

#include <memory>
#include <utility>

namespace Ostrel {

namespace {

// The CAD surface session is the one engine session the library deletes
// itself. Not observed: a replay program ends it with its context.
struct session_delete {
  void operator()(meshgems_cadsurf_session_t* session) const noexcept {
    meshgems_cadsurf_session_delete(session);
  }
};

// The engine functions the CAD surface mesher shares with the session
// pattern: running, fetching, parameters and the give-back.
struct cadsurf_traits {
  using session_type = meshgems_cadsurf_session_t;
  static constexpr auto run = &meshgems_cadsurf_compute_mesh;
  static constexpr auto get_mesh = &meshgems_cadsurf_get_mesh;
  static constexpr auto set_param = &meshgems_cadsurf_set_param;
  static constexpr auto regain_mesh = &meshgems_cadsurf_regain_mesh;
  static constexpr give_back_rule give_back = give_back_rule::when_result;
};

}  // namespace

// The mesher's engine data: an Operator_data without input mesh, with the
// session on its own context, the share of the CAD object attached to the
// session, and the application's object. Made with make_shared; the
// operators and result meshes sharing it hold shared owners.
struct cadsurf_impl::data : Operator_data {
  // Owned; the application's object, deleted last (see the destructor).
  std::unique_ptr<Deletable> deletable;
  // One share of the CAD record, whose object is attached to the session.
  Ostrel::cad cad;
  // Owned; made on `context`; deleted before the CAD share is given up.
  std::unique_ptr<meshgems_cadsurf_session_t, session_delete> session;

  // If the observer throws after the session was made, the members built so
  // far are undone in reverse order (session, CAD share) and then the
  // Operator_data part deletes the context.
  explicit data(const Ostrel::cad& shape) : cad(shape) {
    session.reset(observed_call(meshgems_cadsurf_session_new, context));
    // The CAD object lives on the CAD record's context, not on this one.
    (void)observed_call(meshgems_cadsurf_set_cad, session.get(), cad.get_impl());
  }

  ~data() {
    // The lent result goes back while the session exists; the session goes
    // before the CAD object it refers to; the application's object goes
    // after both, since the CAD object may refer to it; the Operator_data
    // part then deletes this context and the sink.
    give_back_result<cadsurf_traits>(*this);
    session.reset();
    cad = Ostrel::cad(0);
    deletable.reset();
  }

  data(const data&) = delete;
  data& operator=(const data&) = delete;
};

Deletable::~Deletable() = default;

cadsurf::cadsurf() = default;
cadsurf::cadsurf(const cadsurf& other) = default;
cadsurf::cadsurf(cadsurf&& other) : Operator(other) {}
cadsurf& cadsurf::operator=(const cadsurf& other) = default;
cadsurf& cadsurf::operator=(cadsurf&& other) {
  Operator::operator=(other);
  return *this;
}
cadsurf::~cadsurf() = default;

uptr<cadsurf, default_dtor<cadsurf>> cadsurf::New(const cad& cad, Deletable* deletable) {
  return make_operator<cadsurf_impl, cadsurf>(cad, deletable);
}

cadsurf_impl::cadsurf_impl(const cad& cad, Deletable* deletable)
    : data_ptr(std::make_shared<data>(cad)) {
  // Taken over only now: had building thrown, the caller would still own it.
  data_ptr->deletable.reset(deletable);
}

cadsurf_impl::cadsurf_impl(const cadsurf_impl& other) : cadsurf(other), data_ptr(other.data_ptr) {}

cadsurf_impl::cadsurf_impl(cadsurf_impl&& other)
    : cadsurf(other), data_ptr(std::move(other.data_ptr)) {
  // A moved-from shared_ptr is null already; say so for the reader.
  other.data_ptr.reset();
}

cadsurf_impl& cadsurf_impl::operator=(const cadsurf_impl& other) {
  if (this == &other) return *this;
  cadsurf::operator=(other);
  data_ptr = other.data_ptr;
  return *this;
}

cadsurf_impl& cadsurf_impl::operator=(cadsurf_impl&& other) {
  if (this == &other) return *this;
  cadsurf::operator=(other);
  data_ptr = std::move(other.data_ptr);
  other.data_ptr.reset();
  return *this;
}

cadsurf_impl::~cadsurf_impl() {
  // The engine data (which may be torn down here) goes before the
  // parameter log of the Operator part.
  data_ptr.reset();
}

cadsurf_impl::data& cadsurf_impl::checked_data() const {
  if (!data_ptr) throw_for_null();
  // throw_for_null never returns.
  // cppcheck-suppress nullPointerRedundantCheck
  return *data_ptr;
}

meshgems_context_t_* cadsurf_impl::get_context() { return checked_data().context; }

void cadsurf_impl::compute_mesh() { run_session<cadsurf_traits>(checked_data()); }

uptr<mesh, releaser> cadsurf_impl::get_mesh() { return result_handle(data_ptr); }

OstrelMessageData* cadsurf_impl::get_message_data() { return checked_data().message_data; }

void cadsurf_impl::set_param_impl(const char* name, const char* value) {
  set_session_param<cadsurf_traits>(checked_data(), name, value);
}

// The queries call the engine directly: an observer sees none of them.

int cadsurf_impl::get_vertex_location_on_vertex_count(int v) const {
  data& engine_data = checked_data();
  int count = 0;
  throw_on_error(
      meshgems_cadsurf_get_vertex_location_on_vertex_count(engine_data.session.get(), v, &count));
  return count;
}

void cadsurf_impl::get_vertex_location_on_vertex(int v, int i, int& a, int& b) const {
  data& engine_data = checked_data();
  throw_on_error(
      meshgems_cadsurf_get_vertex_location_on_vertex(engine_data.session.get(), v, i, &a, &b));
}

int cadsurf_impl::get_vertex_location_on_edge_count(int e) const {
  data& engine_data = checked_data();
  int count = 0;
  throw_on_error(
      meshgems_cadsurf_get_vertex_location_on_edge_count(engine_data.session.get(), e, &count));
  return count;
}

void cadsurf_impl::get_vertex_location_on_edge(int e, int i, int& a, double& t, int& b) const {
  data& engine_data = checked_data();
  throw_on_error(
      meshgems_cadsurf_get_vertex_location_on_edge(engine_data.session.get(), e, i, &a, &t, &b));
}

int cadsurf_impl::get_vertex_location_on_wire_count(int w) const {
  data& engine_data = checked_data();
  int count = 0;
  throw_on_error(
      meshgems_cadsurf_get_vertex_location_on_wire_count(engine_data.session.get(), w, &count));
  return count;
}

void cadsurf_impl::get_vertex_location_on_wire(int w, int i, int& a, double& t, int& b) const {
  data& engine_data = checked_data();
  throw_on_error(
      meshgems_cadsurf_get_vertex_location_on_wire(engine_data.session.get(), w, i, &a, &t, &b));
}

int cadsurf_impl::get_vertex_location_on_face_count(int f) const {
  data& engine_data = checked_data();
  int count = 0;
  throw_on_error(
      meshgems_cadsurf_get_vertex_location_on_face_count(engine_data.session.get(), f, &count));
  return count;
}

void cadsurf_impl::get_vertex_location_on_face(int f, int i, int& a, double* uv, int& b) const {
  data& engine_data = checked_data();
  throw_on_error(
      meshgems_cadsurf_get_vertex_location_on_face(engine_data.session.get(), f, i, &a, uv, &b));
}

int cadsurf_impl::get_intersecting_edge_count() const {
  data& engine_data = checked_data();
  int count = 0;
  throw_on_error(meshgems_cadsurf_get_intersecting_edge_count(engine_data.session.get(), &count));
  return count;
}

int cadsurf_impl::get_intersecting_edge(int i) const {
  data& engine_data = checked_data();
  int edge = 0;
  throw_on_error(meshgems_cadsurf_get_intersecting_edge(engine_data.session.get(), i, &edge));
  return edge;
}

int cadsurf_impl::get_intersecting_face_count() const {
  data& engine_data = checked_data();
  int count = 0;
  throw_on_error(meshgems_cadsurf_get_intersecting_face_count(engine_data.session.get(), &count));
  return count;
}

int cadsurf_impl::get_intersecting_face(int i) const {
  data& engine_data = checked_data();
  int face = 0;
  throw_on_error(meshgems_cadsurf_get_intersecting_face(engine_data.session.get(), i, &face));
  return face;
}

meshgems_cadsurf_session_t_* cadsurf_impl::get_mg_ptr() { return checked_data().session.get(); }

}  // namespace Ostrel
