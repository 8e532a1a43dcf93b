#include "codegen/engine_catalogue.h"

#include "codegen/name_rules.h"
#include "core/deletion_wrappers.h"
#include "ostrel_engine_functions.h"

#include <string_view>

namespace Ostrel {

namespace {

// The identity observers see: the same conversion the observed call makes.
template <class F>
void* engine_address(F* function) noexcept {
  return reinterpret_cast<void*>(function);
}

// The statement column of the engine-function table.
enum class statement {
  declare,
  call,
  get_mesh,
  set_param,
  count_query,
  set_count,
  set_tag,
  set_data,
  unobserved,
  wrapped,
  replay_only
};

// The result column.
enum class result { status, object, nothing };

struct table_row {
  std::string_view name;
  result returns;
  statement writes;
};

#define OSTREL_TABLE_ROW(name, result_kind, statement_shape) \
  table_row{#name, result::result_kind, statement::statement_shape},
constexpr table_row table[] = {OSTREL_ENGINE_FUNCTIONS(OSTREL_TABLE_ROW)};
#undef OSTREL_TABLE_ROW

// The recorder picks a function's writers by its name (name_rules.h); a row
// is right when those rules give the statement the row states.
constexpr bool rules_give_stated_statement(const table_row& row) {
  const record_kind kind = record_kind_of(row.name);
  if ((kind == record_kind::get_mesh) != (row.writes == statement::get_mesh)) return false;
  if ((kind == record_kind::set_param) != (row.writes == statement::set_param)) return false;
  switch (row.writes) {
    case statement::declare:
    case statement::unobserved:
      return row.returns == result::object;
    case statement::wrapped:
      // Only a function that returns nothing needs the library's wrapper.
      return row.returns == result::nothing;
    case statement::count_query: {
      // mesh_get_<kind>_count, so that the counter's name says what it counts.
      constexpr std::string_view prefix = "mesh_get_", suffix = "_count";
      return row.returns == result::status && row.name.size() > prefix.size() + suffix.size() &&
             row.name.substr(0, prefix.size()) == prefix &&
             row.name.substr(row.name.size() - suffix.size()) == suffix;
    }
    case statement::set_data: {
      const set_data_layout layout = set_data_layout_of(row.name);
      return row.returns == result::status && layout != set_data_layout::none &&
             layout != set_data_layout::vertices_of_other;
    }
    default:
      return row.returns == result::status;
  }
}

constexpr bool table_agrees_with_name_rules() {
  for (const table_row& row : table) {
    // cppcheck-suppress useStlAlgorithm ; std::all_of is not constexpr in C++17
    if (!rules_give_stated_statement(row)) return false;
  }
  return true;
}
static_assert(table_agrees_with_name_rules(),
              "an engine-function row states a statement its name does not give");

}  // namespace

// The library reaches an engine function that returns nothing through its
// status-returning <name>_wrapper (a void call cannot be observed); the
// wrapper is catalogued under the function's name.
#define OSTREL_WRAPPER_OF_status(name)
#define OSTREL_WRAPPER_OF_object(name)
#define OSTREL_WRAPPER_OF_nothing(name) {engine_address(name##_wrapper), #name},
#define OSTREL_WRAPPER_ENTRY(name, result_kind, statement_shape) \
  OSTREL_WRAPPER_OF_##result_kind(name)
#define OSTREL_CATALOGUE_ENTRY(name, result_kind, statement_shape) \
  {engine_address(meshgems_##name), #name, statement::statement_shape},

void register_engine_functions(variable_table& variables) {
  // Registration order is fixed: every row but the replay-only ones, in the
  // table's order, then the wrappers, so that the library's deletions replay
  // as context_delete and mesh_delete.
  const struct {
    void* address;
    const char* name;
    statement writes;
  } engine_functions[] = {OSTREL_ENGINE_FUNCTIONS(OSTREL_CATALOGUE_ENTRY)};
  for (const auto& function : engine_functions) {
    if (function.writes == statement::replay_only) continue;
    variables.try_emplace(function.address, make_variable_info(function.name));
  }
  const struct {
    void* address;
    const char* name;
  } wrappers[] = {OSTREL_ENGINE_FUNCTIONS(OSTREL_WRAPPER_ENTRY)};
  for (const auto& wrapper : wrappers) {
    variables.try_emplace(wrapper.address, make_variable_info(wrapper.name));
  }
}

#undef OSTREL_CATALOGUE_ENTRY
#undef OSTREL_WRAPPER_ENTRY
#undef OSTREL_WRAPPER_OF_nothing
#undef OSTREL_WRAPPER_OF_object
#undef OSTREL_WRAPPER_OF_status

}  // namespace Ostrel
