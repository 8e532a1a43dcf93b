// Solids built with OpenCASCADE that the cadsurf tests and the benchmark
// against gmsh write to STEP files.
#ifndef OSTREL_TESTS_TOOLS_CAD_SHAPES_H
#define OSTREL_TESTS_TOOLS_CAD_SHAPES_H

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>

namespace ostrel_test {

// A 20 x 20 x 10 box with a through hole of radius 4.
inline TopoDS_Shape box_with_hole() {
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(20, 20, 10).Shape();
  const TopoDS_Shape hole =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(10, 10, -1), gp_Dir(0, 0, 1)), 4, 12).Shape();
  return BRepAlgoAPI_Cut(box, hole).Shape();
}

// A 20 x 20 x 20 box with every edge rounded by 3.
inline TopoDS_Shape filleted_box() {
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(20, 20, 20).Shape();
  BRepFilletAPI_MakeFillet fillet(box);
  for (TopExp_Explorer e(box, TopAbs_EDGE); e.More(); e.Next())
    fillet.Add(3, TopoDS::Edge(e.Current()));
  return fillet.Shape();
}

// A cylinder of radius 4 and length 20 with a cone 8 long on its top,
// fused: a pencil's tip, its apex a degenerate edge of the cone.
inline TopoDS_Shape pencil() {
  const TopoDS_Shape body = BRepPrimAPI_MakeCylinder(4, 20).Shape();
  const TopoDS_Shape tip =
      BRepPrimAPI_MakeCone(gp_Ax2(gp_Pnt(0, 0, 20), gp_Dir(0, 0, 1)), 4, 0, 8).Shape();
  return BRepAlgoAPI_Fuse(body, tip).Shape();
}

}  // namespace ostrel_test

#endif
