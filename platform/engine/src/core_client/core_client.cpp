// The core's C++ functions as a mesher library sees them: each one calls
// the core through its table (see core/core_services.h).
#include "core/core_services.h"

#include "core/exact_orient.h"

namespace mgs {
namespace {

// Nothing is cached here: each call fetches the table again and dereferences the pointer without a
// test, so ostrel_engine_core_services() must already have a table to give when any function below
// runs.
const core_services& core() noexcept { return *ostrel_engine_core_services(); }

}  // namespace

// The noexcept on this and many of the forwarders below is a hard promise: an exception leaving
// the core's entry would end the process through std::terminate instead of reaching the mesher.
bool has_kind(const void* p, object_kind kind, std::uint32_t detail) noexcept {
  return core().has_kind(p, kind, detail);
}
void count_created(object_kind kind) noexcept { core().count_created(kind); }
void count_destroyed(object_kind kind) noexcept { core().count_destroyed(kind); }
bool enter(const char* function) noexcept { return core().enter(function); }
void count_call(const char* function) noexcept { core().count_call(function); }
int injected_failure(meshgems_context_t_* context, const char* function) noexcept {
  return core().injected_failure(context, function);
}
meshgems_context_t_* context_of(const void* handle) noexcept { return core().context_of(handle); }

// Not noexcept, unlike disown(), so an exception from the core reaches the caller, who must then
// still deal with the object.
void adopt(meshgems_context_t_* context, void* object, owner_rank rank, destroy_fn destroy) {
  core().adopt(context, object, rank, destroy);
}
void disown(meshgems_context_t_* context, void* object) noexcept { core().disown(context, object); }

// The string and the vectors cross by reference as C++ objects, so the library and the core must
// be built with the same standard library layout for them.
int send_message(meshgems_context_t_* context, int code, const char* sender,
                 const std::string& description, const std::vector<double>& reals,
                 const std::vector<int>& integers) noexcept {
  return core().send_message(context, code, sender, description, reals, integers);
}
int fail(meshgems_context_t_* context, int code, const char* sender,
         const std::string& description) noexcept {
  return core().fail(context, code, sender, description);
}

// The member functions pass *this, so the state stays in the caller's object and the core works on
// it in place; both sides must therefore see the same class definition.
bool run_monitor::progress(double percent) noexcept { return core().run_progress(*this, percent); }
bool run_monitor::poll() noexcept { return core().run_poll(*this); }
int run_monitor::interrupted() noexcept { return core().run_interrupted(*this); }

int param_table::set(meshgems_context_t_* context, const char* sender, const char* name,
                     const char* value) {
  return core().param_set(*this, context, sender, name, value);
}
long long param_table::get_int(const char* name) const { return core().param_get_int(*this, name); }
double param_table::get_real(const char* name) const { return core().param_get_real(*this, name); }
bool param_table::get_bool(const char* name) const { return core().param_get_bool(*this, name); }
// Hands on the core's reference without copying the text, so the caller holds it only as long as
// the string behind it lives.
const std::string& param_table::get_text(const char* name) const {
  return core().param_get_text(*this, name);
}
// The table crosses as a bare pointer and a length, so count must not exceed the entries at specs.
void register_parameters(const char* mesher, const param_spec* specs, std::size_t count) noexcept {
  core().register_parameters(mesher, specs, count);
}

meshgems_mesh_t_* lent_meshes::lend(meshgems_mesh_t_* m) { return core().lend(*this, m); }
int lent_meshes::regain(meshgems_context_t_* context, const char* function, meshgems_mesh_t_* m) {
  return core().regain(*this, context, function, m);
}
void lent_meshes::clear() noexcept { core().clear_lent(*this); }

// Creation and deletion both go to the core, so a mesh is not allocated on one side and freed by
// the other.
meshgems_mesh_t_* new_mesh(meshgems_context_t_* context) { return core().new_mesh(context); }
void delete_mesh(meshgems_mesh_t_* mesh) noexcept { core().delete_mesh(mesh); }
void copy_mesh_content(meshgems_mesh_t_& dst, const meshgems_mesh_t_& src) {
  core().copy_mesh_content(dst, src);
}
std::array<element_block*, 7> element_blocks(meshgems_mesh_t_& mesh) noexcept {
  return core().element_blocks(mesh);
}
// Growing the arrays is left to the core as well; pointers taken into a block before a resize must
// be fetched again afterwards.
void vertex_block::resize(int n) { core().resize_vertices(*this, n); }
void element_block::resize(int n) { core().resize_elements(*this, n); }

bool may_create(meshgems_context_t_* context, const char* function,
                const char* null_text) noexcept {
  return core().may_create(context, function, null_text);
}
void delete_owned(void* handle, const char* function, const ownership& owned,
                  std::uint32_t detail) noexcept {
  core().delete_owned(handle, function, owned, detail);
}
// The core reports through two channels: the returned bool and status, which is passed by
// reference so the core can write it.
bool open_session(const void* handle, const char* function, mesher_id id, const char* null_text,
                  const char* other_text, int& status) noexcept {
  return core().open_session(handle, function, id, null_text, other_text, status);
}

// With no second copy of the predicate in the mesher, library and core get the same answer for the
// same four points.
int orient3d(const double* a, const double* b, const double* c, const double* d) noexcept {
  return core().orient3d(a, b, c, d);
}
namespace proof {
// The two overloads of check() map to two differently named entries, and the argument types pick
// one at compile time. Neither is noexcept, so the std::bad_alloc the header announces can pass
// through to the mesher.
std::string check(const volume_result& result, const input_surface& input, const options& opt) {
  return core().prove_arrays(result, input, opt);
}
std::string check(const meshgems_mesh_t_& result, const meshgems_mesh_t_& input,
                  const options& opt) {
  return core().prove_meshes(result, input, opt);
}
}  // namespace proof

namespace surface_check {
// poll is the caller's own code, lent by reference for the core to call; whatever it captures must
// stay alive until this returns.
std::string find_fault(const meshgems_mesh_t_& mesh, const std::function<void()>& poll) {
  return core().find_surface_fault(mesh, poll);
}
std::vector<int> triangle_components(const meshgems_mesh_t_& mesh, int* count) {
  return core().triangle_components(mesh, count);
}
// The 3 in p[3] is not enforced by the language: p is a plain pointer, and the caller must supply
// three readable coordinates.
bool point_inside(const meshgems_mesh_t_& mesh, const int* triangles, int count,
                  const double p[3]) {
  return core().point_inside(mesh, triangles, count, p);
}
// The vector is returned by value, so storage obtained in the core is released by the caller,
// which needs both to use one heap.
std::vector<std::array<int, 2>> crossing_triangles(const meshgems_mesh_t_& mesh,
                                                   const std::function<void()>& poll) {
  return core().crossing_triangles(mesh, poll);
}
}  // namespace surface_check

surface_measure measure_triangles(const meshgems_mesh_t_& mesh) {
  return core().measure_triangles(mesh);
}
// Both arguments are doubles, so swapping volume and size compiles silently.
double log10_tetrahedra(double volume, double size) {
  return core().log10_tetrahedra(volume, size);
}
double log10_triangles(double area, double size) { return core().log10_triangles(area, size); }
// Takes the logarithm, not the count: a million is passed as 6.
std::string about_count(double log10_count) { return core().about_count(log10_count); }

worker_outcome run_worker(const worker_job& job, run_monitor& monitor) {
  return core().run_worker(job, monitor);
}
std::string describe_signal(int signal) { return core().describe_signal(signal); }
std::string worker_path(const std::string& program) { return core().worker_path(program); }

}  // namespace mgs
