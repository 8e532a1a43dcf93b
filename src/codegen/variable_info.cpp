#include "codegen/variable_info.h"

#include "codegen/c_literal.h"
#include "codegen/name_rules.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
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

// The path a replay program must open to read what the session read: a
// relative path is made absolute against the session's working directory,
// so the program finds its input wherever it is built and run. A path that
// cannot be resolved is kept as it came.
std::string path_as_recorded(const char* path) {
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::absolute(path, error);
  return error ? std::string(path) : resolved.string();
}

std::string text_literal(const std::string& function_name, const char* text) {
  if (text == nullptr) return "NULL";
  const bool is_path = function_name == "mesh_new_read_mesh";
  const std::string body = is_path && *text != '\0' ? path_as_recorded(text) : std::string(text);
  return "\"" + c_literal_body(body.c_str()) + "\"";
}

// An object the engine has just handed out takes the fresh name: an address
// named before belonged to an object that is gone (the engine reuses freed
// addresses) or is the same object lent again, and in both cases only the
// fresh variable is sure to hold it when the program runs. A null result is
// declared too, but never bound: a null argument is always written as NULL.
void bind_result(variable_table& variables, void* address, const std::string& name) {
  if (address == nullptr) return;
  variables[address] = make_variable_info(name);
}

// "a,b,c" for call[1..]: every argument as its name, texts as literals.
// Built before the result of the call is named, so an argument whose
// address the result takes over (a freed object's address handed out
// again) still reads as the object it was when the call was made.
std::string arguments_text(const std::string& function_name, const std::vector<void*>& call,
                           variable_table& variables) {
  std::string text;
  for (std::size_t i = 1; i < call.size(); ++i) {
    if (is_text_argument(function_name, i)) {
      text += text_literal(function_name, static_cast<const char*>(call[i]));
    } else {
      text += name_of(call[i], variables, "p");
    }
    if (i + 1 < call.size()) text += ',';
  }
  return text;
}

}  // namespace

VariableInfo::~VariableInfo() = default;

void VariableInfo::write_call(std::FILE* file, int, std::vector<void*> call,
                              variable_table& variables) {
  std::fprintf(file, "\t%s(%s);\n", name.c_str(), arguments_text(name, call, variables).c_str());
}

void VariableInfo::write_call_with_result(std::FILE* file, void* result, std::vector<void*> call,
                                          variable_table& variables) {
  const std::string arguments = arguments_text(name, call, variables);
  const std::string v = result_name(name);
  bind_result(variables, result, v);
  std::fprintf(file, "\tauto %s = %s(%s);\n", v.c_str(), name.c_str(), arguments.c_str());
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

int next_name_number() noexcept { return name_counter++; }

std::string new_name(const std::string& prefix) {
  return prefix + std::to_string(next_name_number());
}

std::string name_of(void* address, variable_table& variables, const std::string& default_prefix) {
  // NULL converts to every handle type; a name would carry the type of
  // whatever null result it was declared for, and may not be declared at all.
  if (address == nullptr) return "NULL";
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
