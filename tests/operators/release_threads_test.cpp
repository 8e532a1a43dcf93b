// An operator and its result meshes share their engine data through atomic
// counts: releasing them on different threads must tear the data down exactly
// once, on whichever thread lets go last. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "operators/operator_cases.h"

namespace {

TEST(release_on_threads, operator_and_meshes_released_on_different_threads) {
  constexpr int iterations = 40;
  constexpr int meshes_per_operator = 3;
  auto surface = ostrel_test::make_cube_surface();
  for (int i = 0; i < iterations; ++i) {
    SCOPED_TRACE("iteration " + std::to_string(i));
    auto op = Ostrel::tetra::New(*surface);
    // Every other iteration hands out meshes on a computed result, the
    // others on the null mesh of an operator that never ran.
    if (i % 2 == 0) op->compute_mesh();
    std::vector<ostrel_test::mesh_handle> meshes;
    for (int k = 0; k < meshes_per_operator; ++k) meshes.push_back(op->get_mesh());

    std::vector<std::thread> threads;
    threads.emplace_back([o = std::move(op)]() mutable { o.reset(); });
    std::vector<int> counts(meshes.size(), -1);
    for (std::size_t k = 0; k < meshes.size(); ++k) {
      threads.emplace_back([m = std::move(meshes[k]), &count = counts[k]]() mutable {
        // Each handle is read and released on its own thread only.
        count = m->get_mg_ptr() != nullptr ? m->get_tetrahedron_count() : 0;
        m.reset();
      });
    }
    for (auto& t : threads) t.join();
    for (int count : counts) EXPECT_EQ(count > 0, i % 2 == 0);
    // The data's reference on the input was given back by the last thread.
    EXPECT_EQ(surface->ref_count, 1);
  }
  surface.reset();
  for (const auto& [kind, count] : ostrel_test::library::live_engine_objects()) {
    EXPECT_EQ(count, 0) << "live " << kind << " objects";
  }
}

}  // namespace
