#include "vtu_writer.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#include "mesh_data.h"
#include "mesh_walk.h"
#include "tool_failure.h"

namespace ostrel_mesh {

namespace {

// VTK cell type numbers, in the order of element_kind: VTK_LINE,
// VTK_TRIANGLE, VTK_QUAD, VTK_TETRA, VTK_PYRAMID, VTK_WEDGE, VTK_HEXAHEDRON.
constexpr std::uint8_t vtk_cell_type[element_kind_count] = {3, 5, 9, 10, 14, 13, 12};

// The corner of the engine's element that each VTK corner is. The orders
// agree but for prisms: the engine's first triangle turns towards the
// second, a VTK wedge's away from it (as Gmsh writes prisms to VTK too).
int engine_corner(element_kind kind, std::size_t vtk_corner) {
  static constexpr int prism[6] = {0, 2, 1, 3, 5, 4};
  return kind == element_kind::prism ? prism[vtk_corner] : static_cast<int>(vtk_corner);
}

// A name from an input file, safe inside a double-quoted XML attribute.
std::string xml_attribute(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        // Control characters have no place in an attribute; a blank keeps
        // the name's length.
        escaped += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
  }
  return escaped;
}

// The arrays of the file, in VTK's numbering (points from 0).
struct vtu_arrays {
  std::vector<double> points;  // x y z per point
  std::vector<std::int32_t> point_tags;
  std::vector<std::int64_t> connectivity;
  std::vector<std::int64_t> offsets;  // end of each cell in connectivity
  std::vector<std::uint8_t> types;
  std::vector<std::int32_t> cell_tags;
};

vtu_arrays gather(Ostrel::mesh& mesh) {
  vtu_arrays a;
  const int vertices = std::max(mesh.get_vertex_count(), 0);
  a.points.resize(3 * static_cast<std::size_t>(vertices));
  a.point_tags.resize(static_cast<std::size_t>(vertices));
  for (int i = 1; i <= vertices; ++i) {
    mesh.get_vertex_coordinates(i, &a.points[3 * static_cast<std::size_t>(i - 1)]);
    a.point_tags[static_cast<std::size_t>(i - 1)] = mesh.get_vertex_tag(i);
  }
  for (std::size_t k = 0; k < element_kind_count; ++k) {
    const auto kind = static_cast<element_kind>(k);
    const element_list cells = read_elements(mesh, kind);
    const auto n = static_cast<std::size_t>(vertices_per_element[k]);
    for (std::size_t e = 0; e < cells.size(); ++e) {
      for (std::size_t j = 0; j < n; ++j) {
        const auto corner = static_cast<std::size_t>(engine_corner(kind, j));
        a.connectivity.push_back(cells.vertices[n * e + corner] - 1);
      }
      a.offsets.push_back(static_cast<std::int64_t>(a.connectivity.size()));
      a.types.push_back(vtk_cell_type[k]);
      a.cell_tags.push_back(cells.tags[e]);
    }
  }
  return a;
}

[[noreturn]] void cannot_write(const std::string& path, const char* why) {
  throw tool_failure(exit_engine_failed, fmt::format("cannot write '{}': {}", path, why));
}

// The parts before the points: the header, the names as field data (a tag
// and its dimension per name, as meshio and Gmsh's converters lay names out,
// always as text), the piece.
std::string head(const vtu_arrays& a, const tag_names& names, bool compressed) {
  std::string text = "<?xml version=\"1.0\"?>\n";
  // Binary arrays go out in this machine's byte order, which the file names.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  const char* const byte_order = "BigEndian";
#else
  const char* const byte_order = "LittleEndian";
#endif
  text += compressed ? fmt::format(
                           "<VTKFile type=\"UnstructuredGrid\" version=\"1.0\" "
                           "byte_order=\"{}\" header_type=\"UInt64\" "
                           "compressor=\"vtkZLibDataCompressor\">\n",
                           byte_order)
                     : "<VTKFile type=\"UnstructuredGrid\" version=\"0.1\" "
                       "byte_order=\"LittleEndian\">\n";
  text += "  <UnstructuredGrid>\n";
  bool any_name = false;
  for (const auto& by_tag : names) any_name = any_name || !by_tag.empty();
  if (any_name) {
    text += "    <FieldData>\n";
    for (std::size_t dimension = 1; dimension < names.size(); ++dimension) {
      for (const auto& [tag, name] : names[dimension]) {
        text += fmt::format(
            "      <DataArray type=\"Int32\" Name=\"{}\" NumberOfTuples=\"2\" "
            "format=\"ascii\">{} {}</DataArray>\n",
            xml_attribute(name), tag, dimension);
      }
    }
    text += "    </FieldData>\n";
  }
  text += fmt::format("    <Piece NumberOfPoints=\"{}\" NumberOfCells=\"{}\">\n",
                      a.point_tags.size(), a.types.size());
  return text;
}

// Each array's opening tag, by its place in the file.
struct array_tag {
  const char* open;   // up to the format attribute
  const char* close;  // what follows the array's end tag
};
constexpr array_tag array_tags[] = {
    {"      <PointData Scalars=\"tag\">\n        <DataArray type=\"Int32\" Name=\"tag\"",
     "      </PointData>\n"},
    {"      <CellData Scalars=\"tag\">\n        <DataArray type=\"Int32\" Name=\"tag\"",
     "      </CellData>\n"},
    {"      <Points>\n        <DataArray type=\"Float64\" NumberOfComponents=\"3\"",
     "      </Points>\n"},
    {"      <Cells>\n        <DataArray type=\"Int64\" Name=\"connectivity\"", ""},
    {"        <DataArray type=\"Int64\" Name=\"offsets\"", ""},
    {"        <DataArray type=\"UInt8\" Name=\"types\"", "      </Cells>\n"},
};
constexpr const char* tail = "    </Piece>\n  </UnstructuredGrid>\n";

template <typename T>
std::string_view bytes_of(const std::vector<T>& values) {
  return {reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T)};
}

// The arrays as vtkZLibDataCompressor lays each out: the block count, the
// uncompressed size of a block and of the last one if shorter (0 when it is
// full), each block's compressed size, all UInt64; then the blocks, each
// compressed alone. The blocks of all arrays are compressed on several
// threads: zlib, a little over 100 MB/s on one, would otherwise be most of
// the time of a big file.
std::vector<std::string> compress_arrays(const std::string& path,
                                         const std::vector<std::string_view>& raws) {
  constexpr std::size_t block = 1 << 20;
  struct job {
    std::string_view part;
    std::string compressed;
  };
  std::vector<job> jobs;
  for (const std::string_view raw : raws) {
    for (std::size_t at = 0; at < raw.size(); at += block)
      jobs.push_back({raw.substr(at, block), {}});
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  // Nothing may escape a thread: a failure (zlib's, or memory) is noted and
  // reported once all threads are joined.
  const auto work = [&jobs, &next, &failed]() noexcept {
    try {
      std::vector<Bytef> buffer(compressBound(block));
      for (std::size_t j; (j = next.fetch_add(1)) < jobs.size();) {
        uLongf size = static_cast<uLongf>(buffer.size());
        // Level 1: most of the gain for a fraction of the default level's time.
        if (compress2(buffer.data(), &size, reinterpret_cast<const Bytef*>(jobs[j].part.data()),
                      static_cast<uLong>(jobs[j].part.size()), 1) != Z_OK) {
          failed = true;
          continue;
        }
        jobs[j].compressed.assign(reinterpret_cast<const char*>(buffer.data()), size);
      }
    } catch (...) {
      failed = true;
    }
  };
  const std::size_t threads =
      std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), 8, jobs.size()});
  std::vector<std::thread> helpers;
  try {
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: the ones running finish the work.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  if (failed)
    cannot_write(path, "the data could not be compressed (zlib failed or memory ran out)");

  std::vector<std::string> arrays;
  std::size_t j = 0;
  for (const std::string_view raw : raws) {
    const std::size_t blocks = (raw.size() + block - 1) / block;
    std::vector<std::uint64_t> header = {blocks, block, raw.size() % block};
    std::size_t bytes = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
      header.push_back(jobs[j + b].compressed.size());
      bytes += jobs[j + b].compressed.size();
    }
    std::string out(bytes_of(header));
    out.reserve(out.size() + bytes);
    for (std::size_t b = 0; b < blocks; ++b) out += jobs[j + b].compressed;
    j += blocks;
    arrays.push_back(std::move(out));
  }
  return arrays;
}

void write_all(const std::string& path, std::FILE* out, std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
    cannot_write(path, std::strerror(errno));
  }
}

void write_compressed(const std::string& path, std::FILE* out, const vtu_arrays& a,
                      const tag_names& names) {
  const std::vector<std::string> arrays =
      compress_arrays(path, {bytes_of(a.point_tags), bytes_of(a.cell_tags), bytes_of(a.points),
                             bytes_of(a.connectivity), bytes_of(a.offsets), bytes_of(a.types)});
  std::string text = head(a, names, true);
  std::size_t offset = 0;
  for (std::size_t i = 0; i < arrays.size(); ++i) {
    text += fmt::format("{} format=\"appended\" offset=\"{}\"/>\n{}", array_tags[i].open, offset,
                        array_tags[i].close);
    offset += arrays[i].size();
  }
  text += tail;
  text += "  <AppendedData encoding=\"raw\">\n   _";
  write_all(path, out, text);
  for (const std::string& array : arrays) write_all(path, out, array);
  write_all(path, out, "\n  </AppendedData>\n</VTKFile>\n");
}

// Text written through a buffer of about a megabyte, so that a big mesh
// never sits in memory a second time as text.
class text_out {
 public:
  text_out(const std::string& path, std::FILE* out) : path_(path), out_(out) {}
  std::string& text() { return text_; }
  void flush_if_full() {
    if (text_.size() >= (1u << 20)) flush();
  }
  void flush() {
    write_all(path_, out_, text_);
    text_.clear();
  }

 private:
  const std::string& path_;
  std::FILE* out_;
  std::string text_;
};

template <typename T>
void append_text(text_out& out, const std::vector<T>& values, std::size_t per_line) {
  std::string& text = out.text();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if constexpr (std::is_floating_point_v<T>) {
      fmt::format_to(std::back_inserter(text), "{:.17g}", values[i]);
    } else {
      fmt::format_to(std::back_inserter(text), "{}", static_cast<long long>(values[i]));
    }
    text += (i + 1) % per_line == 0 ? '\n' : ' ';
    out.flush_if_full();
  }
}

void write_ascii(const std::string& path, std::FILE* file, const vtu_arrays& a,
                 const tag_names& names) {
  text_out out(path, file);
  std::string& text = out.text();
  text = head(a, names, false);
  for (std::size_t i = 0; i < std::size(array_tags); ++i) {
    text += fmt::format("{} format=\"ascii\">\n", array_tags[i].open);
    switch (i) {
      case 0:
        append_text(out, a.point_tags, 1);
        break;
      case 1:
        append_text(out, a.cell_tags, 1);
        break;
      case 2:
        append_text(out, a.points, 3);
        break;
      case 3:
        // One cell per line.
        for (std::size_t c = 0, start = 0; c < a.offsets.size(); ++c) {
          const auto end = static_cast<std::size_t>(a.offsets[c]);
          for (std::size_t j = start; j < end; ++j) {
            fmt::format_to(std::back_inserter(text), j + 1 < end ? "{} " : "{}\n",
                           a.connectivity[j]);
          }
          start = end;
          out.flush_if_full();
        }
        break;
      case 4:
        append_text(out, a.offsets, 1);
        break;
      default:
        append_text(out, a.types, 1);
    }
    text += "        </DataArray>\n";
    text += array_tags[i].close;
  }
  text += tail;
  text += "</VTKFile>\n";
  out.flush();
}

}  // namespace

void write_vtu(Ostrel::mesh& mesh, const std::string& path, const tag_names& names, bool ascii) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                             &std::fclose);
  if (!file) cannot_write(path, std::strerror(errno));
  const vtu_arrays arrays = gather(mesh);
  if (ascii) {
    write_ascii(path, file.get(), arrays, names);
  } else {
    write_compressed(path, file.get(), arrays, names);
  }
  if (std::ferror(file.get()) != 0 || std::fflush(file.get()) != 0) {
    cannot_write(path, std::strerror(errno));
  }
}

}  // namespace ostrel_mesh
