#include "cad_import.h"

#include <meshgems/cad.h>

#include <fmt/format.h>
#include <BOPAlgo_Builder.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_Surface.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <IGESControl_Reader.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <Precision.hxx>
#include <ShapeAnalysis_Curve.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <ShapeBuild_ReShape.hxx>
#include <ShapeFix_Shape.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "step_names.h"
#include "tool_failure.h"

namespace ostrel_mesh {

// What a face's callback evaluates: the surface of the file when the face
// is not moved from it (most faces), else the face's adaptor, which moves
// every point and derivative by the face's location. An unmoved plane,
// cylinder, cone, sphere or torus is evaluated by its own geometry, which
// is all its adaptor does for it (the adaptor's special handling of
// parameters at the bounds is for spline surfaces, and on an unrestricted
// adaptor it moves no parameter).
struct face_evaluator {
  const BRepAdaptor_Surface* located = nullptr;
  const GeomAdaptor_Surface* unmoved = nullptr;
  const Geom_Surface* elementary = nullptr;
};

class cad_geometry {
 public:
  TopoDS_Shape shape;
  std::deque<BRepAdaptor_Surface> surfaces;
  std::deque<face_evaluator> evaluators;  // one per surface, what the callback is given
  std::map<int, std::string> face_names;  // by face id, from the file
  std::vector<int> free_edges;            // ids of the edges of one face, after sewing
  std::deque<BRepAdaptor_Curve> curves;
  std::deque<Handle(Geom2d_Curve)> pcurves;
};

// The module's own release of what it built (the tool's goes through
// ostrel_mesh_cad_delete).
void cad_geometry_delete::operator()(cad_geometry* geometry) const noexcept { delete geometry; }

namespace {

// The callbacks: OpenCASCADE's evaluators throw Standard_Failure where a
// parameter is out of reach; nothing thrown may cross into the engine, so
// any failure becomes a non-zero status, which the engine reports with the
// entity named.
int evaluate_surface(double u, double v, double xyz[3], double du[3], double dv[3], void* user) {
  try {
    gp_Pnt p;
    gp_Vec a, b;
    const auto& face = *static_cast<const face_evaluator*>(user);
    if (face.elementary != nullptr)
      face.elementary->D1(u, v, p, a, b);
    else if (face.unmoved != nullptr)
      face.unmoved->D1(u, v, p, a, b);
    else
      face.located->D1(u, v, p, a, b);
    xyz[0] = p.X();
    xyz[1] = p.Y();
    xyz[2] = p.Z();
    du[0] = a.X();
    du[1] = a.Y();
    du[2] = a.Z();
    dv[0] = b.X();
    dv[1] = b.Y();
    dv[2] = b.Z();
    return 0;
  } catch (...) {
    return 1;
  }
}

int evaluate_curve(double t, double xyz[3], double d[3], void* user) {
  try {
    gp_Pnt p;
    gp_Vec a;
    static_cast<const BRepAdaptor_Curve*>(user)->D1(t, p, a);
    for (int k = 0; k < 3; ++k) {
      xyz[k] = p.Coord(k + 1);
      d[k] = a.Coord(k + 1);
    }
    return 0;
  } catch (...) {
    return 1;
  }
}

int evaluate_pcurve(double t, double uv[2], double duv[2], void* user) {
  try {
    gp_Pnt2d p;
    gp_Vec2d a;
    (*static_cast<const Handle(Geom2d_Curve)*>(user))->D1(t, p, a);
    uv[0] = p.X();
    uv[1] = p.Y();
    duv[0] = a.X();
    duv[1] = a.Y();
    return 0;
  } catch (...) {
    return 1;
  }
}

// The shape of the file; `names` receives the names of its faces, when the
// format has them.
TopoDS_Shape read_shape(const std::string& path,
                        std::vector<std::pair<TopoDS_Shape, std::string>>& names) {
  const std::string ext = lowercase_extension(path);
  const auto unreadable = [&](const char* why) {
    return tool_failure(exit_unreadable_input, fmt::format("cannot read '{}': {}", path, why));
  };
  // OpenCASCADE's readers say only that they failed, as if the file were of
  // another kind: a file that cannot be opened is named for what it is.
  if (std::FILE* file = std::fopen(path.c_str(), "rb"))
    std::fclose(file);
  else
    throw unreadable(std::strerror(errno));
  // OpenCASCADE's readers report on standard output ("Total number of
  // loaded entities"), which holds the tool's summary (one JSON object with
  // --json) and stays empty with -q: their reports are dropped, and the
  // tool says itself what failed.
  Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
  if (ext == "step" || ext == "stp") {
    named_shape read = read_step_with_names(path);
    names = std::move(read.face_names);
    return read.shape;
  }
  if (ext == "iges" || ext == "igs") {
    IGESControl_Reader reader;
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) throw unreadable("not an IGES file");
    if (reader.TransferRoots() == 0) throw unreadable("the IGES file holds no shape");
    return reader.OneShape();
  }
  TopoDS_Shape shape;
  BRep_Builder builder;
  if (!BRepTools::Read(shape, path.c_str(), builder)) throw unreadable("not a BREP file");
  return shape;
}

// The edges of the shape that bound one face only: degenerate edges and
// seams (one face on both sides) are not free.
std::vector<TopoDS_Shape> free_edges_of(const TopoDS_Shape& shape) {
  TopTools_IndexedDataMapOfShapeListOfShape faces_of;
  TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, faces_of);
  std::vector<TopoDS_Shape> out;
  for (int e = 1; e <= faces_of.Extent(); ++e) {
    const TopoDS_Edge& edge = TopoDS::Edge(faces_of.FindKey(e));
    if (BRep_Tool::Degenerated(edge)) continue;
    const TopTools_ListOfShape& faces = faces_of(e);
    bool free = faces.Extent() == 1;
    if (free && BRep_Tool::IsClosed(edge, TopoDS::Face(faces.First()))) free = false;
    if (free) out.push_back(edge);
  }
  return out;
}

// A millionth of the shape's extent, or its largest vertex tolerance.
double default_tolerance(const TopoDS_Shape& shape) {
  Bnd_Box box;
  BRepBndLib::Add(shape, box);
  double tolerance = box.IsVoid() ? 1e-7 : 1e-6 * std::sqrt(box.SquareExtent());
  for (TopExp_Explorer v(shape, TopAbs_VERTEX); v.More(); v.Next())
    tolerance = std::max(tolerance, BRep_Tool::Tolerance(TopoDS::Vertex(v.Current())));
  return tolerance;
}

// Sews faces that do not meet (separate faces of one body, gaps of an
// export) at `tolerance`; the named faces follow. The shape comes back
// unchanged when sewing fails.
TopoDS_Shape sew_at(const TopoDS_Shape& shape, double tolerance,
                    std::vector<std::pair<TopoDS_Shape, std::string>>& names) {
  BRepBuilderAPI_Sewing sewing(tolerance);
  sewing.Add(shape);
  sewing.Perform();
  if (sewing.SewedShape().IsNull()) return shape;
  // The named faces are parts of what was sewn: their images are asked for
  // face by face (IsModified answers only for the shapes given to Add).
  for (auto& entry : names) {
    TopoDS_Compound images;
    BRep_Builder().MakeCompound(images);
    for (TopExp_Explorer f(entry.first, TopAbs_FACE); f.More(); f.Next())
      BRep_Builder().Add(images, sewing.IsModifiedSubShape(f.Current())
                                     ? sewing.ModifiedSubShape(f.Current())
                                     : f.Current());
    entry.first = images;
  }
  return sewing.SewedShape();
}

// The length of the shortest of `edges`.
double shortest_length(const std::vector<TopoDS_Shape>& edges) {
  double shortest = std::numeric_limits<double>::infinity();
  for (const TopoDS_Shape& edge : edges) {
    GProp_GProps props;
    BRepGProp::LinearProperties(edge, props);
    shortest = std::min(shortest, props.Mass());
  }
  return shortest;
}

// Sews the shape's free edges. A tolerance the user gave is used as it is.
// Otherwise sewing starts at the default tolerance and, while free edges
// remain, tries tenfold wider ones: exports from other kernels often leave
// gaps well over a millionth of the part (1e-4 on a part of size 10), which
// a user expects closed. The widening stops at 1e-4 of the shape's extent
// and at a tenth of the shortest free edge, so that no real feature of the
// part is sewn shut, and a wider pass is kept only when it leaves fewer
// free edges.
TopoDS_Shape sew(const TopoDS_Shape& shape, double tolerance,
                 std::vector<std::pair<TopoDS_Shape, std::string>>& names) {
  if (tolerance > 0) return sew_at(shape, tolerance, names);
  // Each pass sews the shape as it came, so each maps the names as they came.
  const auto unsewn_names = names;
  tolerance = default_tolerance(shape);
  TopoDS_Shape best = sew_at(shape, tolerance, names);
  std::size_t best_free = free_edges_of(best).size();
  Bnd_Box box;
  BRepBndLib::Add(shape, box);
  if (box.IsVoid()) return best;
  const double widest =
      std::min(1e-4 * std::sqrt(box.SquareExtent()), 0.1 * shortest_length(free_edges_of(shape)));
  for (tolerance *= 10; best_free > 0 && tolerance <= widest; tolerance *= 10) {
    auto tried_names = unsewn_names;
    TopoDS_Shape tried = sew_at(shape, tolerance, tried_names);
    const std::size_t tried_free = free_edges_of(tried).size();
    if (tried_free >= best_free) continue;
    best = tried;
    best_free = tried_free;
    names = std::move(tried_names);
  }
  return best;
}

// Solids of one file that touch (the parts of an assembly, the cells of a
// model split for its materials) are glued so that the faces they have in
// common become one face of both, meshed once: each solid's own copy of
// such a face would give two meshes lying on each other, which no volume
// mesh can fill and the engine rightly refuses as an intersection. Solids
// that do not touch come back as they were; overlapping solids come back
// split where they overlap. The named shapes follow what the gluing made of
// them; on failure the shape is left as it was read.
TopoDS_Shape glue_solids(const TopoDS_Shape& shape, double tolerance,
                         std::vector<std::pair<TopoDS_Shape, std::string>>& names) {
  // Only the solids whose boxes meet another's can touch it: the others
  // (the parts apart in a file) stay out of the gluing, which costs.
  std::vector<TopoDS_Shape> solids;
  std::vector<Bnd_Box> boxes;
  for (TopExp_Explorer s(shape, TopAbs_SOLID); s.More(); s.Next()) {
    solids.push_back(s.Current());
    boxes.emplace_back();
    BRepBndLib::Add(s.Current(), boxes.back());
    boxes.back().Enlarge(tolerance);
  }
  std::vector<char> touching(solids.size(), 0);
  for (std::size_t a = 0; a < solids.size(); ++a)
    for (std::size_t b = a + 1; b < solids.size(); ++b)
      if (!boxes[a].IsOut(boxes[b])) touching[a] = touching[b] = 1;
  if (std::find(touching.begin(), touching.end(), 1) == touching.end()) return shape;
  BOPAlgo_Builder builder;
  // Solids apart, faces, shells and edges beside the solids stay as they are.
  TopTools_ListOfShape others;
  for (std::size_t s = 0; s < solids.size(); ++s) {
    if (touching[s])
      builder.AddArgument(solids[s]);
    else
      others.Append(solids[s]);
  }
  for (TopExp_Explorer f(shape, TopAbs_FACE, TopAbs_SOLID); f.More(); f.Next())
    others.Append(f.Current());
  for (TopExp_Explorer e(shape, TopAbs_EDGE, TopAbs_FACE); e.More(); e.Next())
    others.Append(e.Current());
  builder.SetFuzzyValue(tolerance);
  builder.SetNonDestructive(true);
  try {
    builder.Perform();
  } catch (const Standard_Failure&) {
    return shape;
  }
  if (builder.HasErrors() || builder.Shape().IsNull()) return shape;
  for (auto& entry : names) {
    TopTools_ListOfShape made;
    for (TopExp_Explorer f(entry.first, TopAbs_FACE); f.More(); f.Next())
      for (const TopoDS_Shape& piece : builder.Modified(f.Current())) made.Append(piece);
    if (made.IsEmpty()) continue;
    // Faces untouched by the gluing are their own image.
    for (TopExp_Explorer f(entry.first, TopAbs_FACE); f.More(); f.Next())
      if (builder.Modified(f.Current()).IsEmpty() && !builder.IsDeleted(f.Current()))
        made.Append(f.Current());
    TopoDS_Compound compound;
    BRep_Builder().MakeCompound(compound);
    for (const TopoDS_Shape& piece : made) BRep_Builder().Add(compound, piece);
    entry.first = compound;
  }
  if (others.IsEmpty()) return builder.Shape();
  TopoDS_Compound whole;
  BRep_Builder().MakeCompound(whole);
  BRep_Builder().Add(whole, builder.Shape());
  for (const TopoDS_Shape& other : others) BRep_Builder().Add(whole, other);
  return whole;
}

void check(int status, const char* what, int id) {
  if (status != 0)
    throw tool_failure(exit_engine_failed,
                       fmt::format("the engine refused {} {} of the CAD file", what, id));
}

}  // namespace

cad_geometry_handle import_cad(const std::string& path, meshgems_cad_t_* cad,
                               double sew_tolerance) {
  cad_geometry_handle geometry(new cad_geometry);
  std::vector<std::pair<TopoDS_Shape, std::string>> names;
  try {
    TopoDS_Shape shape = read_shape(path, names);
    if (shape.IsNull())
      throw tool_failure(exit_unreadable_input, fmt::format("'{}' holds an empty shape", path));
    ShapeFix_Shape fix(shape);
    fix.Perform();
    shape = fix.Shape();
    // The named faces as the fixing left them.
    for (auto& entry : names) entry.first = fix.Context()->Apply(entry.first);
    if (!free_edges_of(shape).empty()) shape = sew(shape, sew_tolerance, names);
    shape = glue_solids(shape, sew_tolerance > 0 ? sew_tolerance : default_tolerance(shape), names);
    geometry->shape = shape;
  } catch (const Standard_Failure& e) {
    throw tool_failure(exit_unreadable_input,
                       fmt::format("cannot read '{}': {}", path, e.GetMessageString()));
  }
  const TopoDS_Shape& shape = geometry->shape;
  TopTools_IndexedMapOfShape faces, edges, vertices;
  TopExp::MapShapes(shape, TopAbs_FACE, faces);
  TopExp::MapShapes(shape, TopAbs_EDGE, edges);
  TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);
  if (faces.Extent() == 0)
    throw tool_failure(exit_unreadable_input, fmt::format("'{}' holds a shape with no face", path));
  for (const TopoDS_Shape& edge : free_edges_of(shape))
    if (const int id = edges.FindIndex(edge); id > 0) geometry->free_edges.push_back(id);
  std::sort(geometry->free_edges.begin(), geometry->free_edges.end());
  for (const auto& [named, name] : names)
    for (TopExp_Explorer f(named, TopAbs_FACE); f.More(); f.Next())
      if (const int id = faces.FindIndex(f.Current()); id > 0) geometry->face_names[id] = name;
  try {
    for (int v = 1; v <= vertices.Extent(); ++v) {
      const TopoDS_Vertex& vertex = TopoDS::Vertex(vertices(v));
      const gp_Pnt p = BRep_Tool::Pnt(vertex);
      const double xyz[3] = {p.X(), p.Y(), p.Z()};
      check(meshgems_cad_add_vertex(cad, v, xyz, BRep_Tool::Tolerance(vertex)), "vertex", v);
    }
    for (int e = 1; e <= edges.Extent(); ++e) {
      const TopoDS_Edge edge = TopoDS::Edge(edges(e).Oriented(TopAbs_FORWARD));
      TopoDS_Vertex first, last;
      TopExp::Vertices(edge, first, last);
      double t0 = 0, t1 = 0;
      BRep_Tool::Range(edge, t0, t1);
      const int start = vertices.FindIndex(first), end = vertices.FindIndex(last);
      if (BRep_Tool::Degenerated(edge)) {
        check(meshgems_cad_add_edge(cad, e, t0, t1, start, end, nullptr, nullptr), "edge", e);
        check(meshgems_cad_set_edge_degenerate(cad, e, 1), "edge", e);
        continue;
      }
      geometry->curves.emplace_back(edge);
      check(meshgems_cad_add_edge(cad, e, t0, t1, start, end, &evaluate_curve,
                                  &geometry->curves.back()),
            "edge", e);
    }
    for (int f = 1; f <= faces.Extent(); ++f) {
      const TopoDS_Face face = TopoDS::Face(faces(f));
      double box[4] = {0, 0, 0, 0};
      BRepTools::UVBounds(face, box[0], box[1], box[2], box[3]);
      const BRepAdaptor_Surface& surface = geometry->surfaces.emplace_back(face, false);
      face_evaluator& evaluator = geometry->evaluators.emplace_back();
      evaluator.located = &surface;
      if (surface.Trsf().Form() == gp_Identity) {
        evaluator.unmoved = &surface.Surface();
        switch (surface.GetType()) {
          case GeomAbs_Plane:
          case GeomAbs_Cylinder:
          case GeomAbs_Cone:
          case GeomAbs_Sphere:
          case GeomAbs_Torus:
            evaluator.elementary = surface.Surface().Surface().get();
            break;
          default:
            break;
        }
      }
      check(meshgems_cad_add_face(cad, f, box, face.Orientation() == TopAbs_REVERSED ? -1 : 1,
                                  &evaluate_surface, &evaluator),
            "face", f);
      const TopoDS_Wire outer = BRepTools::OuterWire(face);
      int loop = 0;
      for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next()) {
        const TopoDS_Wire wire = TopoDS::Wire(w.Current());
        check(meshgems_cad_add_loop(cad, f, ++loop, wire.IsSame(outer) ? 1 : 0), "face", f);
        for (BRepTools_WireExplorer use(wire, face); use.More(); use.Next()) {
          const TopoDS_Edge& edge = use.Current();
          double first = 0, last = 0;
          Handle(Geom2d_Curve) pcurve = BRep_Tool::CurveOnSurface(edge, face, first, last);
          if (pcurve.IsNull())
            throw tool_failure(exit_unreadable_input,
                               fmt::format("'{}': edge {} has no curve on face {}", path,
                                           edges.FindIndex(edge), f));
          geometry->pcurves.push_back(pcurve);
          check(meshgems_cad_add_edge_use(cad, f, loop, edges.FindIndex(edge),
                                          edge.Orientation() == TopAbs_REVERSED ? -1 : 1,
                                          &evaluate_pcurve, &geometry->pcurves.back()),
                "face", f);
        }
      }
    }
  } catch (const Standard_Failure& e) {
    throw tool_failure(exit_unreadable_input,
                       fmt::format("cannot describe '{}': {}", path, e.GetMessageString()));
  }
  return geometry;
}

}  // namespace ostrel_mesh

// The module's entry points, found by name by cad_loader.cpp. No exception
// crosses them: a failure comes back as its exit status and its text.
extern "C" __attribute__((visibility("default"))) int ostrel_mesh_cad_import(
    const char* path, meshgems_cad_t_* cad, double sew_tolerance,
    ostrel_mesh::cad_geometry** geometry, char* message, std::size_t message_size) {
  const auto tell = [&](const char* text) { std::snprintf(message, message_size, "%s", text); };
  try {
    *geometry = ostrel_mesh::import_cad(path, cad, sew_tolerance).release();
    return 0;
  } catch (const ostrel_mesh::tool_failure& e) {
    tell(e.what());
    return e.status();
  } catch (const std::exception& e) {
    tell(fmt::format("cannot read '{}': {}", path, e.what()).c_str());
    return ostrel_mesh::exit_unreadable_input;
  }
}

extern "C" __attribute__((visibility("default"))) void ostrel_mesh_cad_delete(
    ostrel_mesh::cad_geometry* geometry) {
  delete geometry;
}

// What the import found, read by the tool through the module.
extern "C" __attribute__((visibility("default"))) int ostrel_mesh_cad_face_count(
    const ostrel_mesh::cad_geometry* geometry) {
  return static_cast<int>(geometry->surfaces.size());
}

extern "C" __attribute__((visibility("default"))) const std::map<int, std::string>*
ostrel_mesh_cad_face_names(const ostrel_mesh::cad_geometry* geometry) {
  return &geometry->face_names;
}

extern "C" __attribute__((visibility("default"))) const std::vector<int>*
ostrel_mesh_cad_free_edges(const ostrel_mesh::cad_geometry* geometry) {
  return &geometry->free_edges;
}

// The point of the CAD nearest `xyz`: on the curve of an edge that faces
// `face` and `other` share (the nearest such edge) when they differ, else on
// the surface of `face`. 0 on success with the point in `out`; 1 when the
// faces are unknown, share no edge or the projection fails.
extern "C" __attribute__((visibility("default"))) int ostrel_mesh_cad_project(
    const ostrel_mesh::cad_geometry* geometry, int face, int other, const double xyz[3],
    double out[3]) {
  const int faces = static_cast<int>(geometry->surfaces.size());
  if (face < 1 || face > faces || other < 0 || other > faces) return 1;
  try {
    const gp_Pnt p(xyz[0], xyz[1], xyz[2]);
    gp_Pnt best;
    if (other == 0 || other == face) {
      const auto& surface = geometry->surfaces[static_cast<std::size_t>(face - 1)];
      ShapeAnalysis_Surface analysis(BRep_Tool::Surface(surface.Face()));
      const gp_Pnt2d uv = analysis.ValueOfUV(p, Precision::Confusion());
      best = analysis.Value(uv);
    } else {
      const TopoDS_Face& a = geometry->surfaces[static_cast<std::size_t>(face - 1)].Face();
      const TopoDS_Face& b = geometry->surfaces[static_cast<std::size_t>(other - 1)].Face();
      TopTools_IndexedMapOfShape edges_of_b;
      TopExp::MapShapes(b, TopAbs_EDGE, edges_of_b);
      double nearest = -1;
      for (TopExp_Explorer e(a, TopAbs_EDGE); e.More(); e.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
        if (BRep_Tool::Degenerated(edge) || !edges_of_b.Contains(edge)) continue;
        const BRepAdaptor_Curve curve(edge);
        gp_Pnt on;
        double t = 0;
        const double distance =
            ShapeAnalysis_Curve().Project(curve, p, Precision::Confusion(), on, t, Standard_False);
        if (nearest < 0 || distance < nearest) {
          nearest = distance;
          best = on;
        }
      }
      if (nearest < 0) return 1;
    }
    for (int k = 0; k < 3; ++k) out[k] = best.Coord(k + 1);
    return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]) ? 0 : 1;
  } catch (...) {
    return 1;
  }
}
