// Result meshes a session has lent to its caller.
#include "engine.h"
#include "mesh_store.h"

#include <algorithm>

namespace mgs {

// Tracks the meshes that are out with the caller: lend lists a mesh once and stamps it, regain
// takes back only a listed one, and clear frees whatever is left.
meshgems_mesh_t_* lent_meshes::lend(meshgems_mesh_t_* m) {
  if (m == nullptr) return nullptr;
  if (std::find(meshes_.begin(), meshes_.end(), m) == meshes_.end()) meshes_.push_back(m);
  m->lender = this;
  return m;
}

int lent_meshes::regain(meshgems_context_t_* context, const char* function, meshgems_mesh_t_* m) {
  if (m == nullptr) return 0;
  const auto found = std::find(meshes_.begin(), meshes_.end(), m);
  // The search compares addresses only, so an unknown pointer is refused without being read.
  if (found == meshes_.end()) {
    return fail(context, code::bad_argument, function, "this mesh was not lent by this session");
  }
  meshes_.erase(found);
  m->lender = nullptr;
  delete_mesh(m);
  return 0;
}

void lent_meshes::clear() noexcept {
  for (meshgems_mesh_t_* m : meshes_) {
    m->lender = nullptr;
    delete_mesh(m);
  }
  meshes_.clear();
}

}  // namespace mgs
