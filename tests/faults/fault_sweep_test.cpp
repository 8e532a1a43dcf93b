// Every engine function a scenario reaches is failed once (its next call)
// and always (every call), and the scenario run again: it must end with a
// std::exception or normally, never crash, leave no engine object alive,
// and leave a message naming the failed function in a sink the application
// could have read (the engine sends "<function>: injected failure" on the
// context; where it cannot, the library records the failure itself).
#include <meshgems/engine_control.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ostrel/adapt.h"
#include "ostrel/cleaner.h"
#include "ostrel/codegen.h"
#include "ostrel/hexa.h"
#include "ostrel/mesh.h"
#include "ostrel/message_data.h"
#include "ostrel/operator.h"
#include "ostrel/surfopt.h"
#include "ostrel/tetra.h"
#include "support/operators_fixtures.h"
#include "support/test_paths.h"
#include "support/tetra_shapes.h"

namespace {

const char* const engine_functions[] = {
#include "engine_function_names.inc"
};

const char* const live_kinds[] = {"context", "mesh", "cad", "session", "sizemap", "message"};

struct scenario {
  const char* name;
  std::function<void(const std::string& dir)> run;
  bool throws_without_fault = false;  // what the engine build offers
};

std::ostream& operator<<(std::ostream& out, const scenario& s) { return out << s.name; }

// The descriptions of every message the watched sinks held, one a line.
std::string& gathered_messages() {
  static std::string text;
  return text;
}

// Reads the sink of an object when the watch ends, which is before the
// object goes when the watch is declared after it: on a throw as well as
// at the end of a scenario.
class sink_watch {
 public:
  explicit sink_watch(const Ostrel::mesh& m) : data_(m.get_engine_data()) {
    if (data_ != nullptr) sink_ = data_->message_data;
  }
  explicit sink_watch(Ostrel::Operator& op) : sink_(op.get_message_data()) {}
  ~sink_watch() {
    if (sink_ == nullptr) return;
    for (const auto& message : sink_->messages) {
      gathered_messages() += message->description + "\n";
    }
  }
  sink_watch(const sink_watch&) = delete;
  sink_watch& operator=(const sink_watch&) = delete;

 private:
  std::shared_ptr<Ostrel::Operator_data> data_;
  OstrelMessageData* sink_ = nullptr;
};

// The cube surface, built in a mesh that is watched before it is filled.
struct watched_cube {
  ostrel_test::mesh_handle mesh = Ostrel::mesh::create_empty_mesh();
  sink_watch watch{*mesh};
  explicit watched_cube(int n = 1) {
    const double lo[3] = {0, 0, 0};
    const double hi[3] = {1, 1, 1};
    ostrel_test::library::fill_library_mesh(*mesh, ostrel_test::box_surface(lo, hi, n, 1));
  }
};

void read_query_copy_write(const std::string& dir) {
  const watched_cube cube;
  const std::string path = dir + "/cube.mesh";
  cube.mesh->write_mesh(path.c_str());
  auto read = Ostrel::mesh::read_mesh(path.c_str());
  const sink_watch read_watch(*read);
  double xyz[3] = {0, 0, 0};
  read->get_vertex_coordinates(1, xyz);
  int v[3] = {0, 0, 0};
  read->get_triangle_vertices(1, v);
  auto copy = read->deep_copy();
  const sink_watch copy_watch(*copy);
  copy->write_mesh((dir + "/copy.meshb").c_str());
}

void tetra_one_call(const std::string&) {
  const watched_cube cube;
  auto op = Ostrel::tetra::New(*cube.mesh);
  const sink_watch watch(*op);
  op->set_param("max_size", "0.5");
  op->compute_mesh();
  auto result = op->get_mesh();
  (void)result->get_tetrahedron_count();
}

void tetra_staged(const std::string&) {
  const watched_cube cube;
  auto op = Ostrel::tetra::New(*cube.mesh);
  const sink_watch watch(*op);
  op->set_param("max_size", "0.5");
  op->mesh_boundary();
  op->insert_volume_vertices();
  op->optimise_volume_regular();
  op->compute_mesh();
  auto result = op->get_mesh();
  (void)result->get_tetrahedron_count();
}

// A recording stays switched on only for the run: a throw must not leave the
// recorder installed for the next scenario.
void recorded_tetra(const std::string& dir) {
  struct recording {
    explicit recording(const std::string& path) { ActivateCodeGeneration(true, path.c_str()); }
    ~recording() { ActivateCodeGeneration(false, nullptr); }
  } on(dir + "/replay.cpp");
  tetra_one_call(dir);
}

void surfopt_run(const std::string&) {
  const watched_cube cube(2);
  auto op = Ostrel::surfopt::New(*cube.mesh);
  const sink_watch watch(*op);
  op->set_param("iterations", "1");
  op->compute_mesh();
  auto result = op->get_mesh();
  (void)result->get_triangle_count();
}

void adapt_run(const std::string&) {
  const watched_cube cube(2);
  auto op = Ostrel::adapt::New(*cube.mesh);
  const sink_watch watch(*op);
  op->set_param("iterations", "1");
  op->compute_mesh();
  auto result = op->get_mesh();
  (void)result->get_triangle_count();
}

void cleaner_run(const std::string&) {
  const watched_cube cube;
  auto op = Ostrel::cleaner::New(*cube.mesh);
  const sink_watch watch(*op);
  op->check();
  (void)op->get_FreeEdge_count();
  op->compute_mesh();
  auto result = op->get_mesh();
  (void)result->get_triangle_count();
}

void hexa_run(const std::string&) {
  const watched_cube cube;
  auto op = Ostrel::hexa::New(*cube.mesh);
  const sink_watch watch(*op);
  op->compute_mesh();
  auto result = op->get_mesh();
  (void)result->get_hexahedron_count();
}

const scenario scenarios[] = {
    {"read_query_copy_write", read_query_copy_write},
    {"tetra_one_call", tetra_one_call},
    {"tetra_staged", tetra_staged},
    {"recorded_tetra", recorded_tetra},
    {"surfopt", surfopt_run},
    {"adapt", adapt_run},
    {"cleaner", cleaner_run},
    {"hexa", hexa_run},
};

// Whether the failure of f can be read in a sink. Not for a mesh given back
// to its session (that happens while the data is torn down, when the sink
// is about to go), nor for reading a file: a factory that fails hands out
// no object, so its exception is the whole report.
bool reports_in_a_sink(const std::string& f) {
  const std::string regain = "_regain_mesh";
  if (f.size() > regain.size() && f.compare(f.size() - regain.size(), regain.size(), regain) == 0) {
    return false;
  }
  return f != "meshgems_mesh_new_read_mesh";
}

// Runs the scenario; true when it threw a std::exception. Anything else
// thrown fails the test.
bool run_once(const scenario& s, const std::string& dir) {
  try {
    s.run(dir);
  } catch (const std::exception&) {
    return true;
  } catch (...) {
    ADD_FAILURE() << "not a std::exception";
    return true;
  }
  return false;
}

class fault_sweep : public ::testing::TestWithParam<scenario> {};

TEST_P(fault_sweep, each_reached_function_failing_once_or_always_is_survived) {
  const scenario& s = GetParam();
  const ostrel_test::temp_dir dir;
  ostrel_engine_reset();
  ASSERT_EQ(run_once(s, dir.path()), s.throws_without_fault);
  std::vector<const char*> reached;
  for (const char* f : engine_functions) {
    if (ostrel_engine_call_count(f) > 0) reached.push_back(f);
  }
  ASSERT_FALSE(reached.empty());
  RecordProperty("functions_failed", static_cast<int>(reached.size()));
  for (const char* f : reached) {
    for (const int count : {1, 1 << 30}) {
      SCOPED_TRACE(std::string(f) + (count == 1 ? " once" : " always"));
      ostrel_engine_reset();
      // Deletions and the like cannot be failed; the engine refuses those.
      if (ostrel_engine_fail_next(f, count) != 0) continue;
      gathered_messages().clear();
      (void)run_once(s, dir.path());
      // The fault was met: the function was called again under it.
      EXPECT_GT(ostrel_engine_call_count(f), 0);
      if (reports_in_a_sink(f)) {
        EXPECT_NE(gathered_messages().find(f), std::string::npos)
            << "no sink names the failed call; the sinks held:\n"
            << gathered_messages();
      }
      ostrel_engine_reset();
      for (const char* kind : live_kinds) {
        EXPECT_EQ(ostrel_engine_live_count(kind), 0) << "live " << kind << " objects";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(scenarios, fault_sweep, ::testing::ValuesIn(scenarios),
                         [](const ::testing::TestParamInfo<scenario>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
