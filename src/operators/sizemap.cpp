/*
 * Defines the destructors of the sizemap classes in one translation unit, giving their virtual
 * tables a single home in the library.
 */
#include "ostrel/sizemap.h"

namespace Ostrel {

// Out of line, so each class's virtual table and type information exist
// once, inside the library.
sizemap::~sizemap() = default;
// Defaulting a destructor outside its class makes it user-provided, so the type is not trivially
// destructible even if it holds nothing. A further sizemap class whose header declares its
// destructor without a body needs a definition here too, or code that uses it fails to link.
sizemap_iso_cad_face::~sizemap_iso_cad_face() = default;
sizemap_iso_cad_edge::~sizemap_iso_cad_edge() = default;
sizemap_iso_cad_point::~sizemap_iso_cad_point() = default;
sizemap_geometric_cad_face::~sizemap_geometric_cad_face() = default;
sizemap_geometric_cad_edge::~sizemap_geometric_cad_edge() = default;
sizemap_geometric_cad_point::~sizemap_geometric_cad_point() = default;
sizemap_iso_mesh_vertex::~sizemap_iso_mesh_vertex() = default;
sizemap_iso_mesh_face_tag::~sizemap_iso_mesh_face_tag() = default;
sizemap_geometric_mesh_face_tag::~sizemap_geometric_mesh_face_tag() = default;
sizemap_aniso_mesh_vertex::~sizemap_aniso_mesh_vertex() = default;
sizemap_iso_3d::~sizemap_iso_3d() = default;
sizemap_aniso_3d::~sizemap_aniso_3d() = default;
sizemap_number_of_vertices_cad_edge::~sizemap_number_of_vertices_cad_edge() = default;
sizemap_axisymmetric_along_cad_edge::~sizemap_axisymmetric_along_cad_edge() = default;
sizemap_boundary_layer_around_cad_edge::~sizemap_boundary_layer_around_cad_edge() = default;

}  // namespace Ostrel
