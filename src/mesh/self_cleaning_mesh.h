// The concrete mesh object: a mesh that keeps the engine data its engine
// mesh lives in alive, and the one way every factory hands such a mesh out.
#ifndef OSTREL_SRC_MESH_SELF_CLEANING_MESH_H
#define OSTREL_SRC_MESH_SELF_CLEANING_MESH_H

#include <memory>
#include <type_traits>
#include <utility>

#include "ostrel/mesh.h"
#include "ostrel/message_data.h"
#include "ostrel/uptr.h"

namespace Ostrel {

// A mesh holding one shared owner of the engine data that mg_ptr belongs to.
// T is Operator_data or derived from it (an operator's data, for result
// meshes). Dropping the last owner tears the data down on the releasing thread.
template <class T>
class self_cleaning_mesh final : public mesh {
  static_assert(std::is_base_of_v<Operator_data, T>, "engine data derives from Operator_data");

 public:
  self_cleaning_mesh(meshgems_mesh_t_* engine_mesh, std::shared_ptr<T> data) noexcept
      : mesh(engine_mesh), engine_data(std::move(data)) {}

  std::shared_ptr<Operator_data> get_engine_data() const override { return engine_data; }

  std::shared_ptr<T> engine_data;  // one shared owner of the data mg_ptr lives in

 protected:
  // Reached only through release(). Drops engine_data first (which may tear
  // the data down), then the base frees the volume tag table.
  ~self_cleaning_mesh() override = default;
};

// Hands out engine_mesh as a new mesh object holding `data`: the object gets
// its first reference and the handle holds it. If the object cannot be
// allocated, `data` (a by-value parameter) is dropped on the way out, which
// tears the data down when it was the last owner.
template <class T>
uptr<mesh, releaser> make_mesh_handle(meshgems_mesh_t_* engine_mesh, std::shared_ptr<T> data) {
  // The raw pointer goes into its owning handle in the same statement.
  uptr<mesh, releaser> handle(new self_cleaning_mesh<T>(engine_mesh, std::move(data)));
  handle->add_ref();
  return handle;
}

// The engine data of a mesh read from a file: an Operator_data without input
// mesh, made on its own (not together with its shared count).
struct mesh_data_from_file : Operator_data {
  mesh_data_from_file() = default;
};

}  // namespace Ostrel

#endif
