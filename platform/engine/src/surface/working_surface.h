// The surface a mesher reworks: a half-edge mesh built from the session's copy
// of the input, with the constraints the user needs kept (patch boundaries,
// ridges, required entities, corners), and the input itself kept aside so
// that every vertex can be put back onto it. CGAL stays behind this class.
#ifndef MGS_SURFACE_WORKING_SURFACE_H
#define MGS_SURFACE_WORKING_SURFACE_H

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/engine.h"
#include "surface/surface_data.h"

namespace mgs {
namespace surface {

// Thrown while the working surface is built when the input cannot be meshed;
// what() says why, naming the vertex or edge (1-based).
struct input_problem : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// How an edge flip is judged.
enum class flip_rule {
  valence,  // towards valence 6 inside, 4 on a boundary, keeping shapes sane
  quality,  // raises the worse of the two triangles' shape quality
};

// Which vertex positions a smoothing move may take.
struct smooth_rule {
  // A move is kept when the worst shape quality around the vertex is at
  // least this fraction of what it was (1: never worse; below 1 lets a
  // remesher trade a little quality for evenness).
  double keep_ratio = 1.0;
  bool move_feature_vertices = true;  // slide vertices along ridges and patch boundaries
};

class working_surface {
 public:
  // Builds the mesh and the projection structures. Edges whose two triangles'
  // normals differ by more than ridge_angle degrees become ridges (180
  // detects none). Polls `monitor` while it works; throws run_interrupted
  // when a stop is requested and input_problem for a surface it cannot use.
  // \pre `input` passed find_input_problem.
  working_surface(const surface_data& input, double ridge_angle, run_monitor& monitor);
  ~working_surface();
  working_surface(const working_surface&) = delete;
  working_surface& operator=(const working_surface&) = delete;

  // Target edge length at each vertex. The sizes given per input vertex are
  // interpolated at every new or moved vertex from where it lands on the
  // input; the uniform one holds everywhere.
  void set_uniform_size(double size);
  void set_input_vertex_sizes(std::vector<double> sizes);
  // The size at each vertex becomes the mean length of the edges around it
  // (times factor), and stays with the vertex: keeps the local sizing.
  void set_local_sizes(double factor);

  // Each operation returns how many changes it made. Constrained edges are
  // split and collapsed only along themselves; required ones never change.
  int split_long_edges(double ratio);  // longer than ratio * size
  // Shorter than low * size, unless that makes an edge longer than high * size.
  int collapse_short_edges(double low, double high);
  int flip_edges(flip_rule rule);
  int smooth_vertices(const smooth_rule& rule);

  surface_data result() const;
  std::size_t triangle_count() const;
  double mean_edge_length() const;
  double worst_quality() const;
  // What the constraints keep of the worst-shaped triangle: "a ridge", "a
  // patch boundary", "the surface's border" or "a required edge" when one
  // of its sides is such an edge (kept as it is, so no flip or smoothing
  // can change that side), "a required triangle" when it is one, "" when
  // none of its sides is constrained. *held says whether its corners all
  // lie on constrained edges too, so that nothing of it may move but along
  // them.
  std::string worst_triangle_holder(bool* held) const;

 private:
  struct impl;
  std::unique_ptr<impl> impl_;
};

}  // namespace surface
}  // namespace mgs

#endif
