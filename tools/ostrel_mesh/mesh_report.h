// What `info` tells about a mesh: counts, bounding box, tags, subdomains and
// quality histograms, as text bars or as JSON.
#ifndef OSTREL_MESH_MESH_REPORT_H
#define OSTREL_MESH_MESH_REPORT_H

#include <ostrel/mesh.h>

#include <nlohmann/json.hpp>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "mesh_data.h"

namespace ostrel_mesh {

// The distribution of one quality measure over the elements of one kind.
struct histogram {
  std::string kind;            // "tetrahedron"
  std::string measure;         // "aspect ratio", "shape factor", "dihedral angle"
  std::string unit;            // "" or "degrees"
  std::vector<double> bounds;  // bin i holds values in [bounds[i], bounds[i+1])
  std::vector<long> counts;    // one per bin; values outside go to the end bins
  long samples = 0;
  double min = 0.0;
  double max = 0.0;
  double mean = 0.0;

  void add(double value);
};

struct subdomain_info {
  int face_tag = 0;     // tag of a boundary face seen from the subdomain
  int orientation = 0;  // 1: the subdomain is on the side of the face's normal
  int face = 0;         // index of that face
  int tag = 0;          // the subdomain's tag
};

struct mesh_report {
  int vertex_count = 0;
  std::array<int, element_kind_count> counts{};
  int subdomain_count = 0;
  std::array<double, 3> box_min{};
  std::array<double, 3> box_max{};
  // tag -> number of elements, per kind
  std::array<std::map<int, long>, element_kind_count> tags;
  std::vector<subdomain_info> subdomains;
  std::vector<histogram> quality;

  // The histogram of that kind and measure, or null.
  const histogram* find(const std::string& kind, const std::string& measure) const;
};

// Reads everything the report holds through the mesh's public queries.
mesh_report make_report(Ostrel::mesh& mesh);

// The report as text, histograms drawn as bars of '#'.
std::string report_text(const mesh_report& report, const std::string& title);
// The report as JSON.
nlohmann::ordered_json report_json(const mesh_report& report, const std::string& file);

// One line of counts ("1024 vertices, 2044 triangles"), kinds with none left out.
std::string count_line(const mesh_report& report);

}  // namespace ostrel_mesh

#endif
