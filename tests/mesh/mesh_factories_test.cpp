/*
 * Checks how mesh objects come into being: empty, read from a file, or copied from another mesh. A
 * creator first makes an engine context and then an engine mesh in it, while a deep copy adds a
 * mesh to the context its source already uses. The context goes when the last mesh object sharing
 * it is released, and the live count of contexts tracks this. When the engine cannot make the
 * mesh, the caller still gets a handle, with a null engine mesh inside and the reason among the
 * stored messages.
 */
#include "ostrel/mesh.h"
#include "ostrel/message_data.h"
#include "support/library_fixtures.h"
#include "support/library_observer.h"
#include "support/test_paths.h"

#include <meshgems/context.h>
#include <meshgems/engine_control.h>
#include <meshgems/mesh.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace ostrel_test::library;

class mesh_factories : public engine_test {
 protected:
  // As a fixture member the recorder outlives the observer scopes that point to it, and its
  // notices can be read after a scope has ended.
  notification_recorder recorder_;
};

// Binary mode keeps the bytes as given, including the zero bytes of the binary STL case. The
// stream closes on return, so the file is complete before it is read.
void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A vertex line holds x, y, z and a tag; a triangle line holds three vertex indices and a tag.
// Triangle 3 therefore has tag 30.
const char* const tetrahedron_surface_file =
    "MeshVersionFormatted 2\nDimension 3\n"
    "Vertices\n4\n0 0 0 0\n1 0 0 0\n0 1 0 0\n0 0 1 0\n"
    "Triangles\n4\n1 3 2 10\n1 2 4 20\n2 3 4 30\n3 1 4 40\nEnd\n";

TEST_F(mesh_factories, empty_mesh_sequence_and_single_reference) {
  // Kept outside the block so that the address can still be compared with the deletion notice once
  // the context is gone.
  void* context = nullptr;
  {
    observer_scope installed(&recorder_);
    // Declared after the scope, so it is destroyed first and the deletion of the context is still
    // observed.
    mesh_handle m = Ostrel::mesh::create_empty_mesh();
    EXPECT_EQ(m->ref_count, 1);
    EXPECT_EQ(m->get_vertex_count(), 0);
    context = m->get_engine_data()->context;
    EXPECT_EQ(m->get_engine_data()->result_mesh, m->get_mg_ptr());
    EXPECT_EQ(ostrel_engine_live_count("context"), 1);
  }
  EXPECT_EQ(ostrel_engine_live_count("context"), 0);
  const auto& n = recorder_.notifications();
  // The four are the new context, the new mesh, the one count query and the deletion. Reading the
  // reference count or the engine data reports nothing.
  ASSERT_EQ(n.size(), 4u);
  EXPECT_EQ(n[0].function, function_address(meshgems_context_new));
  EXPECT_EQ(n[1].function, function_address(meshgems_mesh_new_in_memory));
  EXPECT_EQ(n[1].arguments, std::vector<void*>{context});
  EXPECT_EQ(n[2].kind, notice::count_query);
  EXPECT_EQ(n[2].values, std::vector<int>{0});
  EXPECT_EQ(n[2].function, function_address(meshgems_mesh_get_vertex_count));
  EXPECT_EQ(n[3].kind, notice::status_call);  // the context's deletion wrapper
  EXPECT_EQ(n[3].arguments, std::vector<void*>{context});
}

TEST_F(mesh_factories, read_mesh_sequence_passes_the_path) {
  ostrel_test::temp_dir dir;
  const std::string path = dir.file("tetrahedron.mesh");
  write_text(path, tetrahedron_surface_file);
  {
    observer_scope installed(&recorder_);
    mesh_handle m = Ostrel::mesh::read_mesh(path.c_str());
    ASSERT_NE(m->get_mg_ptr(), nullptr);
    EXPECT_EQ(m->ref_count, 1);
    EXPECT_EQ(m->get_engine_data()->result_mesh, m->get_mg_ptr());
    // Drops the creation notices. The tag query that follows is not reported, so only the count
    // query and the deletion remain.
    recorder_.clear();
    EXPECT_EQ(m->get_triangle_count(), 4);
    EXPECT_EQ(m->get_triangle_tag(3), 30);
  }
  // (the count query, then the context's deletion)
  ASSERT_EQ(recorder_.notifications().size(), 2u);
  EXPECT_EQ(recorder_.notifications()[1].kind, notice::status_call);

  recorder_.clear();
  {
    observer_scope installed(&recorder_);
    mesh_handle m = Ostrel::mesh::read_mesh(path.c_str());
  }
  const auto& n = recorder_.notifications();
  ASSERT_EQ(n.size(), 3u);
  EXPECT_EQ(n[0].function, function_address(meshgems_context_new));
  EXPECT_EQ(n[1].function, function_address(meshgems_mesh_new_read_mesh));
  ASSERT_EQ(n[1].arguments.size(), 2u);
  EXPECT_EQ(n[1].arguments[0], n[0].pointer_result);
  // The comparison is by address: the engine receives the caller's own path pointer.
  EXPECT_EQ(n[1].arguments[1], static_cast<const void*>(path.c_str()));
  EXPECT_EQ(n[2].arguments, std::vector<void*>{n[0].pointer_result});
}

// The one error message the engine sent while failing to read `path`.
void expect_one_read_error(const mesh_handle& m, const std::string& path, const char* reason) {
  // An ASSERT in a helper returns from the helper only; the calling test carries on.
  ASSERT_TRUE(m);  // a handle is returned normally
  EXPECT_EQ(m->get_mg_ptr(), nullptr);
  const auto data = m->get_engine_data();
  std::vector<const OstrelMessage*> errors;
  for (const auto& message : data->message_data->messages) {
    // Negative codes are the errors. Other messages are passed over and do not disturb the count
    // of one.
    if (message->code < 0) errors.push_back(message.get());
  }
  ASSERT_EQ(errors.size(), 1u);
  const std::string& text = errors[0]->description;
  EXPECT_NE(text.find(path), std::string::npos) << text;
  EXPECT_NE(text.find(reason), std::string::npos) << text;
}

TEST_F(mesh_factories, unreadable_files_give_a_handle_and_one_message_with_the_reason) {
  ostrel_test::temp_dir dir;
  const std::string missing = dir.file("missing.mesh");
  expect_one_read_error(Ostrel::mesh::read_mesh(missing.c_str()), missing,
                        "No such file or directory");

  const std::string truncated = dir.file("truncated.mesh");
  const std::string whole = tetrahedron_surface_file;
  // The cut falls just before the second triangle, so the file announces four triangles and holds
  // one. The message has to name a line, whatever its number.
  write_text(truncated, whole.substr(0, whole.find("1 2 4 20")));
  expect_one_read_error(Ostrel::mesh::read_mesh(truncated.c_str()), truncated, "line ");

  // Later calls on the null engine mesh report through their statuses.
  mesh_handle m = Ostrel::mesh::read_mesh(missing.c_str());
  EXPECT_EQ(m->get_vertex_count(), 0);
  // A count on the null engine mesh reads as 0, while an indexed query raises.
  EXPECT_EQ(logic_error_text([&] { m->get_vertex_tag(1); }), "Error 0");
}

// A file of another mesh format is named for what it is, with the way to
// read it, whatever its extension says.
TEST_F(mesh_factories, a_file_of_another_format_is_reported_by_its_format) {
  ostrel_test::temp_dir dir;
  // A binary STL has an 80-byte header, a 4-byte little-endian triangle count and 50 bytes per
  // triangle, so one triangle makes 134 bytes. The length 4 is spelled out because the literal
  // contains zero bytes.
  std::string binary_stl(80, 's');
  binary_stl += std::string("\1\0\0\0", 4) + std::string(50, '\0');
  const struct {
    const char* name;
    std::string bytes;
    const char* format;
  } cases[] = {
      {"a.mesh", "solid part\n facet normal 0 0 1\n", "is an STL file (ASCII)"},
      {"b.stl", binary_stl, "is an STL file (binary)"},
      {"c.mesh", "# exported\nv 0 0 0\nv 1 0 0\nf 1 2 3\n", "is an OBJ file"},
      {"d.off", "OFF\n3 1 0\n", "is an OFF file"},
      {"e.mesh", "ply\nformat ascii 1.0\n", "is a PLY file"},
      {"f.msh", "$MeshFormat\n4.1 0 8\n$EndMeshFormat\n", "is a Gmsh .msh file"},
      {"g.vtk", "# vtk DataFile Version 3.0\n", "is a legacy VTK file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    write_text(path, c.bytes);
    expect_one_read_error(Ostrel::mesh::read_mesh(path.c_str()), path, c.format);
    // The file is read again to look for the second part of the text. A new read has its own
    // message list, so one error is still expected.
    expect_one_read_error(Ostrel::mesh::read_mesh(path.c_str()), path,
                          "; read_mesh reads .mesh and .meshb; use ostrel-mesh convert or the "
                          "building calls");
  }
}

TEST_F(mesh_factories, deep_copy_is_independent_and_keeps_the_source_data_alive) {
  mesh_handle source = make_tetrahedron_surface();
  // Only the address of this variable matters; it stands for user data attached to the source.
  int marker = 0;
  source->set_user_mapping_data(&marker);
  source->set_volume_id(3, &marker);

  observer_scope installed(&recorder_);
  mesh_handle copy = source->deep_copy();
  ASSERT_EQ(recorder_.notifications().size(), 1u);
  EXPECT_EQ(recorder_.notifications()[0].function,
            function_address(meshgems_mesh_new_in_memory_copy));
  EXPECT_EQ(recorder_.notifications()[0].arguments, std::vector<void*>{source->get_mg_ptr()});
  EXPECT_EQ(recorder_.notifications()[0].pointer_result, copy->get_mg_ptr());

  EXPECT_EQ(copy->ref_count, 1);
  EXPECT_NE(copy->get_mg_ptr(), source->get_mg_ptr());
  EXPECT_EQ(copy->get_user_mapping_data(), nullptr);
  EXPECT_TRUE(copy->volume_tags.empty());
  // The copy has its own engine mesh but shares the engine data, and so the context. The user
  // pointer and the volume tags stay with the source.
  EXPECT_EQ(copy->get_engine_data(), source->get_engine_data());

  // Changing the copy leaves the source as it was.
  const int tag = 99;
  copy->set_triangle_tag(1, &tag);
  EXPECT_EQ(source->get_triangle_tag(1), 10);

  recorder_.clear();
  source.reset();
  EXPECT_TRUE(recorder_.notifications().empty());  // the data lives on in the copy
  EXPECT_EQ(ostrel_engine_live_count("context"), 1);
  EXPECT_EQ(copy->get_triangle_count(), 4);
  EXPECT_EQ(copy->get_triangle_tag(1), 99);
  copy.reset();
  // One notice is the triangle count query above, the other the deletion set off by this reset.
  ASSERT_EQ(recorder_.notifications().size(), 2u);
  EXPECT_EQ(recorder_.notifications()[1].kind, notice::status_call);  // the context goes now
}

TEST_F(mesh_factories, copies_of_copies_share_the_first_source_data) {
  mesh_handle source = Ostrel::mesh::create_empty_mesh();
  mesh_handle copy = source->deep_copy();
  mesh_handle copy_of_copy = copy->deep_copy();
  EXPECT_EQ(copy_of_copy->get_engine_data(), source->get_engine_data());
  EXPECT_EQ(ostrel_engine_live_count("context"), 1);
  source.reset();
  copy.reset();
  // Only the copy of the copy is left, and it alone keeps the context alive.
  EXPECT_EQ(ostrel_engine_live_count("context"), 1);
}

TEST_F(mesh_factories, an_observer_failure_leaves_nothing_behind) {
  observer_scope installed(&recorder_);
  const void* const failing[] = {function_address(meshgems_mesh_new_in_memory),
                                 function_address(meshgems_mesh_new_read_mesh)};
  for (const void* function : failing) {
    // The recorder throws when this function is reported, so the creator is interrupted after the
    // context exists but before a handle is returned.
    recorder_.throw_after(const_cast<void*>(function));
    try {
      mesh_handle m = function == failing[0] ? Ostrel::mesh::create_empty_mesh()
                                             : Ostrel::mesh::read_mesh("/nonexistent/x.mesh");
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "observer failure");
    }
    // The unwinding creator has to free its context, since the caller never got a handle to
    // release.
    EXPECT_EQ(ostrel_engine_live_count("context"), 0);
  }
  recorder_.throw_after(nullptr);
  mesh_handle source = Ostrel::mesh::create_empty_mesh();
  recorder_.throw_after(function_address(meshgems_mesh_new_in_memory_copy));
  EXPECT_THROW(source->deep_copy(), std::runtime_error);
  recorder_.throw_after(nullptr);
  // The failed copy must not have left an extra reference on its source.
  EXPECT_EQ(source->ref_count, 1);
  // The lost copy belongs to the source's context and goes with it; the
  // fixture checks that no engine object is left.
}

TEST_F(mesh_factories, failing_engine_creators_still_give_a_handle) {
  // The fault hits the copying call only, so the source is still built normally.
  injected_failure fault("meshgems_mesh_new_in_memory_copy");
  mesh_handle source = make_tetrahedron_surface();
  mesh_handle copy = source->deep_copy();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->get_mg_ptr(), nullptr);
  EXPECT_EQ(copy->get_vertex_count(), 0);
}

}  // namespace
