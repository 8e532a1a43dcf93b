/*
 * Holds the size maps a caller registers and turns their callbacks into the edge lengths, angles
 * and vertex counts wanted at points of a CAD model. The set owns the maps and hands out plain
 * pointers to them; the field sorts those pointers by type when it is built. A query passes a
 * starting value through the maps of the types that apply, and each answer can only lower it, so
 * the strictest request wins; vertex counts instead take the largest. Edge queries also consult
 * the faces along the edge, through each face's own pcurve. A callback that fails or gives an
 * unusable value ends the query with cad::evaluation_failure.
 */
#include "cadsurf/sizemaps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace mgs {
namespace cadsurf {
namespace {

constexpr double degree = 3.14159265358979323846 / 180;

const char* type_name(int type) noexcept {
  switch (type) {
    case meshgems_sizemap_type_iso_cad_face:
      return "iso_cad_face";
    case meshgems_sizemap_type_iso_cad_edge:
      return "iso_cad_edge";
    case meshgems_sizemap_type_iso_cad_point:
      return "iso_cad_point";
    case meshgems_sizemap_type_geometric_cad_face:
      return "geometric_cad_face";
    case meshgems_sizemap_type_geometric_cad_edge:
      return "geometric_cad_edge";
    case meshgems_sizemap_type_geometric_cad_point:
      return "geometric_cad_point";
    case meshgems_sizemap_type_iso_mesh_face_tag:
      return "iso_mesh_face_tag";
    case meshgems_sizemap_type_geometric_mesh_face_tag:
      return "geometric_mesh_face_tag";
    case meshgems_sizemap_type_iso_3d:
      return "iso_3d";
    case meshgems_sizemap_type_number_of_vertices_cad_edge:
      return "number_of_vertices_cad_edge";
    default:
      return "unknown";
  }
}

// The types whose callbacks answer in degrees; ask checks their range and converts them, while
// values of the other types pass through as they are.
bool is_angle(int type) {
  return type == meshgems_sizemap_type_geometric_cad_face ||
         type == meshgems_sizemap_type_geometric_cad_edge ||
         type == meshgems_sizemap_type_geometric_cad_point ||
         type == meshgems_sizemap_type_geometric_mesh_face_tag;
}

// Six significant digits fit easily in the buffer, exponent and sign included, and a NaN or an
// infinity prints too, which the refusal messages need.
std::string number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", x);
  return text;
}

}  // namespace

// Null means the type is accepted. A type within 1 to 15 that has no case of its own falls to the
// default and gets null, so a type to be refused needs an explicit case here.
const char* sizemap_refusal(int type) noexcept {
  switch (type) {
    case meshgems_sizemap_type_iso_mesh_vertex:
      return "a size at the vertices of an input mesh is for remeshing a mesh; cadsurf meshes a "
             "CAD description: give the size on the CAD faces, edges or points, or over space";
    case meshgems_sizemap_type_aniso_mesh_vertex:
    case meshgems_sizemap_type_aniso_3d:
      return "anisotropic size maps are not taken: cadsurf makes isotropic triangles; give an "
             "edge length instead (iso_3d or iso_cad_*)";
    case meshgems_sizemap_type_axisymmetric_along_cad_edge:
      return "axisymmetric size maps along a CAD edge are not taken: give the size over space "
             "with iso_3d as a function of the distance from the edge";
    case meshgems_sizemap_type_boundary_layer_around_cad_edge:
      return "boundary layers around a CAD edge are not made by cadsurf: prism layers are the "
             "hybrid mesher's";
    default:
      return type < 1 || type > 15
                 ? "unknown size map type: the types run from 1 to 15 (meshgems/sizemap.h)"
                 : nullptr;
  }
}

// Maps still held at the end are marked and counted here. Those already removed have left maps_,
// so no map is counted as destroyed twice.
sizemap_set::~sizemap_set() {
  for (const auto& map : maps_) {
    map->header.kind = object_kind::none;
    count_destroyed(object_kind::sizemap);
  }
}

meshgems_sizemap_t_* sizemap_set::add(meshgems_context_t_* context, meshgems_sizemap_type type,
                                      meshgems_sizemap_value_t value, void* user_data) {
  auto map = std::make_unique<meshgems_sizemap_t_>();
  map->header.kind = object_kind::sizemap;
  map->owner = this;
  map->context = context;
  map->type = type;
  map->value = value;
  map->user_data = user_data;
  // Numbers start at 1 and remove does not give them back, so an error message naming a map stays
  // unambiguous: after adding three and removing the second, the next is number 4.
  map->number = ++made_;
  maps_.push_back(std::move(map));
  count_created(object_kind::sizemap);
  // The map has its own allocation, so this pointer stays valid while maps_ grows, until remove or
  // the set's destructor.
  return maps_.back().get();
}

// Only addresses are compared before a match, so a pointer that is not in the set is ignored
// without being read. The marking must precede the erase, which frees the map.
void sizemap_set::remove(meshgems_sizemap_t_* map) noexcept {
  for (auto it = maps_.begin(); it != maps_.end(); ++it)
    if (it->get() == map) {
      map->header.kind = object_kind::none;
      count_destroyed(object_kind::sizemap);
      maps_.erase(it);
      return;
    }
}

// The pointers are in order of creation and own nothing: they must not be used after their map is
// removed or the set is gone.
std::vector<const meshgems_sizemap_t_*> sizemap_set::maps() const {
  std::vector<const meshgems_sizemap_t_*> out;
  for (const auto& map : maps_) out.push_back(map.get());
  return out;
}

// The stored uses point into the loops of `d`, so the description must outlive the field and its
// loops must stay unchanged. An edge that one face uses twice, such as a seam, is entered twice,
// because each use has its own pcurve and so its own (u, v).
size_field::size_field(const cad::description& d, std::vector<const meshgems_sizemap_t_*> maps,
                       bool given_tags)
    : d_(d), given_tags_(given_tags) {
  for (const meshgems_sizemap_t_* map : maps) by_type_[map->type].push_back(map);
  bool on_faces = false;
  for (const int type :
       {meshgems_sizemap_type_iso_cad_face, meshgems_sizemap_type_iso_mesh_face_tag,
        meshgems_sizemap_type_geometric_cad_face, meshgems_sizemap_type_geometric_mesh_face_tag})
    on_faces = on_faces || by_type_.count(type) != 0;
  // Without face or tag maps the table stays empty, and the edge queries return before evaluating
  // any pcurve.
  if (!on_faces) return;
  for (const auto& [id, f] : d.faces)
    for (const auto& entry : f.loops)
      for (const cad::edge_use& u : entry.second.uses) uses_of_edge_[u.edge].emplace_back(id, &u);
}

// For angle types `current` and the result are in radians although the callback answers in
// degrees: with 0.5 so far, an answer of 45 becomes about 0.785 and 0.5 is kept.
double size_field::ask(const meshgems_sizemap_t_& map, int id, const double* where,
                       const char* what, double current) const {
  // Starts at 0 so that a callback that succeeds without writing a value counts as asking for
  // nothing.
  double value = 0;
  const int status = map.value(id, where, &value, map.user_data);
  const std::string name = "size map " + std::to_string(map.number) + " (" + type_name(map.type) +
                           ") on " + what + " " + std::to_string(id);
  if (status != 0)
    throw cad::evaluation_failure(name + ": its callback failed with status " +
                                  std::to_string(status));
  if (value == 0) return current;  // nothing asked here
  // NaN gets past the comparison with 0 above and is caught here by isfinite.
  if (!std::isfinite(value) || value < 0)
    throw cad::evaluation_failure(name + ": gave " + number(value) +
                                  ", which is neither a positive number nor 0");
  if (is_angle(map.type)) {
    // Must be tested before the conversion, while the value is still in degrees.
    if (value > 90)
      throw cad::evaluation_failure(name + ": gave an angle of " + number(value) +
                                    " degrees; angles run up to 90");
    value *= degree;
  }
  return std::min(current, value);
}

double size_field::ask_all(int type, int id, const double* where, const char* what,
                           double current) const {
  const auto found = by_type_.find(type);
  if (found == by_type_.end()) return current;
  for (const meshgems_sizemap_t_* map : found->second)
    current = ask(*map, id, where, what, current);
  return current;
}

// Maps by tag see the face's own id when tags are not in use or the face's tag is not positive.
int size_field::tag_of(int face) const {
  const int tag = d_.faces.at(face).tag;
  return given_tags_ && tag > 0 ? tag : face;
}

double size_field::face_size(int face, const cad::point2& uv, const cad::point3& xyz,
                             double h) const {
  h = ask_all(meshgems_sizemap_type_iso_cad_face, face, uv.data(), "face", h);
  h = ask_all(meshgems_sizemap_type_iso_mesh_face_tag, tag_of(face), xyz.data(), "tag", h);
  // Maps over space belong to no entity, so their callbacks receive id 0.
  return ask_all(meshgems_sizemap_type_iso_3d, 0, xyz.data(), "space", h);
}

double size_field::face_angle(int face, const cad::point2& uv, const cad::point3& xyz,
                              double a) const {
  a = ask_all(meshgems_sizemap_type_geometric_cad_face, face, uv.data(), "face", a);
  return ask_all(meshgems_sizemap_type_geometric_mesh_face_tag, tag_of(face), xyz.data(), "tag", a);
}

// Maps over space are asked once, ahead of the faces, because their answer depends on the position
// alone. From 2, an edge map giving 1.5 and two faces giving 1 and 0.8 lead to 0.8.
double size_field::edge_size(int edge, double t, const cad::point3& xyz, double h) const {
  h = ask_all(meshgems_sizemap_type_iso_cad_edge, edge, &t, "edge", h);
  h = ask_all(meshgems_sizemap_type_iso_3d, 0, xyz.data(), "space", h);
  // An edge is as fine as the finest face along it, so that the faces'
  // sizes reach their boundaries.
  const auto found = uses_of_edge_.find(edge);
  if (found == uses_of_edge_.end()) return h;
  for (const auto& [face, use] : found->second) {
    cad::point2 uv{}, duv{};
    cad::evaluate_pcurve(*use, face, t, uv, duv);
    h = ask_all(meshgems_sizemap_type_iso_cad_face, face, uv.data(), "face", h);
    h = ask_all(meshgems_sizemap_type_iso_mesh_face_tag, tag_of(face), xyz.data(), "tag", h);
  }
  return h;
}

double size_field::edge_angle(int edge, double t, const cad::point3& xyz, double a) const {
  a = ask_all(meshgems_sizemap_type_geometric_cad_edge, edge, &t, "edge", a);
  const auto found = uses_of_edge_.find(edge);
  if (found == uses_of_edge_.end()) return a;
  for (const auto& [face, use] : found->second) {
    cad::point2 uv{}, duv{};
    cad::evaluate_pcurve(*use, face, t, uv, duv);
    a = face_angle(face, uv, xyz, a);
  }
  return a;
}

double size_field::vertex_size(int vertex, const cad::point3& xyz, double h) const {
  h = ask_all(meshgems_sizemap_type_iso_cad_point, vertex, xyz.data(), "vertex", h);
  return ask_all(meshgems_sizemap_type_iso_3d, 0, xyz.data(), "space", h);
}

double size_field::vertex_angle(int vertex, const cad::point3& xyz, double a) const {
  return ask_all(meshgems_sizemap_type_geometric_cad_point, vertex, xyz.data(), "vertex", a);
}

// Returns 0 when no map asks for a count on this edge. Maps giving 5, 0 and 8 result in 8.
int size_field::edge_vertex_count(int edge) const {
  const auto found = by_type_.find(meshgems_sizemap_type_number_of_vertices_cad_edge);
  if (found == by_type_.end()) return 0;
  int count = 0;
  for (const meshgems_sizemap_t_* map : found->second) {
    double value = 0;
    const std::string name = "size map " + std::to_string(map->number) +
                             " (number_of_vertices_cad_edge) on edge " + std::to_string(edge);
    // The count concerns the whole edge, so the callback gets a null position and must not read
    // it.
    if (map->value(edge, nullptr, &value, map->user_data) != 0)
      throw cad::evaluation_failure(name + ": its callback failed");
    if (value == 0) continue;  // nothing asked for this edge
    // The upper bound also keeps the conversion to int below within range; 2.5 is refused by the
    // comparison with its floor.
    if (!std::isfinite(value) || value < 2 || value != std::floor(value) || value > 1e7)
      throw cad::evaluation_failure(name + ": gave " + number(value) +
                                    ", which is neither a whole number of at least 2 nor 0");
    // The finest wins, as with sizes.
    count = std::max(count, static_cast<int>(value));
  }
  return count;
}

}  // namespace cadsurf
}  // namespace mgs
