// The hybrid mesher's result: the prisms and the tetrahedra in one vertex
// numbering, the proof it passes before the session takes it, what the run
// says of it, and the engine mesh made from it.
#ifndef MGS_HYBRID_LAYER_RESULT_H
#define MGS_HYBRID_LAYER_RESULT_H

#include <string>
#include <vector>

#include "tetra/tetgen_wall.h"

struct meshgems_context_t_;
struct meshgems_mesh_t_;

namespace mgs {

class run_monitor;

namespace hybrid {

struct layer_request;
struct layer_stack;
struct settings;

// Vertex indices are 1-based: the input surface's vertices first (all of
// them, in their order), then the layer vertices layer by layer (layer 1,
// then 2, ..., each in column order; the last layer is the inner surface),
// then the walls' apexes (one per wall), then the vertices TetGen added inside the
// core.
struct hybrid_result {
  std::vector<double> xyz;
  int layers = 0;
  std::vector<int> prisms;            // 6 per prism; prism layer*nt + t lies over input triangle t
  std::vector<int> prism_tags;        // the tag of the input triangle under each
  std::vector<int> tetrahedra;        // 4 per tetrahedron, positive
  std::vector<int> tetrahedron_tags;  // subdomain of each, 1..subdomains
  int subdomains = 0;
  // The subdomain each prism lies in: that of the tetrahedron on its
  // column's inner triangle.
  std::vector<int> prism_subdomains;
  // 5 per pyramid: the walls' (layer_growth.h), wall by wall and layer by
  // layer, with the tag and the subdomain of the prism each closes.
  std::vector<int> pyramids;
  std::vector<int> pyramid_tags;
  std::vector<int> pyramid_subdomains;
};

// Puts the layers, their walls' pyramids and TetGen's core into one
// numbering. `grown` holds the triangles with layers, turned out of the
// volume, and `grown_index` their 0-based input indices; `point_vertex` the
// result vertex of each point given to TetGen (`in`); the apexes follow the
// layer vertices. The core's regions on the outer side of TetGen's input
// triangles (inside the shells the layers grow around) are left out.
hybrid_result assemble(const meshgems_mesh_t_& surface, const std::vector<int>& grown,
                       const std::vector<int>& grown_index, const std::vector<int>& point_vertex,
                       const layer_request& request, const layer_stack& stack,
                       const tetra::tetgen_input& in, const tetra::tetgen_output& core);

// "" when the result is proved sound against the input surface (see
// proof::check: every corner of every element positive, conforming, the
// boundary exactly the input's triangles with their tags, each subdomain's
// volume the volume it encloses); otherwise what failed.
std::string prove(const hybrid_result& result, const meshgems_mesh_t_& surface);

// Smallest scaled Jacobian over the corners of every prism: at each corner
// the determinant of its two triangle edges and its layer edge over the
// product of their lengths, divided by sin 60 degrees, so a right prism on
// an equilateral triangle scores 1, a flat one 0 and an inverted one less.
// *worst receives the 0-based prism that scores it.
double worst_prism_quality(const hybrid_result& result, int* worst);

// Sends the run's summary (and a warning where the layers are much thinner
// than asked) on the monitor's context.
void report(const run_monitor& monitor, const hybrid_result& result, const layer_request& request,
            const layer_stack& stack, const settings& st);

// The result as an engine mesh on the context: the vertices, the input
// triangles as they were given (with their tags), the prisms and the
// tetrahedra.
meshgems_mesh_t_* make_mesh(meshgems_context_t_* context, const meshgems_mesh_t_& surface,
                            const hybrid_result& result);

}  // namespace hybrid
}  // namespace mgs

#endif
