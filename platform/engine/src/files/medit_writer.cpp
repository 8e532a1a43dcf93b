// Writing medit files (layout in medit_format.h), ASCII or binary.
//
// What is written: Dimension 3; vertices with their tags; each element
// kind with its tags, as its P2/Q2 keyword when every element of the kind
// has exactly that keyword's number of extra vertices (a kind whose extra
// vertices do not fit one of those keywords is written linear); Corners,
// RequiredVertices, Ridges and the required edges, triangles and
// quadrilaterals; the normals set at vertices and at triangle and
// quadrilateral vertices, the tangents set at edge vertices (zero vectors
// are "not set" and are left out); subdomain descriptions as
// SubDomainFromMesh (ASCII only: the keyword has no binary code). Periodic ids, required statuses,
// the required property of volume elements and composite tags have no medit keyword and are not
// written.
//
// Binary files are version 2 (32-bit offsets) or, when the file would pass
// 2 GiB, version 3 (64-bit offsets); both little-endian, 64-bit reals.
#include "files/mesh_files.h"

#include "files/medit_format.h"
#include "files/number_text.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace mgs {
namespace files {

namespace {

// The position in this array is the element kind: plan passes it to the medit keyword lookups and
// write_all indexes it with a keyword's block field. Reordering the entries would write elements
// under the wrong keyword. The pointers refer into m, which must outlive them.
std::array<const element_block*, 7> blocks_of(const meshgems_mesh_t_& m) {
  return {&m.edges,     &m.triangles, &m.quadrangles, &m.tetrahedra,
          &m.hexahedra, &m.pyramids,  &m.prisms};
}

// Exact comparison: a negative zero counts as zero, while a NaN component makes the vector count
// as set.
bool is_set(const double* v) { return v[0] != 0.0 || v[1] != 0.0 || v[2] != 0.0; }

// Counts with the same loop and test as write_vectors and the reference writers. These must stay
// in step, because the count is written before the items. An incomplete trailing triple is
// ignored.
std::size_t count_set(const std::vector<double>& vectors) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 2 < vectors.size(); i += 3) n += is_set(&vectors[i]);
  return n;
}

// The stored flags may be shorter than count; elements past their end count as 0. With count 5 and
// stored flags 0, 1, 1 the result is 2. write_flags walks the same range, so the announced count
// matches the items written.
long long count_flags(const zero_default_ints& property, int count) {
  const std::vector<int>& flags = property.stored();
  long long n = 0;
  for (int i = 0; i < count && static_cast<std::size_t>(i) < flags.size(); ++i) n += flags[i] != 0;
  return n;
}

// True when every element of the block has exactly `extra` extra vertices.
bool all_have_extra(const element_block& b, int extra) {
  // An empty block answers false, and so does one where the number of entries differs from the
  // number of elements, so a single element without extra vertices makes the whole kind linear.
  if (b.count == 0 || static_cast<long long>(b.extra_vertices.size()) != b.count) return false;
  for (const auto& [index, vertices] : b.extra_vertices) {
    if (index < 1 || index > b.count || static_cast<int>(vertices.size()) != extra) return false;
  }
  return true;
}

struct planned_block {
  const medit_keyword* keyword;
  // Number of items announced after the keyword; write_all must then write exactly that many.
  long long count;
};

const medit_keyword& keyword(const char* name) {
  // The lookup result is dereferenced directly, so the name must be in the medit keyword table.
  return *find_medit_keyword(name, std::strlen(name));
}

// The blocks to write, in file order, with their item counts.
std::vector<planned_block> plan(const meshgems_mesh_t_& m, bool binary) {
  // The order of this list is the order in the file. write_medit_binary also calls this function
  // to compute the file size, so both calls must give the same list for the same mesh.
  std::vector<planned_block> p;
  // Vertices is listed even when the mesh has none, unlike the other blocks, which are left out
  // when empty.
  p.push_back({&keyword("Vertices"), m.vertices.count});
  const auto blocks = blocks_of(m);
  for (int kind = 0; kind < 7; ++kind) {
    const element_block& b = *blocks[kind];
    if (b.count == 0) continue;
    const medit_keyword* high = medit_high_order_keyword(kind);
    const bool p2 = high != nullptr && all_have_extra(b, high->extra);
    p.push_back({p2 ? high : &medit_element_keyword(kind), b.count});
  }
  auto add = [&](const char* name, long long count) {
    if (count > 0) p.push_back({&keyword(name), count});
  };
  add("Corners", count_flags(m.vertices.corner, m.vertices.count));
  add("RequiredVertices", count_flags(m.vertices.required, m.vertices.count));
  add("Ridges", count_flags(m.edges.ridge, m.edges.count));
  add("RequiredEdges", count_flags(m.edges.required, m.edges.count));
  add("RequiredTriangles", count_flags(m.triangles.required, m.triangles.count));
  add("RequiredQuadrilaterals", count_flags(m.quadrangles.required, m.quadrangles.count));
  const auto at_vertices = static_cast<long long>(count_set(m.vertices.normal));
  const auto at_triangles = static_cast<long long>(count_set(m.triangles.vertex_normals));
  const auto at_quadrangles = static_cast<long long>(count_set(m.quadrangles.vertex_normals));
  // Normals holds the three sets in one list: vertices, triangles, quadrilaterals. The reference
  // blocks must follow in that same order, since write_all numbers them with one running counter.
  // With 4 normals at vertices and 3 at triangles, Normals has 7 items, referenced as 1 to 4 and
  // then 5 to 7.
  add("Normals", at_vertices + at_triangles + at_quadrangles);
  add("NormalAtVertices", at_vertices);
  add("NormalAtTriangleVertices", at_triangles);
  add("NormalAtQuadrilateralVertices", at_quadrangles);
  const auto at_edges = static_cast<long long>(count_set(m.edges.vertex_tangents));
  add("Tangents", at_edges);
  // Each set tangent has exactly one reference, so both blocks have the same count.
  add("TangentAtEdgeVertices", at_edges);
  add("SubDomainFromMesh", static_cast<long long>(m.subdomains.size()));
  if (binary) {
    // A keyword with code 0 cannot be identified in a binary file, so its block is dropped whole.
    p.erase(std::remove_if(p.begin(), p.end(),
                           [](const planned_block& b) { return b.keyword->code == 0; }),
            p.end());
  }
  return p;
}

// ---- Sinks ------------------------------------------------------------------

class ascii_sink {
 public:
  // Tested with if constexpr in write_all and write_elements, so that the bulk calls vertices and
  // elements, which this class lacks, are not instantiated for it.
  static constexpr bool binary = false;
  explicit ascii_sink(output_file& out) : out_(out) {}
  void header() {
    char* p = out_.room(64);
    p = put_text(p, "MeshVersionFormatted 2\n\nDimension 3\n");
    out_.commit(p);
  }
  void begin(const medit_keyword& k, long long count) {
    char* p = out_.room(128);
    p = put_text(p, "\n");
    p = put_text(p, k.name);
    p = put_text(p, "\n");
    p = put_int(p, count);
    p = put_text(p, "\n");
    out_.commit(p);
  }
  // Reserves space once for a whole item; integer and real then append without checking, so an
  // item must fit in 1024 bytes. A hexahedron with 8 vertices and a tag takes at most 9 * 12 =
  // 108.
  void begin_item() { p_ = out_.room(1024); }
  void integer(long long v) {
    p_ = put_int(p_, v);
    *p_++ = ' ';
  }
  void real(double v) {
    p_ = put_real(p_, v);
    *p_++ = ' ';
  }
  void end_item() {
    // Turns the space after the last value into the line end, so "3 7 " becomes "3 7" and a
    // newline. The item must hold at least one value.
    p_[-1] = '\n';
    out_.commit(p_);
  }
  void end() {
    char* p = out_.room(16);
    p = put_text(p, "\nEnd\n");
    out_.commit(p);
  }

 private:
  output_file& out_;
  // Write position inside the current item, meaningful only between begin_item and end_item.
  char* p_ = nullptr;
};

// Stores one scalar of n bytes and returns the position after it. A big-endian host reverses the
// bytes, so n must be the size of a single value, not of an array.
inline char* store_le(char* p, const void* value, std::size_t n) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  const auto* bytes = static_cast<const char*>(value);
  for (std::size_t i = 0; i < n; ++i) p[i] = bytes[n - 1 - i];
#else
  std::memcpy(p, value, n);
#endif
  return p + n;
}

template <class T>
char* store_le_array(char* p, const T* values, std::size_t n) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  // Values are swapped one by one; reversing the whole range would also reverse their order.
  for (std::size_t i = 0; i < n; ++i) p = store_le(p, values + i, sizeof(T));
  return p;
#else
  std::memcpy(p, values, n * sizeof(T));
  return p + n * sizeof(T);
#endif
}

class binary_sink {
 public:
  static constexpr bool binary = true;
  binary_sink(output_file& out, int version)
      : out_(out), offset_bytes_(version >= 3 ? 8 : 4), version_(version) {}
  void header() {
    char* start = out_.room(64);
    char* p = i32(start, 1);
    p = i32(p, version_);
    p = i32(p, medit_dimension_code);
    // Position just past the Dimension block, where the next keyword starts. The bytes from start
    // to p are not committed yet and are added by hand, then the offset field itself and the
    // 4-byte value. At the start of a version 2 file this is 0 + 12 + 4 + 4 = 20.
    const unsigned long long after_dimension =
        out_.offset() + static_cast<unsigned long long>(p - start) + offset_bytes_ + 4;
    p = offset(p, after_dimension);
    p = i32(p, 3);
    out_.commit(p);
  }
  void begin(const medit_keyword& k, long long count) {
    char* p = out_.room(64);
    char* start = p;
    p = i32(p, k.code);
    const unsigned long long after_header =
        out_.offset() + static_cast<unsigned long long>(p - start) + offset_bytes_ + 4;
    // The offset leads to the next keyword, so item_bytes must equal what each item really writes.
    // In version 2, a Vertices block at position 20 with 10 vertices of 28 bytes has its items at
    // 32 and points to 312.
    p = offset(p, after_header + static_cast<unsigned long long>(count) * item_bytes(k));
    p = i32(p, static_cast<std::int32_t>(count));
    out_.commit(p);
  }
  void begin_item() { p_ = out_.room(1024); }
  void integer(long long v) { p_ = i32(p_, static_cast<std::int32_t>(v)); }
  void real(double v) { p_ = store_le(p_, &v, 8); }
  void end_item() { out_.commit(p_); }
  void end() {
    char* p = out_.room(16);
    p = i32(p, medit_end_code);
    // Offset 0: no keyword follows End.
    p = offset(p, 0);
    out_.commit(p);
  }

  // Whole blocks of vertices or elements, converted a buffer's worth at a
  // time: no call and no room check per item, and the node count fixed at
  // compile time so each item's copies unroll.
  void vertices(const double* xyz, const int* tag, int count) {
    items<3 * 8 + 4>(count, [&](char* p, int i) {
      // The index is widened before multiplying, as 3 * i can exceed the range of int on large
      // meshes.
      p = store_le_array(p, xyz + 3 * static_cast<std::size_t>(i), 3);
      return i32(p, tag[i]);
    });
  }
  template <int Nodes>
  void elements(const int* vertices, const int* tag, int count) {
    // An item is its vertex numbers followed by the tag, 4 bytes each: 20 bytes for a tetrahedron.
    items<(Nodes + 1) * 4>(count, [&](char* p, int i) {
      p = store_le_array(p, vertices + static_cast<std::size_t>(Nodes) * i, Nodes);
      return i32(p, tag[i]);
    });
  }

  // reals counts vectors of three 64-bit values and ints counts 32-bit integers. A vertex, with
  // one vector and one tag, takes 24 + 4 = 28 bytes. Both the block offsets and the choice of file
  // version depend on this.
  static unsigned long long item_bytes(const medit_keyword& k) {
    return static_cast<unsigned long long>(k.reals * 3 * 8 + k.ints * 4);
  }

 private:
  static char* i32(char* p, std::int32_t v) { return store_le(p, &v, 4); }
  // Writes items 0 .. count - 1 of Item bytes each, put(p, i) writing item i
  // at p and answering its end.
  template <std::size_t Item, class Put>
  void items(int count, Put put) {
    // Whole items per reservation, rounded down: a limit of 1000 bytes would give 35 items of 28
    // bytes. Item must not exceed the limit, or the loop would make no progress.
    constexpr int per_chunk = static_cast<int>(output_file::reserve_limit / Item);
    for (int done = 0; done < count;) {
      const int n = std::min(per_chunk, count - done);
      char* p = out_.room(static_cast<std::size_t>(n) * Item);
      for (int i = done; i < done + n; ++i) p = put(p, i);
      out_.commit(p);
      done += n;
    }
  }
  char* offset(char* p, unsigned long long v) const {
    if (offset_bytes_ == 8) return store_le(p, &v, 8);
    // Lossless because write_medit_binary selects version 3 once the file size passes INT32_MAX.
    const auto narrow = static_cast<std::uint32_t>(v);
    return store_le(p, &narrow, 4);
  }

  output_file& out_;
  int offset_bytes_;
  int version_ = 2;
  char* p_ = nullptr;
};

// ---- Items ------------------------------------------------------------------

template <class Sink>
void write_flags(Sink& s, const zero_default_ints& property, int count) {
  const std::vector<int>& flags = property.stored();
  for (int i = 0; i < count && static_cast<std::size_t>(i) < flags.size(); ++i) {
    if (flags[i] == 0) continue;
    s.begin_item();
    // Medit numbers items from 1, the arrays from 0.
    s.integer(i + 1);
    s.end_item();
  }
}

template <class Sink>
void write_vectors(Sink& s, const std::vector<double>& vectors) {
  for (std::size_t i = 0; i + 2 < vectors.size(); i += 3) {
    if (!is_set(&vectors[i])) continue;
    s.begin_item();
    for (int c = 0; c < 3; ++c) s.real(vectors[i + c]);
    s.end_item();
  }
}

// NormalAtVertices: vertex, normal number; numbering continues from `first`.
template <class Sink>
long long write_vertex_vector_refs(Sink& s, const std::vector<double>& vectors, long long first) {
  for (std::size_t i = 0; i + 2 < vectors.size(); i += 3) {
    if (!is_set(&vectors[i])) continue;
    s.begin_item();
    s.integer(static_cast<long long>(i / 3) + 1);
    // Unset vectors take no number, matching write_vectors. If vertices 1 and 3 of three have
    // normals and first is 1, the items are (1, 1) and (3, 2), and 3 is returned for the next
    // block.
    s.integer(first++);
    s.end_item();
  }
  return first;
}

// Element, vertex number within the element (1-based), vector number.
template <class Sink>
long long write_element_vector_refs(Sink& s, const medit_keyword& k, const element_block& b,
                                    const std::vector<double>& vectors, long long first) {
  // Doubles per element. For triangles this is 9, so the vector at i = 15 belongs to element 15 /
  // 9 + 1 = 2, vertex (15 % 9) / 3 + 1 = 3.
  const std::size_t per_element = 3 * static_cast<std::size_t>(b.nodes);
  for (std::size_t i = 0; i + 2 < vectors.size(); i += 3) {
    if (!is_set(&vectors[i])) continue;
    s.begin_item();
    s.integer(static_cast<long long>(i / per_element) + 1);
    s.integer(static_cast<long long>((i % per_element) / 3) + 1);
    s.integer(first++);
    // Fills the fourth integer of keywords that have one, keeping the item as long as item_bytes
    // says.
    if (k.ints == 4) s.integer(0);
    s.end_item();
  }
  return first;
}

template <class Sink>
void write_elements(Sink& s, const element_block& b, const medit_keyword& k) {
  if constexpr (Sink::binary) {
    if (k.extra == 0) {
      const int* v = b.vertices.data();
      const int* tag = b.tag.data();
      // Turns the run-time node count into a template argument. Other node counts fall through to
      // the item-by-item loop below, which gives the same bytes.
      switch (b.nodes) {
        case 2:
          return s.template elements<2>(v, tag, b.count);
        case 3:
          return s.template elements<3>(v, tag, b.count);
        case 4:
          return s.template elements<4>(v, tag, b.count);
        case 5:
          return s.template elements<5>(v, tag, b.count);
        case 6:
          return s.template elements<6>(v, tag, b.count);
        case 8:
          return s.template elements<8>(v, tag, b.count);
        default:
          break;
      }
    }
  }
  const int* v = b.vertices.data();
  // Advances in step with i, so the entries must iterate in element order.
  auto extra = b.extra_vertices.begin();
  for (int i = 0; i < b.count; ++i) {
    s.begin_item();
    for (int j = 0; j < b.nodes; ++j) s.integer(*v++);
    if (k.extra > 0) {
      // No end check is needed: plan picks a keyword with extra vertices only after all_have_extra
      // has found one entry of the right size per element.
      for (int x : extra->second) s.integer(x);
      ++extra;
    }
    s.integer(b.tag[i]);
    s.end_item();
  }
}

template <class Sink>
void write_all(Sink& s, const meshgems_mesh_t_& m) {
  s.header();
  const auto blocks = blocks_of(m);
  // Next number in the Normals list, carried across the vertex, triangle and quadrilateral
  // reference blocks.
  long long normal_number = 1;
  for (const planned_block& p : plan(m, Sink::binary)) {
    const medit_keyword& k = *p.keyword;
    s.begin(k, p.count);
    switch (k.target) {
      case medit_target::vertices:
        if constexpr (Sink::binary) {
          s.vertices(m.vertices.xyz.data(), m.vertices.tag.data(), m.vertices.count);
          break;
        }
        for (int i = 0; i < m.vertices.count; ++i) {
          s.begin_item();
          for (int c = 0; c < 3; ++c) s.real(m.vertices.xyz[3 * static_cast<std::size_t>(i) + c]);
          s.integer(m.vertices.tag[i]);
          s.end_item();
        }
        break;
      case medit_target::elements:
        write_elements(s, *blocks[k.block], k);
        break;
      case medit_target::corners:
        write_flags(s, m.vertices.corner, m.vertices.count);
        break;
      case medit_target::required_vertices:
        write_flags(s, m.vertices.required, m.vertices.count);
        break;
      case medit_target::ridges:
        write_flags(s, m.edges.ridge, m.edges.count);
        break;
      case medit_target::required_edges:
        write_flags(s, m.edges.required, m.edges.count);
        break;
      case medit_target::required_triangles:
        write_flags(s, m.triangles.required, m.triangles.count);
        break;
      case medit_target::required_quadrangles:
        write_flags(s, m.quadrangles.required, m.quadrangles.count);
        break;
      case medit_target::normals:
        // The same order as the reference blocks in plan; changing it here alone would attach
        // normals to the wrong vertices.
        write_vectors(s, m.vertices.normal);
        write_vectors(s, m.triangles.vertex_normals);
        write_vectors(s, m.quadrangles.vertex_normals);
        break;
      case medit_target::tangents:
        write_vectors(s, m.edges.vertex_tangents);
        break;
      case medit_target::normal_at_vertices:
        normal_number = write_vertex_vector_refs(s, m.vertices.normal, normal_number);
        break;
      case medit_target::normal_at_element_vertices: {
        // The keyword's block index tells whether these are triangles or quadrilaterals.
        const element_block& b = *blocks[k.block];
        normal_number = write_element_vector_refs(s, k, b, b.vertex_normals, normal_number);
        break;
      }
      case medit_target::tangent_at_edge_vertices:
        (void)write_element_vector_refs(s, k, m.edges, m.edges.vertex_tangents, 1);
        break;
      case medit_target::subdomains:
        for (const auto& d : m.subdomains) {
          s.begin_item();
          for (int x : d) s.integer(x);
          s.end_item();
        }
        break;
      // plan lists none of these: the sink writes Dimension in header and End in end.
      case medit_target::dimension:
      case medit_target::end:
      case medit_target::skip:
        break;
    }
  }
  s.end();
}

}  // namespace

void write_medit_ascii(const meshgems_mesh_t_& mesh, output_file& out) {
  ascii_sink sink(out);
  write_all(sink, mesh);
}

void write_medit_binary(const meshgems_mesh_t_& mesh, output_file& out) {
  // Size of the whole file with 32-bit offsets: header, Dimension, blocks, End.
  unsigned long long size = 8 + 12 + 8;
  // The 12 bytes are keyword code, offset and count. The plan must be the binary one, so that
  // blocks dropped for lack of a code are not counted.
  for (const planned_block& p : plan(mesh, true)) {
    size += 12 + static_cast<unsigned long long>(p.count) * binary_sink::item_bytes(*p.keyword);
  }
  // The limit is that of a signed 32-bit offset. A mesh of vertices alone takes 40 + 28 * count
  // bytes, so 76695843 vertices still give version 2 and one more gives version 3.
  binary_sink sink(out, size > static_cast<unsigned long long>(INT32_MAX) ? 3 : 2);
  write_all(sink, mesh);
}

}  // namespace files
}  // namespace mgs
