/*
 * Checks the exact C++ statements the recorder writes for each kind of notification. A test opens
 * a codegen_recording, reports engine calls with fake addresses as objects and functions, and
 * compares the body that finish_body returns. Two pieces of state run through a recording: a table
 * from address to variable name, and one counter from which all numbered names draw, whatever
 * their prefix. The order in which a call names its function, arguments, result and helper
 * variables is therefore visible in the expected numbers, and changing that order changes the
 * text.
 */
#include <gtest/gtest.h>
#include <meshgems/adapt.h>
#include <meshgems/cad.h>
#include <meshgems/context.h>
#include <meshgems/mesh.h>
#include <meshgems/tetra.h>
#include <meshgems/tetra_hpc.h>
#include <ostrel/observer.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "codegen/codegen_test_helpers.h"
#include "support/codegen_recording.h"

using codegen_test::address_of;
using codegen_test::fake_objects;
using codegen_test::recorder;

namespace {

// A fake function address the catalogue does not hold.
int unknown_function_stand_in = 0;
// Only the address matters: it is looked up as a key and never called, so the address of an int
// serves as a function.
void* unknown_function() { return &unknown_function_stand_in; }

}  // namespace

// Follows one session through its life. Context, session and mesh share the counter, which gives
// ctx0, adapt1 and m2. The lent mesh is also written to a file named after its variable,
// "m2.mesh", directly after the get_mesh statement.
TEST(recorded_statements, operator_session_from_context_to_regained_mesh) {
  ostrel_test::codegen_recording recording;
  fake_objects objects;
  Ostrel::observer& o = recorder();
  o.observe(objects.context_ptr(), {address_of(meshgems_context_new)});
  o.observe(objects.session_ptr(), {address_of(meshgems_adapt_session_new), objects.context_ptr()});
  // Writable arrays, because a call record holds plain void pointers and string literals are
  // const.
  char name[] = "verbose", value[] = "3";
  o.observe(0, {address_of(meshgems_adapt_set_param), objects.session_ptr(), name, value});
  void* lent_mesh = objects.mesh_ptr();
  // The record holds the address of the mesh pointer, as the engine function takes it. The
  // recorder names the mesh found behind it, so the later regain, which passes the mesh itself, is
  // written with the same m2.
  o.observe(0, {address_of(meshgems_adapt_get_mesh), objects.session_ptr(), &lent_mesh});
  o.observe(0, {address_of(meshgems_adapt_regain_mesh), objects.session_ptr(), lent_mesh});
  EXPECT_EQ(recording.finish_body(),
            "\tauto ctx0 = context_new();\n"
            "\tauto adapt1 = adapt_session_new(ctx0);\n"
            "\tadapt_set_param(adapt1,\"verbose\", \"3\");\n"
            "\tmesh_t* m2=NULL;\n"
            "\tadapt_get_mesh(adapt1, &m2);\n"
            "\tmesh_write_mesh(m2, \"m2.mesh\");\n"
            "\tadapt_regain_mesh(adapt1,m2);\n");
}

// Traces the counter over calls whose objects were never reported as created. The first call
// spends 0 and 1 on p0 and p1, and the second finds its session already named p0. The get_mesh
// then takes m2 before s3, and the set_param takes s4.
TEST(recorded_statements, unnamed_arguments_and_sessions_get_default_names) {
  ostrel_test::codegen_recording recording;
  fake_objects objects;
  Ostrel::observer& o = recorder();
  // A status call met with unnamed arguments names them p; a get_mesh names
  // the mesh before the session (s), a set_param names its session s.
  o.observe(
      0, {address_of(meshgems_tetra_set_surface_mesh), objects.session_ptr(), objects.mesh_ptr()});
  o.observe(0, {address_of(meshgems_tetra_compute_mesh), objects.session_ptr()});
  fake_objects other;
  void* lent_mesh = other.mesh_ptr();
  o.observe(0, {address_of(meshgems_tetra_get_mesh), other.session_ptr(), &lent_mesh});
  char name[] = "a", value[] = "b";
  // The context address merely serves as one more address without a name; the prefix s comes from
  // the kind of call, not from the object.
  o.observe(0, {address_of(meshgems_tetra_set_param), other.context_ptr(), name, value});
  // A record holding just the function is valid and gives an empty argument list.
  o.observe(0, {address_of(meshgems_tetra_compute_mesh)});
  EXPECT_EQ(recording.finish_body(),
            "\ttetra_set_surface_mesh(p0,p1);\n"
            "\ttetra_compute_mesh(p0);\n"
            "\tmesh_t* m2=NULL;\n"
            "\ttetra_get_mesh(s3, &m2);\n"
            "\tmesh_write_mesh(m2, \"m2.mesh\");\n"
            "\ttetra_set_param(s4,\"a\", \"b\");\n"
            "\ttetra_compute_mesh();\n");
}

// Each creation or get_mesh binds its address anew, while use as an argument keeps the name
// already bound. The numbers run p0 for the copied mesh, m1 and m2 for the two copies at one
// address, p3 for the session, ctx4 for the null context, then m5 and m6 for the mesh lent twice.
TEST(recorded_statements, a_reused_address_takes_the_name_of_its_latest_object) {
  ostrel_test::codegen_recording recording;
  fake_objects objects;
  Ostrel::observer& o = recorder();
  o.observe(objects.mesh_ptr(), {address_of(meshgems_mesh_new_copy), objects.other_mesh_ptr()});
  o.observe(0, {address_of(meshgems_mesh_delete), objects.mesh_ptr()});
  // The engine hands out the freed address again: later statements must use
  // the variable that holds the new object, not the deleted one's.
  o.observe(objects.mesh_ptr(), {address_of(meshgems_mesh_new_copy), objects.other_mesh_ptr()});
  o.observe(
      0, {address_of(meshgems_tetra_set_surface_mesh), objects.session_ptr(), objects.mesh_ptr()});
  // A null result is declared, but a null argument is always NULL: a name
  // would carry the type of whichever null result it was declared for.
  o.observe(nullptr, {address_of(meshgems_context_new)});
  // Written as NULL although a null result has just been declared as ctx4.
  o.observe(0, {address_of(meshgems_tetra_compute_mesh), nullptr});
  // A mesh lent again is used through the variable of the latest get_mesh.
  void* lent_mesh = objects.other_mesh_ptr();
  // This address is already known as p0, the source of the copies, yet get_mesh must declare a
  // variable of its own, m5, and the regain must use that one.
  o.observe(0, {address_of(meshgems_tetra_get_mesh), objects.session_ptr(), &lent_mesh});
  o.observe(0, {address_of(meshgems_tetra_regain_mesh), objects.session_ptr(), lent_mesh});
  // Same session and same mesh address as before, but a new variable m6; reusing m5 would declare
  // it twice in the replay program.
  o.observe(0, {address_of(meshgems_tetra_get_mesh), objects.session_ptr(), &lent_mesh});
  o.observe(0, {address_of(meshgems_tetra_regain_mesh), objects.session_ptr(), lent_mesh});
  EXPECT_EQ(recording.finish_body(),
            "\tauto m1 = mesh_new_copy(p0);\n"
            "\tmesh_delete(m1);\n"
            "\tauto m2 = mesh_new_copy(p0);\n"
            "\ttetra_set_surface_mesh(p3,m2);\n"
            "\tauto ctx4 = context_new();\n"
            "\ttetra_compute_mesh(NULL);\n"
            "\tmesh_t* m5=NULL;\n"
            "\ttetra_get_mesh(p3, &m5);\n"
            "\tmesh_write_mesh(m5, \"m5.mesh\");\n"
            "\ttetra_regain_mesh(p3,m5);\n"
            "\tmesh_t* m6=NULL;\n"
            "\ttetra_get_mesh(p3, &m6);\n"
            "\tmesh_write_mesh(m6, \"m6.mesh\");\n"
            "\ttetra_regain_mesh(p3,m6);\n");
}

// A copy that the engine places at the address of its own source (freed
// and handed out again) is still made from the source's variable.
TEST(recorded_statements, arguments_are_named_before_the_result) {
  ostrel_test::codegen_recording recording;
  fake_objects objects;
  Ostrel::observer& o = recorder();
  // Source and result share one address. The argument is looked up first and becomes p0, then the
  // result rebinds the address to m1, which the delete below uses. The other order would write a
  // variable initialized from itself.
  o.observe(objects.mesh_ptr(), {address_of(meshgems_mesh_new_copy), objects.mesh_ptr()});
  o.observe(0, {address_of(meshgems_mesh_delete), objects.mesh_ptr()});
  EXPECT_EQ(recording.finish_body(),
            "\tauto m1 = mesh_new_copy(p0);\n"
            "\tmesh_delete(m1);\n");
}

TEST(recorded_statements, result_names_follow_the_creating_function) {
  ostrel_test::codegen_recording recording;
  fake_objects objects;
  Ostrel::observer& o = recorder();
  // Five distinct addresses, so that no result takes over the name of another.
  int results[5] = {};
  // Every argument is pre-named by the first call, so only result names count.
  o.observe(objects.context_ptr(), {address_of(meshgems_context_new)});
  o.observe(&results[0], {address_of(meshgems_tetra_hpc_session_new), objects.context_ptr()});
  o.observe(&results[1], {address_of(meshgems_cad_new), objects.context_ptr()});
  o.observe(&results[2], {address_of(meshgems_mesh_new_in_memory), objects.context_ptr()});
  // Its source is the previous result, so the argument is written p3 and only the result draws a
  // new number, 4.
  o.observe(&results[3], {address_of(meshgems_mesh_new_in_memory_copy), &results[2]});
  // An unknown function draws from the counter as well: it takes 5, the context keeps ctx0, and
  // the result gets 6.
  o.observe(&results[4], {unknown_function(), objects.context_ptr()});
  EXPECT_EQ(recording.finish_body(),
            "\tauto ctx0 = context_new();\n"
            "\tauto tetra_hpc1 = tetra_hpc_session_new(ctx0);\n"
            "\tauto p2 = cad_new(ctx0);\n"
            "\tauto p3 = mesh_new_in_memory(ctx0);\n"
            "\tauto m4 = mesh_new_in_memory_copy(p3);\n"
            // The unknown function is named before its result.
            "\tauto p6 = unknown_function5(ctx0);\n");
}

// A count query writes two statements: a counter variable set to 0, then the call that fills it.
// The variable's name joins the mesh name, the function name without "mesh_get_" and the next
// number, as in m1_vertex_count12.
TEST(recorded_statements, count_queries_declare_a_counter_and_query_it) {
  ostrel_test::codegen_recording recording;
  fake_objects objects;
  Ostrel::observer& o = recorder();
  o.observe(objects.mesh_ptr(), {address_of(meshgems_mesh_new_copy), objects.other_mesh_ptr()});
  // Moves the counter on to two digits. The copy spent 0 and 1, and each tag call declares one
  // variable, tag2 up to tag11, which leaves 12 as the next number.
  for (int i = 0; i < 10; ++i)
    o.observe_set_tag(address_of(meshgems_mesh_set_edge_tag), objects.mesh_ptr(), 1, 1);
  // Counter at 12 now, the mesh is m1 (its source, an argument, was named
  // first): the value counted is not written.
  o.observe_mgi(42, address_of(meshgems_mesh_get_vertex_count), objects.mesh_ptr());
  o.observe_mgi(1, address_of(meshgems_mesh_get_subdomain_count), objects.mesh_ptr());
  // A mesh first met here is named m.
  fake_objects unnamed;
  // The mesh has to be named before the counter variable, whose name contains it: m14 first, then
  // m14_tetrahedron_count15.
  o.observe_mgi(0, address_of(meshgems_mesh_get_tetrahedron_count), unnamed.mesh_ptr());
  const std::string body = recording.finish_body();
  // Skips the setup statements. If the text were absent, find would return npos and substr would
  // throw, so the test cannot pass by accident.
  const std::string tail = body.substr(body.find("\tint m1_vertex"));
  EXPECT_EQ(tail,
            "\tint m1_vertex_count12=0;\n"
            "\tmesh_get_vertex_count(m1,&m1_vertex_count12);\n"
            "\tint m1_subdomain_count13=0;\n"
            "\tmesh_get_subdomain_count(m1,&m1_subdomain_count13);\n"
            "\tint m14_tetrahedron_count15=0;\n"
            "\tmesh_get_tetrahedron_count(m14,&m14_tetrahedron_count15);\n");
}

// The counter's name drops the first nine characters of the function name, the length of
// "mesh_get_", without checking what they are. From "unknown_get_count" that leaves "et_count", so
// the variable is m1_et_count2. Function, mesh and counter take 0, 1 and 2 in that order.
TEST(recorded_statements, count_query_of_unknown_or_short_named_function) {
  ostrel_test::codegen_recording recording;
  fake_objects objects;
  Ostrel::observer& o = recorder();
  o.observe_mgi(0, unknown_function(), objects.mesh_ptr());
  // A host-named function whose name is too short to hold "mesh_get_".
  int short_named = 0;
  o.observe_modeler_specific("", {{&short_named, "count"}});
  // "count" has five characters, fewer than the nine to be cut, so taking the rest of the name
  // throws. The expected body shows that the failed call leaves no partial statement behind.
  EXPECT_THROW(o.observe_mgi(0, &short_named, objects.mesh_ptr()), std::out_of_range);
  EXPECT_EQ(recording.finish_body(),
            "\tint m1_et_count2=0;\n"
            "\tunknown_get_count0(m1,&m1_et_count2);\n");
}

// Counts are written as literals and spend no number, while coordinates, vertices and tags need a
// named variable because the engine functions take pointers. After p0 and p1 the helpers therefore
// run pos2, v3, v4, tag5 and tag6. The space before the 3 in "{1,2, 3}" is part of the expected
// text, for triangles only.
TEST(recorded_statements, mesh_building_calls) {
  ostrel_test::codegen_recording recording;
  fake_objects objects;
  Ostrel::observer& o = recorder();
  auto* const mesh = objects.mesh_ptr();
  o.observe(mesh, {address_of(meshgems_mesh_new_in_memory), objects.context_ptr()});
  o.observe_set_count(address_of(meshgems_mesh_set_vertex_count), mesh, 3);
  o.observe_set_count(address_of(meshgems_mesh_set_edge_count), mesh, 1);
  o.observe_set_count(address_of(meshgems_mesh_set_triangle_count), mesh, 1);
  // Mixes a fraction, a whole number and a small value: 1e-3 must come out as 0.001 and -2 without
  // a decimal point.
  double xyz[3] = {0.5, -2, 1e-3};
  o.observe_set_data(address_of(meshgems_mesh_set_vertex_coordinates), mesh, 1, xyz);
  int edge[2] = {1, 2};
  o.observe_set_data(address_of(meshgems_mesh_set_edge_vertices), mesh, 1, edge);
  int triangle[3] = {1, 2, 3};
  o.observe_set_data(address_of(meshgems_mesh_set_triangle_vertices), mesh, 1, triangle);
  o.observe_set_tag(address_of(meshgems_mesh_set_edge_tag), mesh, 3, 7);
  o.observe_set_tag(address_of(meshgems_mesh_set_triangle_tag), mesh, 1, -4);
  EXPECT_EQ(recording.finish_body(),
            "\tauto p1 = mesh_new_in_memory(p0);\n"
            "\tmesh_set_vertex_count(p1,3);\n"
            "\tmesh_set_edge_count(p1,1);\n"
            "\tmesh_set_triangle_count(p1,1);\n"
            "\tdouble pos2[3]={0.5,-2,0.001};\n"
            "\tmesh_set_vertex_coordinates(p1,1,pos2);\n"
            "\tint v3[2]={1,2};\n"
            "\tmesh_set_edge_vertices(p1,1,v3);\n"
            "\tint v4[3]={1,2, 3};\n"
            "\tmesh_set_triangle_vertices(p1,1,v4);\n"
            "\tint tag5 = 7;\n"
            "\tmesh_set_edge_tag(p1,3,&tag5);\n"
            "\tint tag6 = -4;\n"
            "\tmesh_set_triangle_tag(p1,1,&tag6);\n");
}

namespace {

// The body of a recording of one vertex at (x, -x, x).
std::string recorded_vertex(double x) {
  // Opens and finishes a recording of its own on every call, so that a caller can loop over values
  // and numbering starts at 0 each time.
  ostrel_test::codegen_recording recording;
  fake_objects objects;
  Ostrel::observer& o = recorder();
  auto* const mesh = objects.mesh_ptr();
  o.observe(mesh, {address_of(meshgems_mesh_new_in_memory), objects.context_ptr()});
  // The negated middle coordinate lets the infinity check see both signs in one recording.
  double xyz[3] = {x, -x, x};
  o.observe_set_data(address_of(meshgems_mesh_set_vertex_coordinates), mesh, 1, xyz);
  return recording.finish_body();
}

}  // namespace

// A coordinate is written as "%lg" writes it when that reads back as the
// same double, otherwise in its shortest exact form; NaN and infinities as
// constant expressions. A table of values around each switch of notation.
TEST(recorded_statements, coordinates_keep_their_lg_text_or_read_back_exactly) {
  // "%lg" keeps six significant digits. 999999 stays as it is and 1000000 becomes 1e+06, which
  // still reads back equal. 1234567 would become 1.23457e+06, which reads back as 1234570, so it
  // needs the longer form, as do 1.0 / 3 and 0.30000000000000004.
  const double values[] = {0.0,
                           1.0,
                           -2.5,
                           100000,
                           999999,
                           1000000,
                           123456,
                           1234567,
                           0.0001,
                           0.00001,
                           1.5e-7,
                           1e300,
                           -1e-300,
                           0.1,
                           1.0 / 3,
                           2.0 / 3,
                           1e21,
                           4.9e-324,
                           0.30000000000000004};
  for (const double value : values) {
    const std::string body = recorded_vertex(value);
    // The first coordinate stands between the brace and the first comma. If the brace is not
    // found, the comma search starts at npos and fails too, so the one assertion below covers
    // both.
    const std::size_t open = body.find('{'), comma = body.find(',', open);
    ASSERT_NE(comma, std::string::npos) << body;
    const std::string text = body.substr(open + 1, comma - open - 1);
    char lg[64];
    std::snprintf(lg, sizeof lg, "%lg", value);
    // The test makes the same choice as the recorder: text that reads back equal must match
    // character for character.
    if (std::strtod(lg, nullptr) == value) {
      EXPECT_EQ(text, lg) << value;
    } else {
      // For the longer form only the value is compared, so the test does not pin how many digits
      // are written.
      EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    }
  }
  // NaN cannot go through the table, because it compares unequal even to itself. Its negation is
  // written the same way, without a sign.
  EXPECT_NE(recorded_vertex(std::nan("")).find("{(0.0/0.0),(0.0/0.0),(0.0/0.0)}"),
            std::string::npos);
  EXPECT_NE(recorded_vertex(HUGE_VAL).find("{(1.0/0.0),(-1.0/0.0),(1.0/0.0)}"), std::string::npos);
}

// A host that builds quadrangles and volume elements through the engine
// reports them under the names it registers; each array keeps its width.
TEST(recorded_statements, element_setters_a_host_names_write_their_vertices) {
  ostrel_test::codegen_recording recording;
  fake_objects objects;
  Ostrel::observer& o = recorder();
  // Five different addresses act as the host's setter functions. The recorder knows them only
  // through the names registered below.
  int setters[5] = {};
  o.observe_modeler_specific("", {{&setters[0], "mesh_set_quadrangle_vertices"},
                                  {&setters[1], "mesh_set_tetrahedron_vertices"},
                                  {&setters[2], "mesh_set_pyramid_vertices"},
                                  {&setters[3], "mesh_set_prism_vertices"},
                                  {&setters[4], "mesh_set_hexahedron_vertices"}});
  // Long enough for the widest element, a hexahedron. The narrower ones must write just their
  // leading entries, so a wrong width shows up as extra or absent numbers.
  int v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The first call names the mesh unknown_mesh0 and the later ones reuse it. Host-registered names
  // spend no number, so the arrays run v1 to v5.
  for (int& setter : setters) o.observe_set_data(&setter, objects.mesh_ptr(), 2, v);
  EXPECT_EQ(recording.finish_body(),
            "\tint v1[4]={1,2,3,4};\n"
            "\tmesh_set_quadrangle_vertices(unknown_mesh0,2,v1);\n"
            "\tint v2[4]={1,2,3,4};\n"
            "\tmesh_set_tetrahedron_vertices(unknown_mesh0,2,v2);\n"
            "\tint v3[5]={1,2,3,4,5};\n"
            "\tmesh_set_pyramid_vertices(unknown_mesh0,2,v3);\n"
            "\tint v4[6]={1,2,3,4,5,6};\n"
            "\tmesh_set_prism_vertices(unknown_mesh0,2,v4);\n"
            "\tint v5[8]={1,2,3,4,5,6,7,8};\n"
            "\tmesh_set_hexahedron_vertices(unknown_mesh0,2,v5);\n");
}

// The silent calls still show in the numbering: by the time the unknown function is named, 0 has
// gone to unknown_mesh0 and 1 and 2 are spent, so it becomes unknown_fn3. In the tag call the mesh
// takes 4 before its variable takes 5.
TEST(recorded_statements, setters_of_unknown_functions_and_meshes) {
  ostrel_test::codegen_recording recording;
  fake_objects objects;
  Ostrel::observer& o = recorder();
  int quad[4] = {1, 2, 3, 4};
  // "vertices" without an element kind writes nothing but spends a number.
  int polygon_setter = 0;
  o.observe_modeler_specific("", {{&polygon_setter, "mesh_set_polygon_vertices"}});
  o.observe_set_data(&polygon_setter, objects.mesh_ptr(), 1, quad);
  // Neither "vertices" nor the coordinate setter: nothing at all.
  o.observe_set_data(address_of(meshgems_mesh_set_vertex_normal_coordinates), objects.mesh_ptr(), 1,
                     quad);
  // The stem of an unknown function's name depends on the notification: unknown_fn for a count
  // setter, unknown_function for a plain call and unknown_get_count for a count query.
  o.observe_set_count(unknown_function(), objects.mesh_ptr(), 2);
  o.observe_set_tag(address_of(meshgems_mesh_set_edge_tag), objects.other_mesh_ptr(), 1, 9);
  EXPECT_EQ(recording.finish_body(),
            "\tunknown_fn3(unknown_mesh0,2);\n"
            "\tint tag5 = 9;\n"
            "\tmesh_set_edge_tag(unknown_mesh4,1,&tag5);\n");
}

// The function is named before its argument, 0 and then p1, and the name is kept: the second call
// writes unknown_function0 again instead of drawing a new number.
TEST(recorded_statements, unknown_function_calls_are_written_under_a_numbered_name) {
  ostrel_test::codegen_recording recording;
  fake_objects objects;
  Ostrel::observer& o = recorder();
  o.observe(0, {unknown_function(), objects.session_ptr()});
  o.observe(0, {unknown_function()});
  EXPECT_EQ(recording.finish_body(),
            "\tunknown_function0(p1);\n"
            "\tunknown_function0();\n");
}

// How a call is written follows from parts of the function's name, and this name contains both.
// The record has three entries, which is enough for get_mesh but too short for set_param, so
// testing for set_param first would throw here.
TEST(recorded_statements, get_mesh_in_a_name_wins_over_set_param) {
  ostrel_test::codegen_recording recording;
  fake_objects objects;
  Ostrel::observer& o = recorder();
  int both = 0;
  o.observe_modeler_specific("", {{&both, "x_get_mesh_set_param"}});
  void* lent_mesh = objects.mesh_ptr();
  o.observe(0, {&both, objects.session_ptr(), &lent_mesh});
  EXPECT_EQ(recording.finish_body(),
            "\tmesh_t* m0=NULL;\n"
            "\tx_get_mesh_set_param(s1, &m0);\n"
            "\tmesh_write_mesh(m0, \"m0.mesh\");\n");
}

TEST(recorded_statements, short_call_records_raise_out_of_range) {
  ostrel_test::codegen_recording recording;
  fake_objects objects;
  Ostrel::observer& o = recorder();
  // Entry 0 is the function, so an empty record has nothing to look up. A set_param needs four
  // entries with its session, name and value, and a get_mesh needs three; each record here is one
  // short. The context pointer only fills a place.
  const std::vector<std::vector<void*>> short_records = {
      {},
      {address_of(meshgems_tetra_set_param), objects.session_ptr(), objects.context_ptr()},
      {address_of(meshgems_adapt_get_mesh), objects.session_ptr()},
  };
  for (const auto& record : short_records) {
    SCOPED_TRACE(record.size());
    EXPECT_THROW(o.observe(0, record), std::out_of_range);
  }
  // The literal 0 above selects the overload for calls that return a status, and nullptr the one
  // for calls that return a pointer. Both have to check the record.
  EXPECT_THROW(o.observe(nullptr, std::vector<void*>{}), std::out_of_range);
}

TEST(recorded_statements, host_text_is_written_unchanged_and_names_are_kept) {
  ostrel_test::codegen_recording recording;
  fake_objects objects;
  Ostrel::observer& o = recorder();
  o.observe(objects.context_ptr(), {address_of(meshgems_context_new)});
  // The "%s" must reach the file as it stands, so the text may not be used as a format string. Of
  // the three names only host_mesh takes effect: the context is already ctx0, and the catalogue's
  // mesh_delete is not replaced by host_delete.
  o.observe_modeler_specific("\thost_model m = load(\"%s\");",
                             {{objects.mesh_ptr(), "host_mesh"},
                              {objects.context_ptr(), "host_context"},
                              {address_of(meshgems_mesh_delete), "host_delete"}});
  // The recorder adds no line break to host text, so this one ends the statement above. The mesh
  // is already named, and "renamed" is ignored.
  o.observe_modeler_specific("\n", {{objects.mesh_ptr(), "renamed"}});
  o.observe(
      0, {address_of(meshgems_tetra_set_surface_mesh), objects.context_ptr(), objects.mesh_ptr()});
  o.observe(0, {address_of(meshgems_mesh_delete), objects.mesh_ptr()});
  EXPECT_EQ(recording.finish_body(),
            "\tauto ctx0 = context_new();\n"
            "\thost_model m = load(\"%s\");\n"
            "\ttetra_set_surface_mesh(ctx0,host_mesh);\n"
            "\tmesh_delete(host_mesh);\n");
}

// A creator that fails returns NULL, and NULL is then passed on: the
// argument keeps the variable that holds it, so the program compiles.
TEST(recorded_statements, a_null_result_does_not_rename_a_null_argument) {
  ostrel_test::codegen_recording recording;
  Ostrel::observer& o = recorder();
  o.observe(nullptr, {address_of(meshgems_context_new)});
  char path[] = "part.mesh";
  // This null result takes the next number, p1, although null was already declared as ctx0. The
  // argument list still says NULL and not ctx0.
  o.observe(nullptr, {address_of(meshgems_mesh_new_read_mesh), nullptr, path});
  // A null argument is written as NULL, never as the name a null result
  // took; the relative path is recorded as the absolute one.
  const std::string absolute = (std::filesystem::current_path() / "part.mesh").string();
  EXPECT_EQ(recording.finish_body(),
            "\tauto ctx0 = context_new();\n"
            "\tauto p1 = mesh_new_read_mesh(NULL,\"" +
                absolute + "\");\n");
}
