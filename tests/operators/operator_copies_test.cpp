// Copying or moving an operator object copies its parameter log and nothing
// else. Hosts may derive from the interface classes, so the special members
// are tested on minimal derived operators whose engine side does nothing.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "operators/operator_cases.h"

namespace {

using params = std::vector<std::pair<std::string, std::string>>;

// The operations every interface declares, doing nothing; Session is the
// type get_mg_ptr returns.
template <class Interface, class Session>
struct inert : Interface {
  meshgems_context_t_* get_context() override { return nullptr; }
  void compute_mesh() override {}
  Ostrel::uptr<Ostrel::mesh, Ostrel::releaser> get_mesh() override { return {}; }
  OstrelMessageData* get_message_data() override { return nullptr; }
  void set_param_impl(const char*, const char*) override {}
  Session* get_mg_ptr() override { return nullptr; }
};

struct inert_tetra : inert<Ostrel::tetra, meshgems_tetra_session_t_> {
  void set_volume_mesh(Ostrel::mesh&) override {}
  void mesh_before_boundary_integrity() override {}
  void mesh_after_boundary_integrity() override {}
  void mesh_boundary() override {}
  void insert_volume_vertices() override {}
  void optimise_volume_overconstrained() override {}
  void optimise_volume_sliver() override {}
  void optimise_volume_regular() override {}
  void get_subdomain_seed(int, double*) override {}
  int get_subdomain_count() override { return 0; }
};

template <class T>
params log_of(const T& op) {
  OstrelParamsList out;
  op.get_params(out);
  return out.params;
}

template <class T>
class operator_copies : public ::testing::Test {};

using operator_types =
    ::testing::Types<inert<Ostrel::adapt, meshgems_adapt_session_t_>,
                     inert<Ostrel::hexa, meshgems_hexa_session_t_>,
                     inert<Ostrel::hybrid, meshgems_hybrid_session_t_>,
                     inert<Ostrel::surfopt, meshgems_surfopt_session_t_>,
                     inert<Ostrel::tetra_hpc, meshgems_tetra_hpc_session_t_>, inert_tetra>;
TYPED_TEST_SUITE(operator_copies, operator_types);

TYPED_TEST(operator_copies, copy_and_move_both_copy_the_log) {
  TypeParam source;
  source.set_param("a", "1");
  source.set_param("a", "2");
  const params two = {{"a", "1"}, {"a", "2"}};

  TypeParam copied(source);
  EXPECT_EQ(log_of(copied), two);
  // Moving copies too: the source keeps its log.
  TypeParam moved(std::move(source));
  EXPECT_EQ(log_of(moved), two);
  EXPECT_EQ(log_of(source), two);  // NOLINT(bugprone-use-after-move): the promise tested

  TypeParam assigned;
  assigned.set_param("old", "x");
  assigned = copied;
  EXPECT_EQ(log_of(assigned), two);
  TypeParam move_assigned;
  move_assigned = std::move(copied);
  EXPECT_EQ(log_of(move_assigned), two);
  EXPECT_EQ(log_of(copied), two);  // NOLINT(bugprone-use-after-move)

  // The copies are independent.
  assigned.set_param("b", "3");
  EXPECT_EQ(log_of(moved), two);
}

}  // namespace
