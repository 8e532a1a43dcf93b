/*
 * Plugs the engine's tetra_hpc session functions, held as compile-time constants in a traits
 * struct, into the shared session_operator template. New passes the input mesh to make_operator,
 * which builds a tetra_hpc_impl and hands it back as the tetra_hpc interface.
 */
#include "ostrel/tetra_hpc.h"

#include "operators/session_operator.h"

#include <meshgems/tetra_hpc.h>

namespace Ostrel {

struct tetra_hpc_traits {
  using interface = tetra_hpc;
  using session_type = meshgems_tetra_hpc_session_t;
  using data = session_data<tetra_hpc_traits>;
  static constexpr auto session_new = &meshgems_tetra_hpc_session_new;
  static constexpr auto set_input = &meshgems_tetra_hpc_set_input_mesh;
  static constexpr auto run = &meshgems_tetra_hpc_mesh;
  static constexpr auto get_mesh = &meshgems_tetra_hpc_get_mesh;
  static constexpr auto set_param = &meshgems_tetra_hpc_set_param;
  static constexpr auto regain_mesh = &meshgems_tetra_hpc_regain_mesh;
  static constexpr input_rule input = input_rule::when_copied;
  static constexpr give_back_rule give_back = give_back_rule::always;
};

// The tetra_hpc operator is the session pattern and nothing else.
struct tetra_hpc_impl final : session_operator<tetra_hpc_traits> {
  using session_operator::session_operator;
};

// Defaulted here rather than in the header, so these members are compiled in this one source file
// and callers link to them.
tetra_hpc::tetra_hpc() = default;
tetra_hpc::tetra_hpc(const tetra_hpc& other) = default;
tetra_hpc& tetra_hpc::operator=(const tetra_hpc& other) = default;
tetra_hpc::~tetra_hpc() = default;

uptr<tetra_hpc, default_dtor<tetra_hpc>> tetra_hpc::New(mesh& input) {
  return make_operator<tetra_hpc_impl>(input);
}

}  // namespace Ostrel
