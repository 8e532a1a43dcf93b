#include "ostrel/cleaner.h"

#include "operators/session_operator.h"

#include <meshgems/cleaner.h>

namespace Ostrel {

struct cleaner_traits {
  using interface = cleaner;
  using session_type = meshgems_cleaner_session_t;
  using data = session_data<cleaner_traits>;
  static constexpr auto session_new = &meshgems_cleaner_session_new;
  static constexpr auto set_input = &meshgems_cleaner_set_surface_mesh;
  static constexpr auto run = &meshgems_cleaner_fix;
  static constexpr auto get_mesh = &meshgems_cleaner_get_mesh;
  static constexpr auto set_param = &meshgems_cleaner_set_param;
  static constexpr auto regain_mesh = &meshgems_cleaner_regain_mesh;
  // The surface goes to the session even when the engine could not copy it,
  // so that the session itself reports the missing mesh; a result is given
  // back only when one was fetched.
  static constexpr input_rule input = input_rule::always;
  static constexpr give_back_rule give_back = give_back_rule::when_result;
};

// The session pattern, with compute_mesh as the repair, plus the check and
// the defect lists. The lists are read directly from the engine: an
// observer sees none of them.
struct cleaner_impl final : session_operator<cleaner_traits> {
  using session_operator::session_operator;

  void check() override {
    const data& engine_data = checked_data();
    const int status = observed_call(meshgems_cleaner_check, engine_data.session);
    throw_on_error(status);
  }

  int get_SmallTri_count() override { return count(meshgems_cleaner_mesh_get_SmallTri_count); }
  int get_SmallTri(int i) override { return entry(meshgems_cleaner_mesh_get_SmallTri, i); }
  int get_BadShape_count() override { return count(meshgems_cleaner_mesh_get_BadShape_count); }
  int get_BadShape(int i) override { return entry(meshgems_cleaner_mesh_get_BadShape, i); }
  int get_Overlap_count() override { return count(meshgems_cleaner_mesh_get_Overlap_count); }
  int get_Overlap(int i) override { return entry(meshgems_cleaner_mesh_get_Overlap, i); }
  int get_FreeEdge_count() override { return count(meshgems_cleaner_mesh_get_FreeEdge_count); }
  int get_FreeEdge(int i) override { return entry(meshgems_cleaner_mesh_get_FreeEdge, i); }
  int get_Inter_count() override { return count(meshgems_cleaner_mesh_get_Inter_count); }
  int get_Inter(int i) override { return entry(meshgems_cleaner_mesh_get_Inter, i); }
  int get_NearTri_count() override { return count(meshgems_cleaner_mesh_get_NearTri_count); }
  int get_NearTri(int i) override { return entry(meshgems_cleaner_mesh_get_NearTri, i); }
  int get_PointFixable_count() override {
    return count(meshgems_cleaner_mesh_get_PointFixable_count);
  }
  void get_PointFixable_array(int n, int* points) override {
    fill(meshgems_cleaner_mesh_get_PointFixable_array, n, points);
  }
  int get_Inter_1d_count() override { return count(meshgems_cleaner_mesh_get_Inter_1d_count); }
  void get_Inter_1d(int i, int* edges) override {
    fill(meshgems_cleaner_mesh_get_Inter_1d, i, edges);
  }

 private:
  using session_type = meshgems_cleaner_session_t;

  int count(int (*query)(session_type*, int*)) const {
    const data& engine_data = checked_data();
    int value = 0;
    throw_on_error(query(engine_data.session, &value));
    return value;
  }

  int entry(int (*query)(session_type*, int, int*), int i) const {
    const data& engine_data = checked_data();
    int value = 0;
    throw_on_error(query(engine_data.session, i, &value));
    return value;
  }

  // The caller's array receives what the engine writes; the library neither
  // provides nor reads it.
  void fill(int (*query)(session_type*, int, int*), int n, int* out) const {
    const data& engine_data = checked_data();
    throw_on_error(query(engine_data.session, n, out));
  }
};

cleaner::cleaner() = default;
cleaner::cleaner(const cleaner& other) = default;
cleaner& cleaner::operator=(const cleaner& other) = default;
cleaner::~cleaner() = default;

uptr<cleaner, default_dtor<cleaner>> cleaner::New(mesh& input) {
  return make_operator<cleaner_impl>(input);
}

}  // namespace Ostrel
