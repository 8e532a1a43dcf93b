// Size maps: the application's descriptions of the element sizes it wants,
// to be derived from by the application.
#ifndef OSTREL_SIZEMAP_H
#define OSTREL_SIZEMAP_H

#include "ostrel/export.h"

namespace Ostrel {

/// Base of every size map. Has no state; the library takes and calls no size map.
class OSTREL_API sizemap {
 public:
  sizemap() noexcept = default;
  sizemap(const sizemap& other) noexcept = default;
  /// Changes nothing: the base has no state.
  sizemap& operator=(const sizemap& other) noexcept = default;
  virtual ~sizemap();
};

/// A size map the application derives from, answering the question below.
class OSTREL_API sizemap_iso_cad_face : public sizemap {
 public:
  sizemap_iso_cad_face() noexcept = default;
  sizemap_iso_cad_face(const sizemap_iso_cad_face& other) noexcept = default;
  sizemap_iso_cad_face(sizemap_iso_cad_face&& other) noexcept = default;
  sizemap_iso_cad_face& operator=(const sizemap_iso_cad_face& other) noexcept = default;
  sizemap_iso_cad_face& operator=(sizemap_iso_cad_face&& other) noexcept = default;
  ~sizemap_iso_cad_face() override;

  /// The edge length wanted at the point uv (two doubles) of CAD face `face`.
  virtual double size_at(int face, const double* uv) const = 0;
};

/// A size map the application derives from, answering the question below.
class OSTREL_API sizemap_iso_cad_edge : public sizemap {
 public:
  sizemap_iso_cad_edge() noexcept = default;
  sizemap_iso_cad_edge(const sizemap_iso_cad_edge& other) noexcept = default;
  sizemap_iso_cad_edge(sizemap_iso_cad_edge&& other) noexcept = default;
  sizemap_iso_cad_edge& operator=(const sizemap_iso_cad_edge& other) noexcept = default;
  sizemap_iso_cad_edge& operator=(sizemap_iso_cad_edge&& other) noexcept = default;
  ~sizemap_iso_cad_edge() override;

  /// The edge length wanted at parameter t of CAD edge `edge`.
  virtual double size_at(int edge, double t) const = 0;
};

/// A size map the application derives from, answering the question below.
class OSTREL_API sizemap_iso_cad_point : public sizemap {
 public:
  sizemap_iso_cad_point() noexcept = default;
  sizemap_iso_cad_point(const sizemap_iso_cad_point& other) noexcept = default;
  sizemap_iso_cad_point(sizemap_iso_cad_point&& other) noexcept = default;
  sizemap_iso_cad_point& operator=(const sizemap_iso_cad_point& other) noexcept = default;
  sizemap_iso_cad_point& operator=(sizemap_iso_cad_point&& other) noexcept = default;
  ~sizemap_iso_cad_point() override;

  /// The edge length wanted at CAD point `point`.
  virtual double size_at(int point) const = 0;
};

/// A size map the application derives from, answering the question below.
class OSTREL_API sizemap_geometric_cad_face : public sizemap {
 public:
  sizemap_geometric_cad_face() noexcept = default;
  sizemap_geometric_cad_face(const sizemap_geometric_cad_face& other) noexcept = default;
  sizemap_geometric_cad_face(sizemap_geometric_cad_face&& other) noexcept = default;
  sizemap_geometric_cad_face& operator=(const sizemap_geometric_cad_face& other) noexcept = default;
  sizemap_geometric_cad_face& operator=(sizemap_geometric_cad_face&& other) noexcept = default;
  ~sizemap_geometric_cad_face() override;

  /// The largest angle, in degrees, between the mesh and CAD face `face` near its point uv (two
  /// doubles).
  virtual double angle_at(int face, const double* uv) const = 0;
};

/// A size map the application derives from, answering the question below.
class OSTREL_API sizemap_geometric_cad_edge : public sizemap {
 public:
  sizemap_geometric_cad_edge() noexcept = default;
  sizemap_geometric_cad_edge(const sizemap_geometric_cad_edge& other) noexcept = default;
  sizemap_geometric_cad_edge(sizemap_geometric_cad_edge&& other) noexcept = default;
  sizemap_geometric_cad_edge& operator=(const sizemap_geometric_cad_edge& other) noexcept = default;
  sizemap_geometric_cad_edge& operator=(sizemap_geometric_cad_edge&& other) noexcept = default;
  ~sizemap_geometric_cad_edge() override;

  /// The largest angle, in degrees, between the mesh and CAD edge `edge` near its parameter t.
  virtual double angle_at(int edge, double t) const = 0;
};

/// A size map the application derives from, answering the question below.
class OSTREL_API sizemap_geometric_cad_point : public sizemap {
 public:
  sizemap_geometric_cad_point() noexcept = default;
  sizemap_geometric_cad_point(const sizemap_geometric_cad_point& other) noexcept = default;
  sizemap_geometric_cad_point(sizemap_geometric_cad_point&& other) noexcept = default;
  sizemap_geometric_cad_point& operator=(const sizemap_geometric_cad_point& other) noexcept =
      default;
  sizemap_geometric_cad_point& operator=(sizemap_geometric_cad_point&& other) noexcept = default;
  ~sizemap_geometric_cad_point() override;

  /// The largest angle, in degrees, between the mesh and the CAD around CAD point `point`.
  virtual double angle_at(int point) const = 0;
};

/// A size map the application derives from, answering the question below.
class OSTREL_API sizemap_iso_mesh_vertex : public sizemap {
 public:
  sizemap_iso_mesh_vertex() noexcept = default;
  sizemap_iso_mesh_vertex(const sizemap_iso_mesh_vertex& other) noexcept = default;
  sizemap_iso_mesh_vertex(sizemap_iso_mesh_vertex&& other) noexcept = default;
  sizemap_iso_mesh_vertex& operator=(const sizemap_iso_mesh_vertex& other) noexcept = default;
  sizemap_iso_mesh_vertex& operator=(sizemap_iso_mesh_vertex&& other) noexcept = default;
  ~sizemap_iso_mesh_vertex() override;

  /// The edge length wanted at vertex `vertex` (1-based) of the mesh being remeshed.
  virtual double size_at(int vertex) const = 0;
};

/// A size map the application derives from, answering the question below.
class OSTREL_API sizemap_iso_mesh_face_tag : public sizemap {
 public:
  sizemap_iso_mesh_face_tag() noexcept = default;
  sizemap_iso_mesh_face_tag(const sizemap_iso_mesh_face_tag& other) noexcept = default;
  sizemap_iso_mesh_face_tag(sizemap_iso_mesh_face_tag&& other) noexcept = default;
  sizemap_iso_mesh_face_tag& operator=(const sizemap_iso_mesh_face_tag& other) noexcept = default;
  sizemap_iso_mesh_face_tag& operator=(sizemap_iso_mesh_face_tag&& other) noexcept = default;
  ~sizemap_iso_mesh_face_tag() override;

  /// The edge length wanted on the triangles tagged `tag`.
  virtual double size_at(int tag) const = 0;
};

/// A size map the application derives from, answering the question below.
class OSTREL_API sizemap_geometric_mesh_face_tag : public sizemap {
 public:
  sizemap_geometric_mesh_face_tag() noexcept = default;
  sizemap_geometric_mesh_face_tag(const sizemap_geometric_mesh_face_tag& other) noexcept = default;
  sizemap_geometric_mesh_face_tag(sizemap_geometric_mesh_face_tag&& other) noexcept = default;
  sizemap_geometric_mesh_face_tag& operator=(
      const sizemap_geometric_mesh_face_tag& other) noexcept = default;
  sizemap_geometric_mesh_face_tag& operator=(sizemap_geometric_mesh_face_tag&& other) noexcept =
      default;
  ~sizemap_geometric_mesh_face_tag() override;

  /// The largest angle, in degrees, between the new mesh and the triangles tagged `tag`.
  virtual double angle_at(int tag) const = 0;
};

/// A size map the application derives from, answering the question below.
class OSTREL_API sizemap_aniso_mesh_vertex : public sizemap {
 public:
  sizemap_aniso_mesh_vertex() noexcept = default;
  sizemap_aniso_mesh_vertex(const sizemap_aniso_mesh_vertex& other) noexcept = default;
  sizemap_aniso_mesh_vertex(sizemap_aniso_mesh_vertex&& other) noexcept = default;
  sizemap_aniso_mesh_vertex& operator=(const sizemap_aniso_mesh_vertex& other) noexcept = default;
  sizemap_aniso_mesh_vertex& operator=(sizemap_aniso_mesh_vertex&& other) noexcept = default;
  ~sizemap_aniso_mesh_vertex() override;

  /// Writes the metric wanted at vertex `vertex` (1-based) to metric: the six entries of a
  /// symmetric 3x3 tensor, upper triangle row by row (m11, m12, m13, m22, m23, m33).
  virtual void metric_at(int vertex, double* metric) const = 0;
};

/// A size map the application derives from, answering the question below.
class OSTREL_API sizemap_iso_3d : public sizemap {
 public:
  sizemap_iso_3d() noexcept = default;
  sizemap_iso_3d(const sizemap_iso_3d& other) noexcept = default;
  sizemap_iso_3d(sizemap_iso_3d&& other) noexcept = default;
  sizemap_iso_3d& operator=(const sizemap_iso_3d& other) noexcept = default;
  sizemap_iso_3d& operator=(sizemap_iso_3d&& other) noexcept = default;
  ~sizemap_iso_3d() override;

  /// The edge length wanted at the point xyz (three doubles) of space.
  virtual double size_at(const double* xyz) const = 0;
};

/// A size map the application derives from, answering the question below.
class OSTREL_API sizemap_aniso_3d : public sizemap {
 public:
  sizemap_aniso_3d() noexcept = default;
  sizemap_aniso_3d(const sizemap_aniso_3d& other) noexcept = default;
  sizemap_aniso_3d(sizemap_aniso_3d&& other) noexcept = default;
  sizemap_aniso_3d& operator=(const sizemap_aniso_3d& other) noexcept = default;
  sizemap_aniso_3d& operator=(sizemap_aniso_3d&& other) noexcept = default;
  ~sizemap_aniso_3d() override;

  /// Writes the metric wanted at the point xyz (three doubles) of space to metric, laid out as in
  /// sizemap_aniso_mesh_vertex.
  virtual void metric_at(const double* xyz, double* metric) const = 0;
};

/// A size map the application derives from, answering the question below.
class OSTREL_API sizemap_number_of_vertices_cad_edge : public sizemap {
 public:
  sizemap_number_of_vertices_cad_edge() noexcept = default;
  sizemap_number_of_vertices_cad_edge(const sizemap_number_of_vertices_cad_edge& other) noexcept =
      default;
  sizemap_number_of_vertices_cad_edge(sizemap_number_of_vertices_cad_edge&& other) noexcept =
      default;
  sizemap_number_of_vertices_cad_edge& operator=(
      const sizemap_number_of_vertices_cad_edge& other) noexcept = default;
  sizemap_number_of_vertices_cad_edge& operator=(
      sizemap_number_of_vertices_cad_edge&& other) noexcept = default;
  ~sizemap_number_of_vertices_cad_edge() override;

  /// The number of mesh vertices wanted on CAD edge `edge`, its end points included.
  virtual int vertex_count(int edge) const = 0;
};

/// A size map the application derives from, answering the question below.
class OSTREL_API sizemap_axisymmetric_along_cad_edge : public sizemap {
 public:
  sizemap_axisymmetric_along_cad_edge() noexcept = default;
  sizemap_axisymmetric_along_cad_edge(const sizemap_axisymmetric_along_cad_edge& other) noexcept =
      default;
  sizemap_axisymmetric_along_cad_edge(sizemap_axisymmetric_along_cad_edge&& other) noexcept =
      default;
  sizemap_axisymmetric_along_cad_edge& operator=(
      const sizemap_axisymmetric_along_cad_edge& other) noexcept = default;
  sizemap_axisymmetric_along_cad_edge& operator=(
      sizemap_axisymmetric_along_cad_edge&& other) noexcept = default;
  ~sizemap_axisymmetric_along_cad_edge() override;

  /// The edge length wanted at the given distance from CAD edge `edge`, across its parameter t.
  virtual double size_at(int edge, double t, double distance) const = 0;
};

/// A size map the application derives from, answering the question below.
class OSTREL_API sizemap_boundary_layer_around_cad_edge : public sizemap {
 public:
  sizemap_boundary_layer_around_cad_edge() noexcept = default;
  sizemap_boundary_layer_around_cad_edge(
      const sizemap_boundary_layer_around_cad_edge& other) noexcept = default;
  sizemap_boundary_layer_around_cad_edge(sizemap_boundary_layer_around_cad_edge&& other) noexcept =
      default;
  sizemap_boundary_layer_around_cad_edge& operator=(
      const sizemap_boundary_layer_around_cad_edge& other) noexcept = default;
  sizemap_boundary_layer_around_cad_edge& operator=(
      sizemap_boundary_layer_around_cad_edge&& other) noexcept = default;
  ~sizemap_boundary_layer_around_cad_edge() override;

  /// The boundary layer wanted around CAD edge `edge` at its parameter t: the height of the
  /// first layer, the ratio of the heights of two successive layers, and the number of layers.
  virtual void layer_at(int edge, double t, double& first_height, double& growth,
                        int& layer_count) const = 0;
};

}  // namespace Ostrel

#endif
