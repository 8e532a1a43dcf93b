// CAD descriptions: objects of their context.
#include "context_store.h"
#include "engine.h"

#include <meshgems/cad.h>

#include <memory>

namespace {

void destroy_cad(void* object) noexcept {
  auto* cad = static_cast<meshgems_cad_t_*>(object);
  cad->header.kind = mgs::object_kind::none;
  mgs::count_destroyed(mgs::object_kind::cad);
  delete cad;
}

}  // namespace

extern "C" meshgems_cad_t* meshgems_cad_new(meshgems_context_t* context) {
  constexpr const char* function = "meshgems_cad_new";
  if (mgs::enter(function)) {
    (void)mgs::injected_failure(mgs::context_of(context), function);
    return nullptr;
  }
  if (!mgs::has_kind(context, mgs::object_kind::context)) {
    (void)mgs::fail(mgs::context_of(context), mgs::code::bad_handle, function,
                    "the handle is not a context");
    return nullptr;
  }
  return mgs::guarded_create<meshgems_cad_t_>(context, function, [&] {
    auto cad = std::make_unique<meshgems_cad_t_>();
    cad->header.kind = mgs::object_kind::cad;
    cad->context = context;
    mgs::adopt(context, cad.get(), mgs::owner_rank::cad, &destroy_cad);
    mgs::count_created(mgs::object_kind::cad);
    return cad.release();
  });
}

extern "C" void meshgems_cad_delete(meshgems_cad_t* cad) {
  mgs::count_call("meshgems_cad_delete");
  if (!mgs::has_kind(cad, mgs::object_kind::cad)) return;
  mgs::disown(cad->context, cad);
  destroy_cad(cad);
}
