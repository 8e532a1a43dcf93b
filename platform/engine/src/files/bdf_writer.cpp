// NASTRAN bulk data, free-field (comma-separated) cards, so that every
// coordinate keeps its full double precision (the fixed 8- and 16-column
// forms cannot hold 17 significant digits):
//
//   BEGIN BULK
//   GRID,<id>,,<x>,<y>,<z>                 one per vertex, id = vertex index
//   CROD,<eid>,<pid>,<g1>,<g2>             edges
//   CTRIA3 / CQUAD4 / CTETRA / CPYRAM / CPENTA / CHEXA,<eid>,<pid>,<g1>,...
//   ENDDATA
//
// Element ids run 1, 2, ... over all elements in the order edges, triangles,
// quadrangles, tetrahedra, pyramids, prisms, hexahedra; the property id
// (pid) is the element's tag. A card with more than eight data fields (CHEXA)
// continues on a line starting with "+". Vertex indices are the engine's
// (1-based) and the node orders are the engine's: NASTRAN numbers the
// corners of these elements the same way (base face first, then the apex or
// the top face). Vertex tags, properties, normals and extra vertices have no
// place in these cards and are not written.
#include "files/mesh_files.h"

#include "files/number_text.h"

#include <cstring>

namespace mgs {
namespace files {

namespace {

// A NASTRAN real must show it is one: "1" is written "1.", "1e+20" "1.e+20".
char* put_nastran_real(char* p, double value) {
  char* start = p;
  p = put_real(p, value);
  for (char* c = start; c < p; ++c) {
    if (*c == '.' || *c == 'n' || *c == 'i') return p;  // has a point, or nan/inf
  }
  char* e = start;
  while (e < p && *e != 'e') ++e;
  std::memmove(e + 1, e, static_cast<std::size_t>(p - e));
  *e = '.';
  return p + 1;
}

struct nastran_card {
  const char* name;
  const element_block* block;
};

}  // namespace

void write_bdf(const meshgems_mesh_t_& m, output_file& out) {
  char* p = out.room(128);
  p = put_text(p, "$ NASTRAN bulk data written by the meshing engine\nBEGIN BULK\n");
  out.commit(p);
  for (int i = 0; i < m.vertices.count; ++i) {
    p = out.room(128);
    p = put_text(p, "GRID,");
    p = put_int(p, i + 1);
    p = put_text(p, ",");
    for (int c = 0; c < 3; ++c) {
      *p++ = ',';
      p = put_nastran_real(p, m.vertices.xyz[3 * static_cast<std::size_t>(i) + c]);
    }
    *p++ = '\n';
    out.commit(p);
  }
  const nastran_card cards[] = {{"CROD,", &m.edges},         {"CTRIA3,", &m.triangles},
                                {"CQUAD4,", &m.quadrangles}, {"CTETRA,", &m.tetrahedra},
                                {"CPYRAM,", &m.pyramids},    {"CPENTA,", &m.prisms},
                                {"CHEXA,", &m.hexahedra}};
  long long id = 1;
  for (const nastran_card& card : cards) {
    const element_block& b = *card.block;
    const int* v = b.vertices.data();
    for (int i = 0; i < b.count; ++i) {
      p = out.room(512);
      p = put_text(p, card.name);
      p = put_int(p, id++);
      *p++ = ',';
      p = put_int(p, b.tag[i]);
      for (int j = 0; j < b.nodes; ++j) {
        // Eight data fields fit the first line: id, pid and six vertices.
        if (j == 6) p = put_text(p, ",+\n+");
        *p++ = ',';
        p = put_int(p, *v++);
      }
      *p++ = '\n';
      out.commit(p);
    }
  }
  p = out.room(16);
  p = put_text(p, "ENDDATA\n");
  out.commit(p);
}

}  // namespace files
}  // namespace mgs
