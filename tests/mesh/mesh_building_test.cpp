/*
 * Drives the mesh setters and file writers and compares what they do with the engine and the
 * observer. The first fixture starts from an empty mesh, and its tests look at three outcomes of a
 * setter: the notice an observer gets, the state the engine holds afterwards, and the exception
 * raised on refusal. Counts are set before the data they make room for, since the engine refuses
 * an index past the count. The second fixture starts from a tetrahedron surface, writes it in
 * three formats and reads the files back.
 */
#include "ostrel/mesh.h"
#include "support/library_fixtures.h"
#include "support/library_observer.h"
#include "support/test_paths.h"

#include <meshgems/engine_control.h>
#include <meshgems/mesh.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace ostrel_test::library;

class mesh_building : public engine_test {
 protected:
  // The handle is dropped before the base TearDown, which checks that no engine object is left.
  // Members are destroyed only after TearDown, so leaving this to the destructor would be too
  // late.
  void TearDown() override {
    mesh_.reset();
    engine_test::TearDown();
  }
  mesh_handle mesh_ = Ostrel::mesh::create_empty_mesh();
  notification_recorder recorder_;
};

TEST_F(mesh_building, each_call_reaches_the_engine_and_is_reported) {
  const double xyz[3] = {0.5, -2.0, 3.25};
  const int edge[2] = {1, 2};
  const int triangle[3] = {1, 2, 3};
  const int seven = 7;
  const int minus_three = -3;
  {
    // The scope covers the setters only. The count getter used further down is reported as well,
    // and would otherwise add a ninth notice to the eight expected.
    observer_scope installed(&recorder_);
    mesh_->set_vertex_count(3);
    mesh_->set_vertex_coordinates(2, xyz);
    mesh_->set_edge_count(1);
    mesh_->set_edge_vertices(1, edge);
    mesh_->set_edge_tag(1, &seven);
    mesh_->set_triangle_count(1);
    mesh_->set_triangle_vertices(1, triangle);
    mesh_->set_triangle_tag(1, &minus_three);
  }
  void* const m = mesh_->get_mg_ptr();
  // Arguments are compared as addresses, so a data setter has to hand the engine the caller's own
  // array, not a copy. A tag is reported by value after its index: tag 7 on edge 1 gives {1, 7}.
  struct expected_notice {
    notice kind;
    void* function;
    std::vector<void*> arguments;
    std::vector<int> values;
  };
  const expected_notice expected[] = {
      {notice::set_count, function_address(meshgems_mesh_set_vertex_count), {m}, {3}},
      {notice::set_data,
       function_address(meshgems_mesh_set_vertex_coordinates),
       {m, const_cast<double*>(xyz)},
       {2}},
      {notice::set_count, function_address(meshgems_mesh_set_edge_count), {m}, {1}},
      {notice::set_data,
       function_address(meshgems_mesh_set_edge_vertices),
       {m, const_cast<int*>(edge)},
       {1}},
      {notice::set_tag, function_address(meshgems_mesh_set_edge_tag), {m}, {1, 7}},
      {notice::set_count, function_address(meshgems_mesh_set_triangle_count), {m}, {1}},
      {notice::set_data,
       function_address(meshgems_mesh_set_triangle_vertices),
       {m, const_cast<int*>(triangle)},
       {1}},
      {notice::set_tag, function_address(meshgems_mesh_set_triangle_tag), {m}, {1, -3}},
  };
  const auto& got = recorder_.notifications();
  // This must stop the test on a mismatch, because the loop indexes expected by the size of got.
  ASSERT_EQ(got.size(), std::size(expected));
  for (std::size_t k = 0; k < got.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(notice_name(got[k].kind), notice_name(expected[k].kind));
    EXPECT_EQ(got[k].function, expected[k].function);
    EXPECT_EQ(got[k].arguments, expected[k].arguments);
    EXPECT_EQ(got[k].values, expected[k].values);
  }

  // The engine holds what was set.
  EXPECT_EQ(mesh_->get_vertex_count(), 3);
  double back[3] = {};
  // Indices start at 1, so this is the second of the three vertices, the one given coordinates
  // above.
  mesh_->get_vertex_coordinates(2, back);
  EXPECT_EQ(std::vector<double>(back, back + 3), std::vector<double>(xyz, xyz + 3));
  EXPECT_EQ(mesh_->get_edge_tag(1), 7);
  EXPECT_EQ(mesh_->get_triangle_tag(1), -3);
  int v[3] = {};
  mesh_->get_triangle_vertices(1, v);
  EXPECT_EQ(std::vector<int>(v, v + 3), std::vector<int>(triangle, triangle + 3));
}

TEST_F(mesh_building, a_refused_call_is_reported_then_raised) {
  client_hooks hooks;
  hooks.record_throws();
  observer_scope installed(&recorder_);
  const int tag = 4;
  // Index 1 of a mesh without triangles: the engine refuses it.
  EXPECT_EQ(logic_error_text([&] { mesh_->set_triangle_tag(1, &tag); }), "Error 0");
  // The notice is there although the engine refused the call, so reporting does not depend on
  // success. It carries the index and the tag value.
  ASSERT_EQ(recorder_.notifications().size(), 1u);
  EXPECT_EQ(recorder_.notifications()[0].values, (std::vector<int>{1, 4}));
  EXPECT_EQ(client_hooks::throw_calls.size(), 1u);

  // Without this the first refusal's notice would still be counted below.
  recorder_.clear();
  // Five vertices is a valid request. The injected fault alone makes it fail, which shows that the
  // failure path does not depend on bad arguments.
  injected_failure fault("meshgems_mesh_set_vertex_count");
  EXPECT_EQ(logic_error_text([&] { mesh_->set_vertex_count(5); }), "Error 0");
  ASSERT_EQ(recorder_.notifications().size(), 1u);
  EXPECT_EQ(recorder_.notifications()[0].values, std::vector<int>{5});
}

TEST_F(mesh_building, a_null_tag_pointer_is_refused_without_being_read) {
  // Both ends are vertex 1, so a mesh with a single vertex is enough.
  const int edge[2] = {1, 1};
  mesh_->set_vertex_count(1);
  mesh_->set_edge_count(1);
  mesh_->set_edge_vertices(1, edge);
  mesh_->set_triangle_count(1);
  observer_scope installed(&recorder_);
  // Edge 1 and triangle 1 exist by now, so the null pointer is the only reason left for a refusal.
  EXPECT_EQ(logic_error_text([&] { mesh_->set_edge_tag(1, nullptr); }), "Error 0");
  EXPECT_EQ(logic_error_text([&] { mesh_->set_triangle_tag(1, nullptr); }), "Error 0");
  // There is no tag value to report, so the observer is not told.
  EXPECT_TRUE(recorder_.notifications().empty());
}

TEST_F(mesh_building, without_observer_each_call_is_one_engine_call) {
  // The counts read at the end are meant to cover just the five setters below, so the engine's
  // control state is reset first. No observer is installed in this test.
  ostrel_engine_reset();
  const double xyz[3] = {1, 2, 3};
  const int edge[2] = {1, 1};
  const int tag = 2;
  mesh_->set_vertex_count(1);
  mesh_->set_vertex_coordinates(1, xyz);
  mesh_->set_edge_count(1);
  mesh_->set_edge_vertices(1, edge);
  mesh_->set_edge_tag(1, &tag);
  for (const char* f : {"meshgems_mesh_set_vertex_count", "meshgems_mesh_set_vertex_coordinates",
                        "meshgems_mesh_set_edge_count", "meshgems_mesh_set_edge_vertices",
                        "meshgems_mesh_set_edge_tag"}) {
    EXPECT_EQ(ostrel_engine_call_count(f), 1) << f;
  }
}

class mesh_writers : public engine_test {
 protected:
  void TearDown() override {
    mesh_.reset();
    engine_test::TearDown();
  }
  ostrel_test::temp_dir dir_;
  mesh_handle mesh_ = make_tetrahedron_surface();
};

TEST_F(mesh_writers, write_three_formats_that_read_back) {
  notification_recorder recorder;
  observer_scope installed(&recorder);
  const std::string native = dir_.file("surface.mesh");
  const std::string bdf = dir_.file("surface.bdf");
  const std::string msh = dir_.file("surface.msh");
  mesh_->write_mesh(native.c_str());
  mesh_->write_bdf(bdf.c_str());
  mesh_->write_msh2(msh.c_str());
  EXPECT_TRUE(recorder.notifications().empty());  // writers are not reported

  // Tag 40 belongs to the fourth triangle, so reading it back shows that tags survive the native
  // format along with the counts.
  mesh_handle back = Ostrel::mesh::read_mesh(native.c_str());
  ASSERT_NE(back->get_mg_ptr(), nullptr);
  EXPECT_EQ(back->get_vertex_count(), 4);
  EXPECT_EQ(back->get_triangle_count(), 4);
  EXPECT_EQ(back->get_edge_count(), 6);
  EXPECT_EQ(back->get_triangle_tag(4), 40);

  // An outside reader agrees on the other two formats. Its counts are tagged
  // so that whatever else the reader prints (warnings) is told apart.
  std::string output;
  // The script prints one line per file, with the points and the triangles summed over all cell
  // blocks. It uses single quotes inside because the shell command wraps it in double quotes.
  const std::string script =
      "import meshio,sys\n"
      "for p in sys.argv[1:]:\n"
      "  m = meshio.read(p)\n"
      "  t = sum(len(c.data) for c in m.cells if c.type == 'triangle')\n"
      "  print('counts', len(m.points), t)\n";
  const std::string command =
      std::string(OSTREL_PYTHON3) + " -c \"" + script + "\" " + bdf + " " + msh + " 2>&1";
  // Standard error is merged into the output, so a Python failure shows its text here.
  ASSERT_EQ(ostrel_test::run_command(command, &output), 0) << output;
  std::vector<std::string> counts;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // A match at position 0 is a prefix test.
    if (line.rfind("counts ", 0) == 0) counts.push_back(line);
  }
  EXPECT_EQ(counts, (std::vector<std::string>{"counts 4 4", "counts 4 4"})) << output;
}

TEST_F(mesh_writers, a_failed_write_throws_error_0) {
  // The parent directories do not exist, so none of the three writers can create its file.
  const std::string unwritable = dir_.file("no/such/dir/out");
  EXPECT_EQ(logic_error_text([&] { mesh_->write_mesh((unwritable + ".mesh").c_str()); }),
            "Error 0");
  EXPECT_EQ(logic_error_text([&] { mesh_->write_bdf((unwritable + ".bdf").c_str()); }), "Error 0");
  EXPECT_EQ(logic_error_text([&] { mesh_->write_msh2((unwritable + ".msh").c_str()); }), "Error 0");
  const std::string path = dir_.file("refused.msh");
  {
    // Here the path is writable and only the engine call fails. The check after the scope shows
    // that the refused write left no file behind.
    injected_failure fault("meshgems_mesh_write_msh2");
    EXPECT_EQ(logic_error_text([&] { mesh_->write_msh2(path.c_str()); }), "Error 0");
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
