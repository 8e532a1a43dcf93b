// Gmsh MSH 2.2, ASCII:
//
//   $MeshFormat / 2.2 0 8 / $EndMeshFormat
//   $Nodes / <n> / <id> <x> <y> <z> ... / $EndNodes      id = vertex index (1-based)
//   $Elements / <m> / <id> <type> 2 <physical> <elementary> <vertices...> / $EndElements
//
// Both tags of an element are its engine tag. Types: 15 point (one per
// vertex with a nonzero tag, carrying that tag), 1 line, 2 triangle,
// 3 quadrangle, 4 tetrahedron, 7 pyramid, 6 prism, 5 hexahedron, written in
// that order with ids 1, 2, ... Gmsh numbers the corners of these elements as
// the engine does (base face first, then the apex or the top face), so
// vertices are written in the engine's order. Only corner vertices are
// written: extra vertices, properties and normals have no place here.
#include "files/mesh_files.h"

#include "files/number_text.h"

namespace mgs {
namespace files {

void write_msh2(const meshgems_mesh_t_& m, output_file& out) {
  char* p = out.room(128);
  p = put_text(p, "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n");
  p = put_int(p, m.vertices.count);
  *p++ = '\n';
  out.commit(p);
  for (int i = 0; i < m.vertices.count; ++i) {
    p = out.room(128);
    p = put_int(p, i + 1);
    for (int c = 0; c < 3; ++c) {
      *p++ = ' ';
      p = put_real(p, m.vertices.xyz[3 * static_cast<std::size_t>(i) + c]);
    }
    *p++ = '\n';
    out.commit(p);
  }
  struct gmsh_type {
    int type;
    const element_block* block;
  };
  const gmsh_type types[] = {{1, &m.edges},      {2, &m.triangles}, {3, &m.quadrangles},
                             {4, &m.tetrahedra}, {7, &m.pyramids},  {6, &m.prisms},
                             {5, &m.hexahedra}};
  long long tagged_vertices = 0;
  for (int i = 0; i < m.vertices.count; ++i) tagged_vertices += m.vertices.tag[i] != 0;
  long long total = tagged_vertices;
  for (const gmsh_type& t : types) total += t.block->count;

  p = out.room(128);
  p = put_text(p, "$EndNodes\n$Elements\n");
  p = put_int(p, total);
  *p++ = '\n';
  out.commit(p);
  long long id = 1;
  for (int i = 0; i < m.vertices.count; ++i) {
    const int tag = m.vertices.tag[i];
    if (tag == 0) continue;
    p = out.room(128);
    p = put_int(p, id++);
    p = put_text(p, " 15 2 ");
    p = put_int(p, tag);
    *p++ = ' ';
    p = put_int(p, tag);
    *p++ = ' ';
    p = put_int(p, i + 1);
    *p++ = '\n';
    out.commit(p);
  }
  for (const gmsh_type& t : types) {
    const element_block& b = *t.block;
    const int* v = b.vertices.data();
    for (int i = 0; i < b.count; ++i) {
      p = out.room(512);
      p = put_int(p, id++);
      *p++ = ' ';
      p = put_int(p, t.type);
      p = put_text(p, " 2 ");
      p = put_int(p, b.tag[i]);
      *p++ = ' ';
      p = put_int(p, b.tag[i]);
      for (int j = 0; j < b.nodes; ++j) {
        *p++ = ' ';
        p = put_int(p, *v++);
      }
      *p++ = '\n';
      out.commit(p);
    }
  }
  p = out.room(32);
  p = put_text(p, "$EndElements\n");
  out.commit(p);
}

}  // namespace files
}  // namespace mgs
