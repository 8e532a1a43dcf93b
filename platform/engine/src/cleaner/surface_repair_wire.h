// The layout of the job and the result exchanged between the cleaner and
// its worker (see worker/wire_format.h): the surface (points as 3 doubles
// each, triangles as 3 0-based corner numbers each, one tag each) followed
// by the options or by the counts. Header-only, so that both sides build it
// from the same text.
#ifndef MGS_CLEANER_SURFACE_REPAIR_WIRE_H
#define MGS_CLEANER_SURFACE_REPAIR_WIRE_H

#include <stdexcept>
#include <string>
#include <vector>

#include "cleaner/surface_repair.h"
#include "worker/wire_format.h"

namespace mgs {
namespace cleaner {
namespace wire_detail {

// Points as 3 doubles each, triangles as 3 0-based ints each, one tag each.
inline void put_surface(wire::writer& w, const editable_surface& soup) {
  std::vector<double> xyz;
  xyz.reserve(3 * soup.points.size());
  for (const auto& p : soup.points) xyz.insert(xyz.end(), p.begin(), p.end());
  std::vector<int> corners;
  corners.reserve(3 * soup.triangles.size());
  for (const auto& t : soup.triangles) corners.insert(corners.end(), t.begin(), t.end());
  w.put_array(xyz);
  w.put_array(corners);
  w.put_array(soup.tags);
}

inline void get_surface(wire::reader& r, editable_surface& soup) {
  const auto xyz = r.get_array<double>();
  const auto corners = r.get_array<int>();
  auto tags = r.get_array<int>();
  if (xyz.size() % 3 != 0 || corners.size() % 3 != 0 || tags.size() != corners.size() / 3)
    throw std::runtime_error("inconsistent surface in worker message");
  const int points = static_cast<int>(xyz.size() / 3);
  soup.points.clear();
  for (std::size_t i = 0; i < xyz.size(); i += 3)
    soup.points.push_back({xyz[i], xyz[i + 1], xyz[i + 2]});
  soup.triangles.clear();
  for (std::size_t i = 0; i < corners.size(); i += 3) {
    for (std::size_t k = 0; k < 3; ++k)
      if (corners[i + k] < 0 || corners[i + k] >= points)
        throw std::runtime_error("triangle corner out of range in worker message");
    soup.triangles.push_back({corners[i], corners[i + 1], corners[i + 2]});
  }
  soup.tags = std::move(tags);
}

}  // namespace wire_detail

inline std::string encode_job(const editable_surface& soup, const surface_repair_options& options) {
  wire::writer w;
  wire_detail::put_surface(w, soup);
  w.put(options);
  return w.take();
}

inline void decode_job(const std::string& bytes, editable_surface& soup,
                       surface_repair_options& options) {
  wire::reader r(bytes);
  wire_detail::get_surface(r, soup);
  options = r.get<surface_repair_options>();
}

inline std::string encode_result(const editable_surface& soup,
                                 const surface_repair_counts& counts) {
  wire::writer w;
  wire_detail::put_surface(w, soup);
  w.put(counts);
  return w.take();
}

inline void decode_result(const std::string& bytes, editable_surface& soup,
                          surface_repair_counts& counts) {
  wire::reader r(bytes);
  wire_detail::get_surface(r, soup);
  counts = r.get<surface_repair_counts>();
}

}  // namespace cleaner
}  // namespace mgs

#endif
