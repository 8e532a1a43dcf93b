// ostrel-mesh cadsurf on CAD files the test writes with OpenCASCADE: each
// solid's surface comes out closed (tetra fills it), tagged per CAD face;
// the volume meshers take CAD files the same way; unreadable and faceless
// files exit 3.
#include <gtest/gtest.h>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Writer.hxx>
#include <Interface_Static.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Writer.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shape.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Ax2.hxx>
#include <gp_Trsf.hxx>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cad_shapes.h"
#include "support/test_paths.h"
#include "tool_process.h"

namespace {

double tetrahedra_volume(const std::string& path);

using ostrel_test::box_with_hole;
using ostrel_test::filleted_box;
using ostrel_test::run_tool;
using ostrel_test::temp_dir;

void write_step(const TopoDS_Shape& shape, const std::string& path) {
  STEPControl_Writer writer;
  ASSERT_EQ(writer.Transfer(shape, STEPControl_AsIs), IFSelect_RetDone);
  ASSERT_EQ(writer.Write(path.c_str()), IFSelect_RetDone);
}

struct cad_case {
  const char* name;
  std::function<TopoDS_Shape()> make;
  int faces;
};

// The solids the tests mesh, those of the benchmark against gmsh among them.
std::vector<cad_case> solids(std::initializer_list<std::string> names) {
  const cad_case all[] = {
      {"box_with_hole", box_with_hole, 7},
      {"filleted_box", filleted_box, 26},
      {"sphere", [] { return BRepPrimAPI_MakeSphere(10).Shape(); }, 1},
      {"cylinder", [] { return BRepPrimAPI_MakeCylinder(5, 20).Shape(); }, 3},
      {"torus", [] { return BRepPrimAPI_MakeTorus(10, 3).Shape(); }, 1},
      {"cone", [] { return BRepPrimAPI_MakeCone(4, 0, 10).Shape(); }, 2},
      {"pencil", ostrel_test::pencil, 3},
      // Its apex is so sharp that three triangles around it span the
      // whole face at coarse sizes.
      {"thin_cone", [] { return BRepPrimAPI_MakeCone(1, 0, 10).Shape(); }, 2},
  };
  std::vector<cad_case> chosen;
  for (const std::string& name : names)
    for (const cad_case& c : all)
      if (name == c.name) chosen.push_back(c);
  return chosen;
}

// The largest of the triangle quality measure (the aspect ratio) that
// `info --json` reports, or -1 when it reports none.
double worst_triangle_quality(const nlohmann::json& report) {
  double worst = -1;
  for (const auto& quality : report["quality"])
    if (quality["kind"] == "triangle") worst = std::max(worst, quality["max"].get<double>());
  return worst;
}

TEST(ostrel_mesh_cadsurf, solids_give_closed_surfaces_that_tetra_fills) {
  const temp_dir dir;
  for (const cad_case& c :
       solids({"box_with_hole", "filleted_box", "sphere", "cylinder", "torus", "cone", "pencil"})) {
    SCOPED_TRACE(c.name);
    const std::string step = dir.file(std::string(c.name) + ".step");
    const std::string surface = dir.file(std::string(c.name) + ".mesh");
    write_step(c.make(), step);
    const auto meshed = run_tool({"cadsurf", step, "-o", surface, "-p", "relative_size=0.05"});
    ASSERT_EQ(meshed.status, 0) << meshed.err;
    const auto info = run_tool({"info", "--json", surface});
    ASSERT_EQ(info.status, 0) << info.err;
    const nlohmann::json report = nlohmann::json::parse(info.out);
    EXPECT_EQ(report["tags"]["triangles"].size(), static_cast<std::size_t>(c.faces));
    // Well shaped everywhere, at the poles of fillet corners and sphere and
    // at the apexes too.
    const double worst = worst_triangle_quality(report);
    EXPECT_GE(worst, 0);
    EXPECT_LT(worst, 2.0);
    // tetra proves the surface closed and sound before it fills it.
    const auto filled =
        run_tool({"tetra", surface, "-o", dir.file(std::string(c.name) + ".tet.mesh")});
    EXPECT_EQ(filled.status, 0) << filled.err;
  }
}

// A cone ten times as tall as its radius, at sizes from finer than its
// base to coarser than its base's circumference: the triangles around the
// apex never reach more than a third of the way round it, so the surface
// closes without folding and tetra fills it.
TEST(ostrel_mesh_cadsurf, thin_cones_mesh_at_every_size) {
  const temp_dir dir;
  const std::string step = dir.file("thin_cone.step");
  write_step(solids({"thin_cone"}).at(0).make(), step);
  for (const char* size : {"0.3", "1", "2", "3", "5"}) {
    SCOPED_TRACE(size);
    const std::string surface = dir.file(std::string("thin_cone_") + size + ".mesh");
    const auto meshed =
        run_tool({"cadsurf", step, "-o", surface, "-q", "-p", std::string("size=") + size});
    ASSERT_EQ(meshed.status, 0) << meshed.err;
    const auto filled = run_tool({"tetra", surface, "-o", dir.file("thin_cone.tet.mesh"), "-q"});
    EXPECT_EQ(filled.status, 0) << filled.err;
  }
}

TEST(ostrel_mesh_cadsurf, volume_meshers_take_a_cad_file_through_cadsurf) {
  const temp_dir dir;
  const std::string step = dir.file("part.step");
  write_step(box_with_hole(), step);
  for (const char* mesher : {"tetra", "tetra-hpc"}) {
    SCOPED_TRACE(mesher);
    const std::string volume = dir.file(std::string(mesher) + ".mesh");
    const auto result = run_tool({mesher, step, "-o", volume, "-q"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto info = run_tool({"info", "--json", volume});
    ASSERT_EQ(info.status, 0) << info.err;
    const nlohmann::json report = nlohmann::json::parse(info.out);
    EXPECT_GT(report["counts"]["tetrahedra"].get<int>(), 0);
    EXPECT_EQ(report["tags"]["triangles"].size(), 7u) << "the CAD faces' tags are kept";
  }
}

// A CAD file meshed straight into a volume takes the surface's sizes from
// --surface-param and --size-at; on a mesh file they are usage errors, as
// is a surface parameter cadsurf does not know.
TEST(ostrel_mesh_cadsurf, volume_meshers_size_the_surface_of_a_cad_file) {
  const temp_dir dir;
  const std::string step = dir.file("part.step");
  write_step(box_with_hole(), step);
  const auto on_face = [&](std::vector<std::string> extra, const char* tag) {
    std::vector<std::string> args = {"tetra", step, "-o", dir.file("vol.mesh"), "-q"};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto meshed = run_tool(args);
    EXPECT_EQ(meshed.status, 0) << meshed.err;
    const auto info = run_tool({"info", "--json", dir.file("vol.mesh")});
    const nlohmann::json report = nlohmann::json::parse(info.out);
    EXPECT_GT(report["counts"]["tetrahedra"].get<int>(), 0);
    return report["tags"]["triangles"][tag].get<int>();
  };
  const int coarse = on_face({"--surface-param", "size=4"}, "6");
  const int fine = on_face({"--surface-param", "size=1"}, "6");
  EXPECT_GT(fine, 8 * coarse) << "a quarter of the size: about 16 times the triangles";
  const int one_face = on_face({"--surface-param", "size=4", "--size-at", "1=1"}, "1");
  EXPECT_GT(one_face, 8 * on_face({"--surface-param", "size=4"}, "1"));
  const std::string mesh = dir.file("vol.mesh");
  const struct {
    std::vector<std::string> args;
    const char* says;
  } bad[] = {
      {{"tetra", step, "-o", dir.file("b.mesh"), "--surface-param", "sise=1"}, "sise"},
      {{"tetra", step, "-o", dir.file("b.mesh"), "--surface-param", "size"}, "NAME=VALUE"},
      {{"tetra", step, "-o", dir.file("b.mesh"), "--size-at", "99=1"}, "--size-at"},
      {{"tetra", mesh, "-o", dir.file("b.mesh"), "--surface-param", "size=1"}, "is a mesh"},
      {{"tetra", mesh, "-o", dir.file("b.mesh"), "--size-at", "1=1"}, "is a mesh"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.says);
    const auto result = run_tool(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
  }
}

// With --json, standard output holds one JSON object and nothing else,
// whatever the CAD format (the IGES reader reports on standard output) and
// whether cadsurf or a volume mesher reads the file.
TEST(ostrel_mesh_cadsurf, json_summaries_of_cad_runs_are_all_of_standard_output) {
  const temp_dir dir;
  const TopoDS_Shape part = box_with_hole();
  write_step(part, dir.file("part.step"));
  IGESControl_Controller::Init();
  IGESControl_Writer iges("MM", 1);
  ASSERT_TRUE(iges.AddShape(part));
  iges.ComputeModel();
  ASSERT_TRUE(iges.Write(dir.file("part.igs").c_str()));
  ASSERT_TRUE(BRepTools::Write(part, dir.file("part.brep").c_str()));
  for (const char* file : {"part.step", "part.igs", "part.brep"})
    for (const char* command : {"cadsurf", "tetra"}) {
      SCOPED_TRACE(std::string(command) + " " + file);
      std::vector<std::string> args = {command, dir.file(file), "-o", dir.file("out.mesh"),
                                       "--json"};
      if (command == std::string("cadsurf")) args.insert(args.end(), {"-p", "size=4"});
      const auto run = run_tool(args);
      ASSERT_EQ(run.status, 0) << run.err;
      nlohmann::json summary;
      ASSERT_NO_THROW(summary = nlohmann::json::parse(run.out)) << run.out;
      EXPECT_EQ(summary["command"], command);
      EXPECT_EQ(summary["exit_status"], 0);
      EXPECT_GT(summary["counts"]["triangles"].get<int>(), 0);
    }
}

// A block with through holes of radius `r` at (x, y).
TopoDS_Shape block_with_holes(double dx, double dy, double dz, double r,
                              std::initializer_list<std::array<double, 2>> at) {
  TopoDS_Shape shape = BRepPrimAPI_MakeBox(dx, dy, dz).Shape();
  for (const auto& [x, y] : at)
    shape =
        BRepAlgoAPI_Cut(
            shape,
            BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, y, -1), gp_Dir(0, 0, 1)), r, dz + 2).Shape())
            .Shape();
  return shape;
}

// Small features in parts meshed at a size far larger than they are: a
// pin hole (its seam split by the curvature across it, else the side's
// triangles cut through each other), holes beside a long edge (the edge
// split as finely as the face's mesh grades out from them, else slivers
// fill the gap between them). Each surface is closed, well shaped, filled.
TEST(ostrel_mesh_cadsurf, small_features_beside_coarse_sizes) {
  const struct {
    const char* name;
    std::function<TopoDS_Shape()> make;
    const char* size;
  } cases[] = {
      {"pin_hole",
       [] {
         return block_with_holes(20, 20, 4, 0.02, {{10, 10}});
       },
       "size=4"},
      {"holes_beside_an_edge",
       [] {
         return block_with_holes(60, 20, 2, 1, {{10, 2}, {20, 2}, {30, 2}, {40, 2}});
       },
       "size=8"},
  };
  const temp_dir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string step = dir.file(std::string(c.name) + ".step");
    write_step(c.make(), step);
    const std::string surface = dir.file(std::string(c.name) + ".mesh");
    const auto meshed = run_tool({"cadsurf", step, "-o", surface, "-p", c.size});
    ASSERT_EQ(meshed.status, 0) << meshed.err;
    EXPECT_EQ(meshed.err.find("is open"), std::string::npos) << meshed.err;
    const auto info = run_tool({"info", "--json", surface});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_LT(worst_triangle_quality(nlohmann::json::parse(info.out)), 3.0);
    const auto filled =
        run_tool({"tetra", surface, "-o", dir.file(std::string(c.name) + ".tet.mesh"), "-q"});
    EXPECT_EQ(filled.status, 0) << filled.err;
  }
}

// Two boxes touching along a face, written as two solids each with its own
// copy of that face (as assemblies are): the face is meshed once for both,
// and tetra fills each box as a subdomain of its own. A third box apart
// from them stays a solid of its own.
TEST(ostrel_mesh_cadsurf, touching_solids_share_the_face_between_them) {
  TopoDS_Compound parts;
  BRep_Builder builder;
  builder.MakeCompound(parts);
  builder.Add(parts, BRepPrimAPI_MakeBox(10, 10, 10).Shape());
  builder.Add(parts, BRepPrimAPI_MakeBox(gp_Pnt(10, 0, 0), 10, 10, 10).Shape());
  builder.Add(parts, BRepPrimAPI_MakeBox(gp_Pnt(30, 0, 0), 5, 5, 5).Shape());
  const temp_dir dir;
  const std::string step = dir.file("assembly.step");
  write_step(parts, step);
  const std::string surface = dir.file("assembly.mesh");
  const auto meshed = run_tool({"cadsurf", step, "-o", surface, "-p", "size=2"});
  ASSERT_EQ(meshed.status, 0) << meshed.err;
  // Not open: the edges around the common face have three faces each.
  EXPECT_EQ(meshed.err.find("free CAD edges"), std::string::npos) << meshed.err;
  EXPECT_NE(meshed.err.find("solids meet along CAD edges"), std::string::npos) << meshed.err;
  const auto info = run_tool({"info", "--json", surface});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(nlohmann::json::parse(info.out)["tags"]["triangles"].size(), 17u);
  const std::string volume = dir.file("assembly.tet.mesh");
  const auto filled = run_tool({"tetra", step, "-o", volume, "-q"});
  ASSERT_EQ(filled.status, 0) << filled.err;
  const auto counted = run_tool({"info", "--json", volume});
  ASSERT_EQ(counted.status, 0) << counted.err;
  EXPECT_EQ(nlohmann::json::parse(counted.out)["counts"]["subdomains"].get<int>(), 3);
  EXPECT_NEAR(tetrahedra_volume(volume), 2000 + 125, 1e-6 * 2125);
}

TEST(ostrel_mesh_cadsurf, unreadable_or_faceless_files_exit_3) {
  const temp_dir dir;
  const std::string garbage = dir.file("garbage.step");
  std::ofstream(garbage) << "this is not a STEP file\n";
  const std::string empty = dir.file("empty.brep");
  TopoDS_Compound compound;
  BRep_Builder builder;
  builder.MakeCompound(compound);
  ASSERT_TRUE(BRepTools::Write(compound, empty.c_str()));
  for (const std::string& input : {garbage, empty}) {
    SCOPED_TRACE(input);
    const auto result = run_tool({"cadsurf", input, "-o", dir.file("out.mesh")});
    EXPECT_EQ(result.status, 3);
    EXPECT_NE(result.err.find(input), std::string::npos) << result.err;
  }
  // A file that is not there is said to be missing, whatever its kind.
  for (const char* name : {"missing.step", "missing.iges", "missing.brep"}) {
    SCOPED_TRACE(name);
    const auto result = run_tool({"cadsurf", dir.file(name), "-o", dir.file("out.mesh")});
    EXPECT_EQ(result.status, 3);
    EXPECT_NE(result.err.find("No such file or directory"), std::string::npos) << result.err;
  }
}

// At a size as large as a torus's tube or a third of a cylinder, the seams
// are split as finely as the surface beside them bends: otherwise their
// long segments face interior vertices placed for the curvature, in thin
// triangles (aspect ratios about 1.8 before, about 1.6 now).
TEST(ostrel_mesh_cadsurf, coarse_sizes_split_seams_by_the_curvature_beside_them) {
  const temp_dir dir;
  for (const cad_case& c : solids({"cylinder", "torus"})) {
    SCOPED_TRACE(c.name);
    const std::string step = dir.file(std::string(c.name) + ".step");
    const std::string surface = dir.file(std::string(c.name) + ".mesh");
    write_step(c.make(), step);
    ASSERT_EQ(run_tool({"cadsurf", step, "-o", surface, "-q", "-p", "size=3"}).status, 0);
    const auto info = run_tool({"info", "--json", surface});
    ASSERT_EQ(info.status, 0) << info.err;
    const double worst = worst_triangle_quality(nlohmann::json::parse(info.out));
    EXPECT_GE(worst, 0);
    EXPECT_LT(worst, 1.7);
  }
}

// --size-at refines one CAD face, graded into its neighbours without
// slivers; a face the file does not have, or a size that is not one, is a
// usage error.
TEST(ostrel_mesh_cadsurf, size_at_refines_the_face_it_names) {
  const temp_dir dir;
  const std::string step = dir.file("part.step");
  write_step(box_with_hole(), step);
  const auto triangles_on = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"cadsurf", step, "-o",    dir.file("out.mesh"),
                                     "-q",      "-p", "size=2"};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto meshed = run_tool(args);
    EXPECT_EQ(meshed.status, 0) << meshed.err;
    const auto info = run_tool({"info", "--json", dir.file("out.mesh")});
    return nlohmann::json::parse(info.out);
  };
  const nlohmann::json plain = triangles_on({});
  const nlohmann::json fine = triangles_on({"--size-at", "1=0.4"});
  const auto on_face = [](const nlohmann::json& report, const char* tag) {
    return report["tags"]["triangles"][tag].get<int>();
  };
  // A fifth of the size: about 25 times the triangles.
  EXPECT_GT(on_face(fine, "1"), 15 * on_face(plain, "1"));
  EXPECT_LT(on_face(fine, "6"), 2 * on_face(plain, "6")) << "a face away from it stays coarse";
  for (const auto& q : fine["quality"])
    if (q["measure"] == "aspect ratio") {
      EXPECT_LT(q["max"].get<double>(), 5);
    }
  for (const char* bad : {"99=0.4", "1=-1", "x=1", "1"}) {
    SCOPED_TRACE(bad);
    const auto result = run_tool({"cadsurf", step, "-o", dir.file("bad.mesh"), "--size-at", bad});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("--size-at"), std::string::npos) << result.err;
  }
}

TopoDS_Shape loose_box_faces(double gap);

// A STEP file whose author named one face and coloured another, of a solid
// and of loose faces that sewing joins: the names reach the tags of the
// result, in .msh and in info.

TEST(ostrel_mesh_cadsurf, step_face_names_and_colours_name_the_tags) {
  for (const bool loose : {false, true}) {
    SCOPED_TRACE(loose ? "loose faces, sewn" : "a solid");
    const temp_dir dir;
    const std::string step = dir.file("named.step");
    {
      const TopoDS_Shape shape = loose ? loose_box_faces(0) : box_with_hole();
      Handle(XCAFApp_Application) application = XCAFApp_Application::GetApplication();
      Handle(TDocStd_Document) document;
      application->NewDocument("MDTV-XCAF", document);
      const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(document->Main());
      const Handle(XCAFDoc_ColorTool) colours = XCAFDoc_DocumentTool::ColorTool(document->Main());
      const TDF_Label root = shapes->AddShape(shape, false);
      TopExp_Explorer faces(shape, TopAbs_FACE);
      const TDF_Label named = shapes->AddSubShape(root, faces.Current());
      TDataStd_Name::Set(named, "lid");
      faces.Next();
      colours->SetColor(faces.Current(), Quantity_Color(1, 0, 0, Quantity_TOC_sRGB),
                        XCAFDoc_ColorSurf);
      STEPCAFControl_Writer writer;
      Interface_Static::SetIVal("write.stepcaf.subshapes.name", 1);
      ASSERT_TRUE(writer.Transfer(document, STEPControl_AsIs));
      ASSERT_EQ(writer.Write(step.c_str()), IFSelect_RetDone);
      application->Close(document);
    }
    {
      std::ifstream written(step);
      const std::string file((std::istreambuf_iterator<char>(written)),
                             std::istreambuf_iterator<char>());
      ASSERT_NE(file.find("'lid'"), std::string::npos) << "the fixture names its face";
    }
    const std::string out = dir.file("named.msh");
    const auto meshed = run_tool({"cadsurf", step, "-o", out, "-q", "-p", "size=3"});
    ASSERT_EQ(meshed.status, 0) << meshed.err;
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t names = text.find("$PhysicalNames");
    ASSERT_NE(names, std::string::npos) << meshed.err;
    EXPECT_NE(text.find("\"lid\"", names), std::string::npos);
    EXPECT_NE(text.find("\"#ff0000\"", names), std::string::npos);
    const auto info = run_tool({"info", "--json", out});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("lid"), std::string::npos) << info.out;
  }
}

// A 20 x 20 x 10 box as separate faces that share no edge, the top one
// lifted by `gap` (none when negative: the top face left out).
TopoDS_Shape loose_box_faces(double gap) {
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(20, 20, 10).Shape();
  TopoDS_Compound faces;
  BRep_Builder builder;
  builder.MakeCompound(faces);
  for (TopExp_Explorer f(box, TopAbs_FACE); f.More(); f.Next()) {
    TopoDS_Shape face = BRepBuilderAPI_Copy(f.Current()).Shape();
    Bnd_Box bounds;
    BRepBndLib::Add(face, bounds);
    double x0, y0, z0, x1, y1, z1;
    bounds.Get(x0, y0, z0, x1, y1, z1);
    if (z0 > 9.5) {  // the top
      if (gap < 0) continue;
      gp_Trsf lift;
      lift.SetTranslation(gp_Vec(0, 0, gap));
      face = BRepBuilderAPI_Transform(face, lift, true).Shape();
    }
    builder.Add(faces, face);
  }
  return faces;
}

// Faces that do not meet are sewn within the tolerance; what stays open is
// meshed and named as open, and the volume commands refuse it naming the
// free CAD edges.
TEST(ostrel_mesh_cadsurf, loose_faces_are_sewn_and_open_shells_named) {
  const struct {
    const char* name;
    double gap;
    bool closed;
  } cases[] = {
      {"shared_edges_not_shared", 0, true},
      {"gap_under_tolerance", 0.005, true},
      {"gap_over_tolerance", 0.05, false},
      {"open_shell", -1, false},
  };
  const temp_dir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string step = dir.file(std::string(c.name) + ".step");
    write_step(loose_box_faces(c.gap), step);
    const std::string surface = dir.file(std::string(c.name) + ".mesh");
    const auto meshed =
        run_tool({"cadsurf", step, "-o", surface, "-q", "-p", "size=2", "--sew-tolerance", "0.01"});
    ASSERT_EQ(meshed.status, 0) << meshed.err;
    EXPECT_EQ(meshed.err.find("is open: free CAD edges") == std::string::npos, c.closed)
        << meshed.err;
    const auto info = run_tool({"info", "--json", surface});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(nlohmann::json::parse(info.out)["tags"]["triangles"].size(), c.gap < 0 ? 5u : 6u);
    const auto filled = run_tool({"tetra", step, "-o", dir.file(std::string(c.name) + ".tet.mesh"),
                                  "-q", "--sew-tolerance", "0.01"});
    if (c.closed) {
      EXPECT_EQ(filled.status, 0) << filled.err;
    } else {
      EXPECT_EQ(filled.status, 1);
      EXPECT_NE(filled.err.find("is open: free CAD edges"), std::string::npos) << filled.err;
    }
  }
}

// Without a sewing tolerance, gaps well over a millionth of the part (as
// exports from other kernels leave them) are still closed, while a gap as
// wide as a real feature of the part is left open and named.
TEST(ostrel_mesh_cadsurf, default_sewing_closes_export_gaps_only) {
  const struct {
    const char* name;
    double gap;
    bool closed;
  } cases[] = {
      {"gap_of_an_export", 2e-4, true},
      {"gap_of_a_feature", 0.05, false},
  };
  const temp_dir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string step = dir.file(std::string(c.name) + ".step");
    write_step(loose_box_faces(c.gap), step);
    const auto meshed =
        run_tool({"cadsurf", step, "-o", dir.file(std::string(c.name) + ".mesh"), "-p", "size=2"});
    ASSERT_EQ(meshed.status, 0) << meshed.err;
    EXPECT_EQ(meshed.err.find("is open: free CAD edges") == std::string::npos, c.closed)
        << meshed.err;
    const auto filled =
        run_tool({"tetra", step, "-o", dir.file(std::string(c.name) + ".tet.mesh"), "-q"});
    EXPECT_EQ(filled.status, c.closed ? 0 : 1) << filled.err;
  }
}

// The volume of the tetrahedra of a medit .mesh file.
double tetrahedra_volume(const std::string& path) {
  std::ifstream in(path);
  std::string word;
  std::vector<std::array<double, 3>> xyz;
  double volume = 0;
  while (in >> word) {
    if (word == "Vertices") {
      std::size_t n = 0;
      in >> n;
      xyz.resize(n);
      for (auto& p : xyz) {
        int ref = 0;
        in >> p[0] >> p[1] >> p[2] >> ref;
      }
    } else if (word == "Tetrahedra") {
      std::size_t n = 0;
      in >> n;
      for (std::size_t t = 0; t < n; ++t) {
        std::size_t v[4] = {0, 0, 0, 0};
        int ref = 0;
        in >> v[0] >> v[1] >> v[2] >> v[3] >> ref;
        const auto& a = xyz.at(v[0] - 1);
        double e[3][3];
        for (int k = 0; k < 3; ++k)
          for (int c = 0; c < 3; ++c) e[k][c] = xyz.at(v[k + 1] - 1)[c] - a[c];
        volume += std::fabs(e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                            e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                            e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0])) /
                  6;
      }
    }
  }
  return volume;
}

// The tetrahedra that fill each CAD solid's surface mesh hold the solid's
// volume, as OpenCASCADE measures it, within half a percent when the
// surface keeps within 0.01 of the CAD.
TEST(ostrel_mesh_cadsurf, tetra_fill_holds_the_cad_volume) {
  const temp_dir dir;
  for (const cad_case& c :
       solids({"box_with_hole", "filleted_box", "sphere", "torus", "cone", "pencil"})) {
    SCOPED_TRACE(c.name);
    const TopoDS_Shape shape = c.make();
    GProp_GProps props;
    BRepGProp::VolumeProperties(shape, props);
    const std::string step = dir.file(std::string(c.name) + ".step");
    write_step(shape, step);
    const std::string surface = dir.file(std::string(c.name) + ".mesh");
    const auto meshed = run_tool(
        {"cadsurf", step, "-o", surface, "-q", "-p", "size=2", "-p", "chordal_error=0.01"});
    ASSERT_EQ(meshed.status, 0) << meshed.err;
    const std::string volume = dir.file(std::string(c.name) + ".tet.mesh");
    const auto filled = run_tool({"tetra", surface, "-o", volume, "-q"});
    ASSERT_EQ(filled.status, 0) << filled.err;
    EXPECT_NEAR(tetrahedra_volume(volume), props.Mass(), 0.005 * props.Mass());
  }
}

}  // namespace
