// One TetGen run on a request of the wall (tetra/tetgen_exchange.h), in the
// calling process: the body of the TetGen worker, and what benchmarks and
// tests compare the worker with. Needs TetGen's header and library.
#ifndef MGS_WORKERS_TETGEN_RUN_H
#define MGS_WORKERS_TETGEN_RUN_H

#include "tetra/tetgen_exchange.h"

#include <tetgen.h>

#include <chrono>
#include <cstdio>
#include <new>
#include <vector>

namespace mgs {
namespace tetra {

inline long checked_tetrahedra = 0;
// Set by the worker program, whose standard output the wall reads.
inline bool print_refinement_progress = false;
inline std::chrono::steady_clock::time_point last_report{};

// TetGen asks this, for every tetrahedron it checks while refining, whether
// the tetrahedron must be split. The answer is always "not for us" (TetGen's
// own quality and size tests decide, so the mesh is the same as without the
// callback); the call is where a long refinement tells, five times a second,
// how far it got.
inline bool count_checked(REAL*, REAL*, REAL*, REAL*, REAL*, REAL) {
  if ((++checked_tetrahedra & 0xff) != 0 || !print_refinement_progress) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_report < std::chrono::milliseconds(200)) return false;
  last_report = now;
  std::printf("%s%ld\n", refinement_progress_prefix, checked_tetrahedra);
  return false;
}

template <class T>
void copy_out_array(std::vector<T>& to, const T* from, long count) {
  if (from == nullptr || count <= 0) return;
  to.assign(from, from + count);
}

// What becomes of TetGen's memory after a run.
enum class tetgen_memory {
  freed,  // given back, as a long-lived process must
  kept,   // left to the end of the process, which is near: no time spent freeing
};

// Runs TetGen on the request, in this process; the result's arrays are
// filled on success. Returns TetGen's failure code, or 0.
inline int run_tetgen_here(tetgen_request& r, tetgen_output& result,
                           tetgen_memory memory = tetgen_memory::freed) {
  tetgen_input& input = r.input;
  const int triangle_count = static_cast<int>(input.triangles.size() / 3);
  const int segment_count = static_cast<int>(input.segments.size() / 2);
  std::vector<tetgenio::polygon> polygons;
  std::vector<tetgenio::facet> facets;
  std::vector<int> facet_markers;

  // Owned here, and destroyed only when the memory is to be freed, after
  // the arrays lent to them from the request are taken back (tetgenio
  // deletes whatever its pointers hold).
  auto* in = new tetgenio;
  auto* out = new tetgenio;
  auto* add = new tetgenio;
  struct teardown {
    tetgenio *in, *out, *add;
    tetgen_memory memory;
    ~teardown() {
      if (memory == tetgen_memory::kept) return;
      in->pointlist = nullptr;
      in->pointmtrlist = nullptr;
      in->facetlist = nullptr;
      in->facetmarkerlist = nullptr;
      in->tetrahedronlist = nullptr;
      in->tetrahedronattributelist = nullptr;
      in->trifacelist = nullptr;
      in->trifacemarkerlist = nullptr;
      in->numberoffacets = 0;
      add->pointlist = nullptr;
      delete in;
      delete out;
      delete add;
    }
  } const guard{in, out, add, memory};
  in->firstnumber = 1;
  in->numberofpoints = static_cast<int>(input.points.size() / 3);
  in->pointlist = input.points.data();
  if (r.use_sizes && !input.point_sizes.empty()) {
    in->numberofpointmtrs = 1;
    in->pointmtrlist = input.point_sizes.data();
  }
  if (r.kind == tetgen_job::mode::surface) {
    // One facet per triangle and per segment (a polygon of two vertices).
    const int facet_count = triangle_count + segment_count;
    polygons.resize(static_cast<std::size_t>(facet_count));
    facets.resize(static_cast<std::size_t>(facet_count));
    facet_markers.resize(static_cast<std::size_t>(facet_count));
    for (int f = 0; f < facet_count; ++f) {
      tetgenio::polygon& p = polygons[f];
      if (f < triangle_count) {
        p.numberofvertices = 3;
        p.vertexlist = &input.triangles[3 * static_cast<std::size_t>(f)];
        facet_markers[f] = input.triangle_markers.empty() ? f + 1 : input.triangle_markers[f];
      } else {
        const int e = f - triangle_count;
        p.numberofvertices = 2;
        p.vertexlist = &input.segments[2 * static_cast<std::size_t>(e)];
        facet_markers[f] = input.segment_markers.empty() ? 0 : input.segment_markers[e];
      }
      facets[f].polygonlist = &p;
      facets[f].numberofpolygons = 1;
      facets[f].holelist = nullptr;
      facets[f].numberofholes = 0;
    }
    in->numberoffacets = facet_count;
    in->facetlist = facets.data();
    in->facetmarkerlist = facet_markers.data();
  }
  if (r.kind == tetgen_job::mode::volume) {
    in->numberofcorners = 4;
    in->numberoftetrahedra = static_cast<int>(input.tetrahedra.size() / 4);
    in->tetrahedronlist = input.tetrahedra.data();
    if (!input.tetrahedron_regions.empty()) {
      in->numberoftetrahedronattributes = 1;
      in->tetrahedronattributelist = input.tetrahedron_regions.data();
    }
    in->numberoftrifaces = triangle_count;
    in->trifacelist = input.triangles.data();
    in->trifacemarkerlist =
        input.triangle_markers.empty() ? nullptr : input.triangle_markers.data();
  }
  if (r.insert_points) {
    add->firstnumber = 1;
    add->numberofpoints = static_cast<int>(input.extra_points.size() / 3);
    add->pointlist = input.extra_points.data();
  }
  in->tetunsuitable = &count_checked;

  try {
    tetrahedralize(&r.switches[0], in, out, r.insert_points ? add : nullptr, nullptr);
  } catch (int code) {
    return code != 0 ? code : tetgen_failed_unknown;
  } catch (const std::bad_alloc&) {
    return tetgen_failed_memory;
  } catch (...) {
    return tetgen_failed_unknown;
  }
  copy_out_array(result.points, out->pointlist, 3L * out->numberofpoints);
  copy_out_array(result.tetrahedra, out->tetrahedronlist, 4L * out->numberoftetrahedra);
  if (out->numberoftetrahedronattributes >= 1 && out->tetrahedronattributelist != nullptr) {
    result.tetrahedron_regions.resize(static_cast<std::size_t>(out->numberoftetrahedra));
    for (int t = 0; t < out->numberoftetrahedra; ++t)
      result.tetrahedron_regions[t] =
          out->tetrahedronattributelist[static_cast<std::size_t>(t) *
                                        out->numberoftetrahedronattributes];
  }
  copy_out_array(result.triangles, out->trifacelist, 3L * out->numberoftrifaces);
  copy_out_array(result.triangle_markers, out->trifacemarkerlist, out->numberoftrifaces);
  copy_out_array(result.segments, out->edgelist, 2L * out->numberofedges);
  copy_out_array(result.segment_markers, out->edgemarkerlist, out->numberofedges);
  return 0;
}

}  // namespace tetra
}  // namespace mgs

#endif
