// Volume meshes read by the tool's own readers reach the engine through its
// building calls, and a recording of the run holds those calls.
#include <gtest/gtest.h>

#include <string>

#include "support/test_paths.h"
#include "tool_process.h"

using ostrel_test::run_tool;

// The mesh goes round in a circle: tetra writes volume.mesh, one convert turns it into .msh, and a
// second, recorded convert turns that back into .mesh. Each step reads the file the one before
// wrote, so a failed step ends the test.
TEST(ostrel_mesh_volume_input, builds_the_elements_and_records_their_calls) {
  const ostrel_test::temp_dir dir;
  const std::string volume = dir.file("volume.mesh"), msh = dir.file("volume.msh");
  ASSERT_EQ(run_tool({"tetra", std::string(OSTREL_EXAMPLE_DATA_DIR) + "/part_with_hole.mesh", "-o",
                      volume, "--quiet"})
                .status,
            0);
  ASSERT_EQ(run_tool({"convert", volume, msh}).status, 0);

  const std::string back = dir.file("back.mesh"), program = dir.file("run.cpp");
  const auto converted = run_tool({"convert", msh, back, "--record", program});
  ASSERT_EQ(converted.status, 0) << converted.err;
  // The same elements come back as went in.
  const auto original = run_tool({"info", volume, "--json"});
  const auto rebuilt = run_tool({"info", back, "--json"});
  // Cuts the text from the key up to the next comma, so key and number are compared as one string.
  // With no comma left, the length passes the end and substr stops there.
  const auto tetrahedra = [](const std::string& json) {
    const std::size_t at = json.find("\"tetrahedra\"");
    return at == std::string::npos ? std::string("(none)")
                                   : json.substr(at, json.find(',', at) - at);
  };
  EXPECT_EQ(tetrahedra(rebuilt.out), tetrahedra(original.out)) << rebuilt.out;
  // Two reports that both lack the key would compare equal above; this rules that out.
  EXPECT_NE(tetrahedra(rebuilt.out), "(none)") << rebuilt.out;

  const std::string text = ostrel_test::read_file(program);
  EXPECT_NE(text.find("\tmesh_set_tetrahedron_count(p1,"), std::string::npos)
      << text.substr(0, 2000);
  // The pattern stops after the v, so whatever follows it in the argument's name is left open.
  EXPECT_NE(text.find("\tmesh_set_tetrahedron_vertices(p1,1,v"), std::string::npos);
  EXPECT_NE(text.find("\tmesh_set_tetrahedron_tag(p1,1,&tag"), std::string::npos);
  EXPECT_EQ(text.find("mesh_new_read_mesh"), std::string::npos) << "no temporary file read back";
}
