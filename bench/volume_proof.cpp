// What proving a result costs: the same tetra run with verify_result=yes
// and =no, through the engine's C functions. The unit box is filled with
// tetrahedra of max_size OSTREL_BENCH_PROOF_MAX_SIZE (default 0.025, about
// 500 000 tetrahedra); CI runs it with a coarser size.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "volume_bench_inputs.h"

namespace {

std::string max_size() {
  const char* text = std::getenv("OSTREL_BENCH_PROOF_MAX_SIZE");
  return text != nullptr ? text : "0.025";
}

const ostrel_test::surface& box() {
  static const ostrel_test::surface s = [] {
    const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    return ostrel_test::box_surface(lo, hi, 40, 1);
  }();
  return s;
}

// Arg 1: the result is proved; 0: it is not.
void tetra_run(benchmark::State& state) {
  const char* verify = state.range(0) != 0 ? "yes" : "no";
  const std::string size = max_size();
  long tets = 0;
  for (auto _ : state)
    tets += ostrel_bench::timed_tetra_run(state, box(),
                                          {{"max_size", size.c_str()}, {"verify_result", verify}});
  state.counters["tets"] = static_cast<double>(tets) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(tets);
}
BENCHMARK(tetra_run)->ArgName("verify")->Arg(1)->Arg(0)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
