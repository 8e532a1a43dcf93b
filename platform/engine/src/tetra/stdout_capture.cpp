/*
 * Diverts file descriptor 1 into a temporary file and reads it back as lines; saved_ and file_
 * record what is still to be undone, so finish and the destructor can both run.
 */
#include "tetra/stdout_capture.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace mgs {

stdout_capture::stdout_capture() noexcept {
  // Text already buffered must reach the real output, or it would be captured.
  std::fflush(stdout);
  file_ = std::tmpfile();
  if (file_ == nullptr) return;
  saved_ = ::dup(STDOUT_FILENO);
  if (saved_ < 0 || ::dup2(::fileno(file_), STDOUT_FILENO) < 0) {
    if (saved_ >= 0) ::close(saved_);
    saved_ = -1;
    std::fclose(file_);
    file_ = nullptr;
  }
}

stdout_capture::~stdout_capture() {
  restore();
  if (file_ != nullptr) std::fclose(file_);
}

void stdout_capture::restore() noexcept {
  if (saved_ < 0) return;
  // Flushing before the switch sends the library's last buffered text to the file.
  std::fflush(stdout);
  (void)::dup2(saved_, STDOUT_FILENO);
  ::close(saved_);
  saved_ = -1;
}

std::vector<std::string> stdout_capture::finish() {
  restore();
  std::vector<std::string> lines;
  if (file_ == nullptr) return lines;
  std::rewind(file_);
  std::string line;
  int c;
  while ((c = std::fgetc(file_)) != EOF && lines.size() < 200) {
    if (c == '\n') {
      // Blank lines are dropped and do not count towards the limit.
      if (line.find_first_not_of(" \t\r") != std::string::npos) lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  if (!line.empty() && lines.size() < 200) lines.push_back(line);
  std::fclose(file_);
  file_ = nullptr;
  return lines;
}

}  // namespace mgs
