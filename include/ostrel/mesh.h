// The mesh object: a reference-counted handle on one engine mesh that keeps
// the engine data it lives in alive, with its queries, building calls, file
// writers, volume tags and user pointer.
#ifndef OSTREL_MESH_H
#define OSTREL_MESH_H

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "ostrel/export.h"
#include "ostrel/uptr.h"

struct meshgems_mesh_t_;

namespace Ostrel {

struct Operator_data;

/// One engine mesh as the application sees it. Owned through
/// `uptr<mesh, releaser>`; other holders take references with add_ref and give
/// them back with release. Indices are 1-based, as the engine numbers them,
/// and passed to the engine unchanged: the engine's status is the only range
/// check. A query the engine refuses throws std::logic_error "Error 0" (or
/// what the throw hook throws) with the strong guarantee: the mesh is
/// unchanged, though the caller's array may have been written. Use one mesh
/// object from one thread at a time; only add_ref and release may run on
/// several threads at once.
///
/// The class layout (fields and virtual slots) is part of the interface: the
/// host compiles this header.
class OSTREL_API mesh {
 public:
  /// References on this object; 0 at construction. add_ref and release change
  /// it atomically, so references held by operators may be given back on any
  /// thread; read it only while no other thread may change it.
  std::int32_t ref_count;
  /// The engine mesh; not owned by this object (its engine data owns it). May be null.
  meshgems_mesh_t_* mg_ptr;
  /// The application's own pointer; never interpreted or freed by the library.
  void* user_mapping_data;
  /// Volume tag table: (tag, application identifier), in insertion order until sorted.
  std::vector<std::pair<int, void*>> volume_tags;

  // --- Queries. Arrays are the caller's and must hold what the engine writes:
  // 3 doubles for a position, normal or tangent; 2, 3, 4, 4, 8, 5, 6 ints for the
  // vertices of an edge, triangle, quadrangle, tetrahedron, hexahedron, pyramid,
  // prism. Counts never throw an engine failure (a failed count is 0) and are
  // reported to the installed observer; no other query is.

  /// Number of vertices.
  virtual int get_vertex_count() const;
  /// Writes the three coordinates of vertex i to xyz.
  virtual void get_vertex_coordinates(int i, double* xyz) const;
  /// Writes the normal at vertex i to xyz.
  virtual void get_vertex_normal_coordinates(int i, double* xyz) const;
  /// Tag of vertex i.
  virtual int get_vertex_tag(int i) const;
  /// Periodicity identifier of vertex i.
  virtual int get_vertex_periodic_id(int i) const;
  /// Whether vertex i is marked as required.
  virtual int get_vertex_required_property(int i) const;
  /// Whether vertex i is a corner.
  virtual int get_vertex_corner_property(int i) const;

  /// Number of edges.
  virtual int get_edge_count() const;
  /// Writes the two vertex indices of edge i to v.
  virtual void get_edge_vertices(int i, int* v) const;
  /// Tag of edge i.
  virtual int get_edge_tag(int i) const;
  /// Writes the tangent at the j-th vertex (1-based) of edge i to xyz.
  virtual void get_edge_vertex_tangent_coordinates(int i, int j, double* xyz) const;
  /// Periodicity identifier of edge i.
  virtual int get_edge_periodic_id(int i) const;
  /// Whether edge i is marked as required.
  virtual int get_edge_required_property(int i) const;
  /// Whether edge i is a ridge.
  virtual int get_edge_ridge_property(int i) const;
  /// Writes the number of extra vertices of edge i to n and their indices to v.
  virtual void get_edge_extra_vertices(int i, int& n, int* v) const;

  /// Number of triangles.
  virtual int get_triangle_count() const;
  /// Writes the three vertex indices of triangle i to v.
  virtual void get_triangle_vertices(int i, int* v) const;
  /// Tag of triangle i.
  virtual int get_triangle_tag(int i) const;
  /// Writes the normal at the j-th vertex (1-based) of triangle i to xyz.
  virtual void get_triangle_vertex_normal_coordinates(int i, int j, double* xyz) const;
  /// Periodicity identifier of triangle i.
  virtual int get_triangle_periodic_id(int i) const;
  /// Whether triangle i is marked as required.
  virtual int get_triangle_required_property(int i) const;
  /// Writes the number of extra vertices of triangle i to *n (n must not be
  /// null) and their indices to v.
  virtual void get_triangle_extra_vertices(int i, int* n, int* v) const;

  /// Number of quadrangles.
  virtual int get_quadrangle_count() const;
  /// Writes the four vertex indices of quadrangle i to v.
  virtual void get_quadrangle_vertices(int i, int* v) const;
  /// Tag of quadrangle i.
  virtual int get_quadrangle_tag(int i) const;
  /// Writes the normal at the j-th vertex (1-based) of quadrangle i to xyz.
  virtual void get_quadrangle_vertex_normal_coordinates(int i, int j, double* xyz) const;
  /// Periodicity identifier of quadrangle i.
  virtual int get_quadrangle_periodic_id(int i) const;
  /// Whether quadrangle i is marked as required.
  virtual int get_quadrangle_required_property(int i) const;
  /// Writes the number of extra vertices of quadrangle i to n and their indices to v.
  virtual void get_quadrangle_extra_vertices(int i, int& n, int* v) const;

  /// Number of tetrahedra.
  virtual int get_tetrahedron_count() const;
  /// Writes the four vertex indices of tetrahedron i to v.
  virtual void get_tetrahedron_vertices(int i, int* v) const;
  /// Tag of tetrahedron i.
  virtual int get_tetrahedron_tag(int i) const;
  /// Whether tetrahedron i is marked as required.
  virtual int get_tetrahedron_required_property(int i) const;
  /// Writes the number of extra vertices of tetrahedron i to n and their indices to v.
  virtual void get_tetrahedron_extra_vertices(int i, int& n, int* v) const;

  /// Number of hexahedra.
  virtual int get_hexahedron_count() const;
  /// Writes the eight vertex indices of hexahedron i to v.
  virtual void get_hexahedron_vertices(int i, int* v) const;
  /// Tag of hexahedron i. Not const, unlike the other tag queries: hosts are
  /// compiled against this signature.
  virtual int get_hexahedron_tag(int i);
  /// Whether hexahedron i is marked as required.
  virtual int get_hexahedron_required_property(int i) const;
  /// Writes the number of extra vertices of hexahedron i to n and their indices to v.
  virtual void get_hexahedron_extra_vertices(int i, int& n, int* v) const;

  /// Number of pyramids.
  virtual int get_pyramid_count() const;
  /// Writes the five vertex indices of pyramid i to v.
  virtual void get_pyramid_vertices(int i, int* v) const;
  /// Tag of pyramid i.
  virtual int get_pyramid_tag(int i) const;
  /// Whether pyramid i is marked as required.
  virtual int get_pyramid_required_property(int i) const;
  /// Writes the number of extra vertices of pyramid i to n and their indices to v.
  virtual void get_pyramid_extra_vertices(int i, int& n, int* v) const;

  /// Number of prisms.
  virtual int get_prism_count() const;
  /// Writes the six vertex indices of prism i to v.
  virtual void get_prism_vertices(int i, int* v) const;
  /// Tag of prism i.
  virtual int get_prism_tag(int i) const;
  /// Whether prism i is marked as required.
  virtual int get_prism_required_property(int i) const;
  /// Writes the number of extra vertices of prism i to n and their indices to v.
  virtual void get_prism_extra_vertices(int i, int& n, int* v) const;

  /// Number of subdomains (volume regions).
  virtual int get_subdomain_count() const;
  /// Writes the engine's four integers for subdomain i to a, b, c, d, in the
  /// engine's order. Never throws: on an index the engine rejects, a to d
  /// stay as the engine left them.
  virtual void get_subdomain_description(int i, int& a, int& b, int& c, int& d) const;

  // --- Ownership.

  /// Takes one reference.
  virtual void add_ref() noexcept;
  /// Gives back one reference; the release that brings the count to 0 or
  /// below deletes the object (and may tear its engine data down).
  virtual void release() noexcept;
  /// An independent engine copy of this mesh, sharing this mesh's engine data
  /// (which stays alive until the copy is gone too). The copy has a null user
  /// pointer and an empty volume tag table. Throws only what allocation or an
  /// observer throws, with the strong guarantee (an engine copy already made
  /// is freed with the source's context). The engine's failure to copy is not
  /// checked: the copy's mg_ptr is then null.
  virtual uptr<mesh, releaser> deep_copy() const;

 protected:
  /// Frees the volume tag table only: never the engine mesh, never the user pointer.
  virtual ~mesh();

 public:
  /// A new shared owner of the engine data behind this mesh: its context
  /// and the sink whose messages (`->message_data->messages`) an application
  /// may read (include ostrel/message_data.h for the fields).
  virtual std::shared_ptr<Operator_data> get_engine_data() const = 0;

  // --- Queries that are not virtual.

  /// Required status of vertex i.
  int get_vertex_required_status(int i) const;
  /// Required status of edge i.
  int get_edge_required_status(int i) const;
  /// Required status of triangle i.
  int get_triangle_required_status(int i) const;
  /// Required status of quadrangle i.
  int get_quadrangle_required_status(int i) const;
  /// Required status of hexahedron i.
  int get_hexahedron_required_status(int i);
  /// Required status of pyramid i.
  int get_pyramid_required_status(int i);
  /// Required status of prism i.
  int get_prism_required_status(int i);

  /// Aspect ratio of triangle i (the ideal element scores 1).
  double get_triangle_aspect_ratio(int i) const;
  /// Aspect ratio of quadrangle i.
  double get_quadrangle_aspect_ratio(int i) const;
  /// Aspect ratio of tetrahedron i.
  double get_tetrahedron_aspect_ratio(int i) const;
  /// Aspect ratio of hexahedron i.
  double get_hexahedron_aspect_ratio(int i) const;
  /// Inverse aspect ratio of triangle i.
  double get_triangle_inverse_aspect_ratio(int i) const;
  /// Inverse aspect ratio of quadrangle i.
  double get_quadrangle_inverse_aspect_ratio(int i) const;
  /// Inverse aspect ratio of tetrahedron i.
  double get_tetrahedron_inverse_aspect_ratio(int i) const;
  /// Inverse aspect ratio of hexahedron i.
  double get_hexahedron_inverse_aspect_ratio(int i) const;
  /// Shape factor of tetrahedron i.
  double get_tetrahedron_shape_factor(int i) const;
  /// Shape factor of hexahedron i.
  double get_hexahedron_shape_factor(int i) const;
  /// Shape factor of pyramid i.
  double get_pyramid_shape_factor(int i) const;
  /// Shape factor of prism i.
  double get_prism_shape_factor(int i) const;

  /// Writes to n the number of tags that composite `tag` stands for and the
  /// tags themselves to the caller's array.
  void get_composite_tag_definition(int tag, int& n, int* tags);

  /// The engine mesh (not owned; may be null).
  meshgems_mesh_t_* get_mg_ptr();

  // --- Building calls. Each passes its arguments to the engine unchanged,
  // tells the installed observer, then throws "Error 0" if the engine refused.
  // Basic guarantee: the engine has already taken or refused the call and the
  // observer has been told. The arrays are read during the call only.

  /// Sets the number of vertices.
  void set_vertex_count(int count);
  /// Sets the three coordinates of vertex i from xyz.
  void set_vertex_coordinates(int i, const double* xyz);
  /// Sets the number of edges.
  void set_edge_count(int count);
  /// Sets the two vertex indices of edge i from v.
  void set_edge_vertices(int i, const int* v);
  /// Sets the tag of edge i to *tag (tag must not be null).
  void set_edge_tag(int i, const int* tag);
  /// Sets the number of triangles.
  void set_triangle_count(int count);
  /// Sets the three vertex indices of triangle i from v.
  void set_triangle_vertices(int i, const int* v);
  /// Sets the tag of triangle i to *tag (tag must not be null).
  void set_triangle_tag(int i, const int* tag);

  // --- Writers: the engine writes the file; a failure throws "Error 0" (strong
  // guarantee: the engine leaves no file under the name) and the reason is among
  // the engine's messages. Not reported to the observer.

  /// Writes the mesh in the engine's native mesh format to path.
  void write_mesh(const char* path) const;
  /// Writes the mesh as NASTRAN bulk data to path.
  void write_bdf(const char* path) const;
  /// Writes the mesh as Gmsh MSH version 2 to path.
  void write_msh2(const char* path) const;

  // --- Application data; the engine never sees it and nothing here throws
  // except allocation (then the table is unchanged).

  /// Stores the application's pointer, replacing the previous one.
  void set_user_mapping_data(void* data);
  /// The stored application pointer, or null.
  void* get_user_mapping_data();
  /// Appends (tag, id) to the volume tag table; neither sorts nor deduplicates.
  void set_volume_id(int tag, void* id);
  /// Sorts the volume tag table by tag, keeping entries of equal tags in the
  /// order they were stored; call before looking up.
  void sort_volume_tags();
  /// The identifier stored for tag (of equal tags, the one stored first), or
  /// null. The table must have been sorted since the last set_volume_id.
  void* get_volume_tag_ptr(int tag);

  // --- Making meshes outside an operator. The engine's results are not
  // checked: a failure gives a handle whose mg_ptr is null. Only allocation
  // or an observer can throw, with the strong guarantee: nothing is left behind.

  /// A new empty mesh in a context of its own. The returned handle holds the only reference.
  static uptr<mesh, releaser> create_empty_mesh();
  /// A mesh read from the file at path (non-null), in a context of its own.
  /// When the file cannot be read, the handle's mg_ptr is null and the reason is
  /// in get_engine_data()->message_data->messages.
  static uptr<mesh, releaser> read_mesh(const char* path);

 protected:
  mesh();
  explicit mesh(meshgems_mesh_t_* engine_mesh);
  mesh(const mesh&) = default;
  mesh& operator=(const mesh&) = default;
};

}  // namespace Ostrel

#endif
