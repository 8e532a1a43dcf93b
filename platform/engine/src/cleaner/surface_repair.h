// The repairs that change a surface's shape: closing seams between patches
// that were meshed apart, and the polygon-mesh repairs (degenerate faces,
// non-manifold vertices, self-intersections, holes, small components and the
// wrapping envelope). They work on a plain triangle soup that the cleaner
// builds from its mesh and turns back into one. The polygon-mesh repairs run
// in the worker program "cleaner-worker": the third-party code they call may
// crash on a surface it does not expect and cannot be interrupted, and there
// neither takes the host down nor delays a stop.
#ifndef MGS_CLEANER_SURFACE_REPAIR_H
#define MGS_CLEANER_SURFACE_REPAIR_H

#include <array>
#include <string>
#include <vector>

#include "core/geometry.h"

namespace mgs {

class run_monitor;

namespace cleaner {

// Triangles as 0-based corner numbers into `points`, each with its tag.
struct editable_surface {
  std::vector<geometry::vec3> points;
  std::vector<std::array<int, 3>> triangles;
  std::vector<int> tags;
};

// Splits each free side that passes within `tolerance` of a free vertex
// lying strictly between its ends (a T-junction, or one side of a crack whose
// two sides were meshed with different vertices) at that vertex, so that the
// two sides then have matching vertices a merge joins. The split triangles
// keep their tag. Returns the number of vertices a side was split at.
int close_t_junctions(editable_surface& soup, double tolerance, run_monitor& monitor);

struct surface_repair_options {
  bool remove_degenerate = true;
  bool resolve_intersections = true;
  int max_hole_edges = 0;           // holes with at most this many sides are filled; 0 none
  int min_component_triangles = 0;  // components with fewer triangles are dropped
  bool wrap = false;
  double wrap_alpha = 0;  // absolute lengths, resolved by the caller
  double wrap_offset = 0;
};

// What repair_surface did, for the fix summary.
struct surface_repair_counts {
  int stitched = 0;            // pairs of free sides joined
  int non_manifold_split = 0;  // vertices added to split non-manifold vertices and edges
  int degenerate_removed = 0;  // degenerate faces removed
  int crossings_found = 0;     // pairs of faces that crossed before
  int crossings_left = 0;      // and after
  int holes_filled = 0;
  int holes_left = 0;  // holes larger than the limit, left open
  int components_removed = 0;
  bool wrapped = false;
  double wrap_distance = 0;  // largest distance of a result vertex from the input
  std::string sentence() const;
};

// Runs the polygon-mesh repairs on `soup` in place (in the worker program).
// Tags of the result come from the input triangle nearest to each new
// triangle.
surface_repair_counts repair_surface(editable_surface& soup, const surface_repair_options& options);

// Runs repair_surface in the worker, which the monitor can stop at once
// (throws run_interrupted). On success replaces `soup` and returns true; when
// the worker fails or dies, leaves `soup` as it was, sets *failure to why and
// returns false.
bool repair_surface_in_worker(editable_surface& soup, const surface_repair_options& options,
                              run_monitor& monitor, surface_repair_counts& counts,
                              std::string* failure);

}  // namespace cleaner
}  // namespace mgs

#endif
