#include "codegen/variable_info.h"

#include "codegen/c_literal.h"
#include "codegen/name_rules.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {

namespace {

// Shared by every numbered name of one replay program. Constant-initialised;
// changed without a lock, like the rest of the recorder.
std::int32_t name_counter = 0;

// Engine functions whose argument at a position is a text: it is written as
// a string literal, so the replay program gets the text itself.
bool is_text_argument(const std::string& function_name, std::size_t index) {
  return index == 2 && function_name == "mesh_new_read_mesh";
}

// An object the engine has just handed out takes the fresh name: an address
// named before belonged to an object that is gone (the engine reuses freed
// addresses) or is the same object lent again, and in both cases only the
// fresh variable is sure to hold it when the program runs.
void bind_result(variable_table& variables, void* address, const std::string& name) {
  variables[address] = make_variable_info(name);
}

// The names of call[1..] (empty for texts), looked up before the call's
// result is bound: a result may have an argument's address (a failed creator
// returns NULL, and NULL may be the context it was given), and the argument
// must keep the variable that holds it.
std::vector<std::string> argument_names(const std::string& function_name,
                                        const std::vector<void*>& call, variable_table& variables) {
  std::vector<std::string> names(call.size());
  for (std::size_t i = 1; i < call.size(); ++i) {
    if (!is_text_argument(function_name, i)) names[i] = name_of(call[i], variables, "p");
  }
  return names;
}

// "a,b,c" for call[1..]: every argument as its name, texts as literals.
void write_arguments(std::FILE* file, const std::string& function_name,
                     const std::vector<void*>& call, const std::vector<std::string>& names) {
  for (std::size_t i = 1; i < call.size(); ++i) {
    if (is_text_argument(function_name, i)) {
      write_c_literal(file, static_cast<const char*>(call[i]));
    } else {
      std::fputs(names[i].c_str(), file);
    }
    if (i + 1 < call.size()) std::fputc(',', file);
  }
}

}  // namespace

VariableInfo::~VariableInfo() = default;

void VariableInfo::write_call(std::FILE* file, int, std::vector<void*> call,
                              variable_table& variables) {
  const std::vector<std::string> names = argument_names(name, call, variables);
  std::fprintf(file, "\t%s(", name.c_str());
  write_arguments(file, name, call, names);
  std::fputs(");\n", file);
}

void VariableInfo::write_call_with_result(std::FILE* file, void* result, std::vector<void*> call,
                                          variable_table& variables) {
  // The result's name is numbered first, as the calls came.
  const std::string v = result_name(name);
  const std::vector<std::string> names = argument_names(name, call, variables);
  bind_result(variables, result, v);
  std::fprintf(file, "\tauto %s = %s(", v.c_str(), name.c_str());
  write_arguments(file, name, call, names);
  std::fputs(");\n", file);
}

void getMeshVariableInfo::write_call(std::FILE* file, int, std::vector<void*> call,
                                     variable_table& variables) {
  // call[2] is the address of the caller's mesh pointer, just filled by the engine.
  void* const mesh = *static_cast<void**>(call.at(2));
  // The mesh is named before the session is looked up: the counter order
  // fixes the names.
  const std::string m = new_name("m");
  bind_result(variables, mesh, m);
  std::fprintf(file, "\tmesh_t* %s=NULL;\n", m.c_str());
  const std::string s = name_of(call.at(1), variables, "s");
  std::fprintf(file, "\t%s(%s, &%s);\n", name.c_str(), s.c_str(), m.c_str());
  std::fprintf(file, "\tmesh_write_mesh(%s, \"%s.mesh\");\n", m.c_str(), m.c_str());
}

void setParamVariableInfo::write_call(std::FILE* file, int, std::vector<void*> call,
                                      variable_table& variables) {
  const std::string s = name_of(call.at(1), variables, "s");
  const auto* const parameter = static_cast<const char*>(call.at(2));
  const auto* const value = static_cast<const char*>(call.at(3));
  std::fprintf(file, "\t%s(%s,", name.c_str(), s.c_str());
  write_c_literal(file, parameter);
  std::fputs(", ", file);
  write_c_literal(file, value);
  std::fputs(");\n", file);
}

void reset_name_counter() noexcept { name_counter = 0; }

std::unique_ptr<VariableInfo> make_variable_info(const std::string& name) {
  switch (record_kind_of(name)) {
    case record_kind::get_mesh:
      return std::make_unique<getMeshVariableInfo>(name);
    case record_kind::set_param:
      return std::make_unique<setParamVariableInfo>(name);
    case record_kind::plain:
      break;
  }
  return std::make_unique<VariableInfo>(name);
}

std::string new_name(const std::string& prefix) {
  std::string name = prefix + std::to_string(name_counter);
  ++name_counter;
  return name;
}

std::string name_of(void* address, variable_table& variables, const std::string& default_prefix) {
  const auto found = variables.find(address);
  if (found != variables.end()) return found->second->name;
  std::string name = new_name(default_prefix);
  variables.emplace(address, make_variable_info(name));
  return name;
}

VariableInfo& function_info(void* address, variable_table& variables) {
  auto found = variables.find(address);
  if (found == variables.end()) {
    found = variables.emplace(address, make_variable_info(new_name("unknown_function"))).first;
  }
  return *found->second;
}

std::string result_name(const std::string& function_name) {
  if (function_name.find("context") != std::string::npos) return new_name("ctx");
  const std::size_t session = function_name.find("session");
  if (session != std::string::npos) {
    // The text before the underscore in front of "session".
    return new_name(function_name.substr(0, session == 0 ? 0 : session - 1));
  }
  if (function_name == "mesh_new_copy" || function_name == "mesh_new_in_memory_copy") {
    return new_name("m");
  }
  return new_name("p");
}

}  // namespace Ostrel
