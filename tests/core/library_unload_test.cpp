// Loading and unloading the library, watched through the substitute host
// runtime's log. A process loads the library only once, so each test runs in
// a forked child that loads a private copy of libostrel (a distinct file, so
// the loader maps it afresh, runs its load code, and unloads it at dlclose).
#include "ostrel/observer.h"
#include "support/test_paths.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The file libostrel was loaded from in this process.
std::string loaded_library_path() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&Ostrel::observer::get), &info) == 0) return {};
  return info.dli_fname != nullptr ? info.dli_fname : "";
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void append_line(const char* path, const char* line) {
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", line);
    std::fclose(file);
  }
}

// Logs its deletion to the same file as the host runtime.
class logging_observer : public Ostrel::observer {
 public:
  explicit logging_observer(const char* log) : log_(log) {}
  ~logging_observer() override { append_line(log_, "observer deleted"); }

 private:
  const char* log_;
};

// In the child: loads the copy, optionally installs an observer through the
// copy's own observer::set, unloads it. Exit status 0 when every step worked;
// _exit skips the parent's exit actions, which belong to the other copy.
[[noreturn]] void run_child(const std::string& library, const char* log, bool with_observer) {
  if (setenv("OSTREL_HOST_RUNTIME_LOG", log, 1) != 0) _exit(10);
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) _exit(11);
  if (with_observer) {
    using set_function = void (*)(Ostrel::observer*);
    void* const symbol = dlsym(handle, "_ZN6Ostrel8observer3setEPS0_");
    if (symbol == nullptr) _exit(12);
    append_line(log, "observer installed");
    reinterpret_cast<set_function>(symbol)(new logging_observer(log));
  }
  if (dlclose(handle) != 0) _exit(13);
  append_line(log, "unloaded");
  _exit(0);
}

// Forks, runs the child and returns the log's lines (empty on failure).
std::vector<std::string> load_and_unload(bool with_observer) {
  ostrel_test::temp_dir dir;
  const std::string original = loaded_library_path();
  EXPECT_FALSE(original.empty());
  const std::string copy = dir.file("libostrel_copy.so");
  fs::copy_file(original, copy);
  const std::string log = dir.file("host_runtime.log");

  const pid_t child = fork();
  if (child == 0) run_child(copy, log.c_str(), with_observer);
  EXPECT_GT(child, 0);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "child step failed (see run_child)";
  return lines_of(ostrel_test::read_file(log));
}

TEST(library_load, starts_and_stops_the_host_runtime_once) {
  const std::vector<std::string> expected = {"initialize_mmgr_system", "terminate_mmgr_system",
                                             "unloaded"};
  EXPECT_EQ(load_and_unload(false), expected);
}

TEST(library_load, unload_deletes_the_installed_observer_once_before_stopping_the_runtime) {
  const std::vector<std::string> expected = {"initialize_mmgr_system", "observer installed",
                                             "observer deleted", "terminate_mmgr_system",
                                             "unloaded"};
  EXPECT_EQ(load_and_unload(true), expected);
}

}  // namespace
