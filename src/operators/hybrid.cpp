/*
 * Binds the engine's hybrid mesher to the shared session pattern: New builds the implementation,
 * whose engine data opens the session on the input mesh through the functions named in the traits.
 */
#include "ostrel/hybrid.h"

#include "operators/session_operator.h"

#include <meshgems/hybrid.h>

namespace Ostrel {

struct hybrid_traits {
  using interface = hybrid;
  using session_type = meshgems_hybrid_session_t;
  using data = session_data<hybrid_traits>;
  static constexpr auto session_new = &meshgems_hybrid_session_new;
  static constexpr auto set_input = &meshgems_hybrid_set_surface_mesh;
  static constexpr auto run = &meshgems_hybrid_compute_mesh;
  static constexpr auto get_mesh = &meshgems_hybrid_get_mesh;
  static constexpr auto set_param = &meshgems_hybrid_set_param;
  static constexpr auto regain_mesh = &meshgems_hybrid_regain_mesh;
  // With a null input copy set_input is skipped, so the session opens without a surface and
  // construction does not fail for that reason.
  static constexpr input_rule input = input_rule::when_copied;
  // Teardown calls regain_mesh unconditionally, so an operator destroyed before compute_mesh still
  // makes that call, and its status is ignored.
  static constexpr give_back_rule give_back = give_back_rule::always;
};

// The hybrid operator is the session pattern and nothing else.
struct hybrid_impl final : session_operator<hybrid_traits> {
  using session_operator::session_operator;
};

uptr<hybrid, default_dtor<hybrid>> hybrid::New(mesh& input) {
  return make_operator<hybrid_impl>(input);
}

}  // namespace Ostrel
