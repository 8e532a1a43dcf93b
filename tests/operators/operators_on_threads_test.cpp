// Operators of every kind running at once, several of each, each on a thread
// of its own with its own input: whatever the engine keeps per process (its
// parameter tables, counters, worker programs) must hold up, and every run
// must end as it ends alone. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "operators/operator_cases.h"
#include "ostrel/cadsurf.h"

namespace {

// What one run ended with: "meshed" with a non-empty result, or the text
// of what it threw.
std::string run_operator(const ostrel_test::operator_case& c) {
  try {
    auto surface = ostrel_test::make_cube_surface(2);
    auto op = c.make(*surface);
    const auto param = ostrel_test::test_param(c);
    op->set_param(param.first.c_str(), param.second.c_str());
    op->compute_mesh();
    auto result = op->get_mesh();
    const int elements = result->get_triangle_count() + result->get_tetrahedron_count() +
                         result->get_hexahedron_count() + result->get_prism_count();
    return elements > 0 ? "meshed" : "empty result";
  } catch (const std::logic_error& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("unexpected: ") + e.what();
  }
}

std::string run_cadsurf() {
  try {
    Ostrel::cad shape;
    auto op = Ostrel::cadsurf::New(shape, nullptr);
    op->compute_mesh();
    return "meshed";
  } catch (const std::logic_error& e) {
    return e.what();
  }
}

TEST(operators_on_threads, several_of_each_kind_run_at_once) {
  constexpr int per_kind = 2;
  struct run {
    std::string kind;
    std::string expected;
    std::string outcome;
  };
  std::vector<run> runs;
  for (const ostrel_test::operator_case& c : ostrel_test::all_operators) {
    for (int k = 0; k < per_kind; ++k)
      runs.push_back({c.mesher, c.computes ? "meshed" : "Error 0", ""});
  }
  // This engine build has no CAD kernel: the run fails, the same way each time.
  for (int k = 0; k < per_kind; ++k) runs.push_back({"cadsurf", "Error 0", ""});

  // The threads wait for each other, so the runs overlap.
  std::atomic<int> waiting{static_cast<int>(runs.size())};
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const ostrel_test::operator_case* c =
        i < runs.size() - per_kind ? &ostrel_test::all_operators[i / per_kind] : nullptr;
    threads.emplace_back([c, &outcome = runs[i].outcome, &waiting] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      outcome = c != nullptr ? run_operator(*c) : run_cadsurf();
    });
  }
  for (std::thread& t : threads) t.join();
  for (const run& r : runs) EXPECT_EQ(r.outcome, r.expected) << r.kind;
  for (const auto& [kind, count] : ostrel_test::library::live_engine_objects()) {
    EXPECT_EQ(count, 0) << "live " << kind << " objects";
  }
}

}  // namespace
