// Keeps what an embedded library prints on the process's standard output
// away from the host: while an object lives, file descriptor 1 points at a
// temporary file, whose lines are handed back by finish().
#ifndef MGS_TETRA_STDOUT_CAPTURE_H
#define MGS_TETRA_STDOUT_CAPTURE_H

#include <cstdio>
#include <string>
#include <vector>

namespace mgs {

// Not reentrant and process-wide: the caller serialises every capture (and
// anything else that prints while one is active lands in it too).
class stdout_capture {
 public:
  stdout_capture() noexcept;
  ~stdout_capture();
  stdout_capture(const stdout_capture&) = delete;
  stdout_capture& operator=(const stdout_capture&) = delete;
  // Restores standard output and returns the captured lines (at most the
  // first 200, so that a chatty run cannot flood the message callback).
  std::vector<std::string> finish();

 private:
  void restore() noexcept;
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

}  // namespace mgs

#endif
