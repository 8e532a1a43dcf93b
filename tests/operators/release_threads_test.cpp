// An operator and its result meshes share their engine data through atomic
// counts: releasing them on different threads must tear the data down exactly
// once, on whichever thread lets go last. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "operators/operator_cases.h"
#include "ostrel/cleaner.h"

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

// Every cleaner's data holds a reference on the one input; the results are
// the last owners, so the eight references are given back on eight threads at
// the same moment.
TEST(release_on_threads, input_reference_count_survives_results_released_on_eight_threads) {
  constexpr int operators = 8;
  constexpr int rounds = 50;
  auto surface = ostrel_test::make_cube_surface();
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<ostrel_test::mesh_handle> results;
    for (int k = 0; k < operators; ++k) {
      auto op = Ostrel::cleaner::New(*surface);
      op->compute_mesh();
      results.push_back(op->get_mesh());
    }
    EXPECT_EQ(surface->ref_count, 1 + operators);
    // The threads wait for each other, so the releases overlap.
    std::atomic<int> waiting{operators};
    std::vector<std::thread> threads;
    for (auto& result : results) {
      threads.emplace_back([r = std::move(result), &waiting]() mutable {
        waiting.fetch_sub(1);
        while (waiting.load() > 0) std::this_thread::yield();
        r.reset();
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(surface->ref_count, 1);
  }
  surface.reset();
  for (const auto& [kind, count] : ostrel_test::library::live_engine_objects()) {
    EXPECT_EQ(count, 0) << "live " << kind << " objects";
  }
}

}  // namespace
