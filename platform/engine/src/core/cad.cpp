// CAD descriptions: objects of their context.
#include "context_store.h"
#include "engine.h"
#include "session_support.h"

#include <meshgems/cad.h>

#include <memory>

namespace {

// Makes and deletes CAD handles through the shared ownership helpers, which get one constant
// naming the kind, the rank and the destroy function. The kind is cleared before the memory is
// freed.
void destroy_cad(void* object) noexcept {
  auto* cad = static_cast<meshgems_cad_t_*>(object);
  cad->header.kind = mgs::object_kind::none;
  mgs::count_destroyed(mgs::object_kind::cad);
  delete cad;
}

// When a context is deleted, what it still owns is destroyed in order of this rank, lowest first.
constexpr mgs::ownership cad_ownership{mgs::object_kind::cad, mgs::owner_rank::cad, &destroy_cad};

}  // namespace

extern "C" meshgems_cad_t* meshgems_cad_new(meshgems_context_t* context) {
  return mgs::create_on_context<meshgems_cad_t_>(context, "meshgems_cad_new", cad_ownership, [&] {
    auto cad = std::make_unique<meshgems_cad_t_>();
    cad->header.kind = mgs::object_kind::cad;
    cad->context = context;
    return cad;
  });
}

extern "C" void meshgems_cad_delete(meshgems_cad_t* cad) {
  mgs::delete_owned(cad, "meshgems_cad_delete", cad_ownership);
}
