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

// The polygon-mesh repairs, in the order a fix runs them. Each runs in a
// worker of its own with a time limit, so that one that cannot finish on a
// surface is stopped and reported while the others still run.
enum class repair_step : int {
  prepare,     // split non-manifold vertices and edges, separate bodies that touch
               // there, stitch borders, remove degenerate faces
  crossings,   // resolve self-intersections and overlaps
  holes,       // fill holes
  components,  // remove small components
  wrap,        // replace the surface by a wrapping envelope
};
const char* step_name(repair_step step);

struct surface_repair_options {
  repair_step step = repair_step::prepare;  // the one step a worker runs
  double time_limit = 0;                    // seconds a step may take; 0 no limit
  double separation = 0;  // bodies touching at a vertex or an edge are moved apart by
                          // about this much; 0 leaves them touching
  bool remove_degenerate = true;
  int max_hole_edges = 0;           // holes with at most this many sides are filled; 0 none
  int min_component_triangles = 0;  // components with fewer triangles are dropped
  double wrap_alpha = 0;            // absolute lengths, resolved by the caller
  double wrap_offset = 0;
};

// What the steps did, for the fix summary; each step sets its own fields.
struct surface_repair_counts {
  int stitched = 0;            // pairs of free sides joined
  int non_manifold_split = 0;  // vertices added to split non-manifold vertices and edges
  int separated = 0;           // of those, vertices moved to part bodies that touched
  int degenerate_removed = 0;  // degenerate faces removed
  int crossings_found = 0;     // pairs of faces that crossed before
  int crossings_left = 0;      // and after
  int refined_parts = 0;       // crossing parts refined, keeping what bounds a volume
  int refilled_parts = 0;      // crossing parts whose crossing patches were refilled
  int holes_filled = 0;
  int holes_left = 0;  // holes larger than the limit, left open
  int components_removed = 0;
  bool wrapped = false;
  double wrap_distance = 0;  // largest distance of a result vertex from the input
  void add(const surface_repair_counts& step);
};

// The steps' counts and the steps that were not done, with why.
struct surface_repair_outcome {
  surface_repair_counts counts;
  std::vector<std::string> not_done;
  std::string sentence() const;
};

// Runs options.step on `soup` in place (in the worker program). Tags of the
// result come from the input triangle nearest to each new triangle.
surface_repair_counts repair_surface(editable_surface& soup, const surface_repair_options& options);

// Runs each of `steps` in a worker of its own, in order, with the time limit
// of `options`; the monitor can stop any of them at once (throws
// run_interrupted). A step that fails, dies or outlasts its time limit
// leaves `soup` as the steps before it made it, is listed in not_done with
// why, and the next step runs on.
surface_repair_outcome repair_surface_in_workers(editable_surface& soup,
                                                 surface_repair_options options,
                                                 const std::vector<repair_step>& steps,
                                                 run_monitor& monitor);

}  // namespace cleaner
}  // namespace mgs

#endif
