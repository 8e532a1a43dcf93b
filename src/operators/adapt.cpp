#include "ostrel/adapt.h"

#include "operators/session_operator.h"

#include <meshgems/adapt.h>

namespace Ostrel {

struct adapt_traits {
  using interface = adapt;
  using session_type = meshgems_adapt_session_t;
  using data = session_data<adapt_traits>;
  static constexpr auto session_new = &meshgems_adapt_session_new;
  static constexpr auto set_input = &meshgems_adapt_set_surface_mesh;
  static constexpr auto run = &meshgems_adapt_compute;
  static constexpr auto get_mesh = &meshgems_adapt_get_mesh;
  static constexpr auto set_param = &meshgems_adapt_set_param;
  static constexpr auto regain_mesh = &meshgems_adapt_regain_mesh;
  // Adaptation works on what it was given; a missing copy is not handed
  // over, and nothing is given back before a result was fetched.
  static constexpr input_rule input = input_rule::when_copied;
  static constexpr give_back_rule give_back = give_back_rule::when_result;
};

// The adapt operator is the session pattern and nothing else.
struct adapt_impl final : session_operator<adapt_traits> {
  using session_operator::session_operator;
};

uptr<adapt, default_dtor<adapt>> adapt::New(mesh& input) {
  return make_operator<adapt_impl>(input);
}

}  // namespace Ostrel
