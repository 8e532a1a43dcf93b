// Reading medit files (layout in medit_format.h) straight into the mesh
// store. The ASCII and the binary forms are two byte sources
// (medit_byte_sources.h) behind one templated block reader.
//
// Every count is checked against the bytes left in the file before anything
// is allocated for it, every index against what it refers to, every
// coordinate for being finite and of a magnitude whose square is finite. A
// block may refer only to what earlier
// blocks defined (elements after Vertices, Ridges after Edges, ...), which
// is the order every medit writer uses.
#include "files/mesh_files.h"

#include "files/foreign_formats.h"
#include "files/medit_byte_sources.h"
#include "files/medit_format.h"
#include "mesh/coordinate_range.h"

#include <strings.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace mgs {
namespace files {

namespace {

// ---- Blocks -----------------------------------------------------------------

struct reader_state {
  // What one block leaves for later ones. The mesh is borrowed and must outlive the state; the two
  // lists are dropped with it, so vectors that are used get copied into the mesh.
  explicit reader_state(meshgems_mesh_t_& m) : mesh(m) {}
  meshgems_mesh_t_& mesh;
  // 0 until Dimension is read, which read_block and set_dimension both test for.
  int dimension = 0;
  std::vector<double> normals;   // 3 per normal, as listed by Normals
  std::vector<double> tangents;  // 3 per tangent
};

// The kind indexes the store's array of blocks directly, so element_kind and element_blocks() must
// keep the same order.
element_block& block_of(meshgems_mesh_t_& mesh, int kind) {
  element_block* const block = element_blocks(mesh)[kind];
  return *block;
}

template <class Source>
void begin_block(Source& s, const reader_state& st, long long count, const medit_keyword& k) {
  // Text needs only the number of numbers per item, while binary needs reals and integers apart
  // because their widths differ. A 3D vertex is 3 + 1 = 4 numbers in text, and 3 * 8 + 4 = 28
  // bytes in a version 2 binary file.
  if constexpr (std::is_same_v<Source, ascii_source>) {
    s.begin_items(count, k.reals * st.dimension + k.ints, k.name);
  } else {
    s.begin_items(count, k.reals, k.ints, st.dimension, k.name);
  }
}

// A 1-based index into something holding `limit` items.
template <class Source>
int checked_index(Source& s, long long limit, const char* thing, const char* what) {
  // A limit of 0 refuses every index, which is how a block that comes before the one it refers to
  // is caught.
  const long long i = s.next_int(what);
  if (i < 1 || i > limit) {
    fail_at(s.last_offset(), std::string(thing) + " index " + std::to_string(i) +
                                 " out of range 1.." + std::to_string(limit) + " in " + what);
  }
  return static_cast<int>(i);
}

template <class Source>
int checked_tag(Source& s, const char* what) {
  const long long tag = s.next_int(what);
  // Text integers may have 18 digits and version 4 integers are 64 bits wide, so a tag can exceed
  // the int that the store keeps.
  if (tag < INT_MIN || tag > INT_MAX) {
    fail_at(s.last_offset(), "reference " + std::to_string(tag) + " out of range in " + what);
  }
  return static_cast<int>(tag);
}

template <class Source>
double checked_real(Source& s, const char* what) {
  const double value = s.next_real(what);
  // Needed for both sources: from_chars accepts "inf" and "nan", and binary bits can encode
  // either.
  if (!std::isfinite(value)) fail_at(s.last_offset(), std::string("non-finite value in ") + what);
  return value;
}

// The new total count of a block that grows by `count` items.
int grown_count(std::size_t offset, int old, long long count, const char* what) {
  // Compares by subtraction, since old + count could overflow for a huge count. With old at
  // 2000000000, a count above 147483647 is refused.
  if (count > INT_MAX - static_cast<long long>(old)) {
    fail_at(offset, "count " + std::to_string(count) + " in " + what + " is too large");
  }
  return old + static_cast<int>(count);
}

// ---- Binary decoders for the big blocks --------------------------------------
// Vertices and linear elements make up nearly all of a big file: they are
// decoded straight from the bytes, with the widths and the byte order fixed
// at compile time.

template <class T, bool swap>
T load(const unsigned char* p) noexcept {
  T value;
  // Copied rather than read through a cast pointer, because a field may lie at an unaligned
  // address: vertices of 28 bytes put every other one off an 8-byte boundary.
  std::memcpy(&value, p, sizeof value);
  if constexpr (swap) {
    if constexpr (sizeof(T) == 4) {
      // The bytes are reversed in an integer copy, as the builtins take integers and T may be a
      // float.
      std::uint32_t bits;
      std::memcpy(&bits, &value, 4);
      bits = __builtin_bswap32(bits);
      std::memcpy(&value, &bits, 4);
    } else {
      std::uint64_t bits;
      std::memcpy(&bits, &value, 8);
      bits = __builtin_bswap64(bits);
      std::memcpy(&value, &bits, 8);
    }
  }
  return value;
}

// An empty value that carries a type into a generic lambda, which gets it back through
// decltype(tag)::type.
template <class T>
struct type_tag {
  using type = T;
};

// Calls f(type_tag<Int>, type_tag<Real>, std::bool_constant<swap>) for the
// source's widths and byte order.
template <class F>
void with_binary_layout(const binary_source& s, F&& f) {
  // The nested lambdas settle one choice each: byte order, then integer width, then real width. f
  // is compiled for all eight combinations but called once, so the loops inside it hold no tests
  // of the layout.
  auto with_real = [&](auto int_tag, auto swap) {
    if (s.real_bytes() == 4) {
      f(int_tag, type_tag<float>{}, swap);
    } else {
      f(int_tag, type_tag<double>{}, swap);
    }
  };
  auto with_int = [&](auto swap) {
    if (s.int_bytes() == 4) {
      with_real(type_tag<std::int32_t>{}, swap);
    } else {
      with_real(type_tag<std::int64_t>{}, swap);
    }
  };
  if (s.swapped()) {
    with_int(std::true_type{});
  } else {
    with_int(std::false_type{});
  }
}

[[noreturn]] void bad_vertex_index(std::size_t offset, long long index, long long count,
                                   const char* what) {
  fail_at(offset, "vertex index " + std::to_string(index) + " out of range 1.." +
                      std::to_string(count) + " in " + what);
}

template <class Int, bool swap>
int decoded_tag(const binary_source& s, const unsigned char* p, const char* what) {
  const long long tag = load<Int, swap>(p);
  // A 4-byte tag fits an int by its type, so the test is compiled for 8-byte integers only.
  if constexpr (sizeof(Int) > 4) {
    if (tag < INT_MIN || tag > INT_MAX) {
      fail_at(s.offset_of(p), "reference " + std::to_string(tag) + " out of range in " + what);
    }
  }
  return static_cast<int>(tag);
}

// Items are decoded a chunk at a time into a small buffer and appended to
// the store's arrays: each array is written once, where sizing it first
// would clear it only to overwrite it.
constexpr long long decode_chunk = 4096;

// Appends count vertices to xyz and tag. Both must hold exactly the earlier vertices on entry, or
// the new ones land at the wrong index.
void decode_vertices(binary_source& s, int dimension, long long count, std::vector<double>& xyz,
                     std::vector<int>& tag, const char* what) {
  std::vector<double> chunk_xyz(3 * decode_chunk);
  std::vector<int> chunk_tag(decode_chunk);
  with_binary_layout(s, [&](auto int_tag, auto real_tag, auto swap) {
    using Int = typename decltype(int_tag)::type;
    using Real = typename decltype(real_tag)::type;
    constexpr bool swapped = decltype(swap)::value;
    // Bytes per vertex in the file: 3 * 4 + 4 = 16 for 3D in version 1, 3 * 8 + 8 = 32 in version
    // 4.
    const std::size_t item = static_cast<std::size_t>(dimension) * sizeof(Real) + sizeof(Int);
    while (count > 0) {
      long long run = 0;
      // The run can be shorter than asked when the window ends first, so everything below goes by
      // run, not by the chunk size. It is at least 1, or take_items fails, so the loop always
      // advances.
      const unsigned char* p = s.take_items(item, std::min(count, decode_chunk), &run, what);
      double* position = chunk_xyz.data();
      for (long long i = 0; i < run; ++i, p += item, position += 3) {
        for (int c = 0; c < dimension; ++c) {
          const double x = load<Real, swapped>(p + c * sizeof(Real));
          if (!std::isfinite(x)) {
            // The offset is worked out from p while the window still holds this run; the next
            // take_items may move the bytes.
            fail_at(s.offset_of(p + c * sizeof(Real)), std::string("non-finite value in ") + what);
          }
          position[c] = x;
        }
        // The store keeps three coordinates per vertex in 2D as well.
        if (dimension == 2) position[2] = 0.0;
        chunk_tag[static_cast<std::size_t>(i)] =
            decoded_tag<Int, swapped>(s, p + dimension * sizeof(Real), what);
      }
      // Only the first run entries of the buffers belong to this round; what lies behind them is
      // left from an earlier one.
      xyz.insert(xyz.end(), chunk_xyz.data(), chunk_xyz.data() + 3 * run);
      tag.insert(tag.end(), chunk_tag.data(), chunk_tag.data() + run);
      count -= run;
    }
  });
}

// One run of elements of `Nodes` vertices each: the node count fixed at
// compile time lets the loads, the range checks and the stores of an
// element be unrolled, which is most of the time of a big volume mesh.
template <int Nodes, class Int, bool swapped>
void decode_element_run(const binary_source& s, const unsigned char* p, long long run,
                        long long vertex_count, int* vertices, int* tag, const char* what) {
  constexpr std::size_t item = static_cast<std::size_t>(Nodes + 1) * sizeof(Int);
  // Lets one unsigned comparison cover both ends of the range. With 10 vertices, index 0 wraps to
  // the largest value and index 11 becomes 10, both refused as not below 10, while index 10
  // becomes 9 and passes.
  const auto limit = static_cast<unsigned long long>(vertex_count);
  for (long long i = 0; i < run; ++i, p += item, vertices += Nodes) {
    // Collected over the whole element instead of branching at each vertex, so that the loop can
    // be unrolled.
    bool bad = false;
    for (int j = 0; j < Nodes; ++j) {
      const long long v = load<Int, swapped>(p + j * sizeof(Int));
      // Unsigned before the subtraction: the smallest 8-byte index must
      // not overflow on its way to being refused.
      bad |= static_cast<unsigned long long>(v) - 1 >= limit;
      // An index that is too large is cut here, but it reaches only the caller's chunk buffer: the
      // failure below is thrown before that chunk is appended to the store.
      vertices[j] = static_cast<int>(v);
    }
    if (bad) {
      // Second pass, taken only for a refused element: it finds the first bad index, so that the
      // message can give its value and its byte offset.
      for (int j = 0; j < Nodes; ++j) {
        const long long v = load<Int, swapped>(p + j * sizeof(Int));
        if (v < 1 || v > vertex_count) {
          bad_vertex_index(s.offset_of(p + j * sizeof(Int)), v, vertex_count, what);
        }
      }
    }
    *tag++ = decoded_tag<Int, swapped>(s, p + Nodes * sizeof(Int), what);
  }
}

template <class Int, bool swapped>
void decode_run(int nodes, const binary_source& s, const unsigned char* p, long long run,
                long long vertex_count, int* vertices, int* tag, const char* what) {
  // Turns the node count into a template argument once per run, not once per element. Quadrangles
  // and tetrahedra share the case of 4, as only the count matters here.
  switch (nodes) {
    case 2:
      return decode_element_run<2, Int, swapped>(s, p, run, vertex_count, vertices, tag, what);
    case 3:
      return decode_element_run<3, Int, swapped>(s, p, run, vertex_count, vertices, tag, what);
    case 4:
      return decode_element_run<4, Int, swapped>(s, p, run, vertex_count, vertices, tag, what);
    case 5:
      return decode_element_run<5, Int, swapped>(s, p, run, vertex_count, vertices, tag, what);
    case 6:
      return decode_element_run<6, Int, swapped>(s, p, run, vertex_count, vertices, tag, what);
    default:  // 8: hexahedra, the only other kind of block
      return decode_element_run<8, Int, swapped>(s, p, run, vertex_count, vertices, tag, what);
  }
}

// The counterpart of decode_vertices for linear elements, with the same demand that both arrays
// end at the last earlier element on entry.
void decode_elements(binary_source& s, int nodes, long long count, long long vertex_count,
                     std::vector<int>& vertices, std::vector<int>& tag, const char* what) {
  const auto per_element = static_cast<std::size_t>(nodes);
  std::vector<int> chunk_vertices(per_element * decode_chunk);
  std::vector<int> chunk_tag(decode_chunk);
  with_binary_layout(s, [&](auto int_tag, auto, auto swap) {
    using Int = typename decltype(int_tag)::type;
    constexpr bool swapped = decltype(swap)::value;
    // The vertices and the tag have the same width, so a tetrahedron takes 5 * 4 = 20 bytes, or 40
    // in version 4.
    const std::size_t item = (per_element + 1) * sizeof(Int);
    while (count > 0) {
      long long run = 0;
      const unsigned char* p = s.take_items(item, std::min(count, decode_chunk), &run, what);
      // Each run is decoded to the start of the buffers and appended before the next take_items,
      // which ends the life of p.
      decode_run<Int, swapped>(nodes, s, p, run, vertex_count, chunk_vertices.data(),
                               chunk_tag.data(), what);
      vertices.insert(vertices.end(), chunk_vertices.data(),
                      chunk_vertices.data() + per_element * static_cast<std::size_t>(run));
      tag.insert(tag.end(), chunk_tag.data(), chunk_tag.data() + run);
      count -= run;
    }
  });
}

template <class Source>
void read_vertices(Source& s, reader_state& st, long long count, const medit_keyword& k) {
  auto& v = st.mesh.vertices;
  const int old = v.count;
  // Several Vertices blocks add up: the new vertices go behind the old ones, and their numbers go
  // on from there.
  const int total = grown_count(s.last_offset(), old, count, k.name);
  const auto n = static_cast<std::size_t>(total);
  prefer_huge_pages(v.xyz, 3 * n);
  prefer_huge_pages(v.tag, n);
  if constexpr (std::is_same_v<Source, binary_source>) {
    // Reserving the final size first keeps the chunkwise appends from reallocating and copying the
    // arrays as they grow.
    v.xyz.reserve(3 * n);
    v.tag.reserve(n);
    v.xyz.resize(3 * static_cast<std::size_t>(old));  // as they are: appended to below
    v.tag.resize(static_cast<std::size_t>(old));
    decode_vertices(s, st.dimension, count, v.xyz, v.tag, k.name);
    // Must come after decoding: sizing the arrays first would make decode_vertices append behind
    // the new slots instead of filling them.
    v.resize(total);  // the other arrays
  } else {
    v.resize(total);
    // Taken after the resize, which may move the arrays.
    double* xyz = v.xyz.data() + 3 * static_cast<std::size_t>(old);
    int* tag = v.tag.data() + old;
    for (long long i = 0; i < count; ++i) {
      double* position = xyz + 3 * i;
      position[0] = checked_real(s, k.name);
      position[1] = checked_real(s, k.name);
      position[2] = st.dimension == 3 ? checked_real(s, k.name) : 0.0;
      tag[i] = checked_tag(s, k.name);
    }
  }
  // Both paths meet here, with the pointer fetched from the array as it now stands. Only the new
  // vertices are tested.
  const double* xyz = v.xyz.data() + 3 * static_cast<std::size_t>(old);
  for (long long i = 0; i < count; ++i) {
    if (!mgs::coordinates_in_range(xyz + 3 * i)) {
      // Vertices are named by their number in the whole mesh: with 100 read before, i = 2 is
      // vertex 103.
      fail_at(s.last_offset(),
              mgs::coordinate_range_reason(old + i + 1, xyz + 3 * i) + " in " + k.name);
    }
  }
}

template <class Source>
void read_elements(Source& s, reader_state& st, long long count, const medit_keyword& k) {
  element_block& b = block_of(st.mesh, k.block);
  const int old = b.count;
  const int nodes = b.nodes;
  const int total = grown_count(s.last_offset(), old, count, k.name);
  const auto n = static_cast<std::size_t>(total);
  prefer_huge_pages(b.vertices, n * static_cast<std::size_t>(nodes));
  prefer_huge_pages(b.tag, n);
  // Fixed before the block is read, so elements can refer only to vertices from earlier blocks.
  const long long vertex_count = st.mesh.vertices.count;
  if constexpr (std::is_same_v<Source, binary_source>) {
    // Only linear elements take the fast path. P2/Q2 items have extra vertices between the corners
    // and the tag, which decode_element_run does not expect, so they go through the loop below in
    // binary files too.
    if (k.extra == 0) {
      b.vertices.reserve(n * static_cast<std::size_t>(nodes));
      b.tag.reserve(n);
      b.vertices.resize(static_cast<std::size_t>(old) * static_cast<std::size_t>(nodes));
      b.tag.resize(static_cast<std::size_t>(old));
      decode_elements(s, nodes, count, vertex_count, b.vertices, b.tag, k.name);
      b.resize(total);  // the other arrays
      return;
    }
  }
  b.resize(total);
  int* vertices = b.vertices.data() + static_cast<std::size_t>(nodes) * old;
  int* tag = b.tag.data() + old;
  // One buffer serves all elements of the block; it is empty for linear ones.
  std::vector<int> extra(static_cast<std::size_t>(k.extra));
  for (long long i = 0; i < count; ++i) {
    // The reads must follow the item's order in the file. A TrianglesP2 item is 3 corners, 3 extra
    // vertices and a tag, the 7 integers of its table entry.
    for (int j = 0; j < nodes; ++j) *vertices++ = checked_index(s, vertex_count, "vertex", k.name);
    for (int j = 0; j < k.extra; ++j) extra[j] = checked_index(s, vertex_count, "vertex", k.name);
    tag[i] = checked_tag(s, k.name);
    // Keyed by the 1-based element number. Numbers only grow as blocks are read, so the end is the
    // right hint for each insertion.
    if (k.extra > 0)
      b.extra_vertices.emplace_hint(b.extra_vertices.end(), static_cast<int>(old + i + 1), extra);
  }
}

template <class Source>
void read_flags(Source& s, long long count, const medit_keyword& k, zero_default_ints& flags,
                int limit, const char* thing) {
  // The file lists the flagged items by number and the store keeps a flag per item, so index 1
  // sets flag 0. An item listed twice is just set to 1 again.
  for (long long i = 0; i < count; ++i) {
    flags.set(static_cast<std::size_t>(checked_index(s, limit, thing, k.name) - 1), 1);
  }
}

template <class Source>
void read_vectors(Source& s, reader_state& st, long long count, const medit_keyword& k,
                  std::vector<double>& list) {
  // Vectors are appended, so a second block of the same keyword continues the numbering of the
  // first. 2D vectors get a zero z, which keeps the stride at 3.
  for (long long i = 0; i < count; ++i) {
    const double x = checked_real(s, k.name);
    const double y = checked_real(s, k.name);
    const double z = st.dimension == 3 ? checked_real(s, k.name) : 0.0;
    list.insert(list.end(), {x, y, z});
  }
}

// Copies vector n (1-based) of list into dst.
void copy_vector(const std::vector<double>& list, int n, double* dst) {
  // The caller has checked n against the list. Vector 2, for example, is the three doubles from
  // index 3 on.
  std::memcpy(dst, list.data() + 3 * static_cast<std::size_t>(n - 1), 3 * sizeof(double));
}

template <class Source>
void read_normal_at_vertices(Source& s, reader_state& st, long long count, const medit_keyword& k) {
  auto& v = st.mesh.vertices;
  // Made on the first such block; vertices that no item names keep a zero normal.
  if (v.normal.empty()) v.normal.assign(3 * static_cast<std::size_t>(v.count), 0.0);
  // Counts the normals listed so far, so a block placed before Normals fails on its first index.
  const long long normal_count = static_cast<long long>(st.normals.size() / 3);
  for (long long i = 0; i < count; ++i) {
    const int vertex = checked_index(s, v.count, "vertex", k.name);
    const int normal = checked_index(s, normal_count, "normal", k.name);
    // A vertex named twice keeps the normal of the later item.
    copy_vector(st.normals, normal, &v.normal[3 * static_cast<std::size_t>(vertex - 1)]);
  }
}

// NormalAtTriangleVertices, NormalAtQuadrilateralVertices and
// TangentAtEdgeVertices: element, vertex number within it, vector.
template <class Source>
void read_element_vertex_vectors(Source& s, reader_state& st, long long count,
                                 const medit_keyword& k, bool tangents) {
  element_block& b = block_of(st.mesh, k.block);
  // The flag picks the list and the target together, so normals and tangents cannot be mixed up.
  std::vector<double>& target = tangents ? b.vertex_tangents : b.vertex_normals;
  const std::vector<double>& list = tangents ? st.tangents : st.normals;
  const std::size_t per_element = 3 * static_cast<std::size_t>(b.nodes);
  if (target.empty()) target.assign(per_element * static_cast<std::size_t>(b.count), 0.0);
  const long long vector_count = static_cast<long long>(list.size() / 3);
  const char* thing = k.block == edge_kind       ? "edge"
                      : k.block == triangle_kind ? "triangle"
                                                 : "quadrilateral";
  for (long long i = 0; i < count; ++i) {
    const int element = checked_index(s, b.count, thing, k.name);
    const int j = checked_index(s, b.nodes, "element vertex", k.name);
    const int n = checked_index(s, vector_count, tangents ? "tangent" : "normal", k.name);
    // Of the keywords that lead here only NormalAtQuadrilateralVertices has a fourth integer. It
    // must be consumed, or the next item would start one number too early.
    if (k.ints == 4) (void)s.next_int(k.name);
    // For triangles per_element is 9, so element 2, vertex 3 goes to 9 * 1 + 3 * 2 = 15, that is
    // doubles 15 to 17.
    copy_vector(list, n,
                &target[per_element * static_cast<std::size_t>(element - 1) +
                        3 * static_cast<std::size_t>(j - 1)]);
  }
}

template <class Source>
void read_subdomains(Source& s, reader_state& st, long long count, const medit_keyword& k) {
  for (long long i = 0; i < count; ++i) {
    std::array<int, 4> d{};
    // Reached from text files only, since the keyword has no binary code. The four integers are
    // held to the range of an int and stored in file order.
    for (int& x : d) x = checked_tag(s, k.name);
    st.mesh.subdomains.push_back(d);
  }
}

template <class Source>
void skip_items(Source& s, reader_state& st, long long count, const medit_keyword& k) {
  // Reads the items instead of jumping over them: text gives no offset to jump to, and in binary
  // the position after the items is what read_binary compares with the next-keyword offset.
  for (long long i = 0; i < count; ++i) {
    for (int j = 0; j < k.reals * st.dimension; ++j) (void)checked_real(s, k.name);
    for (int j = 0; j < k.ints; ++j) (void)s.next_int(k.name);
  }
}

// Reads the items of one block whose count has just been read.
template <class Source>
void read_block(Source& s, reader_state& st, long long count, const medit_keyword& k) {
  // Has to come first, because begin_items converts the count to unsigned, where -1 would be a
  // huge number.
  if (count < 0)
    fail_at(s.last_offset(), "negative count " + std::to_string(count) + " in " + k.name);
  // The size of such an item depends on the dimension; with 0, a vertex would be measured as its
  // tag alone.
  if (k.reals > 0 && st.dimension == 0) {
    fail_at(s.last_offset(), std::string(k.name) + " before Dimension");
  }
  begin_block(s, st, count, k);
  meshgems_mesh_t_& m = st.mesh;
  // The counts handed on as limits are those reached so far, which is what ties a block to the
  // ones before it.
  switch (k.target) {
    case medit_target::vertices:
      return read_vertices(s, st, count, k);
    case medit_target::elements:
      return read_elements(s, st, count, k);
    case medit_target::corners:
      return read_flags(s, count, k, m.vertices.corner, m.vertices.count, "vertex");
    case medit_target::required_vertices:
      return read_flags(s, count, k, m.vertices.required, m.vertices.count, "vertex");
    case medit_target::ridges:
      return read_flags(s, count, k, m.edges.ridge, m.edges.count, "edge");
    case medit_target::required_edges:
      return read_flags(s, count, k, m.edges.required, m.edges.count, "edge");
    case medit_target::required_triangles:
      return read_flags(s, count, k, m.triangles.required, m.triangles.count, "triangle");
    case medit_target::required_quadrangles:
      return read_flags(s, count, k, m.quadrangles.required, m.quadrangles.count, "quadrilateral");
    case medit_target::normals:
      return read_vectors(s, st, count, k, st.normals);
    case medit_target::tangents:
      return read_vectors(s, st, count, k, st.tangents);
    case medit_target::normal_at_vertices:
      return read_normal_at_vertices(s, st, count, k);
    case medit_target::normal_at_element_vertices:
      return read_element_vertex_vectors(s, st, count, k, false);
    case medit_target::tangent_at_edge_vertices:
      return read_element_vertex_vectors(s, st, count, k, true);
    case medit_target::subdomains:
      return read_subdomains(s, st, count, k);
    case medit_target::skip:
      return skip_items(s, st, count, k);
    // read_ascii and read_binary deal with these two themselves, since neither has an item count.
    case medit_target::dimension:
    case medit_target::end:
      break;
  }
}

template <class Source>
void set_dimension(Source& s, reader_state& st, long long dimension) {
  if (dimension != 2 && dimension != 3) {
    fail_at(s.last_offset(), "bad dimension " + std::to_string(dimension) + " (2 or 3 expected)");
  }
  // Repeating the same dimension is accepted. A change is refused, as blocks already read were
  // laid out by the first value.
  if (st.dimension != 0 && st.dimension != dimension) {
    fail_at(s.last_offset(), "second Dimension differs from the first");
  }
  st.dimension = static_cast<int>(dimension);
}

// Blocks that appear after a normal or tangent block grew their owner leave
// the per-item vectors short; zero vectors mean "none set".
void finish_mesh(meshgems_mesh_t_& mesh) {
  auto& v = mesh.vertices;
  // An empty array stays empty, meaning no vertex has a normal. If 10 vertices had normals and the
  // mesh ended with 15, the array must end at 45 doubles, the last 15 of them zero.
  if (!v.normal.empty()) v.normal.resize(3 * static_cast<std::size_t>(v.count), 0.0);
  for (element_block* b : element_blocks(mesh)) {
    const std::size_t per_element = 3 * static_cast<std::size_t>(b->nodes) * b->count;
    if (!b->vertex_normals.empty()) b->vertex_normals.resize(per_element, 0.0);
    if (!b->vertex_tangents.empty()) b->vertex_tangents.resize(per_element, 0.0);
  }
}

void read_ascii(ascii_source& s, reader_state& st) {
  const std::string_view first = s.next_word("the header");
  // The length is compared first, so that strncasecmp covers both words in full and stays inside
  // the view.
  if (first.size() != std::strlen("MeshVersionFormatted") ||
      strncasecmp(first.data(), "MeshVersionFormatted", first.size()) != 0) {
    fail_at(s.last_offset(), "expected MeshVersionFormatted, found " + quoted(first));
  }
  // Checked but not kept: the version sets the widths of binary fields, and numbers in text have
  // none.
  const long long version = s.next_int("MeshVersionFormatted");
  // Version 0 is what some writers put for single precision, like 1.
  if (version < 0 || version > 4) {
    fail_at(s.last_offset(), "unsupported version " + std::to_string(version));
  }
  for (;;) {
    // Asked before next_word, so that a file that just stops is reported as lacking End; trailing
    // blanks and comments count as nothing left.
    if (s.at_end()) fail_at(s.offset(), "unexpected end of file: missing End");
    const std::string_view word = s.next_word("a keyword");
    const medit_keyword* k = find_medit_keyword(word.data(), word.size());
    // Fatal here, unlike in read_binary: text has no offset of the next block, so the length of an
    // unknown one cannot be told.
    if (k == nullptr) fail_at(s.last_offset(), "unknown keyword " + quoted(word));
    // Whatever follows End is not read.
    if (k->target == medit_target::end) break;
    if (k->target == medit_target::dimension) {
      set_dimension(s, st, s.next_int("Dimension"));
      continue;
    }
    read_block(s, st, s.next_int(k->name), *k);
  }
}

void read_binary(binary_source& s, reader_state& st) {
  (void)s.header_i32("the header");
  // The integer before it is the byte-order mark, which read_medit has already judged to choose
  // swap.
  const long long version = s.header_i32("the header");
  if (version < 1 || version > 4) {
    fail_at(s.last_offset(), "unsupported binary version " + std::to_string(version));
  }
  // Must precede the loop: the width of the first next-keyword offset already depends on the
  // version.
  s.set_version(static_cast<int>(version));
  for (;;) {
    if (s.left() == 0) fail_at(s.offset(), "unexpected end of file: missing End");
    const std::size_t start = s.offset();
    const long long code = s.header_i32("a keyword");
    // Leaves before the offset is read, so a file may stop right after the End code.
    if (code == medit_end_code) break;
    const medit_keyword* k = find_medit_keyword(static_cast<int>(code));
    const long long next = s.header_offset(k != nullptr ? k->name : "a keyword header");
    // Being past the start of the block makes every jump go forward, so the loop cannot cycle. The
    // first test also refuses negative offsets, which keeps the unsigned comparison meaningful. An
    // offset equal to the file size passes and then fails as a missing End.
    if (next != 0 && (next <= static_cast<long long>(start) ||
                      static_cast<unsigned long long>(next) > s.size())) {
      fail_at(s.last_offset(), "next-keyword offset " + std::to_string(next) +
                                   " outside the file or not past the keyword");
    }
    if (k == nullptr) {
      if (next == 0) {
        fail_at(start,
                "unknown keyword code " + std::to_string(code) + " without a next-keyword offset");
      }
      // An unknown block is stepped over whole, its count and items unread.
      s.seek(static_cast<std::size_t>(next));
      continue;
    }
    if (k->target == medit_target::dimension) {
      // In version 2 the Dimension block at byte 8 is code, offset and value of 4 bytes each, so
      // its next-keyword offset is 20.
      set_dimension(s, st, s.header_i32("Dimension"));
    } else {
      read_block(s, st, s.header_count(k->name), *k);
    }
    // With an offset of 0 reading goes on right behind the items, where End may still follow.
    if (next != 0) {
      // The items have run past the place where the next block is said to start, so count and
      // offset contradict each other. An offset beyond the items is accepted and the gap is
      // skipped.
      if (static_cast<unsigned long long>(next) < s.offset()) {
        fail_at(s.offset(), "next-keyword offset " + std::to_string(next) + " lies inside " +
                                k->name + " data");
      }
      s.seek(static_cast<std::size_t>(next));
    }
  }
}

// Line number (1-based) of a byte offset of a text.
std::size_t line_of(const char* text, std::size_t offset) {
  std::size_t line = 1;
  const char* p = text;
  const char* end = text + offset;
  while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))))) {
    ++line;
    ++p;
  }
  return line;
}

// Lets a unique_ptr own the mesh while it is built, so that a failed read also deletes what was
// stored so far.
struct mesh_deleter {
  void operator()(meshgems_mesh_t_* mesh) const noexcept { delete_mesh(mesh); }
};

}  // namespace

// Returns a mesh the caller owns, or null once the reason has been passed to fail(). Running out
// of memory is the exception: it leaves as std::bad_alloc.
meshgems_mesh_t_* read_medit(meshgems_context_t_* context, const char* path, const char* function) {
  auto open_failure = [&](int error) -> meshgems_mesh_t_* {
    if (error == ENOMEM) throw std::bad_alloc();
    (void)fail(context, code::file_error, function,
               std::string("cannot open ") + path + ": " + std::strerror(error));
    return nullptr;
  };
  input_file file;
  if (const int error = file.open(path); error != 0) return open_failure(error);
  // A binary file opens with the 32-bit integer 1 in either byte order; no
  // text does. A regular file is peeked at; anything else is read whole first.
  file_bytes bytes;
  unsigned char head[4] = {};
  // Peeking spares a regular binary file from being loaded whole, as it is read through a window
  // later. Other inputs are held in memory, so that the four bytes looked at are still there for
  // the reader.
  if (file.regular()) {
    if (file.read_at(head, 4, 0) < 0) return open_failure(errno);
  } else {
    if (const int error = bytes.load(file); error != 0) return open_failure(error);
    // A shorter input leaves head at zero, which matches neither byte order, and is then treated
    // as text.
    if (bytes.size() >= 4) std::memcpy(head, bytes.data(), 4);
  }
  const bool little = head[0] == 1 && head[1] == 0 && head[2] == 0 && head[3] == 0;
  const bool big = head[0] == 0 && head[1] == 0 && head[2] == 0 && head[3] == 1;
  const bool binary = little || big;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  const bool swap = little;
#else
  // Swaps when the file's order is not the machine's: on a little-endian one, the opening bytes 0
  // 0 0 1 mean a big-endian file.
  const bool swap = big;
#endif
  if (!binary && file.regular()) {
    // Text is needed whole: the format test, the ASCII source and line_of all work on these bytes.
    if (const int error = bytes.load(file); error != 0) return open_failure(error);
  }
  if (!binary) {
    if (const char* format = foreign_format_of(bytes.data(), bytes.size())) {
      (void)fail(context, code::bad_file, function,
                 std::string("cannot read ") + path + ": " + path + " is " + format +
                     "; read_mesh reads .mesh and .meshb; use ostrel-mesh convert or the "
                     "building calls");
      return nullptr;
    }
  }
  std::unique_ptr<meshgems_mesh_t_, mesh_deleter> mesh(new_mesh(context));
  reader_state state(*mesh);
  // Catches content errors alone. Other exceptions, such as std::bad_alloc, pass through, and the
  // unique_ptr deletes the mesh on the way.
  try {
    if (binary && file.regular()) {
      binary_source source(file, swap);
      read_binary(source, state);
    } else if (binary) {
      binary_source source(bytes.data(), bytes.size(), swap);
      read_binary(source, state);
    } else {
      ascii_source source(bytes.data(), bytes.size());
      read_ascii(source, state);
    }
    finish_mesh(*mesh);
  } catch (const read_failure& f) {
    // Binary errors are placed by byte and text errors by line. The line is counted only now, so
    // good files pay nothing for it.
    const std::string where = binary ? "byte " + std::to_string(f.offset)
                                     : "line " + std::to_string(line_of(bytes.data(), f.offset));
    (void)fail(context, code::bad_file, function,
               std::string("cannot read ") + path + ": " + where + ": " + f.reason);
    return nullptr;
  }
  // Ownership is given up only after finish_mesh, when the per-item arrays have their full length.
  return mesh.release();
}

}  // namespace files
}  // namespace mgs
