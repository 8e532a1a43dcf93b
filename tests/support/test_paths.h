// Paths the tests need: the source and build trees, test data, the external
// readers, and a fresh temporary directory per test.
#ifndef OSTREL_TESTS_SUPPORT_TEST_PATHS_H
#define OSTREL_TESTS_SUPPORT_TEST_PATHS_H

#include <string>

namespace ostrel_test {

// A directory unique to the running test, created on construction and
// removed with everything in it on destruction.
class temp_dir {
 public:
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// Runs a shell command; returns its exit status (-1 when it could not run).
// Standard output and error are appended to *output when it is non-null.
int run_command(const std::string& command, std::string* output = nullptr);

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace ostrel_test

#endif
