/*
 * Measures a mesh once and prints the result in several forms. make_report is the only function
 * here that talks to the engine: it fills a mesh_report with counts, bounding box, tags,
 * subdomains and one histogram per quality measure. count_line, report_text and report_json then
 * work from that report alone, so they can be called later and repeatedly without the mesh.
 * Element kinds are visited in the order of element_kind, which fixes the order of the output too.
 */
#include "mesh_report.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "mesh_walk.h"

namespace ostrel_mesh {

namespace {

using vec3 = std::array<double, 3>;

// Aspect ratios run from 1 (the ideal element) upwards; shape factors
// from 0 (degenerate) to 1 (ideal); dihedral angles in degrees.
const std::vector<double> aspect_ratio_bounds = {1.0, 1.2, 1.5, 2.0, 3.0, 5.0, 10.0, 100.0};
// Bounds are the edges of the bins, so these eleven make ten bins. They must ascend, because
// histogram::add searches them by bisection.
const std::vector<double> shape_factor_bounds = {0.0, 0.1, 0.2, 0.3, 0.4, 0.5,
                                                 0.6, 0.7, 0.8, 0.9, 1.0};
const std::vector<double> dihedral_bounds = {0,   10,  20,  30,  40,  50,  60,  70,  80, 90,
                                             100, 110, 120, 130, 140, 150, 160, 170, 180};
// Scaled Jacobians run from -1 to 1; at or below 0 the element is inverted
// or flat.
const std::vector<double> jacobian_bounds = {-1.0, 0.0, 0.1, 0.2, 0.3, 0.4,
                                             0.5,  0.6, 0.7, 0.8, 0.9, 1.0};

// The corners of the hexahedron, prism and pyramid as the engine numbers
// them: a corner vertex, then the ends of its three edges, in the order that
// makes the corner's frame positive in a valid element (for the pyramid,
// the base corners only). A zero row ends the table.
constexpr int hexahedron_corners[8][4] = {{0, 1, 3, 4}, {1, 2, 0, 5}, {2, 3, 1, 6}, {3, 0, 2, 7},
                                          {4, 7, 5, 0}, {5, 4, 6, 1}, {6, 5, 7, 2}, {7, 6, 4, 3}};
// In the second triangle (corners 3 to 5) the third edge points back to the first one, so the two
// ends within the triangle swap to keep the frame positive: row {0, 1, 2, 3} has its counterpart
// in {3, 5, 4, 0}.
constexpr int prism_corners[6][4] = {{0, 1, 2, 3}, {1, 2, 0, 4}, {2, 0, 1, 5},
                                     {3, 5, 4, 0}, {4, 3, 5, 1}, {5, 4, 3, 2}};
// The apex, corner 4, has no row because four edges meet there and a frame takes three; it serves
// as the third end in each row instead.
constexpr int pyramid_corners[4][4] = {{0, 1, 3, 4}, {1, 2, 0, 4}, {2, 3, 1, 4}, {3, 0, 2, 4}};

// The kind and measure given here are the keys that mesh_report::find compares, and they appear in
// the printed report. Needs at least two bounds: one bin fewer than bounds is made, and add has to
// have a bin to count in.
histogram make_histogram(const char* kind, const char* measure, const char* unit,
                         const std::vector<double>& bounds) {
  histogram h;
  h.kind = kind;
  h.measure = measure;
  h.unit = unit;
  h.bounds = bounds;
  h.counts.assign(bounds.size() - 1, 0);
  return h;
}

// minus(a, b) points from b to a. In cross the order matters, as swapping the arguments flips the
// result and with it the sign of a Jacobian.
vec3 minus(const vec3& a, const vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
vec3 cross(const vec3& a, const vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const vec3& a, const vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The six interior dihedral angles of a tetrahedron, in degrees. The angle
// along the edge shared by the faces opposite corners k and l is pi minus
// the angle between their outward normals.
std::array<double, 6> dihedral_angles(const std::array<vec3, 4>& p) {
  std::array<vec3, 4> normal{};
  for (int i = 0; i < 4; ++i) {
    // The other three corners, taken in a cycle: for i = 2 they are 3, 0 and 1. The winding of
    // that cycle changes with i and with the orientation of the element, so the normal's direction
    // is settled by the test against corner i and not by the order.
    const vec3& a = p[(i + 1) % 4];
    const vec3& b = p[(i + 2) % 4];
    const vec3& c = p[(i + 3) % 4];
    // Left unnormalised, with a length of twice the face's area; the division by both lengths
    // follows where the cosine is taken.
    vec3 n = cross(minus(b, a), minus(c, a));
    if (dot(n, minus(p[i], a)) > 0) n = {-n[0], -n[1], -n[2]};  // point away from corner i
    normal[static_cast<std::size_t>(i)] = n;
  }
  std::array<double, 6> angles{};
  // Runs over the pairs in the order (0,1), (0,2), (0,3), (1,2), (1,3), (2,3).
  int next = 0;
  for (int k = 0; k < 4; ++k) {
    for (int l = k + 1; l < 4; ++l) {
      const vec3& nk = normal[static_cast<std::size_t>(k)];
      const vec3& nl = normal[static_cast<std::size_t>(l)];
      const double norms = std::sqrt(dot(nk, nk) * dot(nl, nl));
      // In a regular tetrahedron the outward normals have a cosine of -1/3, an angle of about
      // 109.5 degrees, which leaves 70.5 for the dihedral angle. A face without area has no
      // direction; the cosine 1 chosen for it gives 180 degrees, so a degenerate element shows up
      // at the bad end.
      double cosine = norms > 0 ? dot(nk, nl) / norms : 1.0;
      // Rounding can push the quotient slightly past 1, where acos would return NaN.
      cosine = std::clamp(cosine, -1.0, 1.0);
      angles[static_cast<std::size_t>(next++)] = 180.0 - std::acos(cosine) * 180.0 / M_PI;
    }
  }
  return angles;
}

// The smallest scaled Jacobian over the given corners of one element:
// det(e1, e2, e3) / (|e1| |e2| |e3|) at each, divided by its value at a
// corner of the ideal element (the cube's 1, sin 60 degrees for the right
// prism on an equilateral triangle, 1 / sqrt 2 for the pyramid with equal
// edges), so that the ideal element scores 1. A corner with an edge of zero
// length scores 0.
template <std::size_t corners>
double scaled_jacobian(const std::vector<vec3>& points, const int* v,
                       const int (&table)[corners][4], double ideal) {
  // Starts at infinity so that the first corner replaces it. The worst corner decides the score,
  // however good the others are.
  double least = std::numeric_limits<double>::infinity();
  for (const auto& row : table) {
    vec3 e[3];
    double lengths = 1;
    for (int k = 0; k < 3; ++k) {
      // row holds corner positions within the element, v the mesh's vertex numbers from 1, hence
      // the subtraction for points. Nothing is range-checked here; jacobian_histogram does that
      // beforehand.
      e[k] = minus(points[static_cast<std::size_t>(v[row[k + 1]] - 1)],
                   points[static_cast<std::size_t>(v[row[0]] - 1)]);
      lengths *= std::sqrt(dot(e[k], e[k]));
    }
    // For a pyramid with unit edges a base corner has the edges (1,0,0), (0,1,0) and
    // (0.5,0.5,0.707): determinant 0.707, divided by the ideal 0.707 gives 1. Since the ideal is
    // not the largest possible value, a tall pyramid can pass 1: on a unit base with height 2 it
    // scores about 0.943 / 0.707 = 1.33.
    least = std::min(least, lengths > 0 ? dot(cross(e[0], e[1]), e[2]) / lengths / ideal : 0.0);
  }
  return least;
}

// The scaled Jacobian histogram of one kind's elements, skipping those
// that name a vertex out of range (the engine's queries report them).
template <std::size_t corners>
histogram jacobian_histogram(element_kind kind, const element_list& elements,
                             const std::vector<vec3>& points, const int (&table)[corners][4],
                             double ideal) {
  histogram h = make_histogram(kind_name(kind), "scaled Jacobian", "", jacobian_bounds);
  const std::size_t n =
      static_cast<std::size_t>(vertices_per_element[static_cast<std::size_t>(kind)]);
  for (std::size_t e = 0; e < elements.size(); ++e) {
    const int* v = &elements.vertices[n * e];
    // scaled_jacobian would read outside points for such an index. Skipped elements are missing
    // from the sample count, which can then be lower than the number of elements.
    if (std::any_of(v, v + n,
                    [&](int i) { return i < 1 || static_cast<std::size_t>(i) > points.size(); }))
      continue;
    h.add(scaled_jacobian(points, v, table, ideal));
  }
  return h;
}

std::string format_value(double value) {
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // Four significant digits: 1.23456 becomes 1.235 and 123456 becomes 1.235e+05. The JSON output
  // does not pass through here and keeps full precision.
  return fmt::format("{:.4g}", value);
}

}  // namespace

void histogram::add(double value) {
  // The first sample sets both extremes, so their earlier values do not matter. This needs samples
  // to be 0 in a new histogram and to be raised only after the mean is updated.
  if (samples == 0) {
    min = max = value;
  } else {
    min = std::min(min, value);
    max = std::max(max, value);
  }
  // Updates the mean without storing a sum: after 2 and 4 it goes from 2 to 2 + (4 - 2) / 2 = 3.
  mean += (value - mean) / static_cast<double>(samples + 1);
  ++samples;
  // upper_bound finds the first bound above value; values below the first
  // bound or above the last go to the end bins.
  const auto above = std::upper_bound(bounds.begin(), bounds.end(), value);
  // With the shape factor bounds, 0.25 finds 0.3 at position 3 and goes to bin 2, from 0.2 to 0.3.
  // A value equal to a bound belongs to the bin above it, but 1.0 finds no larger bound, gets 10
  // and is clamped to the last bin, 9. An aspect ratio of 250 is likewise counted in the bin from
  // 10 to 100.
  std::ptrdiff_t bin = (above - bounds.begin()) - 1;
  bin = std::clamp<std::ptrdiff_t>(bin, 0, static_cast<std::ptrdiff_t>(counts.size()) - 1);
  ++counts[static_cast<std::size_t>(bin)];
}

const histogram* mesh_report::find(const std::string& kind, const std::string& measure) const {
  // Returns a pointer into quality, valid only while the report lives and that vector is not
  // changed. A kind without elements has no histogram, so callers must expect null.
  for (const histogram& h : quality) {
    if (h.kind == kind && h.measure == measure) return &h;
  }
  return nullptr;
}

mesh_report make_report(Ostrel::mesh& mesh) {
  mesh_report report;
  report.vertex_count = mesh.get_vertex_count();
  // A negative count is taken as 0; converted to size_t it would ask for an enormous array. The
  // coordinates are kept because the angles and Jacobians below are computed from them.
  std::vector<vec3> points(static_cast<std::size_t>(std::max(report.vertex_count, 0)));
  for (int i = 1; i <= report.vertex_count; ++i) {
    vec3& p = points[static_cast<std::size_t>(i - 1)];
    mesh.get_vertex_coordinates(i, p.data());
    for (std::size_t c = 0; c < 3; ++c) {
      // The first vertex starts the box. Without vertices the box is never set, which is why both
      // report forms test vertex_count before they show it.
      if (i == 1 || p[c] < report.box_min[c]) report.box_min[c] = p[c];
      if (i == 1 || p[c] > report.box_max[c]) report.box_max[c] = p[c];
    }
  }

  for (std::size_t k = 0; k < element_kind_count; ++k) {
    const auto kind = static_cast<element_kind>(k);
    const element_list elements = read_elements(mesh, kind);
    report.counts[k] = static_cast<int>(elements.size());
    for (const int tag : elements.tags) ++report.tags[k][tag];
    // The count is recorded by now, so an absent kind reports 0 but adds no empty histogram.
    if (elements.size() == 0) continue;
    const int count = report.counts[k];
    switch (kind) {
      case element_kind::triangle: {
        histogram h = make_histogram("triangle", "aspect ratio", "", aspect_ratio_bounds);
        // The engine numbers elements from 1, while read_elements fills arrays from 0; the
        // tetrahedron case below uses both and subtracts 1 for the arrays.
        for (int i = 1; i <= count; ++i) h.add(mesh.get_triangle_aspect_ratio(i));
        report.quality.push_back(std::move(h));
        break;
      }
      case element_kind::quadrangle: {
        histogram h = make_histogram("quadrangle", "aspect ratio", "", aspect_ratio_bounds);
        for (int i = 1; i <= count; ++i) h.add(mesh.get_quadrangle_aspect_ratio(i));
        report.quality.push_back(std::move(h));
        break;
      }
      case element_kind::tetrahedron: {
        histogram ratio = make_histogram("tetrahedron", "aspect ratio", "", aspect_ratio_bounds);
        histogram shape = make_histogram("tetrahedron", "shape factor", "", shape_factor_bounds);
        histogram angle =
            make_histogram("tetrahedron", "dihedral angle", "degrees", dihedral_bounds);
        for (int i = 1; i <= count; ++i) {
          ratio.add(mesh.get_tetrahedron_aspect_ratio(i));
          shape.add(mesh.get_tetrahedron_shape_factor(i));
          // Starts at the origin, and a vertex number out of range leaves its corner there, so
          // points is never read outside its bounds. Every tetrahedron therefore adds six angles:
          // 5 elements give 30 values.
          std::array<vec3, 4> corners{};
          for (std::size_t j = 0; j < 4; ++j) {
            const int v = elements.vertices[4 * static_cast<std::size_t>(i - 1) + j];
            if (v >= 1 && v <= report.vertex_count) {
              corners[j] = points[static_cast<std::size_t>(v - 1)];
            }
          }
          for (const double a : dihedral_angles(corners)) angle.add(a);
        }
        // The order of these calls is the order in which the measures are printed. The local
        // histograms are moved since they are not used again.
        report.quality.push_back(std::move(ratio));
        report.quality.push_back(std::move(shape));
        report.quality.push_back(std::move(angle));
        break;
      }
      case element_kind::hexahedron: {
        histogram ratio = make_histogram("hexahedron", "aspect ratio", "", aspect_ratio_bounds);
        histogram shape = make_histogram("hexahedron", "shape factor", "", shape_factor_bounds);
        for (int i = 1; i <= count; ++i) {
          ratio.add(mesh.get_hexahedron_aspect_ratio(i));
          shape.add(mesh.get_hexahedron_shape_factor(i));
        }
        report.quality.push_back(std::move(ratio));
        report.quality.push_back(std::move(shape));
        report.quality.push_back(jacobian_histogram(element_kind::hexahedron, elements, points,
                                                    hexahedron_corners, 1.0));
        break;
      }
      case element_kind::pyramid: {
        histogram shape = make_histogram("pyramid", "shape factor", "", shape_factor_bounds);
        for (int i = 1; i <= count; ++i) shape.add(mesh.get_pyramid_shape_factor(i));
        report.quality.push_back(std::move(shape));
        report.quality.push_back(jacobian_histogram(element_kind::pyramid, elements, points,
                                                    pyramid_corners, 1.0 / std::sqrt(2.0)));
        break;
      }
      case element_kind::prism: {
        histogram shape = make_histogram("prism", "shape factor", "", shape_factor_bounds);
        for (int i = 1; i <= count; ++i) shape.add(mesh.get_prism_shape_factor(i));
        report.quality.push_back(std::move(shape));
        report.quality.push_back(jacobian_histogram(element_kind::prism, elements, points,
                                                    prism_corners, std::sqrt(3.0) / 2));
        break;
      }
      // Edges get a count and tags but no quality measure; the case is listed so that the switch
      // names every kind.
      case element_kind::edge:
        break;
    }
  }

  report.subdomain_count = mesh.get_subdomain_count();
  for (int i = 1; i <= report.subdomain_count; ++i) {
    subdomain_info s;
    // Fills the fields of s by reference. The engine's subdomain i ends up at position i - 1, and
    // report_text adds the 1 back when it numbers them.
    mesh.get_subdomain_description(i, s.face_tag, s.orientation, s.face, s.tag);
    report.subdomains.push_back(s);
  }
  return report;
}

std::string count_line(const mesh_report& report) {
  std::string line = fmt::format("{} vertices", report.vertex_count);
  for (std::size_t k = 0; k < element_kind_count; ++k) {
    // Kinds without elements are left out here, while report_text lists them with 0. A mesh with 8
    // vertices, one subdomain and no elements gives "8 vertices, 1 subdomain".
    if (report.counts[k] == 0) continue;
    line += fmt::format(", {} {}", report.counts[k], kind_plural(static_cast<element_kind>(k)));
  }
  if (report.subdomain_count > 0) {
    line += fmt::format(", {} subdomain{}", report.subdomain_count,
                        report.subdomain_count == 1 ? "" : "s");
  }
  return line;
}

std::string report_text(const mesh_report& report, const std::string& title) {
  std::string text = fmt::format("{}\n", title);
  text += fmt::format("  {:<12} {:>10}\n", "vertices", report.vertex_count);
  for (std::size_t k = 0; k < element_kind_count; ++k) {
    text += fmt::format("  {:<12} {:>10}\n", kind_plural(static_cast<element_kind>(k)),
                        report.counts[k]);
  }
  text += fmt::format("  {:<12} {:>10}\n", "subdomains", report.subdomain_count);
  if (report.vertex_count > 0) {
    text += fmt::format("bounding box\n  min  {:>12} {:>12} {:>12}\n  max  {:>12} {:>12} {:>12}\n",
                        format_value(report.box_min[0]), format_value(report.box_min[1]),
                        format_value(report.box_min[2]), format_value(report.box_max[0]),
                        format_value(report.box_max[1]), format_value(report.box_max[2]));
  }
  bool any_tags = false;
  for (std::size_t k = 0; k < element_kind_count; ++k) {
    if (report.tags[k].empty()) continue;
    // The heading waits for the first kind that has tags, so an untagged mesh prints none.
    if (!any_tags) text += "tags\n";
    any_tags = true;
    std::string line;
    for (const auto& [tag, n] : report.tags[k]) {
      // Tag 1 on 12 elements and tag 2 on 4 read "1 (12), 2 (4)".
      line += fmt::format("{}{} ({})", line.empty() ? "" : ", ", tag, n);
    }
    text += fmt::format("  {:<12} {}\n", kind_plural(static_cast<element_kind>(k)), line);
  }
  if (!report.subdomains.empty()) text += "subdomains\n";
  for (std::size_t i = 0; i < report.subdomains.size(); ++i) {
    const subdomain_info& s = report.subdomains[i];
    text += fmt::format("  {:>3}: tag {}, bounded by face {} (tag {}, {} side)\n", i + 1, s.tag,
                        s.face, s.face_tag, s.orientation >= 0 ? "normal" : "back");
  }
  for (const histogram& h : report.quality) {
    text += fmt::format("{} {}{}: min {}  mean {}  max {}  ({} values)\n", h.kind, h.measure,
                        h.unit.empty() ? "" : " (" + h.unit + ")", format_value(h.min),
                        format_value(h.mean), format_value(h.max), h.samples);
    // The largest bin sets the scale of the bars. Dereferencing is valid because make_histogram
    // gives each histogram at least one bin.
    const long largest = *std::max_element(h.counts.begin(), h.counts.end());
    constexpr long width = 40;
    for (std::size_t b = 0; b < h.counts.size(); ++b) {
      // Rounds up, so that a bin with few values still shows a mark. With a largest bin of 1000, a
      // count of 1 gives (40 + 999) / 1000 = 1, a count of 500 gives 20, and 0 gives none. If no
      // value was counted at all, the test avoids a division by zero.
      const long bar = largest > 0 ? (h.counts[b] * width + largest - 1) / largest : 0;
      // The plus sign tells that the last bin also holds values above its upper bound, as
      // histogram::add puts them there.
      const bool last = b + 1 == h.counts.size();
      text += fmt::format("  {:>6} - {:<6}{} |{:<40}| {}\n", format_value(h.bounds[b]),
                          format_value(h.bounds[b + 1]), last ? "+" : " ",
                          std::string(static_cast<std::size_t>(bar), '#'), h.counts[b]);
    }
  }
  return text;
}

nlohmann::ordered_json report_json(const mesh_report& report, const std::string& file) {
  // ordered_json writes keys in the order they are added, so moving these statements changes the
  // output's layout.
  nlohmann::ordered_json json;
  json["file"] = file;
  nlohmann::ordered_json counts;
  counts["vertices"] = report.vertex_count;
  for (std::size_t k = 0; k < element_kind_count; ++k) {
    counts[kind_plural(static_cast<element_kind>(k))] = report.counts[k];
  }
  counts["subdomains"] = report.subdomain_count;
  json["counts"] = counts;
  if (report.vertex_count > 0) {
    json["bounding_box"] = {{"min", report.box_min}, {"max", report.box_max}};
  } else {
    // Null instead of a missing key, so that a reader finds bounding_box in each report.
    json["bounding_box"] = nullptr;
  }
  // Created as an empty object, and the lists below as empty arrays, because a default-made value
  // would be written as null when nothing is added.
  nlohmann::ordered_json tags = nlohmann::ordered_json::object();
  for (std::size_t k = 0; k < element_kind_count; ++k) {
    if (report.tags[k].empty()) continue;
    nlohmann::ordered_json by_tag = nlohmann::ordered_json::object();
    // JSON keys are strings, so the tag number is converted.
    for (const auto& [tag, n] : report.tags[k]) by_tag[std::to_string(tag)] = n;
    tags[kind_plural(static_cast<element_kind>(k))] = by_tag;
  }
  json["tags"] = tags;
  nlohmann::ordered_json subdomains = nlohmann::ordered_json::array();
  for (const subdomain_info& s : report.subdomains) {
    // A braced list whose entries are all pairs starting with a string becomes an object; any
    // other shape would become an array.
    subdomains.push_back({{"tag", s.tag},
                          {"face", s.face},
                          {"face_tag", s.face_tag},
                          {"orientation", s.orientation}});
  }
  json["subdomains"] = subdomains;
  nlohmann::ordered_json quality = nlohmann::ordered_json::array();
  for (const histogram& h : report.quality) {
    nlohmann::ordered_json bins = nlohmann::ordered_json::array();
    for (std::size_t b = 0; b < h.counts.size(); ++b) {
      // The end bins also count values outside from and to; min and max below show whether there
      // are any.
      bins.push_back({{"from", h.bounds[b]}, {"to", h.bounds[b + 1]}, {"count", h.counts[b]}});
    }
    // The numbers are not rounded here. The JSON library writes a value that is not finite as
    // null.
    quality.push_back({{"kind", h.kind},
                       {"measure", h.measure},
                       {"unit", h.unit},
                       {"count", h.samples},
                       {"min", h.min},
                       {"max", h.max},
                       {"mean", h.mean},
                       {"bins", bins}});
  }
  json["quality"] = quality;
  return json;
}

}  // namespace ostrel_mesh
