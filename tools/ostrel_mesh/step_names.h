// Names and colours of the faces of a STEP file, read through OpenCASCADE's
// document framework (XCAF): what the file's author called each face, or
// the colour it gave it, becomes the name of the face's tag.
#ifndef OSTREL_MESH_STEP_NAMES_H
#define OSTREL_MESH_STEP_NAMES_H

#include <TopoDS_Shape.hxx>

#include <string>
#include <utility>
#include <vector>

namespace ostrel_mesh {

// A shape read from a STEP file, with the name of each face that has a
// name or a colour ("lid", "lid #ff0000", "#ff0000").
struct named_shape {
  TopoDS_Shape shape;
  std::vector<std::pair<TopoDS_Shape, std::string>> face_names;
};

// Reads the STEP file with its names and colours. Throws tool_failure with
// exit_unreadable_input when it is not a STEP file or holds no shape.
named_shape read_step_with_names(const std::string& path);

}  // namespace ostrel_mesh

#endif
