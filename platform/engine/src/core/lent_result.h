// What a session holds of its results: the latest one, whether it is lent,
// and every mesh lent and not yet given back.
#ifndef MGS_CORE_LENT_RESULT_H
#define MGS_CORE_LENT_RESULT_H

#include "core/engine.h"
#include "core/mesh_store.h"

namespace mgs {

// The latest result is owned by the session until it is lent; once lent it
// stays valid until it is regained or the context goes, even when a newer
// result replaces it. Every mesh here lives on the session's context.
class lent_result {
 public:
  lent_result() = default;
  lent_result(const lent_result&) = delete;
  lent_result& operator=(const lent_result&) = delete;
  ~lent_result() { clear(); }

  // The latest result, lent or not; null when there is none.
  meshgems_mesh_t_* latest() const noexcept { return latest_; }

  // Takes a new latest result. The previous one is deleted unless it is
  // lent, in which case it stays with the caller until regained.
  void replace(meshgems_mesh_t_* mesh) noexcept {
    if (latest_ != nullptr && !latest_lent_) delete_mesh(latest_);
    latest_ = mesh;
    latest_lent_ = false;
  }

  // Lends the latest result (asking twice lends the same mesh) and returns
  // it; null when there is none.
  meshgems_mesh_t_* lend_latest() {
    if (latest_ != nullptr && !latest_lent_) {
      lent_.lend(latest_);
      latest_lent_ = true;
    }
    return latest_;
  }

  // Lends a mesh made for this one request, which is not kept as the latest
  // result. On a throw the mesh is deleted.
  meshgems_mesh_t_* lend_new(meshgems_mesh_t_* mesh) {
    try {
      return lent_.lend(mesh);
    } catch (...) {
      delete_mesh(mesh);
      throw;
    }
  }

  // Deletes a mesh this session lent; NULL is a no-op with status 0, and a
  // mesh it never lent gives code::bad_argument with a message. Regaining
  // the latest result leaves the session without one.
  int regain(meshgems_context_t_* context, const char* function, meshgems_mesh_t_* mesh) {
    const int status = lent_.regain(context, function, mesh);
    if (status >= 0 && mesh != nullptr && mesh == latest_) {
      latest_ = nullptr;
      latest_lent_ = false;
    }
    return status;
  }

  // Deletes every mesh still held, lent or not (the session is going).
  void clear() noexcept {
    lent_.clear();
    replace(nullptr);
  }

 private:
  meshgems_mesh_t_* latest_ = nullptr;
  bool latest_lent_ = false;
  lent_meshes lent_;
};

}  // namespace mgs

#endif
