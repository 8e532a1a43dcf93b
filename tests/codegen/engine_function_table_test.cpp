#include <gtest/gtest.h>
#include <ostrel/mesh.h>
#include <ostrel/observer.h>

#include <algorithm>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "codegen/codegen_test_helpers.h"
#include "ostrel_engine_functions.h"
#include "support/codegen_recording.h"

using codegen_test::address_of;
using codegen_test::fake_objects;
using codegen_test::recorder;

namespace {

struct table_row {
  void* address;
  std::string name;
  std::string statement;
};

#define OSTREL_TEST_ROW(name, result, statement) {address_of(meshgems_##name), #name, #statement},
const table_row table[] = {OSTREL_ENGINE_FUNCTIONS(OSTREL_TEST_ROW)};
#undef OSTREL_TEST_ROW

bool contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

bool starts_with(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Sends the notification the library sends for a row's statement, with the
// first argument already named ctx0 (counter at 1), and returns what the
// recorder wrote for it.
std::string statement_for(const table_row& row) {
  ostrel_test::codegen_recording recording;
  fake_objects objects;
  Ostrel::observer& o = recorder();
  o.observe(objects.context_ptr(), {address_of(meshgems_context_new)});
  void* const first = objects.context_ptr();
  auto* const mesh = reinterpret_cast<meshgems_mesh_t_*>(first);
  const std::string& s = row.statement;
  if (s == "declare") {
    int result = 0;
    char path[] = "/data/in.mesh";
    o.observe(&result, {row.address, first, path});
  } else if (s == "get_mesh") {
    void* lent_mesh = objects.mesh_ptr();
    o.observe(0, {row.address, first, &lent_mesh});
  } else if (s == "set_param") {
    char name[] = "n", value[] = "v";
    o.observe(0, {row.address, first, name, value});
  } else if (s == "count_query") {
    o.observe_mgi(8, row.address, first);
  } else if (s == "set_count") {
    o.observe_set_count(row.address, mesh, 5);
  } else if (s == "set_tag") {
    o.observe_set_tag(row.address, mesh, 1, 2);
  } else if (s == "set_data") {
    // Large enough for three doubles or three vertex indices.
    double data[3] = {1, 2, 3};
    o.observe_set_data(row.address, mesh, 1, data);
  } else {
    // call, and the rows the library never notifies: a plain status call
    // shows the name they are catalogued under.
    o.observe(0, {row.address, first});
  }
  const std::string body = recording.finish_body();
  const std::string first_line = "\tauto ctx0 = context_new();\n";
  if (!starts_with(body, first_line)) return "(missing ctx0) " + body;
  return body.substr(first_line.size());
}

// Whether text is the statement the row's column states, written under the
// row's name.
::testing::AssertionResult is_stated_statement(const table_row& row, const std::string& text) {
  const std::string& n = row.name;
  const std::string& s = row.statement;
  bool ok = false;
  if (s == "declare") {
    ok = starts_with(text, "\tauto ") && contains(text, (" = " + n + "(ctx0,").c_str()) &&
         ends_with(text, ");\n") && text.find('\n') == text.size() - 1;
  } else if (s == "get_mesh") {
    ok = text ==
         "\tmesh_t* m1=NULL;\n\t" + n + "(ctx0, &m1);\n\tmesh_write_mesh(m1, \"m1.mesh\");\n";
  } else if (s == "set_param") {
    ok = text == "\t" + n + "(ctx0,\"n\", \"v\");\n";
  } else if (s == "count_query") {
    // mesh_get_<kind>_count declares ctx0_<kind>_count1.
    const std::string counted = n.substr(9, n.size() - 9 - 6);
    const std::string v = "ctx0_" + counted + "_count1";
    ok = starts_with(n, "mesh_get_") && ends_with(n, "_count") &&
         text == "\tint " + v + "=0;\n\t" + n + "(ctx0,&" + v + ");\n";
  } else if (s == "set_count") {
    ok = text == "\t" + n + "(ctx0,5);\n";
  } else if (s == "set_tag") {
    ok = text == "\tint tag1 = 2;\n\t" + n + "(ctx0,1,&tag1);\n";
  } else if (s == "set_data") {
    ok = (starts_with(text, "\tint v1[") && ends_with(text, "\t" + n + "(ctx0,1,v1);\n")) ||
         (starts_with(text, "\tdouble pos1[3]=") && ends_with(text, "\t" + n + "(ctx0,1,pos1);\n"));
  } else {
    ok = text == "\t" + n + "(ctx0);\n";
  }
  if (ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "a " << s << " row written as:\n" << text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The declaration a mesh row's call needs on the line before it (empty for
// none) and the call, as patterns; $ stands for the row's name, and the call
// refers to the declared variable as \1.
struct mesh_statement {
  const char* statement;
  const char* declaration;
  const char* call;
};

const mesh_statement mesh_statements[] = {
    {"count_query", R"(\tint (\w+)=0;)", R"(\t$\(\w+,&\1\);)"},
    {"set_count", "", R"(\t$\(\w+,\d+\);)"},
    {"set_tag", R"(\tint (tag\d+) = -?\d+;)", R"(\t$\(\w+,\d+,&\1\);)"},
    {"set_data", R"(\t(?:int|double) (\w+)\[[23]\]=\{[^}]*\};)", R"(\t$\(\w+,\d+,\1\);)"},
};

const mesh_statement* mesh_statement_of(const table_row& row) {
  const auto* const found =
      std::find_if(std::begin(mesh_statements), std::end(mesh_statements),
                   [&](const mesh_statement& shape) { return row.statement == shape.statement; });
  return found == std::end(mesh_statements) ? nullptr : found;
}

// Whether line i of lines is the row's call, preceded by its declaration.
bool is_mesh_statement(const mesh_statement& shape, const std::string& name,
                       const std::vector<std::string>& lines, std::size_t i) {
  const std::string call = std::regex_replace(shape.call, std::regex(R"(\$)"), name);
  if (*shape.declaration == '\0') return std::regex_match(lines[i], std::regex(call));
  std::smatch declared;
  if (i == 0 || !std::regex_match(lines[i - 1], declared, std::regex(shape.declaration))) {
    return false;
  }
  const std::string call_of_declared =
      std::regex_replace(call, std::regex(R"(\\1)"), declared[1].str());
  return std::regex_match(lines[i], std::regex(call_of_declared));
}

}  // namespace

// The recorder picks a function's writer from its name; the table states the
// statement. Every row must agree, for the record kinds by the words in the
// name and for every shape by what the recorder actually writes.
TEST(engine_function_table, every_catalogued_row_is_written_as_its_statement_states) {
  int catalogue_entries = 0;
  for (const table_row& row : table) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(contains(row.name, "get_mesh"), row.statement == "get_mesh");
    EXPECT_EQ(contains(row.name, "set_param") && !contains(row.name, "get_mesh"),
              row.statement == "set_param");
    if (row.statement == "replay_only") continue;
    // A wrapped row is catalogued twice: the engine address and the wrapper.
    catalogue_entries += row.statement == "wrapped" ? 2 : 1;
    EXPECT_TRUE(is_stated_statement(row, statement_for(row)));
  }
  EXPECT_EQ(catalogue_entries, 76);
}

// What the replay kit forwards but the library never reports is no name of
// the catalogue; and loading the catalogue used no number.
TEST(engine_function_table, replay_only_rows_are_not_catalogued) {
  for (const table_row& row : table) {
    if (row.statement != "replay_only") continue;
    SCOPED_TRACE(row.name);
    ostrel_test::codegen_recording recording;
    fake_objects objects;
    recorder().observe(0, {row.address, objects.mesh_ptr()});
    EXPECT_EQ(recording.finish_body(), "\tunknown_function0(p1);\n");
  }
}

// Which notification a mesh row gets is decided by the mesh's own calls, not
// by the recorder: a mesh built and counted through the library shows that
// each mesh row is written as its statement says.
TEST(engine_function_table, mesh_rows_are_written_as_the_library_reports_them) {
  ostrel_test::codegen_recording recording;
  {
    auto mesh = Ostrel::mesh::create_empty_mesh();
    mesh->set_vertex_count(3);
    const double xyz[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i) mesh->set_vertex_coordinates(i + 1, xyz[i]);
    const int edge[2] = {1, 2}, triangle[3] = {1, 2, 3}, tag = 4;
    mesh->set_edge_count(1);
    mesh->set_edge_vertices(1, edge);
    mesh->set_edge_tag(1, &tag);
    mesh->set_triangle_count(1);
    mesh->set_triangle_vertices(1, triangle);
    mesh->set_triangle_tag(1, &tag);
    const int counts[] = {
        mesh->get_vertex_count(),     mesh->get_edge_count(),        mesh->get_triangle_count(),
        mesh->get_quadrangle_count(), mesh->get_tetrahedron_count(), mesh->get_hexahedron_count(),
        mesh->get_pyramid_count(),    mesh->get_prism_count(),       mesh->get_subdomain_count()};
    EXPECT_EQ(counts[0], 3);
    EXPECT_EQ(counts[1], 1);
    EXPECT_EQ(counts[2], 1);
  }
  // Every call of a row in the recording has the row's statement: a mesh
  // statement where the row states one, a plain call of names otherwise.
  const std::vector<std::string> lines = lines_of(recording.finish_body());
  std::set<std::string> written;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t open = lines[i].find('(');
    if (open == std::string::npos) continue;
    const std::string called = lines[i].substr(1, open - 1);
    for (const table_row& row : table) {
      if (row.name != called) continue;
      SCOPED_TRACE(lines[i]);
      written.insert(row.name);
      const mesh_statement* const shape = mesh_statement_of(row);
      if (shape != nullptr) {
        EXPECT_TRUE(is_mesh_statement(*shape, row.name, lines, i)) << (i > 0 ? lines[i - 1] : "");
      } else {
        EXPECT_TRUE(std::regex_match(lines[i], std::regex("\t\\w+\\((\\w+(,\\w+)*)?\\);")));
      }
    }
  }
  for (const table_row& row : table) {
    if (mesh_statement_of(row) != nullptr) {
      EXPECT_EQ(written.count(row.name), 1u) << row.name;
    }
  }
}
