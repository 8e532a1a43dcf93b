// The recorder: an observer that writes every notification it gets as
// statements of a replay program.
#ifndef OSTREL_SRC_CODEGEN_CODE_GEN_OBSERVER_H
#define OSTREL_SRC_CODEGEN_CODE_GEN_OBSERVER_H

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "codegen/variable_info.h"
#include "ostrel/observer.h"

namespace Ostrel {

// Opens the program file and writes its preamble on construction, writes
// the epilogue and closes the file on destruction. One thread at a time.
class CodeGenObserver : public observer {
 public:
  // Throws (through callbacks::throw_for_reason) when the file cannot be
  // opened; nothing is left open then.
  explicit CodeGenObserver(const char* path);
  ~CodeGenObserver() override;
  CodeGenObserver(const CodeGenObserver&) = delete;
  CodeGenObserver& operator=(const CodeGenObserver&) = delete;

  void observe(void* result, const std::vector<void*>& call) override;
  void observe(int result, const std::vector<void*>& call) override;
  void observe_mgi(int value, void* function, void* mesh) override;
  void observation_on(bool on) override;
  void observe_modeler_specific(const char* text,
                                const std::vector<std::pair<void*, std::string>>& names) override;
  void observe_set_count(void* function, meshgems_mesh_t_* mesh, int count) override;
  void observe_set_tag(void* function, meshgems_mesh_t_* mesh, int index, int tag) override;
  void observe_set_data(void* function, meshgems_mesh_t_* mesh, int index, void* data) override;

 private:
  bool enabled_ = true;  // false while paused: a notification leaves no trace
  variable_table variables_;
  std::string path_;
  std::FILE* file_ = nullptr;  // owned; closed in the destructor
  // The statements of one notification, built here and written at once.
  std::string statements_;

  // The name of a handle or a function (see name_of), without a copy.
  const std::string& name_ref(void* address, const char* default_prefix);
  void write_statements();
};

}  // namespace Ostrel

#endif
