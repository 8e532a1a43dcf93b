// The meshers' parameter tables, listed for tools through meshgems_parameters_*.
#include "engine.h"

#include <meshgems/parameters.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace mgs {
namespace {

// Holds the pointers it was given and copies nothing, so the mesher name and the specs must stay
// valid as long as the table can be looked up.
struct registered_table {
  const char* mesher;
  const param_spec* specs;
  std::size_t count;
  // The "range" texts handed out by meshgems_parameters_describe, made on
  // first use and kept for the life of the process.
  std::string* ranges;
};

// Plain storage, constant-initialised: tables register while libraries load,
// possibly before any constructor of this library has run.
constexpr std::size_t max_tables = 16;
// Entries 0 to table_count - 1 are in use. The array never moves, so pointers returned by
// find_table stay valid.
registered_table tables[max_tables] = {};
std::size_t table_count = 0;
// Held while a table's ranges are built and read, so two threads describing the same mesher do not
// both build them.
std::mutex ranges_mutex;

// Null is answered before strcmp, which must not receive it; callers treat it like an unknown
// mesher.
registered_table* find_table(const char* mesher) noexcept {
  if (mesher == nullptr) return nullptr;
  for (std::size_t i = 0; i < table_count; ++i) {
    if (std::strcmp(tables[i].mesher, mesher) == 0) return &tables[i];
  }
  return nullptr;
}

const char* type_text(param_type type) noexcept {
  switch (type) {
    case param_type::integer:
      return "int";
    case param_type::real:
      return "real";
    case param_type::boolean:
      return "bool";
    case param_type::choice:
      return "choice";
    case param_type::text:
      return "text";
  }
  return "text";
}

// Numbers give their bounds, as in "0..no limit", and a choice gives its bar-separated list.
// Booleans and free text give an empty string.
std::string spec_range_text(const param_spec& spec) {
  switch (spec.type) {
    case param_type::integer:
    case param_type::real:
      return mgs::range_text(spec.min, spec.max);
    case param_type::choice:
      return spec.choices != nullptr ? spec.choices : "";
    case param_type::boolean:
    case param_type::text:
      break;
  }
  return "";
}

}  // namespace

// Registering a name again overwrites its entry instead of taking a new one. Once all 16 entries
// are taken, a further name is ignored without a report, while known names can still be replaced.
void register_parameters(const char* mesher, const param_spec* specs, std::size_t count) noexcept {
  if (mesher == nullptr) return;
  registered_table* table = find_table(mesher);
  if (table == nullptr) {
    if (table_count == max_tables) return;
    table = &tables[table_count++];
  }
  *table = registered_table{mesher, specs, count, nullptr};
}

}  // namespace mgs

extern "C" int meshgems_parameters_count(const char* mesher) {
  if (mgs::enter("meshgems_parameters_count")) return mgs::code::injected;
  const mgs::registered_table* table = mgs::find_table(mesher);
  if (table == nullptr) return mgs::code::bad_argument;
  return static_cast<int>(table->count);
}

// Parameters are numbered from 1, so index 1 reads specs[0]. The outputs are written after the
// last step that can fail, so an error leaves the caller's pointers untouched.
extern "C" int meshgems_parameters_describe(const char* mesher, int index, const char** name,
                                            const char** type, const char** default_value,
                                            const char** range, const char** help) {
  if (mgs::enter("meshgems_parameters_describe")) return mgs::code::injected;
  mgs::registered_table* table = mgs::find_table(mesher);
  if (table == nullptr) return mgs::code::bad_argument;
  // The test for less than 1 comes first, so a negative index never reaches the unsigned cast,
  // where it would turn into a huge number.
  if (index < 1 || static_cast<std::size_t>(index) > table->count) return mgs::code::bad_index;
  const mgs::param_spec& spec = table->specs[index - 1];
  const char* range_pointer = "";
  try {
    const std::lock_guard<std::mutex> lock(mgs::ranges_mutex);
    if (table->ranges == nullptr) {
      // The array belongs to a local unique_ptr until it is complete. If a text fails to allocate,
      // the partial array is freed, ranges stays null and the next call starts over.
      auto ranges = std::make_unique<std::string[]>(table->count);
      for (std::size_t i = 0; i < table->count; ++i)
        ranges[i] = mgs::spec_range_text(table->specs[i]);
      table->ranges = ranges.release();  // kept until the process ends
    }
    range_pointer = table->ranges[index - 1].c_str();
  } catch (...) {
    // An exception must not cross the C boundary, so it becomes a status here.
    return mgs::code::out_of_memory;
  }
  // Each output is optional: a null pointer means the caller does not want that text.
  if (name != nullptr) *name = spec.name;
  if (type != nullptr) *type = mgs::type_text(spec.type);
  if (default_value != nullptr)
    *default_value = spec.default_value != nullptr ? spec.default_value : "";
  if (range != nullptr) *range = range_pointer;
  if (help != nullptr) *help = spec.help != nullptr ? spec.help : "";
  return 0;
}
