/*
 * Lets tests watch the library's client hooks, make engine calls fail, check for leaked engine
 * objects and build small meshes. The hooks are static functions without an instance, so their
 * records, throw flags and poll answer are shared by the whole process. Making a second
 * client_hooks while one is in use therefore removes the first one's hooks and empties its
 * records. The mesh builders go through the library's own building calls, where indexes start at
 * 1.
 */
#include "support/library_fixtures.h"

#include "ostrel/callbacks.h"
#include "support/tetra_shapes.h"

#include <meshgems/engine_control.h>

namespace ostrel_test::library {

client_hooks::client_hooks() { remove_all(); }

client_hooks::~client_hooks() { remove_all(); }

void client_hooks::remove_all() {
  Ostrel::callbacks::set_throw_function(nullptr);
  Ostrel::callbacks::set_throw_for_null(nullptr);
  Ostrel::callbacks::set_progress(nullptr);
  Ostrel::callbacks::set_interupt(nullptr);
  throw_calls.clear();
  null_calls = 0;
  progress_calls.clear();
  polls = 0;
  throw_throws_ = null_throws_ = progress_throws_ = poll_throws_ = false;
  answer_ = 0;
}

void client_hooks::on_throw(int reason, char* text) {
  // A null text is stored as "(null)", because building a std::string from a null pointer is
  // undefined.
  throw_calls.emplace_back(reason, text != nullptr ? text : "(null)");
  if (throw_throws_) throw application_error{reason};
}

void client_hooks::on_null() {
  ++null_calls;
  if (null_throws_) throw application_error{-1};
}

void client_hooks::on_progress(int done, int total) {
  progress_calls.emplace_back(done, total);
  if (progress_throws_) throw application_error{done};
}

unsigned char client_hooks::on_poll() {
  ++polls;
  // The poll is counted before the throw, so the first throwing poll after a reset carries reason
  // 1.
  if (poll_throws_) throw application_error{polls};
  return answer_;
}

void client_hooks::record_throws(bool then_throw) {
  // The flag is set before the hook goes in, so its first call already behaves as asked.
  throw_throws_ = then_throw;
  Ostrel::callbacks::set_throw_function(&on_throw);
}

void client_hooks::record_nulls(bool then_throw) {
  null_throws_ = then_throw;
  Ostrel::callbacks::set_throw_for_null(&on_null);
}

void client_hooks::record_progress(bool then_throw) {
  progress_throws_ = then_throw;
  Ostrel::callbacks::set_progress(&on_progress);
}

void client_hooks::answer_polls(unsigned char answer, bool then_throw) {
  answer_ = answer;
  poll_throws_ = then_throw;
  Ostrel::callbacks::set_interupt(&on_poll);
}

injected_failure::injected_failure(const char* function, int count) {
  EXPECT_GE(ostrel_engine_fail_next(function, count), 0) << "engine does not know " << function;
}

// The reset names no function, so it also cancels failures set by another injected_failure that is
// still alive.
injected_failure::~injected_failure() { ostrel_engine_reset(); }

std::map<std::string, long> live_engine_objects() {
  std::map<std::string, long> live;
  for (const char* kind : {"context", "mesh", "cad", "session", "sizemap", "message"}) {
    live[kind] = ostrel_engine_live_count(kind);
  }
  return live;
}

void engine_test::TearDown() {
  // Runs after the test body's locals are destroyed but before the fixture's members are, so a
  // handle kept as a member must be released earlier.
  for (const auto& [kind, count] : live_engine_objects()) {
    EXPECT_EQ(count, 0) << "live engine objects of kind " << kind << " at the end of the test";
  }
}

mesh_handle make_tetrahedron_surface() {
  mesh_handle m = Ostrel::mesh::create_empty_mesh();
  static const double xyz[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  static const int edges[6][2] = {{1, 2}, {2, 3}, {3, 1}, {1, 4}, {2, 4}, {3, 4}};
  // Outward normals: the face opposite each vertex, seen from outside.
  static const int triangles[4][3] = {{1, 3, 2}, {1, 2, 4}, {2, 3, 4}, {3, 1, 4}};
  m->set_vertex_count(4);
  for (int i = 0; i < 4; ++i) m->set_vertex_coordinates(i + 1, xyz[i]);
  m->set_edge_count(6);
  for (int i = 0; i < 6; ++i) {
    const int tag = i + 1;
    m->set_edge_vertices(i + 1, edges[i]);
    m->set_edge_tag(i + 1, &tag);
  }
  m->set_triangle_count(4);
  for (int i = 0; i < 4; ++i) {
    const int tag = 10 * (i + 1);
    // Vertex order sets the orientation: the first triple 1, 3, 2 gives (0,1,0) x (1,0,0) =
    // (0,0,-1), pointing away from vertex 4.
    m->set_triangle_vertices(i + 1, triangles[i]);
    m->set_triangle_tag(i + 1, &tag);
  }
  return m;
}

mesh_handle make_library_mesh(const surface& s) {
  mesh_handle m = Ostrel::mesh::create_empty_mesh();
  fill_library_mesh(*m, s);
  return m;
}

void fill_library_mesh(Ostrel::mesh& m, const surface& s) {
  m.set_vertex_count(s.vertex_count());
  for (int v = 0; v < s.vertex_count(); ++v) {
    // Coordinates lie flat, three per vertex: v = 2 passes the address of xyz[6] as vertex 3. The
    // cast makes the product a std::size_t, not an int.
    m.set_vertex_coordinates(v + 1, &s.xyz[3 * static_cast<std::size_t>(v)]);
  }
  m.set_triangle_count(s.triangle_count());
  for (int t = 0; t < s.triangle_count(); ++t) {
    m.set_triangle_vertices(t + 1, &s.triangles[3 * static_cast<std::size_t>(t)]);
    m.set_triangle_tag(t + 1, &s.tags[static_cast<std::size_t>(t)]);
  }
}

}  // namespace ostrel_test::library
