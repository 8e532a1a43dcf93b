// Every engine function a scenario reaches is failed once (its next call)
// and always (every call), and the scenario run again: it must end with a
// std::exception or normally, never crash, and leave no engine object alive.
#include <meshgems/engine_control.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ostrel/adapt.h"
#include "ostrel/cleaner.h"
#include "ostrel/codegen.h"
#include "ostrel/hexa.h"
#include "ostrel/mesh.h"
#include "ostrel/surfopt.h"
#include "ostrel/tetra.h"
#include "support/operators_fixtures.h"
#include "support/test_paths.h"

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

void read_query_copy_write(const std::string& dir) {
  auto cube = ostrel_test::make_cube_surface();
  const std::string path = dir + "/cube.mesh";
  cube->write_mesh(path.c_str());
  auto read = Ostrel::mesh::read_mesh(path.c_str());
  double xyz[3] = {0, 0, 0};
  read->get_vertex_coordinates(1, xyz);
  int v[3] = {0, 0, 0};
  read->get_triangle_vertices(1, v);
  auto copy = read->deep_copy();
  copy->write_mesh((dir + "/copy.meshb").c_str());
}

void tetra_one_call(const std::string&) {
  auto cube = ostrel_test::make_cube_surface();
  auto op = Ostrel::tetra::New(*cube);
  op->set_param("max_size", "0.5");
  op->compute_mesh();
  auto result = op->get_mesh();
  (void)result->get_tetrahedron_count();
}

void tetra_staged(const std::string&) {
  auto cube = ostrel_test::make_cube_surface();
  auto op = Ostrel::tetra::New(*cube);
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
  auto cube = ostrel_test::make_cube_surface(2);
  auto op = Ostrel::surfopt::New(*cube);
  op->set_param("iterations", "1");
  op->compute_mesh();
  auto result = op->get_mesh();
  (void)result->get_triangle_count();
}

void adapt_run(const std::string&) {
  auto cube = ostrel_test::make_cube_surface(2);
  auto op = Ostrel::adapt::New(*cube);
  op->set_param("iterations", "1");
  op->compute_mesh();
  auto result = op->get_mesh();
  (void)result->get_triangle_count();
}

void cleaner_run(const std::string&) {
  auto cube = ostrel_test::make_cube_surface();
  auto op = Ostrel::cleaner::New(*cube);
  op->check();
  (void)op->get_FreeEdge_count();
  op->compute_mesh();
  auto result = op->get_mesh();
  (void)result->get_triangle_count();
}

void hexa_run(const std::string&) {
  auto cube = ostrel_test::make_cube_surface();
  auto op = Ostrel::hexa::New(*cube);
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
      (void)run_once(s, dir.path());
      // The fault was met: the function was called again under it.
      EXPECT_GT(ostrel_engine_call_count(f), 0);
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
