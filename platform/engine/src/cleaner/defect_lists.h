// Finding the defects of a triangle surface and repairing what can be
// repaired without guessing at the user's intent. Indices everywhere are
// 1-based, as the engine numbers them.
#ifndef MGS_CLEANER_DEFECT_LISTS_H
#define MGS_CLEANER_DEFECT_LISTS_H

#include <string>
#include <vector>

#include "core/engine.h"

struct meshgems_mesh_t_;

namespace mgs {
namespace cleaner {

// Thresholds of a check, resolved from the parameters against the size of
// one surface by resolve().
struct thresholds {
  double small_area = 0;      // triangles with area below this, or none, are SmallTri
  double min_quality = 0;     // triangles with shape quality below this are BadShape
  double near_distance = 0;   // disjoint triangles closer than this are NearTri
  double merge_distance = 0;  // vertices closer than this are duplicates
};

// The settings as given: relative or zero values, resolved against the
// size of one surface by resolve().
struct settings {
  double small_area_ratio = 0;  // times the squared bounding-box diagonal
  double min_quality = 0;
  double near_distance = 0;  // 0: relative to the triangles' sides
  double resolution = 0;     // 0: a millionth of the bounding-box diagonal
  bool remove_duplicates = true;
  bool close_seams = true;        // split free sides at T-junctions and zip narrow cracks
  bool remove_degenerate = true;  // remove collinear, cap and needle faces
  bool resolve_intersections = true;
  int max_hole_size = 0;       // in sides; 0 fills no hole
  int min_component_size = 0;  // in triangles; 0 keeps every component
  bool wrap = false;
  double wrap_alpha = 0;         // 0: a fiftieth of the bounding-box diagonal
  double wrap_offset = 0;        // 0: a thousandth of the bounding-box diagonal
  double repair_time_limit = 0;  // seconds each polygon-mesh repair step may take; 0 no limit
};
thresholds resolve(const settings& given, const meshgems_mesh_t_& mesh);

// The eight lists. Overlap, Inter and NearTri hold pairs of triangles:
// entries 2k-1 and 2k are the two triangles of pair k. Overlap and Inter are
// the pairs that lie on each other and that otherwise cross or touch, judged
// exactly as every volume mesher's pre-check judges them. FreeEdge holds, for
// each free edge, the triangle that has it, and for each edge used by three
// triangles or more, every triangle that has it. PointFixable holds the vertices
// a fix merges into a lower-numbered vertex. Inter_1d holds pairs of edge
// elements that cross: entries 2k-1 and 2k.
struct defects {
  std::vector<int> small_tri, bad_shape, overlap, free_edge, inter, near_tri, point_fixable,
      inter_1d;
  std::string summary() const;
};

// Runs every check, polling `monitor` between stages and every few thousand
// pairs of triangles or edges; throws run_interrupted when a stop is requested.
defects find_defects(const meshgems_mesh_t_& mesh, const thresholds& limits, run_monitor& monitor);

// Repairs `mesh` in place: merges duplicate vertices, removes triangles left
// with fewer than three distinct corners and (when asked) triangles that
// repeat another, closes T-junctions and cracks narrower than the merge
// distance, and removes vertices no element uses. When the surface still has
// free or non-manifold sides, degenerate faces or crossing triangles, or
// when a wrap is asked for, the polygon-mesh repairs of surface_repair.h run
// on its triangles as `given` sets them. Last, orients the triangles of each
// connected component consistently, outward for closed components. Tags
// follow their triangles (new triangles take the tag of the nearest input
// triangle); vertex data and edge elements follow their vertices by position.
// Returns a sentence saying what was done, and sets *found to the lists of
// the repaired surface (orientation changes none of them).
std::string repair(meshgems_mesh_t_& mesh, const thresholds& limits, const settings& given,
                   run_monitor& monitor, defects* found);

}  // namespace cleaner
}  // namespace mgs

#endif
