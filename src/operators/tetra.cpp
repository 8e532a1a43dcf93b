#include "ostrel/tetra.h"

#include "operators/session_operator.h"
#include "ostrel/mesh.h"

#include <meshgems/tetra.h>

namespace Ostrel {

struct tetra_traits {
  using interface = tetra;
  using session_type = meshgems_tetra_session_t;
  using data = session_data<tetra_traits>;
  static constexpr auto session_new = &meshgems_tetra_session_new;
  static constexpr auto set_input = &meshgems_tetra_set_surface_mesh;
  static constexpr auto run = &meshgems_tetra_compute_mesh;
  static constexpr auto get_mesh = &meshgems_tetra_get_mesh;
  static constexpr auto set_param = &meshgems_tetra_set_param;
  static constexpr auto regain_mesh = &meshgems_tetra_regain_mesh;
  static constexpr input_rule input = input_rule::when_copied;
  // The session is asked to take its result back whenever it exists, with
  // a null mesh when nothing was fetched.
  static constexpr give_back_rule give_back = give_back_rule::when_session;

  // What the tetrahedral mesher's data keeps beside the session.
  struct fields {
    // The mesh last given to set_volume_mesh, with one reference held. The
    // session is handed that mesh's own engine mesh; the library makes no
    // copy. The engine copies what it needs during the call, but the
    // mesher's interface does not promise that, so the mesh is kept alive
    // for as long as the session might refer to it.
    mesh* volume_mesh = nullptr;
  };

  // After the result went back, since the session may still refer to the
  // volume mesh; before the Operator_data part deletes the context.
  static void before_teardown(data& engine_data) noexcept {
    if (engine_data.volume_mesh != nullptr) engine_data.volume_mesh->release();
  }
};

// The session pattern, plus the staged meshing and subdomain queries. The
// added operations call the engine directly: an observer sees none of them.
struct tetra_impl final : session_operator<tetra_traits> {
  using session_operator::session_operator;

  void set_volume_mesh(mesh& volume) override {
    data& engine_data = checked_data();
    // The new reference comes first, so storing the mesh already stored
    // never lets it drop to zero.
    volume.add_ref();
    if (engine_data.volume_mesh != nullptr) engine_data.volume_mesh->release();
    engine_data.volume_mesh = &volume;
    throw_on_error(meshgems_tetra_set_volume_mesh(engine_data.session, volume.get_mg_ptr()));
  }

  void mesh_before_boundary_integrity() override {
    stage(meshgems_tetra_mesh_before_boundary_integrity);
  }
  void mesh_after_boundary_integrity() override {
    stage(meshgems_tetra_mesh_after_boundary_integrity);
  }
  void mesh_boundary() override { stage(meshgems_tetra_mesh_boundary); }
  void insert_volume_vertices() override { stage(meshgems_tetra_insert_volume_vertices); }
  void optimise_volume_overconstrained() override {
    stage(meshgems_tetra_optimise_volume_overconstrained);
  }
  void optimise_volume_sliver() override { stage(meshgems_tetra_optimise_volume_sliver); }
  void optimise_volume_regular() override { stage(meshgems_tetra_optimise_volume_regular); }

  void get_subdomain_seed(int index, double* xyz) override {
    data& engine_data = checked_data();
    throw_on_error(meshgems_tetra_get_subdomain_seed(engine_data.session, index, xyz));
  }

  int get_subdomain_count() override {
    // Through the virtual get_mg_ptr, which reports missing engine data.
    meshgems_tetra_session_t* const session = get_mg_ptr();
    int count = 0;
    // Not checked, like the mesh's count queries: a failing query answers
    // with whatever the engine left in count.
    (void)meshgems_tetra_get_subdomain_count(session, &count);
    return count;
  }

 private:
  void stage(int (*engine_stage)(meshgems_tetra_session_t*)) {
    data& engine_data = checked_data();
    throw_on_error(engine_stage(engine_data.session));
  }
};

tetra::tetra() = default;
tetra::tetra(const tetra& other) = default;
tetra& tetra::operator=(const tetra& other) = default;
tetra::~tetra() = default;

uptr<tetra, default_dtor<tetra>> tetra::New(mesh& input) {
  return make_operator<tetra_impl>(input);
}

}  // namespace Ostrel
