// The pairs of triangles worth judging, found without letting one vertex
// shared by many triangles (the fan an exporter makes of a large polygon, a
// pole, a cone's tip) make every pair of its triangles a candidate: the boxes
// of a fan's triangles all contain its centre, so a plain box sweep offers
// each of the fan's n*(n-1)/2 pairs.
//
// Pairs with no corner at a common point come from a bounding-volume
// hierarchy whose node pairs are skipped when all their triangles share a
// corner, or when boxes fitted along the nodes' own axes are apart (which
// settles the long thin triangles whose axis-aligned boxes overlap on a
// large scale, as a fanned cap's needles and a fine cylinder's sides do). Pairs with a common
// corner p are found at p itself: two triangles with a corner at p meet elsewhere only if they meet
// arbitrarily close to p (what they share is convex and holds p), that is, only if their angular
// sectors at p share a direction; each sector is a great-circle arc on the
// sphere of directions around p, and the arcs are swept by their boxes.
#ifndef MGS_CHECKS_CANDIDATE_PAIRS_H
#define MGS_CHECKS_CANDIDATE_PAIRS_H

#include <functional>
#include <vector>

#include "checks/triangle_pairs.h"

namespace mgs {
namespace checks {

// Calls found(t, u) with t < u (0-based) once for each pair of triangles
// marked usable (degenerate triangles must not be) such that
//  - they have no corner at a common point and may come within
//    grow[t] + grow[u] of each other (all 0 when `grow` is empty): every
//    such pair whose distance is at most that is offered; or
//  - they have a corner at a common point and their sectors there share a
//    direction, which every pair that meets anywhere but the points it
//    shares does.
// Every other pair of usable triangles is certain to meet only where it
// shares corners, and to be farther apart than the growth when it shares
// none. `poll` is called every few thousand steps and may throw to stop the
// search; so may found().
void for_each_candidate_pair(const triangle_soup& soup, const std::vector<char>& usable,
                             const std::vector<double>& grow, const std::function<void()>& poll,
                             const std::function<void(int, int)>& found);

}  // namespace checks
}  // namespace mgs

#endif
