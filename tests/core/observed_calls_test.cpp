/*
 * Checks what an installed Ostrel::observer is told about the library's engine calls: the
 * function, its arguments, its result and the order. The tests install a notification_recorder
 * through an observer_scope, create and release meshes or an operator, and then read the recorded
 * list. Releasing an object is reported too, so where a deletion matters the handle must go while
 * the scope is still active. Functions are told apart by address, and the library's own wrappers
 * by the shared object that holds them.
 */
#include "ostrel/mesh.h"
#include "ostrel/message_data.h"
#include "ostrel/observer.h"
#include "ostrel/surfopt.h"
#include "support/library_fixtures.h"
#include "support/library_observer.h"

#include <meshgems/context.h>
#include <meshgems/engine_control.h>
#include <meshgems/mesh.h>

#include <dlfcn.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace ostrel_test::library;

// The shared object a code address belongs to ("" when unknown).
std::string object_file_of(void* address) {
  Dl_info info{};
  // dladdr returns 0 when no loaded object contains the address, and a std::string must not be
  // built from a null name.
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) return "";
  return info.dli_fname;
}

class observed_calls : public engine_test {
 protected:
  // As a fixture member it outlives every observer_scope in a test body, so the installed pointer
  // stays valid.
  notification_recorder recorder_;
};

TEST_F(observed_calls, each_call_is_reported_after_it_ran_with_its_arguments_and_result) {
  // Kept only to compare addresses after the block; the context has been deleted by then and must
  // not be dereferenced.
  meshgems_context_t_* context = nullptr;
  meshgems_mesh_t_* engine_mesh = nullptr;
  {
    observer_scope installed(&recorder_);
    // Declared after the observer scope and so destroyed before it, which is why the deletion is
    // still recorded.
    mesh_handle m = Ostrel::mesh::create_empty_mesh();
    context = m->get_engine_data()->context;
    engine_mesh = m->get_mg_ptr();
    ASSERT_NE(context, nullptr);
    ASSERT_NE(engine_mesh, nullptr);
  }
  const auto& n = recorder_.notifications();
  // Two creations and the deletion of the context; no separate deletion is reported for the
  // in-memory mesh.
  ASSERT_EQ(n.size(), 3u);

  EXPECT_EQ(n[0].kind, notice::pointer_call);
  EXPECT_EQ(n[0].function, function_address(meshgems_context_new));
  EXPECT_TRUE(n[0].arguments.empty());
  EXPECT_EQ(n[0].pointer_result, context);

  EXPECT_EQ(n[1].kind, notice::pointer_call);
  EXPECT_EQ(n[1].function, function_address(meshgems_mesh_new_in_memory));
  EXPECT_EQ(n[1].arguments, std::vector<void*>{context});
  EXPECT_EQ(n[1].pointer_result, engine_mesh);

  // The engine's deletion returns nothing: the library's status-returning
  // wrapper is what the observer is told about.
  EXPECT_EQ(n[2].kind, notice::status_call);
  EXPECT_NE(n[2].function, function_address(meshgems_context_delete));
  // The wrapper's address is not compared by name; it is enough that it lies in the library's own
  // shared object.
  EXPECT_NE(object_file_of(n[2].function).find("libostrel"), std::string::npos)
      << object_file_of(n[2].function);
  EXPECT_EQ(n[2].arguments, std::vector<void*>{context});
  EXPECT_EQ(n[2].status_result, 0);
}

TEST_F(observed_calls, engine_calls_are_the_same_with_and_without_observer) {
  const char* functions[] = {"meshgems_context_new", "meshgems_mesh_new_in_memory",
                             "meshgems_context_delete", "meshgems_context_set_message_callback"};
  std::vector<long> without;
  std::vector<long> with;
  ostrel_engine_reset();
  { mesh_handle m = Ostrel::mesh::create_empty_mesh(); }
  for (const char* f : functions) without.push_back(ostrel_engine_call_count(f));
  // The counters must start from zero again, or the second run would read 2 for each function
  // instead of 1.
  ostrel_engine_reset();
  {
    observer_scope installed(&recorder_);
    mesh_handle m = Ostrel::mesh::create_empty_mesh();
  }
  for (const char* f : functions) with.push_back(ostrel_engine_call_count(f));
  EXPECT_EQ(without, (std::vector<long>{1, 1, 1, 1}));
  EXPECT_EQ(with, without);
}

// A failed creation is still a call that ran, so it is reported once with a null result, and the
// mesh object exists with a null engine pointer.
TEST_F(observed_calls, a_null_creator_result_is_reported_unchanged) {
  observer_scope installed(&recorder_);
  injected_failure fault("meshgems_mesh_new_in_memory");
  mesh_handle m = Ostrel::mesh::create_empty_mesh();
  const auto calls = recorder_.about(function_address(meshgems_mesh_new_in_memory));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, notice::pointer_call);
  EXPECT_EQ(calls[0].pointer_result, nullptr);
  EXPECT_EQ(m->get_mg_ptr(), nullptr);
}

TEST_F(observed_calls, an_observer_installed_midway_sees_only_later_calls) {
  mesh_handle m = Ostrel::mesh::create_empty_mesh();
  observer_scope installed(&recorder_);
  // The two creations came before the observer was installed, so the context's deletion is the
  // only notification.
  m.reset();
  ASSERT_EQ(recorder_.notifications().size(), 1u);
  EXPECT_EQ(recorder_.notifications()[0].kind, notice::status_call);
}

TEST_F(observed_calls, replacing_an_observer_neither_deletes_nor_informs_the_first) {
  bool first_deleted = false;
  notification_recorder second;
  recorder_.on_destroy([&] { first_deleted = true; });
  {
    observer_scope first_installed(&recorder_);
    mesh_handle m = Ostrel::mesh::create_empty_mesh();
    observer_scope second_installed(&second);
    EXPECT_EQ(Ostrel::observer::get(), &second);
    // Released by hand while the second observer is active. Left to the end of the block, the mesh
    // would outlive second_installed, because it was declared earlier.
    m.reset();
  }
  EXPECT_FALSE(first_deleted);
  EXPECT_EQ(recorder_.notifications().size(), 2u);  // the two creations
  EXPECT_EQ(second.notifications().size(), 1u);     // the deletion
  // The callback refers to a local variable, while the recorder lives on until the fixture is
  // destroyed, so it is removed before the local goes away.
  recorder_.on_destroy(nullptr);
}

TEST_F(observed_calls, input_copy_deletion_goes_through_the_mesh_wrapper) {
  // Built before the observer is installed, so the input's own context is not recorded and the
  // single context found below is the operator's.
  mesh_handle input = make_tetrahedron_surface();
  {
    observer_scope installed(&recorder_);
    auto op = Ostrel::surfopt::New(*input);
  }
  const auto copies = recorder_.about(function_address(meshgems_mesh_new_copy));
  const auto contexts = recorder_.about(function_address(meshgems_context_new));
  ASSERT_EQ(copies.size(), 1u);
  ASSERT_EQ(contexts.size(), 1u);
  void* const copy = copies[0].pointer_result;
  void* const context = contexts[0].pointer_result;
  ASSERT_NE(copy, nullptr);

  // Where each engine object was deleted, and through which function.
  int copy_deleted = -1;
  int context_deleted = -1;
  const auto& n = recorder_.notifications();
  for (std::size_t i = 0; i < n.size(); ++i) {
    // Only status calls with a single argument can be deletions of these objects; calls that
    // merely take the copy or the context among other arguments are passed over.
    if (n[i].kind != notice::status_call || n[i].arguments.size() != 1) continue;
    if (object_file_of(n[i].function).find("libostrel") == std::string::npos) continue;
    if (n[i].arguments[0] == copy) copy_deleted = static_cast<int>(i);
    if (n[i].arguments[0] == context) context_deleted = static_cast<int>(i);
  }
  ASSERT_GE(copy_deleted, 0);
  ASSERT_GE(context_deleted, 0);
  EXPECT_LT(copy_deleted, context_deleted);  // the copy lives in the context
  EXPECT_EQ(n[copy_deleted].status_result, 0);
  // The copy and the context are deleted through two different wrappers, so an observer can tell
  // the two deletions apart by function address.
  EXPECT_NE(n[copy_deleted].function, n[context_deleted].function);
}

TEST_F(observed_calls, the_library_never_calls_the_host_only_operations) {
  observer_scope installed(&recorder_);
  {
    mesh_handle m = make_tetrahedron_surface();
    (void)m->get_vertex_count();
    mesh_handle copy = m->deep_copy();
    // The path does not exist, which takes the failing read through the observer as well; the
    // returned handle is not examined.
    mesh_handle missing = Ostrel::mesh::read_mesh("/nonexistent/dir/none.mesh");
  }
  // Without this check the loop would pass on an empty list and prove nothing.
  ASSERT_FALSE(recorder_.notifications().empty());
  for (const auto& n : recorder_.notifications()) {
    EXPECT_NE(n.kind, notice::observation_on);
    EXPECT_NE(n.kind, notice::modeler_specific);
  }
}

}  // namespace
