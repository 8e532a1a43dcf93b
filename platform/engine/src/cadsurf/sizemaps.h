// The size maps of a CAD surface meshing session (meshgems/sizemap.h) and
// the size field a run reads from them: the smallest size, or angle, that
// the maps give at a place of a face, an edge or a vertex.
#ifndef MGS_CADSURF_SIZEMAPS_H
#define MGS_CADSURF_SIZEMAPS_H

#include <meshgems/sizemap.h>

#include <map>
#include <memory>
#include <vector>

#include "cad/cad_description.h"
#include "core/engine.h"

namespace mgs {
namespace cadsurf {
class sizemap_set;
}
}  // namespace mgs

struct meshgems_sizemap_t_ {
  mgs::object_header header;  // kind sizemap
  mgs::cadsurf::sizemap_set* owner = nullptr;
  meshgems_context_t_* context = nullptr;
  meshgems_sizemap_type type = meshgems_sizemap_type_iso_3d;
  meshgems_sizemap_value_t value = nullptr;
  void* user_data = nullptr;
  int number = 0;  // in the order the session made its size maps, from 1
};

namespace mgs {
namespace cadsurf {

// Why the session cannot take a size map of this type, or null when it can.
const char* sizemap_refusal(int type) noexcept;

// The size maps a session owns; each is freed with the set.
class sizemap_set {
 public:
  sizemap_set() = default;
  sizemap_set(const sizemap_set&) = delete;
  sizemap_set& operator=(const sizemap_set&) = delete;
  ~sizemap_set();
  meshgems_sizemap_t_* add(meshgems_context_t_* context, meshgems_sizemap_type type,
                           meshgems_sizemap_value_t value, void* user_data);
  void remove(meshgems_sizemap_t_* map) noexcept;
  std::vector<const meshgems_sizemap_t_*> maps() const;

 private:
  std::vector<std::unique_ptr<meshgems_sizemap_t_>> maps_;
  int made_ = 0;
};

// The sizes and angles a run's size maps ask for. Each query takes what the
// run would use without the maps and gives the smallest of it and of every
// map that applies; angles are in radians. A failing callback, or a value
// that is not finite and positive, throws cad::evaluation_failure naming
// the size map and the entity.
class size_field {
 public:
  size_field(const cad::description& d, std::vector<const meshgems_sizemap_t_*> maps,
             bool given_tags);
  double face_size(int face, const cad::point2& uv, const cad::point3& xyz, double h) const;
  double face_angle(int face, const cad::point2& uv, const cad::point3& xyz, double a) const;
  double edge_size(int edge, double t, const cad::point3& xyz, double h) const;
  double edge_angle(int edge, double t, const cad::point3& xyz, double a) const;
  double vertex_size(int vertex, const cad::point3& xyz, double h) const;
  double vertex_angle(int vertex, const cad::point3& xyz, double a) const;
  // Mesh vertices asked for on the edge, its ends included; 0 when no map asks.
  int edge_vertex_count(int edge) const;

 private:
  double ask(const meshgems_sizemap_t_& map, int id, const double* where, const char* what,
             double current) const;
  double ask_all(int type, int id, const double* where, const char* what, double current) const;
  int tag_of(int face) const;

  const cad::description& d_;
  bool given_tags_;
  std::map<int, std::vector<const meshgems_sizemap_t_*>> by_type_;
  // The faces using each edge, with their uses, for face sizes and angles
  // along edges.
  std::map<int, std::vector<std::pair<int, const cad::edge_use*>>> uses_of_edge_;
};

}  // namespace cadsurf
}  // namespace mgs

#endif
