// A replay-program recording for tests: switched on at construction, always
// switched off by the end of the test, with the program's text at hand.
#ifndef OSTREL_TESTS_SUPPORT_CODEGEN_RECORDING_H
#define OSTREL_TESTS_SUPPORT_CODEGEN_RECORDING_H

#include <string>

#include "support/test_paths.h"

namespace ostrel_test {

// The fixed start and end of every replay program.
extern const char* const replay_preamble;
extern const char* const replay_epilogue;

class codegen_recording {
 public:
  // Records into <a fresh temporary directory>/<file_name>.
  explicit codegen_recording(const std::string& file_name = "replay.cpp");
  ~codegen_recording();
  codegen_recording(const codegen_recording&) = delete;
  codegen_recording& operator=(const codegen_recording&) = delete;

  const std::string& path() const { return path_; }
  const temp_dir& directory() const { return directory_; }
  // Switches recording off (completing the file) and returns the whole program.
  std::string finish();
  // finish(), then the statements between preamble and epilogue. Adds a test
  // failure when either is missing.
  std::string finish_body();

 private:
  temp_dir directory_;
  std::string path_;
  bool active_ = true;
};

}  // namespace ostrel_test

#endif
