#include "vtu_writer.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mesh_data.h"
#include "mesh_walk.h"
#include "tool_failure.h"

namespace ostrel_mesh {

namespace {

// VTK cell type numbers, in the order of element_kind: VTK_LINE,
// VTK_TRIANGLE, VTK_QUAD, VTK_TETRA, VTK_PYRAMID, VTK_WEDGE, VTK_HEXAHEDRON.
constexpr int vtk_cell_type[element_kind_count] = {3, 5, 9, 10, 14, 13, 12};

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

}  // namespace

void write_vtu(Ostrel::mesh& mesh, const std::string& path, const tag_names& names) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "w"),
                                                             &std::fclose);
  if (!file) {
    throw tool_failure(exit_engine_failed,
                       fmt::format("cannot write '{}': {}", path, std::strerror(errno)));
  }
  std::FILE* out = file.get();
  const int vertices = mesh.get_vertex_count();
  std::vector<element_list> cells(element_kind_count);
  std::size_t cell_count = 0;
  for (std::size_t k = 0; k < element_kind_count; ++k) {
    cells[k] = read_elements(mesh, static_cast<element_kind>(k));
    cell_count += cells[k].size();
  }

  std::fprintf(out,
               "<?xml version=\"1.0\"?>\n"
               "<VTKFile type=\"UnstructuredGrid\" version=\"0.1\" byte_order=\"LittleEndian\">\n"
               "  <UnstructuredGrid>\n");
  bool any_name = false;
  for (const auto& by_tag : names) any_name = any_name || !by_tag.empty();
  if (any_name) {
    std::fprintf(out, "    <FieldData>\n");
    for (std::size_t dimension = 1; dimension < names.size(); ++dimension) {
      for (const auto& [tag, name] : names[dimension]) {
        std::fprintf(out,
                     "      <DataArray type=\"Int32\" Name=\"%s\" NumberOfTuples=\"2\" "
                     "format=\"ascii\">%d %zu</DataArray>\n",
                     xml_attribute(name).c_str(), tag, dimension);
      }
    }
    std::fprintf(out, "    </FieldData>\n");
  }
  std::fprintf(out, "    <Piece NumberOfPoints=\"%d\" NumberOfCells=\"%zu\">\n", vertices,
               cell_count);

  std::fprintf(out,
               "      <PointData Scalars=\"tag\">\n"
               "        <DataArray type=\"Int32\" Name=\"tag\" format=\"ascii\">\n");
  for (int i = 1; i <= vertices; ++i) std::fprintf(out, "%d\n", mesh.get_vertex_tag(i));
  std::fprintf(out, "        </DataArray>\n      </PointData>\n");

  std::fprintf(out,
               "      <CellData Scalars=\"tag\">\n"
               "        <DataArray type=\"Int32\" Name=\"tag\" format=\"ascii\">\n");
  for (const element_list& list : cells) {
    for (const int tag : list.tags) std::fprintf(out, "%d\n", tag);
  }
  std::fprintf(out, "        </DataArray>\n      </CellData>\n");

  std::fprintf(out,
               "      <Points>\n"
               "        <DataArray type=\"Float64\" NumberOfComponents=\"3\" "
               "format=\"ascii\">\n");
  for (int i = 1; i <= vertices; ++i) {
    double xyz[3] = {0.0, 0.0, 0.0};
    mesh.get_vertex_coordinates(i, xyz);
    std::fprintf(out, "%.17g %.17g %.17g\n", xyz[0], xyz[1], xyz[2]);
  }
  std::fprintf(out, "        </DataArray>\n      </Points>\n");

  // VTK numbers points from 0; the engine from 1.
  std::fprintf(out,
               "      <Cells>\n"
               "        <DataArray type=\"Int64\" Name=\"connectivity\" format=\"ascii\">\n");
  for (std::size_t k = 0; k < element_kind_count; ++k) {
    const auto n = static_cast<std::size_t>(vertices_per_element[k]);
    for (std::size_t e = 0; e < cells[k].size(); ++e) {
      for (std::size_t j = 0; j < n; ++j) {
        const auto corner =
            static_cast<std::size_t>(engine_corner(static_cast<element_kind>(k), j));
        std::fprintf(out, j + 1 < n ? "%d " : "%d\n", cells[k].vertices[n * e + corner] - 1);
      }
    }
  }
  std::fprintf(out,
               "        </DataArray>\n"
               "        <DataArray type=\"Int64\" Name=\"offsets\" format=\"ascii\">\n");
  long long offset = 0;
  for (std::size_t k = 0; k < element_kind_count; ++k) {
    for (std::size_t e = 0; e < cells[k].size(); ++e) {
      offset += vertices_per_element[k];
      std::fprintf(out, "%lld\n", offset);
    }
  }
  std::fprintf(out,
               "        </DataArray>\n"
               "        <DataArray type=\"UInt8\" Name=\"types\" format=\"ascii\">\n");
  for (std::size_t k = 0; k < element_kind_count; ++k) {
    for (std::size_t e = 0; e < cells[k].size(); ++e) std::fprintf(out, "%d\n", vtk_cell_type[k]);
  }
  std::fprintf(out,
               "        </DataArray>\n      </Cells>\n"
               "    </Piece>\n  </UnstructuredGrid>\n</VTKFile>\n");
  if (std::ferror(out) != 0 || std::fflush(out) != 0) {
    throw tool_failure(exit_engine_failed,
                       fmt::format("cannot write '{}': {}", path, std::strerror(errno)));
  }
}

}  // namespace ostrel_mesh
