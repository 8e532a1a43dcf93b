#include "ostrel/hexa.h"

#include "operators/session_operator.h"

#include <meshgems/hexa.h>

namespace Ostrel {

struct hexa_traits {
  using interface = hexa;
  using session_type = meshgems_hexa_session_t;
  using data = session_data<hexa_traits>;
  static constexpr auto session_new = &meshgems_hexa_session_new;
  static constexpr auto set_input = &meshgems_hexa_set_surface_mesh;
  static constexpr auto run = &meshgems_hexa_compute_mesh;
  static constexpr auto get_mesh = &meshgems_hexa_get_mesh;
  static constexpr auto set_param = &meshgems_hexa_set_param;
  static constexpr auto regain_mesh = &meshgems_hexa_regain_mesh;
  // The hexahedral mesher is handed its input even when the engine could
  // not copy it: the session then reports the null mesh itself.
  static constexpr input_rule input = input_rule::always;
  static constexpr give_back_rule give_back = give_back_rule::always;
};

// The hexa operator is the session pattern and nothing else.
struct hexa_impl final : session_operator<hexa_traits> {
  using session_operator::session_operator;
};

uptr<hexa, default_dtor<hexa>> hexa::New(mesh& input) { return make_operator<hexa_impl>(input); }

}  // namespace Ostrel
