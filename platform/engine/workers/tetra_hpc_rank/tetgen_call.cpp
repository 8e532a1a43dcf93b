/*
 * Hands a triangulated boundary to TetGen and copies the resulting mesh back into plain vectors.
 * run_tetgen makes one facet per triangle and lends its own vectors to the input tetgenio, then
 * takes them back before that object is destroyed. The codes TetGen throws become texts, so a
 * failure reaches the caller as a returned string. Progress goes through two file-level variables,
 * so only one run at a time may be under way in a process.
 */
#include "tetgen_call.h"

#include <tetgen.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace ostrel_rank {
namespace {

// TetGen's callback has no user pointer, so the count and the hook live here; run_tetgen sets both
// before each run.
long checked_count = 0;
const std::function<void(long)>* checked_hook = nullptr;

// TetGen asks this for every tetrahedron it checks while refining; the
// answer is always "not for us" (TetGen's own tests decide), the call is
// only where progress is counted.
bool count_checked(REAL*, REAL*, REAL*, REAL*, REAL*, REAL) {
  // The mask tests the low twelve bits, so the hook runs at 4096, 8192, 12288 and so on; an empty
  // function is skipped.
  if ((++checked_count & 0xfff) == 0 && checked_hook != nullptr && *checked_hook)
    (*checked_hook)(checked_count);
  return false;
}

std::string failure_text(int code) {
  switch (code) {
    case 1:
      return "TetGen ran out of memory";
    case 2:
      return "TetGen hit an internal error";
    case 3:
      return "the boundary intersects itself";
    case 4:
      return "the boundary has a triangle too small for TetGen's tolerance";
    case 5:
      return "the boundary has two nearly touching triangles";
    case 10:
      return "the boundary has overlapping triangles";
    default:
      return "TetGen failed (code " + std::to_string(code) + ")";
  }
}

}  // namespace

std::string run_tetgen(const std::string& switches, const tetgen_mesh_input& in,
                       tetgen_mesh_output& out, const std::function<void(long)>& checked) {
  const int nt = static_cast<int>(in.triangles.size() / 3);
  std::vector<int> corners(in.triangles);
  std::vector<tetgenio::polygon> polygons(static_cast<std::size_t>(nt));
  std::vector<tetgenio::facet> facets(static_cast<std::size_t>(nt));
  for (int f = 0; f < nt; ++f) {
    polygons[f].numberofvertices = 3;
    // The three vectors have their full length before the loop, so these addresses stay valid. For
    // f = 2 the corners start at index 6.
    polygons[f].vertexlist = &corners[3 * static_cast<std::size_t>(f)];
    facets[f].polygonlist = &polygons[f];
    facets[f].numberofpolygons = 1;
    facets[f].holelist = nullptr;
    facets[f].numberofholes = 0;
  }
  std::vector<double> points(in.xyz), sizes(in.size), regions(in.regions), holes(in.holes);
  tetgenio tin, tout;
  tin.firstnumber = 1;
  tin.numberofpoints = static_cast<int>(points.size() / 3);
  tin.pointlist = points.data();
  std::string s = switches;
  if (!sizes.empty()) {
    tin.numberofpointmtrs = 1;
    tin.pointmtrlist = sizes.data();
    s += "m";
  }
  tin.numberoffacets = nt;
  tin.facetlist = facets.data();
  if (!regions.empty()) {
    tin.numberofregions = static_cast<int>(regions.size() / 4);
    // TetGen's region list has five numbers per seed: x, y, z, attribute,
    // volume bound (unused without "a").
    static_assert(sizeof(REAL) == sizeof(double), "TetGen built with doubles");
    // Allocated with new[] because tetgenio's destructor frees it, so it is not taken back after
    // the run. Two seeds, 8 numbers, need 10 here.
    tin.regionlist = new REAL[5 * regions.size() / 4];
    for (std::size_t r = 0; r < regions.size() / 4; ++r) {
      std::copy(&regions[4 * r], &regions[4 * r] + 4, &tin.regionlist[5 * r]);
      tin.regionlist[5 * r + 4] = -1;
    }
    s += "A";
  }
  if (!holes.empty()) {
    tin.numberofholes = static_cast<int>(holes.size() / 3);
    tin.holelist = holes.data();
  }
  tin.tetunsuitable = &count_checked;
  checked_count = 0;
  checked_hook = &checked;
  std::string why;
  try {
    tetrahedralize(&s[0], &tin, &tout);
  } catch (int code) {
    why = failure_text(code);
  } catch (const std::bad_alloc&) {
    why = failure_text(1);
  } catch (...) {
    why = "TetGen failed";
  }
  checked_hook = nullptr;
  // The arrays lent to tin are ours; tetgenio frees what its pointers hold.
  tin.pointlist = nullptr;
  tin.pointmtrlist = nullptr;
  // Left in place, the destructor would walk the facets and free polygon lists that belong to the
  // vectors above.
  tin.facetlist = nullptr;
  tin.numberoffacets = 0;
  tin.holelist = nullptr;
  tin.numberofholes = 0;
  if (!why.empty()) return why;
  out.xyz.assign(tout.pointlist, tout.pointlist + 3L * tout.numberofpoints);
  if (!sizes.empty() && tout.pointmtrlist != nullptr)
    out.size.assign(tout.pointmtrlist, tout.pointmtrlist + tout.numberofpoints);
  // Reads four corners per tetrahedron, so the switches must not ask for second-order elements.
  out.tetrahedra.assign(tout.tetrahedronlist, tout.tetrahedronlist + 4L * tout.numberoftetrahedra);
  out.attribute.clear();
  if (!regions.empty() && tout.numberoftetrahedronattributes >= 1) {
    out.attribute.resize(static_cast<std::size_t>(tout.numberoftetrahedra));
    // Keeps the first attribute only: with two per tetrahedron, t = 3 reads index 6.
    for (int t = 0; t < tout.numberoftetrahedra; ++t)
      out.attribute[t] =
          static_cast<int>(tout.tetrahedronattributelist[static_cast<std::size_t>(t) *
                                                         tout.numberoftetrahedronattributes]);
  }
  // The size test comes first so that std::equal cannot read past the end of out.xyz.
  if (out.xyz.size() < in.xyz.size() || !std::equal(in.xyz.begin(), in.xyz.end(), out.xyz.begin()))
    return "TetGen did not keep the boundary's points first and in order";
  return std::string();
}

}  // namespace ostrel_rank
