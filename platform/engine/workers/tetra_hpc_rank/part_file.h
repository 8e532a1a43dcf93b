// One rank's part of a mesh written per rank: its vertices, each tagged
// with its global number, and its tetrahedra, each tagged with its
// subdomain, as a medit file (.mesh text or .meshb binary). The set's
// surface file is the same with triangles and no tetrahedra.
#ifndef OSTREL_TETRA_HPC_RANK_PART_FILE_H
#define OSTREL_TETRA_HPC_RANK_PART_FILE_H

#include <string>
#include <vector>

namespace ostrel_rank {

struct part_file {
  std::vector<double> xyz;        // 3 per vertex
  std::vector<long long> global;  // per vertex, 1-based global number
  std::vector<int> tetrahedra;    // 4 per tetrahedron, 1-based local vertices
  std::vector<int> subdomain;     // per tetrahedron, 1-based
  std::vector<int> triangles;     // 3 per triangle, 1-based local vertices
  std::vector<int> triangle_tag;  // per triangle
};

// Turns every tetrahedron to positive volume and checks the part is a
// sound filling of its boundary: no flat tetrahedron, every boundary
// triangle (3 per triangle, 1-based local) a face of exactly one
// tetrahedron, every other face of exactly two. Answers "" or the fault.
std::string prove_part(part_file& part, const std::vector<int>& boundary_triangles);

// Writes the part to path, binary when it ends in .meshb. Answers "" or why
// it could not.
std::string write_part_file(const std::string& path, const part_file& part);

}  // namespace ostrel_rank

#endif
