// CAD files (STEP, IGES, OpenCASCADE BREP) read with OpenCASCADE and handed
// to the engine as a CAD description through its callbacks: the engine
// never sees OpenCASCADE, only points and derivatives.
#ifndef OSTREL_MESH_CAD_IMPORT_H
#define OSTREL_MESH_CAD_IMPORT_H

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct meshgems_cad_t_;

namespace ostrel_mesh {

// The geometry the callbacks evaluate; it must outlive every run on the
// description it filled.
class cad_geometry;

struct cad_geometry_delete {
  void operator()(cad_geometry* geometry) const noexcept;
};
using cad_geometry_handle = std::unique_ptr<cad_geometry, cad_geometry_delete>;

// The text after the path's last dot, in lower case; empty without a dot.
inline std::string lowercase_extension(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// True for the extensions read here: .step .stp .iges .igs .brep (any case).
bool is_cad_file(const std::string& path);

// Reads `path`, heals it with OpenCASCADE's shape fixing, sews faces that
// do not meet (free edges) within `sew_tolerance` (0: a millionth of the
// shape's extent, or its largest vertex tolerance when larger, widened
// tenfold while free edges remain, up to 1e-4 of the extent), and
// describes its faces, edges and vertices (ids follow the topology after
// healing, from 1) in `cad`. Throws tool_failure with exit_unreadable_input
// for a file that cannot be read, an empty shape or one with no face, and
// with exit_engine_failed when the engine refuses the description.
cad_geometry_handle import_cad(const std::string& path, meshgems_cad_t_* cad,
                               double sew_tolerance = 0);

// The number of CAD faces the import described (ids 1 to it).
int cad_face_count(const cad_geometry& geometry);
// The names of the faces that the file names or colours, by face id.
const std::map<int, std::string>& cad_face_names(const cad_geometry& geometry);
// The edges that bound one face only after sewing, in increasing id: the
// shape is open along them.
const std::vector<int>& cad_free_edges(const cad_geometry& geometry);
// Puts in `out` the point of the CAD nearest `xyz`: on the curve of an edge
// that faces `face` and `other` share when they differ, else on the surface
// of `face` (`other` 0 or equal to `face`). False when that point cannot be
// found (unknown faces, no shared edge, a failed projection).
bool cad_project(const cad_geometry& geometry, int face, int other, const double xyz[3],
                 double out[3]);

}  // namespace ostrel_mesh

#endif
