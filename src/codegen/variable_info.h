// Names of engine addresses in a replay program, and the writers of the
// statement recorded for one engine call.
#ifndef OSTREL_SRC_CODEGEN_VARIABLE_INFO_H
#define OSTREL_SRC_CODEGEN_VARIABLE_INFO_H

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel {

class VariableInfo;

// Engine address -> its name in the replay program. Every entry holds a
// record. Names are inserted only where an address has none, so a name stays
// for the life of the table; the one exception is an object the engine hands
// out, which takes the fresh variable it is declared under.
using variable_table = std::map<void*, std::unique_ptr<VariableInfo>>;

// The name of one address. A record registered for an engine function also
// writes the statements for calls of that function; a record registered for
// an object only lends its name.
class VariableInfo {
 public:
  explicit VariableInfo(std::string variable_name) : name(std::move(variable_name)) {}
  virtual ~VariableInfo();
  VariableInfo(const VariableInfo&) = delete;
  VariableInfo& operator=(const VariableInfo&) = delete;

  // A call of this function that returned a status: "name(arguments);".
  virtual void write_call(std::FILE* file, int result, std::vector<void*> call,
                          variable_table& variables);
  // A call of this function that returned a pointer: declares a fresh name
  // for the result, initialised by the call.
  virtual void write_call_with_result(std::FILE* file, void* result, std::vector<void*> call,
                                      variable_table& variables);

  std::string name;
};

// A mesher's get_mesh: declares the lent mesh, fetches it and writes it to a
// file named after its variable.
class getMeshVariableInfo : public VariableInfo {
 public:
  using VariableInfo::VariableInfo;
  void write_call(std::FILE* file, int result, std::vector<void*> call,
                  variable_table& variables) override;
};

// A mesher's set_param: the parameter name and value as string literals.
class setParamVariableInfo : public VariableInfo {
 public:
  using VariableInfo::VariableInfo;
  void write_call(std::FILE* file, int result, std::vector<void*> call,
                  variable_table& variables) override;
};

// The process-wide name counter shared by every numbered name of one replay
// program; a new recorder sets it back to 0.
void reset_name_counter() noexcept;

// A record of the class the name calls for: get_mesh, set_param or plain.
std::unique_ptr<VariableInfo> make_variable_info(const std::string& name);
// prefix followed by the counter's value; the counter moves on. Not registered.
std::string new_name(const std::string& prefix);
// The counter's value, as new_name would append it; the counter moves on.
int next_name_number() noexcept;
// The registered name of address, registering a fresh one from default_prefix
// when the address is new.
std::string name_of(void* address, variable_table& variables, const std::string& default_prefix);
// The record of a called function, registered as "unknown_function<n>" when
// the address is not in the catalogue.
VariableInfo& function_info(void* address, variable_table& variables);
// A fresh name for what a pointer-returning function produced.
std::string result_name(const std::string& function_name);

}  // namespace Ostrel

#endif
