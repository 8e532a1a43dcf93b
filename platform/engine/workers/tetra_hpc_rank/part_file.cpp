/*
 * Checks that a part's tetrahedra fill its boundary, and writes a part as a Medit mesh in text or
 * binary. prove_part counts how often each face is used, and turns negatively oriented tetrahedra
 * in place, so it has to run before write_part_file if the file is to hold the turned ones.
 * write_part_file picks the format from the path's suffix and hands the open stream to one of two
 * writers. Both writers take the arrays as they stand: they check neither indices nor that the
 * array lengths agree.
 */
#include "part_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unordered_map>

namespace ostrel_rank {
namespace {

// Six times the signed volume of (a, b, c, d), positive when d sees a, b, c
// counter-clockwise.
double volume6(const double* a, const double* b, const double* c, const double* d) {
  // The value is the triple product u . (v x w) of the edges leaving a. Exchanging two corners
  // negates it, which prove_part relies on to turn a tetrahedron.
  const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const double w[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
  return u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
         u[2] * (v[0] * w[1] - v[1] * w[0]);
}

// A face as its three vertices, sorted.
struct face_key {
  std::array<int, 3> v;
  bool operator==(const face_key& o) const { return v == o.v; }
};
struct face_hash {
  std::size_t operator()(const face_key& f) const {
    std::uint64_t h = 1469598103934665603ull;
    for (const int x : f.v) h = (h ^ static_cast<std::uint64_t>(x)) * 1099511628211ull;
    return static_cast<std::size_t>(h);
  }
};
// Sorting makes the key independent of corner order and orientation: (7, 2, 5) and (5, 7, 2) both
// give {2, 5, 7}. The hash and the comparison depend on order, so keys must be made here.
face_key key_of(int a, int b, int c) {
  face_key k{{a, b, c}};
  std::sort(k.v.begin(), k.v.end());
  return k;
}

// Medit binary version 3: 64-bit reals, 32-bit integers, 64-bit offsets;
// keyword codes 3 Dimension, 4 Vertices, 6 Triangles, 8 Tetrahedra, 54 End.
class binary_sink {
 public:
  explicit binary_sink(std::ofstream& out) : out_(out) {}
  void i32(std::int32_t v) { put(&v, 4); }
  void i64(std::int64_t v) { put(&v, 8); }
  void real(double v) { put(&v, 8); }
  // Bytes put through this sink so far. It equals the file offset only because the sink is created
  // before anything is written to the truncated file.
  std::int64_t at() const { return at_; }

 private:
  void put(const void* p, std::size_t n) {
    out_.write(static_cast<const char*>(p), static_cast<std::streamsize>(n));
    at_ += static_cast<std::int64_t>(n);
  }
  std::ofstream& out_;
  std::int64_t at_ = 0;
};

void write_binary(std::ofstream& out, const part_file& part) {
  binary_sink s(out);
  const auto nv = static_cast<std::int64_t>(part.global.size());
  const auto nt = static_cast<std::int64_t>(part.subdomain.size());
  s.i32(1);
  s.i32(3);
  s.i32(3);
  // After its code, each section holds the absolute offset of the next one. at() is read before
  // the offset itself is written, hence the added 8, plus 4 for the integer that follows: 12 + 8 +
  // 4 = 24 here.
  s.i64(s.at() + 8 + 4);
  s.i32(3);
  s.i32(4);
  // A vertex takes 28 bytes, three reals and a tag. With 4 vertices the next section starts at 28
  // + 12 + 112 = 152. Changing what the loop writes means changing this sum too.
  s.i64(s.at() + 8 + 4 + nv * (3 * 8 + 4));
  s.i32(static_cast<std::int32_t>(nv));
  for (std::int64_t v = 0; v < nv; ++v) {
    for (int k = 0; k < 3; ++k) s.real(part.xyz[3 * v + k]);
    s.i32(static_cast<std::int32_t>(part.global[v]));
  }
  const auto nf = static_cast<std::int64_t>(part.triangle_tag.size());
  if (nf > 0) {
    s.i32(6);
    s.i64(s.at() + 8 + 4 + nf * 4 * 4);
    s.i32(static_cast<std::int32_t>(nf));
    for (std::int64_t t = 0; t < nf; ++t) {
      for (int k = 0; k < 3; ++k) s.i32(part.triangles[3 * t + k]);
      s.i32(part.triangle_tag[t]);
    }
  }
  s.i32(8);
  s.i64(s.at() + 8 + 4 + nt * 5 * 4);
  s.i32(static_cast<std::int32_t>(nt));
  for (std::int64_t t = 0; t < nt; ++t) {
    for (int k = 0; k < 4; ++k) s.i32(part.tetrahedra[4 * t + k]);
    s.i32(part.subdomain[t]);
  }
  s.i32(54);
  // A next offset of zero ends the chain of sections.
  s.i64(0);
}

void write_text(std::ofstream& out, const part_file& part) {
  char line[160];
  out << "MeshVersionFormatted 2\nDimension 3\nVertices\n" << part.global.size() << "\n";
  for (std::size_t v = 0; v < part.global.size(); ++v) {
    // Seventeen significant digits let a double be read back exactly.
    std::snprintf(line, sizeof line, "%.17g %.17g %.17g %lld\n", part.xyz[3 * v],
                  part.xyz[3 * v + 1], part.xyz[3 * v + 2], part.global[v]);
    out << line;
  }
  if (!part.triangle_tag.empty()) {
    out << "Triangles\n" << part.triangle_tag.size() << "\n";
    for (std::size_t t = 0; t < part.triangle_tag.size(); ++t)
      out << part.triangles[3 * t] << ' ' << part.triangles[3 * t + 1] << ' '
          << part.triangles[3 * t + 2] << ' ' << part.triangle_tag[t] << '\n';
  }
  out << "Tetrahedra\n" << part.subdomain.size() << "\n";
  for (std::size_t t = 0; t < part.subdomain.size(); ++t)
    out << part.tetrahedra[4 * t] << ' ' << part.tetrahedra[4 * t + 1] << ' '
        << part.tetrahedra[4 * t + 2] << ' ' << part.tetrahedra[4 * t + 3] << ' '
        << part.subdomain[t] << '\n';
  out << "End\n";
}

}  // namespace

std::string prove_part(part_file& part, const std::vector<int>& boundary_triangles) {
  const std::size_t nt = part.subdomain.size();
  const int nv = static_cast<int>(part.global.size());
  // Uses of each face. An inner face gets 2 from its two tetrahedra; a boundary face gets 1 from
  // its tetrahedron and is raised to 2 by its boundary triangle. A sound part thus ends with 2
  // everywhere.
  std::unordered_map<face_key, int, face_hash> uses;
  uses.reserve(2 * nt + boundary_triangles.size() / 3);
  for (std::size_t t = 0; t < nt; ++t) {
    int* v = &part.tetrahedra[4 * t];
    for (int k = 0; k < 4; ++k)
      if (v[k] < 1 || v[k] > nv) return "a tetrahedron names a vertex the part does not have";
    const double six = volume6(&part.xyz[3 * (v[0] - 1)], &part.xyz[3 * (v[1] - 1)],
                               &part.xyz[3 * (v[2] - 1)], &part.xyz[3 * (v[3] - 1)]);
    if (six == 0) return "tetrahedron " + std::to_string(t + 1) + " of the part is flat";
    // Swapping two corners makes the volume positive and leaves the sorted face keys unchanged.
    // Turned tetrahedra stay turned even if a later check fails.
    if (six < 0) std::swap(v[2], v[3]);
    ++uses[key_of(v[0], v[1], v[2])];
    ++uses[key_of(v[0], v[1], v[3])];
    ++uses[key_of(v[0], v[2], v[3])];
    ++uses[key_of(v[1], v[2], v[3])];
  }
  for (std::size_t b = 0; b + 2 < boundary_triangles.size(); b += 3) {
    auto at = uses.find(
        key_of(boundary_triangles[b], boundary_triangles[b + 1], boundary_triangles[b + 2]));
    // Refuses a triangle that is no tetrahedron's face, one that lies between two tetrahedra, and
    // one listed twice, since its first listing already raised the count to 2.
    if (at == uses.end() || at->second != 1)
      return "boundary triangle " + std::to_string(b / 3 + 1) +
             " is not the face of exactly one tetrahedron";
    at->second = 2;
  }
  // A count of 1 left here is an open face without a boundary triangle; 3 or more means tetrahedra
  // overlap.
  for (const auto& [face, count] : uses)
    if (count != 2)
      return "the part's tetrahedra do not fill its boundary (a face used " +
             std::to_string(count) + " times)";
  return std::string();
}

std::string write_part_file(const std::string& path, const part_file& part) {
  const bool binary = path.size() > 6 && path.compare(path.size() - 6, 6, ".meshb") == 0;
  std::ofstream out(path, binary ? std::ios::binary | std::ios::trunc : std::ios::trunc);
  if (!out) return "cannot write " + path + ": " + std::strerror(errno);
  if (binary)
    write_binary(out, part);
  else
    write_text(out, part);
  out.close();
  // Closing flushes the buffer, so a late failure such as a full disk shows only now; earlier
  // write errors have stayed set in the stream.
  if (!out) return "cannot write " + path + ": " + std::strerror(errno);
  return std::string();
}

}  // namespace ostrel_rank
