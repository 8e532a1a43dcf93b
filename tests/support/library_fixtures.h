// Fixtures for the library's tests: the client hooks with recording
// behaviour, injected engine failures, exception texts, and a test base that
// fails a test which leaves engine objects alive.
#ifndef OSTREL_TESTS_SUPPORT_LIBRARY_FIXTURES_H
#define OSTREL_TESTS_SUPPORT_LIBRARY_FIXTURES_H

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/mesh.h"
#include "ostrel/uptr.h"

namespace ostrel_test {
struct surface;
}

namespace ostrel_test::library {

using mesh_handle = Ostrel::uptr<Ostrel::mesh, Ostrel::releaser>;

// What an application's own hooks throw instead of the library's exceptions.
struct application_error {
  int reason;
};

// Installs the hooks a test asks for, each recording its calls; removes all
// four hooks on construction and destruction so every test starts and ends
// with none.
class client_hooks {
 public:
  client_hooks();
  ~client_hooks();
  client_hooks(const client_hooks&) = delete;
  client_hooks& operator=(const client_hooks&) = delete;

  // The throw hook records (reason, text), then returns or throws
  // application_error{reason}.
  void record_throws(bool then_throw = false);
  // The null hook counts its calls, then returns or throws application_error{-1}.
  void record_nulls(bool then_throw = false);
  // The progress hook records (done, total), then returns or throws.
  void record_progress(bool then_throw = false);
  // The interrupt hook counts polls, then answers `answer` or throws.
  void answer_polls(unsigned char answer, bool then_throw = false);

  static inline std::vector<std::pair<int, std::string>> throw_calls;
  static inline int null_calls = 0;
  static inline std::vector<std::pair<int, int>> progress_calls;
  static inline int polls = 0;

 private:
  static void remove_all();
  static inline bool throw_throws_ = false;
  static inline bool null_throws_ = false;
  static inline bool progress_throws_ = false;
  static inline bool poll_throws_ = false;
  static inline unsigned char answer_ = 0;
  static void on_throw(int reason, char* text);
  static void on_null();
  static void on_progress(int done, int total);
  static unsigned char on_poll();
};

// Makes the next `count` calls of an engine function (full C name) fail,
// and cancels every injected failure when it goes, pass or fail.
class injected_failure {
 public:
  explicit injected_failure(const char* function, int count = 1);
  ~injected_failure();
  injected_failure(const injected_failure&) = delete;
  injected_failure& operator=(const injected_failure&) = delete;
};

// what() of the std::logic_error that f throws; "(no throw)" when f returns.
// Any other exception escapes and fails the test.
template <class F>
std::string logic_error_text(F&& f) {
  try {
    f();
  } catch (const std::logic_error& e) {
    return e.what();
  }
  return "(no throw)";
}

// The engine's live objects of every kind.
std::map<std::string, long> live_engine_objects();

// A test that must leave no engine object alive: fails in TearDown when a
// live count of any kind is not 0.
class engine_test : public ::testing::Test {
 protected:
  void TearDown() override;
};

// An empty mesh filled through the building calls with the surface of the
// tetrahedron (0,0,0), (1,0,0), (0,1,0), (0,0,1): 4 vertices, 6 edges tagged
// 1 to 6, 4 outward triangles tagged 10, 20, 30, 40.
mesh_handle make_tetrahedron_surface();

// The surface (see tetra_shapes.h) in an empty mesh, filled through the
// building calls: its vertices, triangles and triangle tags, 1-based.
mesh_handle make_library_mesh(const surface& s);
// The same filling of a mesh the caller made, so that a building call that
// throws leaves the mesh (and its sink) with the caller.
void fill_library_mesh(Ostrel::mesh& m, const surface& s);

}  // namespace ostrel_test::library

#endif
