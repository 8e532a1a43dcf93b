// The only source that reaches TetGen.
#include "tetra/tetgen_wall.h"

#include "core/engine.h"
#include "tetra/stdout_capture.h"

#include <tetgen.h>

#if defined(MGS_TETGEN_LIBRARY)
#include <dlfcn.h>
#endif

#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace mgs {
namespace tetra {
namespace {

// TetGen keeps state in globals (its exact-arithmetic constants) and prints
// on the process's standard output, which is captured around each run: one
// run at a time in the whole process.
std::mutex tetgen_mutex;

using tetrahedralize_fn = void (*)(char*, tetgenio*, tetgenio*, tetgenio*, tetgenio*);

// TetGen's entry point, or null with the reason in *why.
//
// Gmsh carries its own, different copy of TetGen's classes under the same
// names. Where both libraries are in the process's global symbol scope,
// whichever was loaded first serves the other's calls, and the other
// crashes. So, where the build says where TetGen's library is, it is opened
// privately (RTLD_LOCAL: its calls stay inside it) and never closed; the
// only symbol taken from it is tetrahedralize (tetgenio is all inline).
// Called with tetgen_mutex held.
tetrahedralize_fn tetgen_entry(std::string* why) {
#if defined(MGS_TETGEN_LIBRARY)
  static tetrahedralize_fn entry = nullptr;
  static std::string failure;
  if (entry != nullptr || !failure.empty()) {
    *why = failure;
    return entry;
  }
  void* library = ::dlopen(MGS_TETGEN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* text = ::dlerror();
    failure =
        std::string("cannot load TetGen (") + (text != nullptr ? text : MGS_TETGEN_LIBRARY) + ")";
  } else {
    // tetrahedralize(char*, tetgenio*, tetgenio*, tetgenio*, tetgenio*)
    entry = reinterpret_cast<tetrahedralize_fn>(
        ::dlsym(library, "_Z14tetrahedralizePcP8tetgenioS1_S1_S1_"));
    if (entry == nullptr) failure = "TetGen's library has no tetrahedralize function";
  }
  *why = failure;
  return entry;
#else
  (void)why;
  return &tetrahedralize;
#endif
}

// The run in progress on this thread, for the refinement callback.
thread_local run_monitor* current_monitor = nullptr;
thread_local long callback_calls = 0;

// TetGen asks this, for every tetrahedron it checks while refining, whether
// the tetrahedron must be split. The answer is always "not for us" (TetGen's
// own quality and size tests decide), so the mesh is the same as without the
// callback; the call is where a long refinement polls for a stop request.
// Once a stop is asked for, polling ends and the run goes on to its end,
// whose result is then dropped: an exception thrown from here would unwind
// through TetGen past the memory its refinement allocates and frees itself.
bool poll_during_refinement(REAL*, REAL*, REAL*, REAL*, REAL*, REAL) {
  if (current_monitor == nullptr || current_monitor->stopped()) return false;
  if ((++callback_calls & 4095) == 0) (void)current_monitor->poll();
  return false;
}

// A number in a form TetGen's switch parser reads (no exponent: 'e' is a
// switch letter of its own).
std::string number(double v) {
  char buffer[64];
  const int digits = v > 0 ? std::max(0, 10 - static_cast<int>(std::floor(std::log10(v)))) : 0;
  std::snprintf(buffer, sizeof buffer, "%.*f", std::min(digits, 40), v);
  std::string s = buffer;
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

// Takes back, before tetgenio's destructor runs, every array lent to it
// from our own storage: tetgenio deletes whatever its pointers hold.
class lent_arrays {
 public:
  explicit lent_arrays(tetgenio& io) : io_(io) {}
  lent_arrays(const lent_arrays&) = delete;
  lent_arrays& operator=(const lent_arrays&) = delete;
  ~lent_arrays() {
    io_.pointlist = nullptr;
    io_.pointmtrlist = nullptr;
    io_.facetlist = nullptr;
    io_.facetmarkerlist = nullptr;
    io_.tetrahedronlist = nullptr;
    io_.tetrahedronattributelist = nullptr;
    io_.trifacelist = nullptr;
    io_.trifacemarkerlist = nullptr;
    io_.numberofpoints = 0;
    io_.numberoffacets = 0;
    io_.numberoftetrahedra = 0;
    io_.numberoftrifaces = 0;
  }

 private:
  tetgenio& io_;
};

std::string failure_reason(int code) {
  switch (code) {
    case tetgen_failed_memory:
      return "TetGen ran out of memory";
    case tetgen_failed_internal:
      return "TetGen met an internal error";
    case tetgen_failed_intersection:
      return "TetGen found a self-intersection of the surface";
    case tetgen_failed_small_feature:
      return "TetGen found an input feature too small for its tolerance";
    case tetgen_failed_close_facets:
      return "TetGen found two surface triangles too close to each other";
    case tetgen_failed_input:
      return "TetGen refused the input";
    default:
      return "TetGen failed";
  }
}

template <class T>
void copy_out(std::vector<T>& to, const T* from, long count) {
  if (from == nullptr || count <= 0) {
    to.clear();
    return;
  }
  to.assign(from, from + count);
}

}  // namespace

std::string switch_string(const tetgen_job& job) {
  std::string s;
  switch (job.kind) {
    case tetgen_job::mode::delaunay:
      break;  // no letter: Delaunay of the points
    case tetgen_job::mode::surface:
      s += 'p';
      break;  // p: mesh a piecewise linear complex
    case tetgen_job::mode::volume:
      s += 'r';
      break;  // r: start from the given tetrahedra
  }
  if (job.quality) {
    // q<ratio>/<angle>: insert vertices until every tetrahedron's
    // circumradius-to-shortest-edge ratio and smallest dihedral angle meet the bounds.
    s += 'q' + number(job.radius_edge_ratio) + '/' + number(job.min_dihedral);
    // a<volume>: no tetrahedron larger than this volume.
    if (job.max_volume > 0) s += 'a' + number(job.max_volume);
    // m: also honour the edge length wanted at each vertex.
    if (job.use_sizes) s += 'm';
  }
  // Y: add no Steiner point on the boundary, so that it stays the input surface.
  if (job.keep_boundary && job.kind != tetgen_job::mode::delaunay) s += 'Y';
  // A: number the regions the surface encloses (one attribute per tetrahedron).
  if (job.regions && job.kind != tetgen_job::mode::delaunay) s += 'A';
  // i: insert the additional points into the mesh.
  if (job.insert_points) s += 'i';
  // O<level>/<scheme>: mesh optimisation effort and the operations it may use.
  s += 'O' + std::to_string(job.optimisation_level) + '/' + std::to_string(job.optimisation_scheme);
  // o/<angle>: the largest dihedral angle optimisation works down to.
  if (job.optimisation_max_dihedral > 0) s += "o/" + number(job.optimisation_max_dihedral);
  // J: keep unused input vertices, so that input vertex i stays output vertex i.
  s += 'J';
  // Q: print nothing; V: print statistics and a trace of the run.
  if (job.verbosity <= 0) s += 'Q';
  if (job.verbosity >= 2) s += 'V';
  return s;
}

tetgen_outcome run_tetgen(const tetgen_job& job, const tetgen_input& input, tetgen_output& output,
                          run_monitor& monitor) {
  // Mutable copies: tetgenio takes non-const arrays.
  std::vector<REAL> points(input.points.begin(), input.points.end());
  std::vector<REAL> sizes(input.point_sizes.begin(), input.point_sizes.end());
  std::vector<int> triangles = input.triangles;
  std::vector<int> segments = input.segments;
  std::vector<int> tetrahedra = input.tetrahedra;
  std::vector<REAL> regions(input.tetrahedron_regions.begin(), input.tetrahedron_regions.end());
  std::vector<int> triangle_markers = input.triangle_markers;
  std::vector<REAL> extra(input.extra_points.begin(), input.extra_points.end());

  const int triangle_count = static_cast<int>(triangles.size() / 3);
  const int segment_count = static_cast<int>(segments.size() / 2);
  std::vector<tetgenio::polygon> polygons;
  std::vector<tetgenio::facet> facets;
  std::vector<int> facet_markers;

  tetgenio in, out, add;
  const lent_arrays in_guard(in);
  const lent_arrays add_guard(add);
  in.firstnumber = 1;
  in.numberofpoints = static_cast<int>(points.size() / 3);
  in.pointlist = points.data();
  if (job.use_sizes && !sizes.empty()) {
    in.numberofpointmtrs = 1;
    in.pointmtrlist = sizes.data();
  }
  if (job.kind == tetgen_job::mode::surface) {
    // One facet per triangle and per segment (a polygon of two vertices).
    const int facet_count = triangle_count + segment_count;
    polygons.resize(static_cast<std::size_t>(facet_count));
    facets.resize(static_cast<std::size_t>(facet_count));
    facet_markers.resize(static_cast<std::size_t>(facet_count));
    for (int f = 0; f < facet_count; ++f) {
      tetgenio::polygon& p = polygons[f];
      if (f < triangle_count) {
        p.numberofvertices = 3;
        p.vertexlist = &triangles[3 * static_cast<std::size_t>(f)];
        facet_markers[f] = triangle_markers.empty() ? f + 1 : triangle_markers[f];
      } else {
        const int e = f - triangle_count;
        p.numberofvertices = 2;
        p.vertexlist = &segments[2 * static_cast<std::size_t>(e)];
        facet_markers[f] = input.segment_markers.empty() ? 0 : input.segment_markers[e];
      }
      facets[f].polygonlist = &p;
      facets[f].numberofpolygons = 1;
      facets[f].holelist = nullptr;
      facets[f].numberofholes = 0;
    }
    in.numberoffacets = facet_count;
    in.facetlist = facets.data();
    in.facetmarkerlist = facet_markers.data();
  }
  if (job.kind == tetgen_job::mode::volume) {
    in.numberofcorners = 4;
    in.numberoftetrahedra = static_cast<int>(tetrahedra.size() / 4);
    in.tetrahedronlist = tetrahedra.data();
    if (!regions.empty()) {
      in.numberoftetrahedronattributes = 1;
      in.tetrahedronattributelist = regions.data();
    }
    in.numberoftrifaces = triangle_count;
    in.trifacelist = triangles.data();
    in.trifacemarkerlist = triangle_markers.empty() ? nullptr : triangle_markers.data();
  }
  if (job.insert_points) {
    add.firstnumber = 1;
    add.numberofpoints = static_cast<int>(extra.size() / 3);
    add.pointlist = extra.data();
  }
  in.tetunsuitable = &poll_during_refinement;

  std::string switches = switch_string(job);
  tetgen_outcome outcome;
  {
    const std::lock_guard<std::mutex> lock(tetgen_mutex);
    std::string why;
    const tetrahedralize_fn entry = tetgen_entry(&why);
    if (entry == nullptr) {
      outcome.failure = tetgen_failed_unknown;
      outcome.reason = why;
      return outcome;
    }
    stdout_capture capture;
    current_monitor = &monitor;
    callback_calls = 0;
    try {
      entry(&switches[0], &in, &out, job.insert_points ? &add : nullptr, nullptr);
    } catch (int code) {
      outcome.failure = code;
    } catch (const std::bad_alloc&) {
      outcome.failure = tetgen_failed_memory;
    } catch (...) {
      outcome.failure = tetgen_failed_unknown;
    }
    current_monitor = nullptr;
    outcome.output = capture.finish();
  }
  if (monitor.stopped()) throw run_interrupted{};
  if (outcome.failure != 0) {
    if (outcome.reason.empty()) outcome.reason = failure_reason(outcome.failure);
    return outcome;
  }
  copy_out(output.points, out.pointlist, 3L * out.numberofpoints);
  copy_out(output.tetrahedra, out.tetrahedronlist, 4L * out.numberoftetrahedra);
  if (out.numberoftetrahedronattributes >= 1 && out.tetrahedronattributelist != nullptr) {
    output.tetrahedron_regions.resize(static_cast<std::size_t>(out.numberoftetrahedra));
    for (int t = 0; t < out.numberoftetrahedra; ++t)
      output.tetrahedron_regions[t] =
          out.tetrahedronattributelist[static_cast<std::size_t>(t) *
                                       out.numberoftetrahedronattributes];
  } else {
    output.tetrahedron_regions.clear();
  }
  copy_out(output.triangles, out.trifacelist, 3L * out.numberoftrifaces);
  copy_out(output.triangle_markers, out.trifacemarkerlist, out.numberoftrifaces);
  copy_out(output.segments, out.edgelist, 2L * out.numberofedges);
  copy_out(output.segment_markers, out.edgemarkerlist, out.numberofedges);
  return outcome;
}

}  // namespace tetra
}  // namespace mgs
