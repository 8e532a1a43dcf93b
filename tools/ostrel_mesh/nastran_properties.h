// The property and material cards that make the engine's NASTRAN bulk data
// a model a solver accepts.
#ifndef OSTREL_MESH_NASTRAN_PROPERTIES_H
#define OSTREL_MESH_NASTRAN_PROPERTIES_H

#include <string>

#include "mesh_data.h"

namespace ostrel_mesh {

// Rewrites the free-field bulk data at path, as the engine writes it (the
// property id of an element is its tag), so that every element refers to a
// property card of its kind: PROD for CROD, PSHELL for CTRIA3 and CQUAD4,
// PSOLID for CTETRA, CPYRAM, CPENTA and CHEXA, all on one MAT1 material.
// A property id stays the element tag unless elements of another
// dimension already use it (a volume's tag 1 and a face's tag 1): those get
// ids above the largest tag. A comment card before each property gives its
// kind, its tag and the tag's name. The material (E 210000, Poisson's ratio
// 0.3, in the model's units) and the shell thickness and rod area (1.0) are
// placeholders for the user to set. Throws tool_failure.
void add_nastran_properties(const std::string& path, const tag_names& names);

}  // namespace ostrel_mesh

#endif
