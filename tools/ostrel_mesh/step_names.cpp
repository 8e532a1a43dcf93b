/*
 * Reads a STEP file into an XCAF document, takes the shape out of it and looks up a name and a
 * colour for each distinct face. The reader's modes must be set before the file is read and
 * transferred, because names and colours reach the document only during the transfer. The faces
 * are then searched in the document's shape and colour tools, so the document stays open until the
 * last lookup is done.
 */
#include "step_names.h"

#include <fmt/format.h>

#include <BRep_Builder.hxx>
#include <Interface_Static.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <TDF_Label.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Compound.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include <cmath>

#include "tool_failure.h"

namespace ostrel_mesh {
namespace {

// Returns an empty string for a null label or one without a name. Characters are numbered from 1;
// U+00E9 takes the two-byte branch and becomes C3 A9, U+20AC the three-byte one and becomes E2 82
// AC.
std::string name_of(const TDF_Label& label) {
  Handle(TDataStd_Name) name;
  if (label.IsNull() || !label.FindAttribute(TDataStd_Name::GetID(), name)) return "";
  const TCollection_ExtendedString& text = name->Get();
  std::string out;
  // The name as UTF-8.
  for (int i = 1; i <= text.Length(); ++i) {
    const unsigned c = text.Value(i);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      out += static_cast<char>(0xe0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return out;
}

std::string colour_of(const Handle(XCAFDoc_ColorTool) & colours, const TopoDS_Shape& face) {
  Quantity_Color colour;
  // A colour set for surfaces wins over a general one; a face with neither gives an empty string.
  if (!colours->GetColor(face, XCAFDoc_ColorSurf, colour) &&
      !colours->GetColor(face, XCAFDoc_ColorGen, colour))
    return "";
  const auto byte = [](double x) {
    // Clamps before scaling, so that each channel fits two hex digits: 0.5 gives 127.5, rounded to
    // 128, written 80.
    return static_cast<int>(std::lround(std::max(0.0, std::min(1.0, x)) * 255));
  };
  double r = 0, g = 0, b = 0;
  colour.Values(r, g, b, Quantity_TOC_sRGB);
  return fmt::format("#{:02x}{:02x}{:02x}", byte(r), byte(g), byte(b));
}

// Generic names the STEP translator gives unnamed entities are not names.
bool meaningful(const std::string& name) {
  // The last three tests match prefixes, so "FACE12" is dropped like "FACE"; case counts, so "Face
  // 12" is kept.
  return !name.empty() && name != "NONE" && name != "Open CASCADE STEP translator" &&
         name.rfind("SOLID", 0) != 0 && name.rfind("SHELL", 0) != 0 && name.rfind("FACE", 0) != 0;
}

}  // namespace

named_shape read_step_with_names(const std::string& path) {
  const auto unreadable = [&](const char* why) {
    return tool_failure(exit_unreadable_input, fmt::format("cannot read '{}': {}", path, why));
  };
  Handle(XCAFApp_Application) application = XCAFApp_Application::GetApplication();
  Handle(TDocStd_Document) document;
  application->NewDocument("MDTV-XCAF", document);
  STEPCAFControl_Reader reader;
  // Names of faces are read only when asked for (the switch exists once a
  // reader has been made).
  Interface_Static::SetIVal("read.stepcaf.subshapes.name", 1);
  reader.SetNameMode(true);
  reader.SetColorMode(true);
  if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) throw unreadable("not a STEP file");
  const bool transferred = reader.Transfer(document);
  const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(document->Main());
  const Handle(XCAFDoc_ColorTool) colours = XCAFDoc_DocumentTool::ColorTool(document->Main());
  TDF_LabelSequence roots;
  shapes->GetFreeShapes(roots);
  named_shape out;
  if (transferred && roots.Length() == 1) {
    out.shape = shapes->GetShape(roots.Value(1));
  } else if (transferred && roots.Length() > 1) {
    TopoDS_Compound compound;
    BRep_Builder builder;
    builder.MakeCompound(compound);
    for (int i = 1; i <= roots.Length(); ++i)
      builder.Add(compound, shapes->GetShape(roots.Value(i)));
    out.shape = compound;
  }
  // A failed transfer and a file without free shapes both leave the shape null and end here.
  if (out.shape.IsNull()) {
    application->Close(document);
    throw unreadable("the STEP file holds no shape");
  }
  // The explorer meets a face shared by two solids twice; the map holds it once, so it gets one
  // entry in face_names.
  TopTools_IndexedMapOfShape faces;
  for (TopExp_Explorer f(out.shape, TopAbs_FACE); f.More(); f.Next()) faces.Add(f.Current());
  for (int i = 1; i <= faces.Extent(); ++i) {
    const TopoDS_Shape& face = faces(i);
    TDF_Label label;
    std::string name;
    if (shapes->Search(face, label, true, true, true)) name = name_of(label);
    if (!meaningful(name)) name.clear();
    const std::string colour = colour_of(colours, face);
    // A face named "NONE" and coloured red ends up as "#ff0000" alone, without a leading blank.
    if (!colour.empty()) name += (name.empty() ? "" : " ") + colour;
    if (!name.empty()) out.face_names.emplace_back(face, name);
  }
  // The shapes in out share ownership of their geometry, so they outlive the document.
  application->Close(document);
  return out;
}

}  // namespace ostrel_mesh
