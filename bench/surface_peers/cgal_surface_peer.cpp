// The peer the surface meshers are measured against: CGAL's own remeshing and
// smoothing of a triangle surface, as a command like ostrel-mesh's, so that
// both can be timed whole (read, run, write) on the same file.
//
//   cgal-surface-peer remesh INPUT OUTPUT [TARGET [ROUNDS]]
//       isotropic_remeshing to the edge length TARGET (default: the mean
//       edge length of the input), ROUNDS rounds (default 5);
//   cgal-surface-peer smooth INPUT OUTPUT [ROUNDS]
//       angle_and_area_smoothing with Delaunay flips, projection onto the
//       input and its safety checks (angle smoothing only: area smoothing
//       needs a solver this build has not got), ROUNDS rounds (default 5).
//
// Reads and writes whatever CGAL's polygon mesh I/O knows from the file name
// (OFF, OBJ, STL, PLY). Prints one line: "compute_seconds S triangles N", the
// time of the CGAL call alone.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/angle_and_area_smoothing.h>
#include <CGAL/Polygon_mesh_processing/remesh.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/IO/polygon_mesh_io.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using surface = CGAL::Surface_mesh<kernel::Point_3>;
namespace pmp = CGAL::Polygon_mesh_processing;

double mean_edge_length(const surface& m) {
  double sum = 0.0;
  for (auto e : m.edges())
    sum += std::sqrt(CGAL::squared_distance(m.point(m.vertex(e, 0)), m.point(m.vertex(e, 1))));
  return m.number_of_edges() > 0 ? sum / static_cast<double>(m.number_of_edges()) : 0.0;
}

int usage() {
  std::fputs(
      "usage: cgal-surface-peer remesh INPUT OUTPUT [TARGET [ROUNDS]]\n"
      "       cgal-surface-peer smooth INPUT OUTPUT [ROUNDS]\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  const std::string job = argv[1];
  if (job != "remesh" && job != "smooth") return usage();
  surface m;
  if (!CGAL::IO::read_polygon_mesh(argv[2], m) || !CGAL::is_triangle_mesh(m)) {
    std::fprintf(stderr, "cannot read a triangle surface from %s\n", argv[2]);
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  if (job == "remesh") {
    const double target = argc > 4 ? std::atof(argv[4]) : mean_edge_length(m);
    const int rounds = argc > 5 ? std::atoi(argv[5]) : 5;
    pmp::isotropic_remeshing(faces(m), target, m, pmp::parameters::number_of_iterations(rounds));
  } else {
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
    pmp::angle_and_area_smoothing(m, pmp::parameters::number_of_iterations(rounds)
                                         .use_area_smoothing(false)
                                         .use_Delaunay_flips(true)
                                         .do_project(true)
                                         .use_safety_constraints(true));
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.collect_garbage();
  if (!CGAL::IO::write_polygon_mesh(argv[3], m, CGAL::parameters::stream_precision(17))) {
    std::fprintf(stderr, "cannot write %s\n", argv[3]);
    return 1;
  }
  std::printf("compute_seconds %.6f triangles %zu\n", seconds,
              static_cast<std::size_t>(m.number_of_faces()));
  return 0;
}
