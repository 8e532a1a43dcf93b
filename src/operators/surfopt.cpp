/*
 * Binds the engine's surfopt session functions to the shared session pattern, so running,
 * fetching, parameters and teardown all come from the common templates.
 */
#include "ostrel/surfopt.h"

#include "operators/session_operator.h"

#include <meshgems/surfopt.h>

namespace Ostrel {

struct surfopt_traits {
  using interface = surfopt;
  using session_type = meshgems_surfopt_session_t;
  using data = session_data<surfopt_traits>;
  static constexpr auto session_new = &meshgems_surfopt_session_new;
  static constexpr auto set_input = &meshgems_surfopt_set_surface_mesh;
  // Reached through compute_mesh. A failing status throws before get_mesh is called, so a result
  // fetched by an earlier run stays in place.
  static constexpr auto run = &meshgems_surfopt_compute;
  static constexpr auto get_mesh = &meshgems_surfopt_get_mesh;
  static constexpr auto set_param = &meshgems_surfopt_set_param;
  static constexpr auto regain_mesh = &meshgems_surfopt_regain_mesh;
  static constexpr input_rule input = input_rule::when_copied;
  static constexpr give_back_rule give_back = give_back_rule::always;
};

// The surfopt operator is the session pattern and nothing else.
struct surfopt_impl final : session_operator<surfopt_traits> {
  using session_operator::session_operator;
};

// A session the engine could not create does not make this throw by itself: the failure is
// recorded in the message data when there is one, and surfaces again at the first call needing the
// session.
uptr<surfopt, default_dtor<surfopt>> surfopt::New(mesh& input) {
  return make_operator<surfopt_impl>(input);
}

}  // namespace Ostrel
