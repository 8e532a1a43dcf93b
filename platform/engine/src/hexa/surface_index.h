// The input surface as the hexahedral mesher queries it: closest points,
// the sharp edges and corners it must keep, and which side of it a point
// lies on. Built once per run.
#ifndef MGS_HEXA_SURFACE_INDEX_H
#define MGS_HEXA_SURFACE_INDEX_H

#include <memory>
#include <vector>

#include "hexa/hex_mesh.h"

namespace mgs {
namespace hexa {

// A point on the surface and the 1-based input triangle it lies on.
struct surface_point {
  vec3 at{0, 0, 0};
  int triangle = 0;
};

class surface_index {
 public:
  // `feature_angle` in degrees: an edge whose two triangles' normals differ
  // by more is sharp; a vertex with one sharp edge or three or more is a
  // corner.
  surface_index(const input_view& input, double feature_angle);
  ~surface_index();
  surface_index(const surface_index&) = delete;
  surface_index& operator=(const surface_index&) = delete;

  surface_point closest(const vec3& p) const;
  double squared_distance(const vec3& p) const;
  // Where the ray from p along `direction` first meets the surface within
  // `reach`; triangle 0 when it does not (or only grazes along a side).
  surface_point first_hit(const vec3& p, const vec3& direction, double reach) const;
  // Whether the surface meets the axis-aligned box from lo to hi.
  bool meets_box(const vec3& lo, const vec3& hi) const;
  // The closest point on a sharp edge; triangle 0 when there is none.
  surface_point closest_on_sharp_edges(const vec3& p) const;
  // The sharp corners, each on one of its triangles.
  const std::vector<surface_point>& corners() const;
  int sharp_edge_count() const;

 private:
  struct trees;
  std::unique_ptr<trees> trees_;
};

}  // namespace hexa
}  // namespace mgs

#endif
