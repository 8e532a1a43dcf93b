/*
 * Checks, row by row, that the recorder turns an engine function's address into the right line of
 * replay code. For each table row, statement_for sends one notification carrying only the address
 * and made-up arguments, and returns the text written. expected_statement builds the same text
 * from the row's name and kind, and the two must match exactly. The recording has to exist before
 * recorder() is called, since that throws when no observer is installed. A last test checks that
 * names supplied by a host do not replace the table's.
 */
#include <gtest/gtest.h>
#include <meshgems/adapt.h>
#include <meshgems/cad.h>
#include <meshgems/cadsurf.h>
#include <meshgems/cleaner.h>
#include <meshgems/context.h>
#include <meshgems/hexa.h>
#include <meshgems/hybrid.h>
#include <meshgems/mesh.h>
#include <meshgems/surfopt.h>
#include <meshgems/tetra.h>
#include <meshgems/tetra_hpc.h>
#include <ostrel/observer.h>

#include <string>

#include "codegen/codegen_test_helpers.h"
#include "support/codegen_recording.h"

using codegen_test::address_of;
using codegen_test::fake_objects;
using codegen_test::recorder;

namespace {

// The notification the library sends for a function, and so the statement
// its catalogue name gives.
enum class shape {
  // Written as one bare call with its arguments by name, such as hexa_compute_mesh(ctx0).
  plain,
  get_mesh,
  set_param,
  creator,
  reader,
  count_query,
  set_count,
  set_tag,
  set_coordinates,
  set_edge,
  set_triangle
};

// One row of the table. The address is what the notification carries; the name never reaches the
// recorder, so seeing it in the output proves that the recorder looked it up.
struct catalogue_entry {
  void* address;
  const char* name;
  shape kind;
  // A reader uses this as its result prefix too. The other kinds leave it empty, and
  // expected_statement does not use it for them.
  const char* extra;  // result prefix of a creator, element kind of a count
};

// Each name is the C function's name without its meshgems_ prefix. A creator's result prefix has
// to be stated because it does not follow from the name: mesh_new_copy gives "m" but
// mesh_new_in_memory gives "p".
const catalogue_entry engine_catalogue[] = {
    {address_of(meshgems_adapt_compute), "adapt_compute", shape::plain, ""},
    {address_of(meshgems_adapt_get_mesh), "adapt_get_mesh", shape::get_mesh, ""},
    {address_of(meshgems_adapt_regain_mesh), "adapt_regain_mesh", shape::plain, ""},
    {address_of(meshgems_adapt_session_new), "adapt_session_new", shape::creator, "adapt"},
    {address_of(meshgems_adapt_set_param), "adapt_set_param", shape::set_param, ""},
    {address_of(meshgems_adapt_set_surface_mesh), "adapt_set_surface_mesh", shape::plain, ""},
    {address_of(meshgems_cad_new), "cad_new", shape::creator, "p"},
    {address_of(meshgems_cadsurf_compute_mesh), "cadsurf_compute_mesh", shape::plain, ""},
    {address_of(meshgems_cadsurf_get_mesh), "cadsurf_get_mesh", shape::get_mesh, ""},
    {address_of(meshgems_cadsurf_regain_mesh), "cadsurf_regain_mesh", shape::plain, ""},
    {address_of(meshgems_cadsurf_session_new), "cadsurf_session_new", shape::creator, "cadsurf"},
    {address_of(meshgems_cadsurf_set_cad), "cadsurf_set_cad", shape::plain, ""},
    {address_of(meshgems_cadsurf_set_param), "cadsurf_set_param", shape::set_param, ""},
    {address_of(meshgems_cleaner_check), "cleaner_check", shape::plain, ""},
    {address_of(meshgems_cleaner_fix), "cleaner_fix", shape::plain, ""},
    {address_of(meshgems_cleaner_get_mesh), "cleaner_get_mesh", shape::get_mesh, ""},
    {address_of(meshgems_cleaner_regain_mesh), "cleaner_regain_mesh", shape::plain, ""},
    {address_of(meshgems_cleaner_session_new), "cleaner_session_new", shape::creator, "cleaner"},
    {address_of(meshgems_cleaner_set_param), "cleaner_set_param", shape::set_param, ""},
    {address_of(meshgems_cleaner_set_surface_mesh), "cleaner_set_surface_mesh", shape::plain, ""},
    {address_of(meshgems_context_delete), "context_delete", shape::plain, ""},
    {address_of(meshgems_context_new), "context_new", shape::creator, "ctx"},
    {address_of(meshgems_hexa_compute_mesh), "hexa_compute_mesh", shape::plain, ""},
    {address_of(meshgems_hexa_get_mesh), "hexa_get_mesh", shape::get_mesh, ""},
    {address_of(meshgems_hexa_regain_mesh), "hexa_regain_mesh", shape::plain, ""},
    {address_of(meshgems_hexa_session_new), "hexa_session_new", shape::creator, "hexa"},
    {address_of(meshgems_hexa_set_param), "hexa_set_param", shape::set_param, ""},
    {address_of(meshgems_hexa_set_surface_mesh), "hexa_set_surface_mesh", shape::plain, ""},
    {address_of(meshgems_hybrid_compute_mesh), "hybrid_compute_mesh", shape::plain, ""},
    {address_of(meshgems_hybrid_get_mesh), "hybrid_get_mesh", shape::get_mesh, ""},
    {address_of(meshgems_hybrid_regain_mesh), "hybrid_regain_mesh", shape::plain, ""},
    {address_of(meshgems_hybrid_session_new), "hybrid_session_new", shape::creator, "hybrid"},
    {address_of(meshgems_hybrid_set_param), "hybrid_set_param", shape::set_param, ""},
    {address_of(meshgems_hybrid_set_surface_mesh), "hybrid_set_surface_mesh", shape::plain, ""},
    {address_of(meshgems_mesh_delete), "mesh_delete", shape::plain, ""},
    {address_of(meshgems_mesh_new_copy), "mesh_new_copy", shape::creator, "m"},
    {address_of(meshgems_mesh_new_in_memory), "mesh_new_in_memory", shape::creator, "p"},
    {address_of(meshgems_mesh_new_in_memory_copy), "mesh_new_in_memory_copy", shape::creator, "m"},
    {address_of(meshgems_mesh_new_read_mesh), "mesh_new_read_mesh", shape::reader, "p"},
    {address_of(meshgems_surfopt_compute), "surfopt_compute", shape::plain, ""},
    {address_of(meshgems_surfopt_get_mesh), "surfopt_get_mesh", shape::get_mesh, ""},
    {address_of(meshgems_surfopt_regain_mesh), "surfopt_regain_mesh", shape::plain, ""},
    {address_of(meshgems_surfopt_session_new), "surfopt_session_new", shape::creator, "surfopt"},
    {address_of(meshgems_surfopt_set_param), "surfopt_set_param", shape::set_param, ""},
    {address_of(meshgems_surfopt_set_surface_mesh), "surfopt_set_surface_mesh", shape::plain, ""},
    {address_of(meshgems_tetra_compute_mesh), "tetra_compute_mesh", shape::plain, ""},
    {address_of(meshgems_tetra_get_mesh), "tetra_get_mesh", shape::get_mesh, ""},
    {address_of(meshgems_tetra_hpc_get_mesh), "tetra_hpc_get_mesh", shape::get_mesh, ""},
    {address_of(meshgems_tetra_hpc_mesh), "tetra_hpc_mesh", shape::plain, ""},
    {address_of(meshgems_tetra_hpc_regain_mesh), "tetra_hpc_regain_mesh", shape::plain, ""},
    {address_of(meshgems_tetra_hpc_session_new), "tetra_hpc_session_new", shape::creator,
     "tetra_hpc"},
    {address_of(meshgems_tetra_hpc_set_input_mesh), "tetra_hpc_set_input_mesh", shape::plain, ""},
    {address_of(meshgems_tetra_hpc_set_param), "tetra_hpc_set_param", shape::set_param, ""},
    {address_of(meshgems_tetra_regain_mesh), "tetra_regain_mesh", shape::plain, ""},
    {address_of(meshgems_tetra_session_new), "tetra_session_new", shape::creator, "tetra"},
    {address_of(meshgems_tetra_set_param), "tetra_set_param", shape::set_param, ""},
    {address_of(meshgems_tetra_set_surface_mesh), "tetra_set_surface_mesh", shape::plain, ""},
    {address_of(meshgems_mesh_get_vertex_count), "mesh_get_vertex_count", shape::count_query,
     "vertex"},
    {address_of(meshgems_mesh_get_edge_count), "mesh_get_edge_count", shape::count_query, "edge"},
    {address_of(meshgems_mesh_get_triangle_count), "mesh_get_triangle_count", shape::count_query,
     "triangle"},
    {address_of(meshgems_mesh_get_quadrangle_count), "mesh_get_quadrangle_count",
     shape::count_query, "quadrangle"},
    {address_of(meshgems_mesh_get_tetrahedron_count), "mesh_get_tetrahedron_count",
     shape::count_query, "tetrahedron"},
    {address_of(meshgems_mesh_get_hexahedron_count), "mesh_get_hexahedron_count",
     shape::count_query, "hexahedron"},
    {address_of(meshgems_mesh_get_pyramid_count), "mesh_get_pyramid_count", shape::count_query,
     "pyramid"},
    {address_of(meshgems_mesh_get_prism_count), "mesh_get_prism_count", shape::count_query,
     "prism"},
    {address_of(meshgems_mesh_get_subdomain_count), "mesh_get_subdomain_count", shape::count_query,
     "subdomain"},
    {address_of(meshgems_mesh_set_vertex_count), "mesh_set_vertex_count", shape::set_count, ""},
    {address_of(meshgems_mesh_set_edge_count), "mesh_set_edge_count", shape::set_count, ""},
    {address_of(meshgems_mesh_set_triangle_count), "mesh_set_triangle_count", shape::set_count, ""},
    {address_of(meshgems_mesh_set_edge_tag), "mesh_set_edge_tag", shape::set_tag, ""},
    {address_of(meshgems_mesh_set_triangle_tag), "mesh_set_triangle_tag", shape::set_tag, ""},
    {address_of(meshgems_mesh_set_vertex_coordinates), "mesh_set_vertex_coordinates",
     shape::set_coordinates, ""},
    {address_of(meshgems_mesh_set_edge_vertices), "mesh_set_edge_vertices", shape::set_edge, ""},
    {address_of(meshgems_mesh_set_triangle_vertices), "mesh_set_triangle_vertices",
     shape::set_triangle, ""},
};

// Sends the entry's notification with a first argument already named ctx0
// (counter at 1) and returns what it wrote.
std::string statement_for(const catalogue_entry& entry) {
  // A fresh recording for each row restarts the numbering, so each expectation can rely on ctx0
  // and on 1 as the next number. It comes before recorder(), which needs an installed observer.
  ostrel_test::codegen_recording recording;
  fake_objects objects;
  Ostrel::observer& o = recorder();
  // Recording a context_new whose result is this address gives the address the name ctx0 and uses
  // up number 0.
  o.observe(objects.context_ptr(), {address_of(meshgems_context_new)});
  // The same address is the first argument for every kind, even for mesh functions. The recorder
  // names an argument by its address, so those calls read ctx0 as well.
  void* const first = objects.context_ptr();
  auto* const mesh = reinterpret_cast<meshgems_mesh_t_*>(first);
  // Only the address of this local matters: it differs from the context's, so a creator's result
  // is new to the recorder and gets number 1.
  int result = 0;
  // A get_mesh record holds the address of a mesh pointer, which the recorder reads through, so
  // this slot must contain a real pointer value.
  void* lent_mesh = objects.mesh_ptr();
  char name[] = "n", value[] = "v", path[] = "/data/in.mesh";
  double xyz[3] = {1, 2, 3};
  // Three indices serve both element kinds: a triangle is written with 4, 5 and 6, an edge with
  // the first two only.
  int vertices[3] = {4, 5, 6};
  switch (entry.kind) {
    case shape::plain:
      // An integer first argument is the call's status, while a creator passes a pointer, which is
      // its result and needs a name.
      o.observe(0, {entry.address, first});
      break;
    case shape::get_mesh:
      o.observe(0, {entry.address, first, &lent_mesh});
      break;
    case shape::set_param:
      // The failing status leaves no trace in the expected text: a refused parameter is still
      // written as an ordinary call.
      o.observe(-1, {entry.address, first, name, value});
      break;
    case shape::creator:
      o.observe(&result, {entry.address, first});
      break;
    case shape::reader:
      o.observe(&result, {entry.address, first, path});
      break;
    case shape::count_query:
      // The 8 does not show up in the expected text either. The written code declares a variable
      // set to 0 and passes its address to the call.
      o.observe_mgi(8, entry.address, first);
      break;
    case shape::set_count:
      o.observe_set_count(entry.address, mesh, 5);
      break;
    case shape::set_tag:
      // Index 1 and tag 2 become "int tag1 = 2;" followed by a call taking 1 and &tag1.
      o.observe_set_tag(entry.address, mesh, 1, 2);
      break;
    case shape::set_coordinates:
    case shape::set_edge:
    case shape::set_triangle:
      // All three kinds share one notification with untyped data, so the recorder must work out
      // the element type and length from the function's address. Both branches are cast to void*
      // because a double* and an int* have no common type for the conditional operator.
      o.observe_set_data(entry.address, mesh, 1,
                         entry.kind == shape::set_coordinates ? static_cast<void*>(xyz)
                                                              : static_cast<void*>(vertices));
      break;
  }
  const std::string body = recording.finish_body();
  // The context's own line is only setup. It is checked and cut off, so an expectation covers the
  // row's statement alone.
  const std::string first_line = "\tauto ctx0 = context_new();\n";
  // A marked text is returned instead of asserting here: it cannot equal an expectation, so the
  // caller's comparison fails and prints the whole body. A body shorter than the first line also
  // lands here, as compare then reports a difference.
  if (body.compare(0, first_line.size(), first_line) != 0) return "(missing ctx0) " + body;
  return body.substr(first_line.size());
}

// Builds the exact text, tabs and spacing included, for the arguments statement_for sends. New
// variables carry number 1 because ctx0 took 0. A change to a value there needs the same change
// here.
std::string expected_statement(const catalogue_entry& entry) {
  const std::string n = entry.name, extra = entry.extra;
  switch (entry.kind) {
    case shape::plain:
      return "\t" + n + "(ctx0);\n";
    case shape::get_mesh:
      // One number is shared by the whole group: m1 is declared, filled by the call, and written
      // out to a file named after it.
      return "\tmesh_t* m1=NULL;\n\t" + n + "(ctx0, &m1);\n\tmesh_write_mesh(m1, \"m1.mesh\");\n";
    case shape::set_param:
      return "\t" + n + "(ctx0,\"n\", \"v\");\n";
    case shape::creator:
      return "\tauto " + extra + "1 = " + n + "(ctx0);\n";
    case shape::reader:
      return "\tauto " + extra + "1 = " + n + "(ctx0,\"/data/in.mesh\");\n";
    case shape::count_query: {
      // For the vertex row this gives ctx0_vertex_count1, made of the mesh's name, the element
      // kind and the next number.
      const std::string v = "ctx0_" + extra + "_count1";
      return "\tint " + v + "=0;\n\t" + n + "(ctx0,&" + v + ");\n";
    }
    case shape::set_count:
      return "\t" + n + "(ctx0,5);\n";
    case shape::set_tag:
      return "\tint tag1 = 2;\n\t" + n + "(ctx0,1,&tag1);\n";
    case shape::set_coordinates:
      return "\tdouble pos1[3]={1,2,3};\n\t" + n + "(ctx0,1,pos1);\n";
    case shape::set_edge:
      return "\tint v1[2]={4,5};\n\t" + n + "(ctx0,1,v1);\n";
    case shape::set_triangle:
      // The space before the 6 is part of the recorder's format for triangles, and the comparison
      // is exact.
      return "\tint v1[3]={4,5, 6};\n\t" + n + "(ctx0,1,v1);\n";
  }
  // Every enumerator returns above; this satisfies the compiler for a value outside the
  // enumeration.
  return "";
}

}  // namespace

// EXPECT_EQ lets the loop go on after a mismatch, so one run reports all the wrong rows, each
// labelled with its name by the trace.
TEST(engine_catalogue, every_engine_function_is_written_under_its_name_and_kind) {
  for (const catalogue_entry& entry : engine_catalogue) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(statement_for(entry), expected_statement(entry));
  }
}

// Offers "my_compute" for an address the table already names, then records a call to it. The text
// must still say tetra_compute_mesh. The session was never announced and no context was recorded
// first, so it appears as p0.
TEST(engine_catalogue, host_names_do_not_rename_a_catalogued_function) {
  ostrel_test::codegen_recording recording;
  fake_objects objects;
  Ostrel::observer& o = recorder();
  o.observe_modeler_specific("", {{address_of(meshgems_tetra_compute_mesh), "my_compute"}});
  o.observe(0, {address_of(meshgems_tetra_compute_mesh), objects.session_ptr()});
  EXPECT_EQ(recording.finish_body(), "\ttetra_compute_mesh(p0);\n");
}
